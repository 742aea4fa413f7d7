#pragma once
// The desktop's game-analytics SDK: sessions, the account and events are recorded by the host, batched,
// and sent to the analytics service of the reference server (POST <server>/analytics/batch), which
// stores them for `fizzblast-server admin stats`.
//
// Records, in order, each with the Unix time of the game's clock and the session it belongs to:
//   {"type":"start","sid","time","channel"}  {"type":"end","sid","time"}
//   {"type":"account","sid","time","id","name"}  {"type":"event","sid","time","id","params":{...}}
// A batch is {"appId", "device", "batch": a random id, "records": [...]}, sent as the form field "batch";
// a batch is sealed once (after batchRecords records or batchBytes of text, flushSeconds after its first
// record, or at the end of a session) and sent as it is until the service takes it, so a batch whose answer was lost is
// sent again unchanged and the service stores it once.
//
// Offline: everything waits in "queue.json" in the analytics folder of the data directory, rewritten
// atomically (engine::WriteFileAtomically) so a crash or a full disk never leaves a half-written queue:
// at once when a batch is sealed (a session's end included: the app may be killed in the background),
// otherwise at most once a second from the frame, so a burst of events costs one synced write and a
// crash loses at most the last second. It is read back at the next start (a session the program did not end is ended at
// its last sign of life). The queue is bounded (maxQueuedRecords records, maxQueuedBytes of text): past it the oldest
// batches are dropped, with one warning. A damaged queue file is set aside as "queue.json.bad" with a warning, and
// recording starts afresh.
//
// Sending, from the engine's frame (Tick): one batch in flight at a time, only while the service's
// address is set and reachable (loopback always is). An answer {"ok": true} takes the batch off the
// queue. A refusal the service will always repeat (HTTP 400, 413, 422) drops that batch with a warning;
// anything else (no connection, 5xx, a time-out, an answer that is not the service's) keeps it and waits
// before the next try: 1 s, doubling up to 60 s, counted in the engine's real time.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/net/Http.h"
#include "game/client/json/Json.h"
#include "game/services/analytics/AnalyticsSdk.h"

namespace engine {
class Engine;
}

namespace host {

struct DesktopAnalyticsDef {
  // The folder of the queue file (created when needed).
  std::filesystem::path dir = {};
  // The service's base URL, asked before each send; "" keeps everything queued (offline play).
  std::function<std::string()> serverUrl = {};
  // This machine as the service knows it, asked when a batch is sealed.
  std::function<std::string()> deviceId = {};
  std::size_t batchRecords = 200;
  // A batch is sealed before its text grows past this (the service takes batches of up to 1 MiB).
  std::size_t batchBytes = 256 * 1024;
  double flushSeconds = 30;
  std::size_t maxQueuedRecords = 10000;
  std::size_t maxQueuedBytes = 4u << 20;
  // The seconds after which a running session's last sign of life is written again.
  double aliveSeconds = 30;
};

class DesktopAnalytics final : public GameClient::AnalyticsSdk {
 public:
  static constexpr const char* kQueueFile = "queue.json";
  static constexpr const char* kRoute = "/analytics/batch";
  // Bounds of what one event may carry; longer values are cut, further parameters dropped (logged once).
  static constexpr std::size_t kMaxParams = 32;
  static constexpr std::size_t kMaxTextBytes = 256;
  static constexpr std::size_t kMaxIdBytes = 64;

  // The engine's clock gives the records' times. The queue left by an earlier run is read at the first
  // call, so a run that records nothing (no client started) leaves the data directory alone.
  DesktopAnalytics(engine::Engine& engine, DesktopAnalyticsDef def);
  // Ends a running session at the last frame's time and writes the queue.
  ~DesktopAnalytics() override;
  DesktopAnalytics(const DesktopAnalytics&) = delete;
  DesktopAnalytics& operator=(const DesktopAnalytics&) = delete;

  void StartSession(const std::string& appId, const std::string& channel) override;
  void EndSession() override;
  void SetAccount(const std::string& id, const std::string& name) override;
  void Event(const std::string& id, const ZynPlugin::Data::Json::JObjectPtr& params) override;
  void Tick(engine::Engine& engine) override;

  // Seals the records not yet in a batch.
  void Seal();

  // What is waiting: sealed batches, and records in all (sealed or not).
  std::size_t queuedBatches() const { return batches_.size(); }
  std::size_t queuedRecords() const;
  bool sending() const { return transfer_.valid(); }
  bool sessionRunning() const { return session_.has_value(); }
  const std::filesystem::path& queueFile() const { return file_; }

 private:
  struct Session {
    std::string sid;
    std::int64_t start = 0;
    std::int64_t alive = 0;
  };
  struct Batch {
    ZynPlugin::Data::Json::JObjectPtr json;
    std::size_t records = 0;
    std::size_t bytes = 0;
  };

  std::int64_t Now();
  void EnsureLoaded();
  void Record(ZynPlugin::Data::Json::JObjectPtr record);
  void EndAt(std::int64_t time);
  void Load();
  void Persist();
  void Bound();
  void Send(engine::Engine& engine);
  void OnAnswer(const engine::HttpResult& result);
  void Retry(const std::string& why);

  engine::Engine& engine_;
  DesktopAnalyticsDef def_;
  std::filesystem::path file_;
  std::optional<Session> session_;
  std::string appId_;
  std::string channel_;
  std::string accountId_;
  std::string accountName_;
  // Records not yet sealed, of appId_, and when the first of them came.
  std::deque<ZynPlugin::Data::Json::JObjectPtr> open_;
  std::size_t openBytes_ = 0;
  std::int64_t openSince_ = 0;
  std::deque<Batch> batches_;
  std::int64_t lastNow_ = 0;
  engine::HttpTransfer transfer_;
  double nextTry_ = 0;
  double retryDelay_ = 0;
  double lastAliveWrite_ = 0;
  double lastWrite_ = -1;
  bool dirty_ = false;
  std::string device_;
  bool deviceKnown_ = false;
  bool closing_ = false;
  bool loaded_ = false;
  bool droppedLogged_ = false;
  bool paramsLogged_ = false;
  bool writeLogged_ = false;
};

}  // namespace host
