/*
 * Keeps a log of session events, sends it to the service in batches and holds it in the
 * preferences so that it outlives the process. Init loads the stored state once, decides whether
 * the last session goes on and creates the behaviour whose Update drives the sending. Entries
 * gather in logList; SendLog moves them to sendingList, and the answer either drops that batch or
 * puts it back in front. RequestAPI carries the reports and all other service calls. Init has to
 * run before SetAccount and SetTodayValid, whose entries need the session id and would overwrite a
 * stored log not yet loaded.
 */
#include "game/services/gamecentre/ZynGameCenter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <exception>
#include <random>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/net/FormEncoding.h"
#include "engine/net/Http.h"
#include "engine/runtime/Platform.h"
#include "game/client/ClientEngine.h"
#include "game/client/Defines.h"
#include "game/services/net/HttpManager.h"

namespace ZynPlugin {

using namespace Data::Json;

namespace {

constexpr const char* kTag = "[ZynGameCenter] ";

// What changes when a process starts over; the answers of requests made before a reset see another
// generation and are dropped.
struct Hidden {
  int generation = 0;
  bool loaded = false;
  // The base URL set by SetBaseURL, and the build setting once read.
  std::optional<std::string> baseOverride;
  std::optional<std::string> baseSetting;
  // The report in flight, for cancelling it when the component goes.
  HttpManager::RequestId reportRequest = 0;
  // A batch with an "open" entry waits for an identity with an AppID (logged once per Init).
  bool heldForAppId = false;
  // Transport failures in a row wait before the next try (engine real time).
  double retryDelay = 0;
  // 0 means no wait is set; otherwise SendLog holds back until realtimeSinceStartup reaches this
  // value.
  double retryAt = 0;
};

Hidden& State() {
  static Hidden state;
  return state;
}

engine::Preferences* Prefs() {
  engine::Platform* platform = GameClient::ClientEngine::Platform();
  return platform ? &platform->preferences() : nullptr;
}

void SavePrefs() {
  if (engine::Preferences* prefs = Prefs()) prefs->Save();
}

double RealTime() {
  engine::Engine* engine = GameClient::ClientEngine::Get();
  return engine ? engine->time().realtimeSinceStartup : 0;
}

std::optional<std::int64_t> ParseLong(std::string_view text) {
  std::int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be one number: "12x", " 12", an empty text and a value too large for 64
  // bits all give nullopt.
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Seconds the local wall clock is ahead of UTC at local time `local`.
long ZoneOffset(double local) {
  auto offsetAt = [](std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_gmtoff;
  };
  // The offset depends on the UTC moment, which is not known yet. So the local time is first read
  // as if it were UTC, and the offset found there corrects it: at two hours ahead, 12:00 gives
  // 7200, and the second lookup is made for 10:00 UTC.
  const long guess = offsetAt(static_cast<std::time_t>(local));
  return offsetAt(static_cast<std::time_t>(local - static_cast<double>(guess)));
}

JObjectPtr Entry(std::string_view type) {
  JObjectPtr entry = JObject::New();
  entry->Add("type", type);
  return entry;
}

bool HasOpen(const ZynGameCenter::LogQueue& batch) {
  return std::any_of(batch.begin(), batch.end(),
                     [](const JObjectPtr& entry) { return entry && (*entry)["type"]->OptString() == "open"; });
}

bool IsHttpUrl(std::string_view url) { return url.starts_with("http://") || url.starts_with("https://"); }

// Removes all slashes at the end ("a/b//" becomes "a/b"), because the paths appended later begin
// with one.
std::string WithoutTrailingSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

GameClient::Multicast<const JObjectPtr&> ZynGameCenter::OnConfigInited;
JObjectPtr ZynGameCenter::Config = JObject::New();
std::shared_ptr<const ZynGameConfig> ZynGameCenter::AppConfig;
std::string ZynGameCenter::CurUid;
std::string ZynGameCenter::sessionID;
std::int64_t ZynGameCenter::sessionStart = 0;
std::int32_t ZynGameCenter::hbInterval = 0;
ZynGameCenter::LogQueue ZynGameCenter::logList;
std::optional<ZynGameCenter::LogQueue> ZynGameCenter::sendingList;
ZynGameCenterBehaviour* ZynGameCenterBehaviour::Ins = nullptr;

bool ZynGameCenter::SetBaseURL(std::string_view url) {
  if (url.empty()) {
    State().baseOverride.reset();
    return true;
  }
  // A refused address leaves an earlier override in force.
  if (!IsHttpUrl(url)) {
    engine::Log::Error(std::string(kTag) + "Refused the service address \"" + std::string(url) +
                       "\": only http:// and https:// addresses");
    return false;
  }
  State().baseOverride = WithoutTrailingSlash(std::string(url));
  return true;
}

std::string ZynGameCenter::BaseURL() {
  Hidden& state = State();
  if (state.baseOverride) return *state.baseOverride;
  // The setting is read once, and an empty or refused result is kept too. Update asks for the
  // address every frame, so the error would otherwise be logged every frame.
  if (!state.baseSetting) {
    std::string setting = GameClient::Defines::BuildSetting(kBaseURLSetting);
    if (!setting.empty() && !IsHttpUrl(setting)) {
      engine::Log::Error(std::string(kTag) + "The build setting " + kBaseURLSetting +
                         " is not an http(s) address; the game centre stays offline");
      setting.clear();
    }
    state.baseSetting = WithoutTrailingSlash(std::move(setting));
  }
  return *state.baseSetting;
}

std::string ZynGameCenter::ApiURL() {
  std::string base = BaseURL();
  // An empty base stays empty instead of becoming "/api", since Update takes an empty address to
  // mean offline.
  return base.empty() ? base : base + "/api";
}

std::string ZynGameCenter::CheckUpdateURL() {
  std::string base = BaseURL();
  return base.empty() ? base : base + "/api/update/check";
}

std::string ZynGameCenter::FeedBackURL() {
  std::string base = BaseURL();
  if (base.empty()) return base;
  const std::string appId = AppConfig ? AppConfig->AppID() : std::string();
  const std::string udid = AppConfig ? AppConfig->UDID() : std::string();
  return base + "/feedback?appId=" + engine::FormEscape(appId) + "&udid=" + engine::FormEscape(udid) +
         "&uid=" + engine::FormEscape(CurUid);
}

std::int64_t ZynGameCenter::Now() {
  const double local = GameClient::ClientEngine::Clock().LocalSeconds();
  // The engine's clock gives local time, so the zone offset is taken off and the fraction rounded
  // down: 1007200.7 at two hours ahead of UTC gives 1000000.
  return static_cast<std::int64_t>(std::floor(local - static_cast<double>(ZoneOffset(local))));
}

std::string ZynGameCenter::NewGuid() {
  static std::random_device device;
  static std::mt19937_64 random{(static_cast<std::uint64_t>(device()) << 32) ^ device()};
  std::uint64_t high = random();
  std::uint64_t low = random();
  // A version-4, variant-1 identifier.
  high = (high & ~std::uint64_t{0xF000}) | std::uint64_t{0x4000};
  low = (low & ~(std::uint64_t{0xC} << 60)) | (std::uint64_t{0x8} << 60);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(32, '0');
  // Digits are filled from the lowest four bits upwards: high takes places 0 to 15, low takes 16
  // to 31. The version digit 4 thus lands at place 12, and the variant digit (8, 9, a or b) at
  // place 16.
  for (int i = 0; i < 16; ++i) {
    out[15 - i] = kHex[(high >> (4 * i)) & 0xF];
    out[31 - i] = kHex[(low >> (4 * i)) & 0xF];
  }
  return out;
}

void ZynGameCenter::LoadStored() {
  engine::Preferences* prefs = Prefs();
  if (!prefs) return;
  // A stored negative interval becomes 0, which turns the heartbeat off.
  hbInterval = std::max(0, prefs->GetInt(kHbIntervalKey, 0));
  Config = JObject::OptParse(prefs->GetString(kConfigKey));

  sessionID.clear();
  sessionStart = 0;
  const std::string now = prefs->GetString(kSessionNowKey);
  if (!now.empty()) {
    // The stored form is "<id>,<start>": "ab12,1700" gives the id ab12 and the start 1700. Without
    // a comma, an id or a readable start, the id stays empty, and Init then opens a new session.
    const std::size_t comma = now.find(',');
    std::optional<std::int64_t> start =
        comma == std::string::npos ? std::nullopt : ParseLong(std::string_view(now).substr(comma + 1));
    if (comma == 0 || !start) {
      engine::Log::Warning(std::string(kTag) + "The stored session \"" + now + "\" is unreadable; a new one starts");
    } else {
      sessionID = now.substr(0, comma);
      sessionStart = *start;
    }
  }

  const std::string log = prefs->GetString(kSessionLogKey);
  if (!log.empty()) {
    JArrayPtr stored = JArray::OptParse(log, nullptr);
    if (!stored) {
      engine::Log::Error(std::string(kTag) + "The stored session log is not a JSON array; its entries are lost");
    } else {
      int skipped = 0;
      for (const JTokenPtr& element : *stored) {
        if (JObjectPtr entry = element->GetObject()) {
          logList.push_back(entry);
        } else {
          ++skipped;
        }
      }
      if (skipped > 0) {
        engine::Log::Warning(std::string(kTag) + "Skipped " + std::to_string(skipped) +
                             " stored session log entries that are not objects");
      }
    }
  }
}

void ZynGameCenter::Init(std::shared_ptr<const ZynGameConfig> config) {
  if (!config) {
    engine::Log::Error(std::string(kTag) + "Init without an identity; the game centre does not start");
    return;
  }
  if (!GameClient::ClientEngine::Get()) {
    engine::Log::Error(std::string(kTag) + "Init without an engine; the game centre does not start");
    return;
  }
  Hidden& state = State();
  // Init runs again at every resume. Loading a second time would append the stored entries to
  // logList again and double them.
  if (!state.loaded) {
    state.loaded = true;
    LoadStored();
  }
  AppConfig = std::move(config);
  state.heldForAppId = false;

  const std::int64_t now = Now();
  std::int64_t alive = 0;
  if (engine::Preferences* prefs = Prefs()) alive = ParseLong(prefs->GetString(kAliveKey)).value_or(0);
  // The session can go on only when the times are in order: start, last sign of life, now. With a
  // start of 1000, a sign of life at 1500 and now 1400 the clock was set back, so the gap is
  // unknown and a new session opens without a "close" entry.
  if (!sessionID.empty() && alive >= sessionStart && now >= alive) {
    // A gap of exactly kSessionCloseSeconds still continues the session; one second more closes
    // it. The "close" entry carries the last sign of life, not the present time, so the absence
    // does not count as playing.
    if (now - alive > kSessionCloseSeconds) {
      JObjectPtr close = Entry("close");
      close->Add("sid", sessionID);
      close->Add("time", alive);
      AddLog(close);
      NewSession();
    }
  } else {
    NewSession();
  }

  EnsureBehaviour();
  // Listeners get the stored configuration at once and are called again when a report brings an
  // answer, so they must cope with repeated calls.
  OnConfigInited(Config);
}

void ZynGameCenter::NewSession() {
  sessionID = NewGuid();
  sessionStart = Now();
  StoreSessionNow();
  JObjectPtr open = Entry("open");
  open->Add("sid", sessionID);
  open->Add("time", sessionStart);
  AddLog(open);
  // Without this the stored sign of life would still be older than sessionStart, and an Init soon
  // afterwards would open yet another session.
  StoreAlive();
}

void ZynGameCenter::EnsureBehaviour() {
  ZynGameCenterBehaviour* live = ZynGameCenterBehaviour::Ins;
  engine::Engine* engine = GameClient::ClientEngine::Get();
  // The object is reused only when it belongs to the current engine and is not being destroyed. A
  // replacement takes over Ins in Awake, and the old object's OnDestroy leaves Ins alone then.
  if (live && &live->engine() == engine && !live->gameObject().isDestroying()) return;
  if (!engine) return;
  engine::GameObject* object = engine->CreateObject(kObjectName);
  // The object drives the sending, so it has to outlive scene changes.
  engine->DontDestroyOnLoad(object);
  object->AddComponent<ZynGameCenterBehaviour>();
}

void ZynGameCenter::SetAccount(std::string uid, std::string name) {
  CurUid = std::move(uid);
  JObjectPtr login = Entry("login");
  login->Add("time", Now());
  login->Add("sid", sessionID);
  login->Add("uid", CurUid);
  login->Add("name", name);
  AddLog(login);
}

void ZynGameCenter::SetTodayValid() {
  JObjectPtr valid = Entry("valid");
  valid->Add("time", Now());
  valid->Add("sid", sessionID);
  valid->Add("uid", CurUid);
  AddLog(valid);
}

void ZynGameCenter::AddLog(JObjectPtr entry) {
  if (!entry) return;
  logList.push_back(std::move(entry));
  StoreLog();
}

void ZynGameCenter::StoreLog() {
  engine::Preferences* prefs = Prefs();
  if (!prefs) return;
  JArrayPtr all = JArray::New();
  // Entries in flight are stored as well, ahead of the waiting ones, until their answer comes. If
  // the process ends in between, the next one loads and sends them again.
  if (sendingList) {
    for (const JObjectPtr& entry : *sendingList) all->Add(entry);
  }
  for (const JObjectPtr& entry : logList) all->Add(entry);
  prefs->SetString(kSessionLogKey, all->ToString());
  prefs->Save();
}

void ZynGameCenter::StoreSessionNow() {
  engine::Preferences* prefs = Prefs();
  if (!prefs) return;
  prefs->SetString(kSessionNowKey, sessionID + "," + std::to_string(sessionStart));
  prefs->Save();
}

void ZynGameCenter::StoreAlive() {
  engine::Preferences* prefs = Prefs();
  if (!prefs) return;
  prefs->SetString(kAliveKey, std::to_string(Now()));
  prefs->Save();
}

void ZynGameCenter::SendLog() {
  Hidden& state = State();
  // One batch is in flight at a time; entries logged meanwhile wait in logList for the next one.
  if (sendingList || logList.empty() || state.heldForAppId) return;
  if (state.retryAt > 0 && RealTime() < state.retryAt) return;

  sendingList = std::move(logList);
  // A moved-from list has no guaranteed content, so it is emptied explicitly.
  logList.clear();

  JObjectPtr params = JObject::New();
  JArrayPtr logs = JArray::New();
  for (const JObjectPtr& entry : *sendingList) logs->Add(entry);
  params->Add("logs", logs);
  params->Add("time", Now());
  // Only a batch that opens a session carries the identity; the other batches go out without it
  // and need no AppID.
  if (HasOpen(*sendingList)) {
    const std::string appId = AppConfig ? AppConfig->AppID() : std::string();
    if (appId.empty()) {
      engine::Log::Error(std::string(kTag) + "Report failed: AppID is null");
      // Kept for an identity that has one (the next Init).
      Requeue();
      state.heldForAppId = true;
      return;
    }
    params->Add("appId", appId);
    params->Add("pkgType", AppConfig->PkgType());
    params->Add("pkgVersion", AppConfig->PkgVersion());
    params->Add("udid", AppConfig->UDID());
    params->Add("info", AppConfig->DeviceInfo());
  }
  const int generation = state.generation;
  RequestAPI("Client.Report", params,
             [generation](const std::optional<std::string>& netError, const std::optional<std::string>& error,
                          const JTokenPtr& payload) {
               if (generation != State().generation) return;
               OnReportAnswer(netError, error, payload);
             });
}

void ZynGameCenter::Requeue() {
  if (!sendingList) return;
  LogQueue batch = std::move(*sendingList);
  sendingList.reset();
  // Keeps the entries in the order they were logged: a batch [a, b] with a waiting [c] becomes [a,
  // b, c].
  batch.splice(batch.end(), logList);
  logList = std::move(batch);
  StoreLog();
}

void ZynGameCenter::OnReportAnswer(const std::optional<std::string>& netError, const std::optional<std::string>& error,
                                   const JTokenPtr& payload) {
  Hidden& state = State();
  state.reportRequest = 0;
  if (netError) {
    engine::Log::Error(std::string(kTag) + "Report failed: " + *netError);
    Requeue();
    // The wait starts at kFirstRetrySeconds and doubles with each further transport failure until
    // kLongestRetrySeconds caps it; any answer from the service sets it back to 0.
    state.retryDelay =
        state.retryDelay <= 0 ? kFirstRetrySeconds : std::min(kLongestRetrySeconds, state.retryDelay * 2);
    state.retryAt = RealTime() + state.retryDelay;
    return;
  }
  state.retryDelay = 0;
  state.retryAt = 0;
  if (error) engine::Log::Error(std::string(kTag) + "Report error: " + *error);
  // Any answer settles the batch, even an error. Only transport failures are sent again, so a
  // batch the service refuses cannot hold up the queue.
  sendingList.reset();
  StoreLog();
  JObjectPtr answer = payload ? payload->GetObject() : nullptr;
  // Without an object as payload the heartbeat interval and the configuration stay as they were,
  // and the listeners are not called.
  if (!answer) return;
  hbInterval = (*answer)["hbTime"]->OptClampedInt(0, 0);
  engine::Preferences* prefs = Prefs();
  if (prefs) prefs->SetInt(kHbIntervalKey, hbInterval);
  if (JObjectPtr config = (*answer)["config"]->GetObject()) {
    Config = config;
    if (prefs) prefs->SetString(kConfigKey, config->ToString());
  }
  SavePrefs();
  // Also called when the answer had no "config"; the listeners then get the present one again.
  OnConfigInited(Config);
}

void ZynGameCenter::RequestAPI(std::string_view action, const JObjectPtr& params, APICallback cb,
                               engine::Ref<engine::Component> owner) {
  // Later an owner that has died and an owner never given both look like an empty reference. This
  // flag tells them apart: the first drops the answer, the second still delivers it.
  const bool owned = static_cast<bool>(owner);
  auto deliver = [cb = std::move(cb), action = std::string(action), owned, owner](
                     const std::optional<std::string>& netError, const std::optional<std::string>& error,
                     const JTokenPtr& payload) {
    if (owned && !owner) return;
    if (!cb) return;
    // An exception from a callback is logged here, so it does not travel up into the code that
    // completes the transfer.
    try {
      cb(netError, error, payload);
    } catch (const std::exception& e) {
      engine::Log::Error(std::string(kTag) + "The answer to " + action + " failed: " + e.what());
    } catch (...) {
      engine::Log::Error(std::string(kTag) + "The answer to " + action + " failed");
    }
  };
  engine::Engine* engine = GameClient::ClientEngine::Get();
  if (!engine) {
    // The callback runs before RequestAPI returns here, so callers have to set their own state
    // before the call.
    deliver(std::string("No transfer service"), std::nullopt, nullptr);
    return;
  }
  const std::string text = params ? params->ToString() : std::string("{}");
  HttpManager& http = HttpManager::Instance(*engine);
  const std::string name(action);
  // The form carries the action in "A" and the parameters as JSON text in "P". The answer is an
  // object with an error text in "E" or the result in "P"; "E" is looked at first, so a payload
  // beside an error is ignored.
  const HttpManager::RequestId id = http.SimplePost(
      ApiURL(), {{"A", name}, {"P", text}},
      [deliver](const std::optional<std::string>& transportError, const engine::HttpTransfer& transfer) {
        if (transportError) {
          deliver(transportError, std::nullopt, nullptr);
          return;
        }
        JObjectPtr answer = JObject::OptParse(transfer.text(), nullptr);
        if (!answer) {
          deliver(std::nullopt, std::string(kFormatError), nullptr);
          return;
        }
        if (std::optional<std::string> serviceError = (*answer)["E"]->GetString()) {
          deliver(std::nullopt, serviceError, nullptr);
          return;
        }
        deliver(std::nullopt, std::nullopt, answer->ContainsKey("P") ? (*answer)["P"] : nullptr);
      },
      {}, owner);
  // OnDestroy needs this id to cancel a report in flight; the ids of other requests are not kept.
  if (name == "Client.Report") State().reportRequest = id;
}

void ZynGameCenter::CheckFeedbackRedPoint(const std::string& /*uid*/, std::function<void(bool)> cb) {
  JObjectPtr params = JObject::New();
  params->Add("appId", AppConfig ? AppConfig->AppID() : std::string());
  params->Add("udid", AppConfig ? AppConfig->UDID() : std::string());
  params->Add("uid", CurUid);
  RequestAPI("Feedback.RedPoint", params,
             [cb = std::move(cb)](const std::optional<std::string>&, const std::optional<std::string>&,
                                  const JTokenPtr& payload) {
               if (!cb) return;
               // A failed request or a payload that is not a flag counts as "no red point", so cb
               // gets a result in those cases too.
               cb(payload && payload->GetBool().value_or(false));
             });
}

void ZynGameCenter::ResetForNewProcess() {
  Hidden& state = State();
  // The count goes on instead of starting at 0 again: an answer asked for in generation 2 must not
  // match the state that follows it, which is 3.
  const int generation = state.generation + 1;
  state = Hidden{};
  state.generation = generation;
  // This also drops the forwarding to the client, so InstallGameCenter has to be called again
  // afterwards.
  OnConfigInited.Clear();
  Config = JObject::New();
  AppConfig.reset();
  CurUid.clear();
  sessionID.clear();
  sessionStart = 0;
  hbInterval = 0;
  logList.clear();
  sendingList.reset();
}

void ZynGameCenterBehaviour::Awake() { Ins = this; }

void ZynGameCenterBehaviour::Update() {
  // Unscaled time keeps both timers running when the game's time scale is slowed or stopped.
  const float dt = engine().time().unscaledDeltaTime;
  auto* http = engine().GetSystem<engine::Http>();
  const std::string api = ZynGameCenter::ApiURL();
  if (!api.empty() && http && http->CanReach(api)) {
    ZynGameCenter::SendLog();
    if (ZynGameCenter::hbInterval > 0) {
      // Time counts only while the service can be reached: with an interval of 30, a heartbeat
      // goes out after 30 reachable seconds.
      lastHeartbeat += dt;
      if (lastHeartbeat >= static_cast<float>(ZynGameCenter::hbInterval)) {
        lastHeartbeat = 0;
        JObjectPtr params = JObject::New();
        params->Add("sessionId", ZynGameCenter::sessionID);
        // The empty callback means the answer is ignored, whether it succeeds or fails.
        ZynGameCenter::RequestAPI("Client.Alive", params, {});
      }
    }
  }
  // Runs offline too, because Init judges the length of an absence by this stored time.
  lastSetAlive += dt;
  if (lastSetAlive > ZynGameCenter::kAliveSeconds) {
    lastSetAlive = 0;
    ZynGameCenter::StoreAlive();
  }
}

void ZynGameCenterBehaviour::OnApplicationPause(bool paused) {
  // The system may end a paused app without a further call, so the moment of leaving is stored
  // now.
  if (paused) ZynGameCenter::StoreAlive();
}

void ZynGameCenterBehaviour::OnApplicationQuit() { ZynGameCenter::StoreAlive(); }

void ZynGameCenterBehaviour::OnDestroy() {
  if (Ins == this) Ins = nullptr;
  // Only the live game centre's own object speaks for the session.
  if (!ZynGameCenter::AppConfig) return;
  ZynGameCenter::StoreAlive();
  Hidden& state = State();
  if (ZynGameCenter::sendingList) {
    if (state.reportRequest != 0 && HttpManager::Ins) HttpManager::Ins->Cancel(state.reportRequest);
    state.reportRequest = 0;
    // An answer that still arrives belongs to the old generation and is dropped. Otherwise it
    // could settle a later batch that it says nothing about.
    ++state.generation;
    ZynGameCenter::Requeue();
  }
}

}  // namespace ZynPlugin
