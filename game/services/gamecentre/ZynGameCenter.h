#pragma once
// The game-centre client: session reports, the remote configuration and heartbeat interval, feedback,
// redeem codes and orders, all through one endpoint: a URL-encoded form POSTed to the service's base
// URL + "/api" with "A" = the action and "P" = the parameters as JSON text; the answer is a JSON object,
// {"E": service error} or {"P": payload}.
//
//   ZynGameCenter::Init(identity);          // at start-up, and again on every return to the foreground
//   ZynGameCenter::RequestAPI("Feedback.RedPoint", params,
//       [](const auto& netError, const auto& error, const JTokenPtr& payload) { ... });
//
// A static service (its state is process-wide, like the design's) plus one per-frame component,
// ZynGameCenterBehaviour, on the persistent object "ZynGameCenter" that Init makes. It reaches the engine
// bound in GameClient::ClientEngine (the client binds it): preferences, clock, transfers.
//
// Sessions. A session is an id (a random GUID, 32 hex digits) and its start (Unix seconds). Init keeps
// the stored session when its last sign of life ("ZYN_ALIVE") lies between the session's start and now
// and at most 30 s ago; more than 30 s ago queues a "close" entry (time = that sign of life) before a new
// session; anything else (no session, no sign of life, a clock moved back) starts a new session without
// a close. A new session queues an "open" entry. The component writes the sign of life every 10 s, and
// at once on pause, quit and its destruction; a new session writes it too, so that a session that dies
// before its first 10 s still gets its close.
//
// Reports. Log entries queue in logList, stored with the batch in flight as "ZYN_SESSION_LOG" after
// every change, so they survive restarts and offline play. While the service can be reached (a base
// URL is set and engine::Http::CanReach says yes; loopback always can), the component sends the whole
// queue as one "Client.Report" batch; only one batch is in flight at a time. A transport failure puts
// the batch back before the entries queued meanwhile and waits before the next try (1 s, doubling up
// to 30 s; a failing local service would otherwise be asked every frame); a service error ("E") is
// logged and the batch counts as delivered. A delivered answer whose payload is an object sets the
// heartbeat interval ("hbTime", stored as "ZYN_HB_INTERVAL") and, when it carries one, the remote
// configuration ("config", stored as "ZYN_CONFIG"), then calls OnConfigInited. A batch with an "open"
// entry carries the identity; without an AppID it is not sent (logged once) and waits for an Init.
//
// RequestAPI's callback gets (transport error, service error, payload), at most one set:
//   transport failure (no answer, an HTTP error status, the 20 s time-out) -> its text;
//   an answer that is not a JSON object -> service error "Response format error!";
//   an answer with a string "E" -> that service error;
//   otherwise -> the "P" member, or nullptr when it has none.
// The callback runs on the main thread, in a later frame (never inside the call); an exception it
// throws is logged. Given an owner, the call completes into nothing once the owner is gone.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/client/Multicast.h"
#include "game/client/json/Json.h"
#include "game/services/gamecentre/ZynGameConfig.h"

namespace ZynPlugin {

class ZynGameCenter {
 public:
  using APICallback =
      std::function<void(const std::optional<std::string>& netError, const std::optional<std::string>& error,
                         const Data::Json::JTokenPtr& payload)>;
  using LogQueue = std::list<Data::Json::JObjectPtr>;

  static constexpr const char* kObjectName = "ZynGameCenter";
  static constexpr const char* kSessionLogKey = "ZYN_SESSION_LOG";
  static constexpr const char* kSessionNowKey = "ZYN_SESSION_NOW";
  static constexpr const char* kAliveKey = "ZYN_ALIVE";
  static constexpr const char* kHbIntervalKey = "ZYN_HB_INTERVAL";
  static constexpr const char* kConfigKey = "ZYN_CONFIG";
  // The build setting holding the service's base URL.
  static constexpr const char* kBaseURLSetting = "ZYN_GAME_CENTER_URL";
  static constexpr const char* kFormatError = "Response format error!";
  static constexpr std::int64_t kSessionCloseSeconds = 30;
  static constexpr float kAliveSeconds = 10;
  static constexpr double kFirstRetrySeconds = 1;
  static constexpr double kLongestRetrySeconds = 30;

  // Called with the remote configuration at every Init and after every report answered with an object;
  // the client configuration listens (InstallGameCenter).
  static GameClient::Multicast<const Data::Json::JObjectPtr&> OnConfigInited;
  // The design's state: read it freely, change it through the operations below.
  static Data::Json::JObjectPtr Config;
  static std::shared_ptr<const ZynGameConfig> AppConfig;
  static std::string CurUid;
  static std::string sessionID;
  static std::int64_t sessionStart;
  static std::int32_t hbInterval;
  static LogQueue logList;
  // The batch in flight, or nothing.
  static std::optional<LogQueue> sendingList;

  // The service's base URL ("http://127.0.0.1:8760", no trailing "/"): the one set here, else the build
  // setting ZYN_GAME_CENTER_URL; "" means no service (offline: nothing is sent, entries keep queuing).
  // SetBaseURL("") goes back to the build setting. Refuses (logged, false) anything but http(s)://.
  static bool SetBaseURL(std::string_view url);
  static std::string BaseURL();
  // BaseURL + "/api", "/api/update/check"; "" without a base URL.
  static std::string ApiURL();
  static std::string CheckUpdateURL();
  // BaseURL + "/feedback?appId=" + AppID + "&udid=" + UDID + "&uid=" + CurUid (each value URL-encoded;
  // an empty user id leaves the address ending in "&uid="); "" without a base URL.
  static std::string FeedBackURL();

  // Start (see the header comment): on the first call of a process reads the stored state; takes the
  // identity; keeps or closes and renews the session; makes the "ZynGameCenter" object when it is
  // missing; calls OnConfigInited with Config. A null identity is refused (logged). Without a bound
  // engine nothing happens (logged).
  static void Init(std::shared_ptr<const ZynGameConfig> config);
  // CurUid = uid, and a "login" entry.
  static void SetAccount(std::string uid, std::string name);
  // A "valid" entry (a day the player counts as active).
  static void SetTodayValid();
  // "Feedback.RedPoint" for CurUid (the argument is not used): cb(true) only for a payload true.
  static void CheckFeedbackRedPoint(const std::string& uid, std::function<void(bool)> cb);
  static void RequestAPI(std::string_view action, const Data::Json::JObjectPtr& params, APICallback cb,
                         engine::Ref<engine::Component> owner = {});
  // Appends to the queue and stores the queue (with the batch in flight first).
  static void AddLog(Data::Json::JObjectPtr entry);

  // One step of the send loop (the component runs it every frame while the service can be reached).
  static void SendLog();
  // Stores now as the last sign of life.
  static void StoreAlive();
  // Now as whole seconds since the Unix epoch, by the bound engine's clock.
  static std::int64_t Now();
  // A new random session id: 32 lower-case hexadecimal digits.
  static std::string NewGuid();

  // As a new process starts: forgets every static above (the stored keys stay), the base URL set by
  // SetBaseURL and the listeners; the answer of a report made before is dropped.
  static void ResetForNewProcess();

 private:
  friend class ZynGameCenterBehaviour;

  static void LoadStored();
  static void NewSession();
  static void StoreLog();
  static void StoreSessionNow();
  static void OnReportAnswer(const std::optional<std::string>& netError, const std::optional<std::string>& error,
                             const Data::Json::JTokenPtr& payload);
  // The in-flight batch back at the head of the queue.
  static void Requeue();
  static void EnsureBehaviour();
};

// The per-frame half, on the persistent object "ZynGameCenter": sends the log and the heartbeat while the
// service can be reached, and keeps the sign of life, all in unscaled time.
class ZynGameCenterBehaviour final : public engine::Component {
 public:
  float lastHeartbeat = 0;
  float lastSetAlive = 0;

  // The live component, or null.
  static ZynGameCenterBehaviour* Ins;

 protected:
  void Awake() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  // Stores the sign of life; a batch still in flight goes back to the queue (its answer will not count).
  void OnDestroy() override;
};

}  // namespace ZynPlugin
