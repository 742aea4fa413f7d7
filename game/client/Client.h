#pragma once
// The long-lived client: one scene object "Client" that survives scene loads, owning twelve modules
// for the life of the process (until RestartGame). It reads the save document at start-up, hands it to
// every module in a fixed order, waits for each to finish, and from then on writes the whole document
// back on EventOnSaveData, every 2 seconds, on pause and on quit.
//
// Modules whose code lives in later subsystems are installed through SetModuleFactory / UseModule before
// the client is created; until then their slot holds a PlaceholderModule and their field stays null.

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "game/client/BaseModule.h"
#include "game/client/ClientConfig.h"
#include "game/client/ClientEvent.h"
#include "game/client/EventModule.h"
#include "game/client/SaveFile.h"
#include "game/client/SystemModule.h"
#include "game/client/TimerModule.h"

namespace engine {
class Engine;
}

namespace GameClient {

class Client;
class NativeModule;
class AdsModule;
class AnalytcsModule;
class LoginModule;
class IAPModule;
class GameModule;
class DailySignModule;
class LuckyTurnModule;
class NotificationModule;

// The modules in their binding registration order.
enum class ModuleSlot : int {
  Native,
  Event,
  Ads,
  Analytcs,
  Login,
  IAP,
  System,
  Timer,
  Game,
  Sign,
  LuckyTurn,
  Notification
};
inline constexpr int kModuleSlotCount = 12;
// "Native", "Event", ... (the field names).
std::string_view ModuleSlotName(ModuleSlot slot);

// What the screens of start-up do; set by the screen layer, empty until then.
struct StartUpHooks {
  // Start-up step 1: show the loading board.
  std::function<void()> showLoadBoard;
  // Boot step 4: start the hot-update manager with the build's VersionCode.
  std::function<void(int versionCode)> startUpdateManager;
  // The boot's callback for a start-up without error: close the loading board, show the title screen.
  std::function<void()> onReady;
  // Start-up, once every module has finished Init and before any is made ready: starts the services
  // that need the modules' state (the game centre, with the identity the native module gives).
  std::function<void(Client& client)> startServices;
  // The application went to the background (true) or came back (false), after the modules' hooks;
  // with the same filtering (only once start-up finished, only a change of state).
  std::function<void(bool paused)> applicationPause;
};

class Client : public engine::Component {
 public:
  using InitDone = std::function<void(std::exception_ptr error)>;
  using ModuleFactory = std::function<std::unique_ptr<BaseModule>(Client& client)>;

  // The current client; null before Create and after the client is destroyed.
  static Client* Ins;
  // Asks for the save document to be written now. Created once per process.
  static ClientEvent EventOnSaveData;
  // A client exists and has finished start-up.
  static bool IsInited();

  // Makes the scene object "Client" (surviving scene loads) with the client and its per-frame driver
  // (UpdateFix), stores it in Ins and returns it. Creating the component loads Config. When a live
  // client exists already, that one is returned (logged).
  static Client* Create(engine::Engine& engine);

  // Installs the module of a later subsystem for the clients created from now on. The factory makes
  // the module and sets the client's field (UseModule does both). Event, System and Timer are the
  // client's own and cannot be replaced (refused, logged). An empty factory restores the placeholder.
  static void SetModuleFactory(ModuleSlot slot, ModuleFactory factory);
  // Registers module type T (default-constructed) in `slot`, stored in `field` (T may be a subclass of
  // the field's type).
  template <class T, class Field>
  static void UseModule(ModuleSlot slot, Field* Client::*field) {
    SetModuleFactory(slot, [field](Client& client) {
      auto module = std::make_unique<T>();
      client.*field = module.get();
      return std::unique_ptr<BaseModule>(std::move(module));
    });
  }
  // Every slot back to its default.
  static void ResetModuleFactories();
  static StartUpHooks& Hooks();

  // Logs "[客户端]开始初始化", registers the modules (once) and, unless start-up finished or is
  // running, starts it: after one frame the loading board shows, the save document is read (SaveFile),
  // and the modules are initialised one after another in slot order. When the last has finished: the
  // services' hook (Hooks().startServices), Ready() on every module, "[客户端]初始化完成" (or the recorded error),
  // Inited, onDone(error), the save listener and the 2-second save timer. A module whose Init throws is logged and
  // skipped (its stored entry is kept as it was in the document); a module that never finishes Init holds start-up (a
  // warning is logged after 10 s).
  void Init(InitDone onDone);
  bool Inited() const { return inited_; }

  // Writes the save document if Inited; otherwise nothing.
  void Save();
  // Builds the document from every module with a key and a value, in slot order, and writes it (SaveFile).
  // A write error is recorded in exception() and logged once until saving works again; the next save
  // tries again. What a module throws while building propagates.
  void SaveData();
  // Destroys every root object of every loaded scene and this client, then loads "Menu" asynchronously,
  // whose boot creates a fresh client.
  void RestartGame();
  // Destroys the client's scene object.
  void Destroy();

  const std::vector<std::unique_ptr<BaseModule>>& modList() const { return modList_; }
  BaseModule* Module(ModuleSlot slot) const { return slots_[static_cast<int>(slot)]; }
  // The last error caught while saving, or null.
  std::exception_ptr exception() const { return exception_; }

  ClientConfig Config;
  NativeModule* Native = nullptr;
  EventModule* Event = nullptr;
  AdsModule* Ads = nullptr;
  AnalytcsModule* Analytcs = nullptr;
  LoginModule* Login = nullptr;
  IAPModule* IAP = nullptr;
  SystemModule* System = nullptr;
  TimerModule* Timer = nullptr;
  GameModule* Game = nullptr;
  DailySignModule* Sign = nullptr;
  LuckyTurnModule* LuckyTurn = nullptr;
  NotificationModule* Notification = nullptr;
  // The login data the native host sent with its "init" answer (an object, or null), kept here until
  // the login module takes it over.
  ZynPlugin::Data::Json::JObjectPtr LoginData;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  // Ignored until Inited, and when it repeats the current state. Game's hook first; on resume Analytcs
  // then Notification; on pause Analytcs, the save, then Notification (which sends the lives-full notice
  // and re-arms its reminders). Then the services' hook (Hooks().applicationPause).
  void OnApplicationPause(bool paused) override;
  // Game's hook, then a save.
  void OnApplicationQuit() override;

 private:
  void AddModules();
  engine::Routine StartInit(InitDone onDone);
  void FinishInit(const InitDone& onDone);
  void OnSaveData(const ClientEvent& event, const ClientEvent::Args& args);
  void CallHook(ModuleSlot slot, const char* what, const std::function<void(BaseModule&)>& hook);

  std::vector<std::unique_ptr<BaseModule>> modList_;
  std::array<BaseModule*, kModuleSlotCount> slots_{};
  bool inited_ = false;
  bool paused_ = false;
  bool starting_ = false;
  bool bound_ = false;
  std::exception_ptr exception_;
  SaveFile saveFile_;
  // The loaded document and the modules whose Init failed: their entries are saved as they were loaded.
  ZynPlugin::Data::Json::JObjectPtr loaded_;
  std::array<bool, kModuleSlotCount> initFailed_{};
  // Start-up progress, for the warning about a module that does not finish.
  int initStep_ = -1;
  double initStepSince_ = 0;
  bool initStepWarned_ = false;
};

}  // namespace GameClient
