#pragma once
// The analytics service: batches of sessions, accounts and events sent by the desktop host's analytics
// SDK (host/DesktopAnalytics.h), stored for `fizzblast-server admin stats`.
//
//   POST /analytics/batch   form field "batch": {"appId", "device", "batch", "records": [...]}
//
// Records: {"type": "start", "sid", "time", "channel", "account"}, {"type": "end", "sid", "time"},
// {"type": "account", "sid", "time", "id", "name"}, {"type": "event", "sid", "time", "id", "params": {}};
// "time" is whole Unix seconds of the game's clock. Records of another type are skipped (a newer SDK
// may send more), so that the rest of its batch still counts.
//
// Answers (JSON): 200 {"ok": true, "stored": n, "duplicate": false} — or "duplicate": true when the
// batch (app, device and batch id) was stored before, so a batch resent after a lost answer counts once;
// 400 {"error": text} for a batch that breaks these rules (nothing is stored, and sending it again
// cannot help); 503 {"error": text} when storing failed (nothing is stored; send it again).

#include <cstdint>
#include <string>
#include <string_view>

#include "server/GameCentre.h"
#include "server/Log.h"
#include "server/store/Repository.h"

namespace server {

struct AnalyticsAnswer {
  int status = 200;
  std::string body;
  // For the log: the outcome in a few words (never a player's text).
  std::string note;
};

class Analytics {
 public:
  static constexpr std::size_t kMaxRecords = 10000;
  static constexpr std::size_t kMaxIdBytes = 128;
  static constexpr std::size_t kMaxShortBytes = 64;
  static constexpr std::size_t kMaxNameBytes = 256;
  static constexpr std::size_t kMaxParamsBytes = 8 * 1024;

  // The repository, clock and log must outlive the service. Safe to call from several threads at once.
  Analytics(store::Repository& repository, Clock clock, Log& log);

  AnalyticsAnswer Receive(std::string_view batchJson);

 private:
  store::Repository& repository_;
  Clock clock_;
  Log& log_;
};

}  // namespace server
