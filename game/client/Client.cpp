/*
 * Runs the client's life from creation to shutdown. Create makes the scene object, Init fills the
 * module slots and starts a coroutine that loads the save document and passes it to the modules
 * one at a time, and FinishInit makes them ready and turns saving on. The slot index ties things
 * together: names, factories, module pointers and failure flags are arrays indexed by the same
 * number. Hooks, factories and module calls mostly run inside their own try block, so one failure
 * is logged and the remaining steps still run.
 */
#include "game/client/Client.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/client/AsyncExt.h"
#include "game/client/ClientEngine.h"
#include "game/client/UpdateFix.h"

namespace GameClient {
namespace {

using namespace ZynPlugin::Data::Json;

// The order must follow ModuleSlot, since the enum value is the index: ModuleSlot::Timer is 7 and
// picks "Timer". The same text names the placeholder of an unfilled slot.
constexpr std::array<std::string_view, kModuleSlotCount> kSlotNames{"Native", "Event", "Ads",       "Analytcs",
                                                                    "Login",  "IAP",   "System",    "Timer",
                                                                    "Game",   "Sign",  "LuckyTurn", "Notification"};

// Seconds a module may take over its Init before start-up says it is waiting.
constexpr double kSlowInitSeconds = 10;

std::array<Client::ModuleFactory, kModuleSlotCount>& Factories() {
  static std::array<Client::ModuleFactory, kModuleSlotCount> factories;
  return factories;
}

bool IsOwnSlot(ModuleSlot slot) {
  return slot == ModuleSlot::Event || slot == ModuleSlot::System || slot == ModuleSlot::Timer;
}

// Rethrowing is how the error inside an exception_ptr can be reached. Null gives an empty string,
// and something not derived from std::exception gives "unknown error".
std::string Describe(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

std::string Name(int index) { return std::string(kSlotNames[index]); }

}  // namespace

Client* Client::Ins = nullptr;
ClientEvent Client::EventOnSaveData;

std::string_view ModuleSlotName(ModuleSlot slot) { return kSlotNames[static_cast<int>(slot)]; }

bool Client::IsInited() { return Ins && Ins->inited_; }

StartUpHooks& Client::Hooks() {
  static StartUpHooks hooks;
  return hooks;
}

Client* Client::Create(engine::Engine& engine) {
  // A client already marked for destruction does not count, so a new one can be made while the old
  // one is still waiting to go.
  if (Ins && !Ins->gameObject().isDestroying()) {
    engine::Log::Warning("[客户端]A client exists already; keeping it");
    return Ins;
  }
  engine::GameObject* object = engine.CreateObject("Client");
  engine.DontDestroyOnLoad(object);
  Client* client = object->AddComponent<Client>();
  Ins = client;
  object->AddComponent<UpdateFix>();
  return client;
}

void Client::SetModuleFactory(ModuleSlot slot, ModuleFactory factory) {
  if (IsOwnSlot(slot)) {
    engine::Log::Error("[客户端]The module slot \"" + std::string(ModuleSlotName(slot)) + "\" cannot be replaced");
    return;
  }
  Factories()[static_cast<int>(slot)] = std::move(factory);
}

void Client::ResetModuleFactories() {
  for (auto& factory : Factories()) factory = nullptr;
}

void Client::Awake() {
  ClientEngine::Bind(engine());
  bound_ = true;
  Config = ClientConfig::Load();
}

void Client::OnDestroy() {
  for (const auto& module : modList_) {
    try {
      module->Destroy();
    } catch (const std::exception& e) {
      engine::Log::Exception("[客户端]A module failed to shut down: " + std::string(e.what()));
    }
  }
  // A replacement may already be stored in Ins when the old client is destroyed; the test keeps
  // the old one from clearing it.
  if (Ins == this) Ins = nullptr;
  if (bound_) ClientEngine::Unbind(engine());
  bound_ = false;
}

// Fills all twelve slots, so later loops can use slots_[index] without a null test. modList_ owns
// the modules, while slots_ and fields such as Timer are plain pointers to them, which stay valid
// because moving a unique_ptr does not move the object.
void Client::AddModules() {
  if (!modList_.empty()) return;
  for (int index = 0; index < kModuleSlotCount; ++index) {
    auto slot = static_cast<ModuleSlot>(index);
    std::unique_ptr<BaseModule> module;
    if (slot == ModuleSlot::Event) {
      auto own = std::make_unique<EventModule>();
      Event = own.get();
      module = std::move(own);
    } else if (slot == ModuleSlot::System) {
      auto own = std::make_unique<SystemModule>();
      System = own.get();
      module = std::move(own);
    } else if (slot == ModuleSlot::Timer) {
      auto own = std::make_unique<TimerModule>();
      Timer = own.get();
      module = std::move(own);
    } else if (const ModuleFactory& factory = Factories()[index]) {
      try {
        module = factory(*this);
      } catch (const std::exception& e) {
        engine::Log::Exception("[客户端]Creating the module " + Name(index) + " failed: " + e.what());
      }
      if (!module) engine::Log::Error("[客户端]No module made for " + Name(index) + "; a placeholder stands in");
    }
    // Still null here when the slot has no factory, or when its factory threw or returned null.
    if (!module) module = std::make_unique<PlaceholderModule>(Name(index));
    slots_[index] = module.get();
    modList_.push_back(std::move(module));
  }
}

void Client::Init(InitDone onDone) {
  engine::Log::Info("[客户端]开始初始化");
  AddModules();
  if (inited_) return;
  if (starting_) {
    engine::Log::Warning("[客户端]Start-up is running already");
    return;
  }
  starting_ = true;
  StartRoutine(StartInit(std::move(onDone)));
}

// onDone is taken by value because the coroutine suspends at once; a reference to the caller's
// argument could dangle by the next frame.
engine::Routine Client::StartInit(InitDone onDone) {
  co_await engine::NextFrame();
  if (const auto& show = Hooks().showLoadBoard) {
    try {
      show();
    } catch (const std::exception& e) {
      engine::Log::Exception("[客户端]Showing the loading board failed: " + std::string(e.what()));
    }
  }
  exception_ = nullptr;
  // Kept after start-up, since SaveData copies the entries of failed modules from it.
  loaded_ = saveFile_.Load();

  std::vector<int> order;
  order.reserve(kModuleSlotCount);
  for (int index = 0; index < kModuleSlotCount; ++index) order.push_back(index);
  engine::Ref<Client> self(this);
  JObjectPtr json = loaded_;
  AsyncExt::ForEachAsync<int>(
      std::move(order),
      [self, json](const int& index, const std::function<void()>& next) {
        Client* client = self.get();
        if (!client) return;  // destroyed meanwhile (a restart): this start-up ends here
        // Set before Init is called, because a module may call next inside Init, and by then these
        // values must already describe its step.
        client->initStep_ = index;
        client->initStepSince_ = client->engine().time().realtimeSinceStartup;
        client->initStepWarned_ = false;
        try {
          client->slots_[index]->Init(json, next);
        } catch (const std::exception& e) {
          engine::Log::Error("[客户端]模块" + Name(index) + "初始化出错: " + e.what() +
                             "; start-up goes on without it");
          // The flag makes SaveData preserve the stored entry; next() is then called on the
          // module's behalf, as start-up would otherwise stop at this step.
          client->initFailed_[index] = true;
          next();
        } catch (...) {
          engine::Log::Error("[客户端]模块" + Name(index) + "初始化出错; start-up goes on without it");
          client->initFailed_[index] = true;
          next();
        }
      },
      [self, onDone] {
        if (Client* client = self.get()) client->FinishInit(onDone);
      });
}

// The order matters: services start before Ready, and inited_ turns true only after Ready has been
// tried on every module, so a Save made during either is ignored. It is already true when onDone
// runs, so that callback can save.
void Client::FinishInit(const InitDone& onDone) {
  initStep_ = -1;
  starting_ = false;
  if (const auto& start = Hooks().startServices) {
    try {
      start(*this);
    } catch (const std::exception& e) {
      engine::Log::Exception("[客户端]Starting the services failed: " + std::string(e.what()));
    }
  }
  for (int index = 0; index < kModuleSlotCount; ++index) {
    try {
      slots_[index]->Ready();
    } catch (const std::exception& e) {
      engine::Log::Exception("[客户端]模块" + Name(index) + " Ready failed: " + e.what());
    }
  }
  if (exception_) {
    engine::Log::Error("[客户端]" + Describe(exception_));
  } else {
    engine::Log::Info("[客户端]初始化完成");
  }
  inited_ = true;
  if (onDone) {
    try {
      onDone(exception_);
    } catch (const std::exception& e) {
      engine::Log::Exception("[客户端]The start-up callback failed: " + std::string(e.what()));
    }
  }
  EventOnSaveData.Register(
      [this](const ClientEvent& event, const ClientEvent::Args& args) { OnSaveData(event, args); });
  Timer->AddUpdateTimer(2.0f, [this] { Save(); });
}

void Client::Update() {
  if (initStep_ < 0 || initStepWarned_) return;
  // Strictly more than 10 seconds: a step begun at 5.0 is reported in the first frame after 15.0,
  // once, and start-up goes on waiting.
  if (engine().time().realtimeSinceStartup - initStepSince_ > kSlowInitSeconds) {
    engine::Log::Warning("[客户端]Start-up is still waiting for the module " + Name(initStep_) + " to finish Init");
    initStepWarned_ = true;
  }
}

void Client::Save() {
  if (inited_) SaveData();
}

// The whole document is built before the write and outside its try block, so an exception from a
// module reaches the caller with the file not yet touched. Write errors stop here and are kept in
// exception_.
void Client::SaveData() {
  JObjectPtr document = JObject::New();
  for (int index = 0; index < kModuleSlotCount; ++index) {
    BaseModule* module = slots_[index];
    std::string key = module->ToJsonKey();
    if (key.empty()) continue;
    // A failed module with no stored entry falls through and is saved from its own value like the
    // others.
    if (initFailed_[index] && loaded_ && loaded_->ContainsKey(key)) {
      // The module never read its entry: keep the player's stored data rather than its defaults.
      document->Add(key, (*loaded_)[key]);
      continue;
    }
    JObjectPtr value = module->ToJsonValue();
    if (value) document->Add(key, value);
  }
  std::string text = document->ToString();
  try {
    saveFile_.Write(text);
  } catch (...) {
    exception_ = std::current_exception();
  }
}

void Client::OnSaveData(const ClientEvent& /*event*/, const ClientEvent::Args& /*args*/) {
  if (inited_) SaveData();
}

void Client::RestartGame() {
  engine::Engine& e = engine();
  for (engine::GameObject* root : e.RootObjects()) e.Destroy(root);
  e.Destroy(&gameObject());
  e.LoadSceneAsync("Menu");
}

void Client::Destroy() { engine().Destroy(&gameObject()); }

// Does nothing while the slot is null, which it is until AddModules has run. Logging the exception
// here lets the caller go on to its save and the next hook.
void Client::CallHook(ModuleSlot slot, const char* what, const std::function<void(BaseModule&)>& hook) {
  BaseModule* module = Module(slot);
  if (!module) return;
  try {
    hook(*module);
  } catch (const std::exception& e) {
    engine::Log::Exception("[客户端]The " + std::string(what) + " hook of " + std::string(ModuleSlotName(slot)) +
                           " failed: " + e.what());
  }
}

void Client::OnApplicationPause(bool paused) {
  // paused_ is not updated before start-up ends, so a pause in that time is dropped, and so is the
  // resume after it, as false repeats the initial state.
  if (!IsInited() || Ins != this) return;
  // A desktop reports one pause through several events (focus lost, then minimised): the first counts.
  if (paused == paused_) return;
  paused_ = paused;
  auto pause = [paused](BaseModule& module) { module.OnApplicationPause(paused); };
  CallHook(ModuleSlot::Game, "pause", pause);
  if (!paused) {
    CallHook(ModuleSlot::Analytcs, "resume", pause);
    CallHook(ModuleSlot::Notification, "resume", pause);
  } else {
    CallHook(ModuleSlot::Analytcs, "pause", pause);
    try {
      SaveData();
    } catch (const std::exception& e) {
      engine::Log::Exception("[客户端]Saving on pause failed: " + std::string(e.what()));
    }
    CallHook(ModuleSlot::Notification, "pause", pause);
  }
  if (const auto& hook = Hooks().applicationPause) {
    try {
      hook(paused);
    } catch (const std::exception& e) {
      engine::Log::Exception("[客户端]The services' pause hook failed: " + std::string(e.what()));
    }
  }
}

void Client::OnApplicationQuit() {
  if (!IsInited() || Ins != this) return;
  CallHook(ModuleSlot::Game, "quit", [](BaseModule& module) { module.OnApplicationQuit(); });
  try {
    SaveData();
  } catch (const std::exception& e) {
    engine::Log::Exception("[客户端]Saving on quit failed: " + std::string(e.what()));
  }
}

}  // namespace GameClient
