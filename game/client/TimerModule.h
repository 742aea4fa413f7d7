#pragma once
// Periodic actions on unscaled real time and one-shot actions at a timestamp, run from the per-frame
// driver (UpdateFix) while the client is initialised. A trivial module: no save key.
//
// Checks happen at most once per `checkTime` (1 s), so an action every 2.0 s runs every 2 to 3 s, the
// first time at the first check after 2 s since launch. Actions that share an interval run together,
// in the order they were added. An action that throws is logged; the others still run.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "game/client/BaseModule.h"

namespace GameClient {

class TimerModule final : public BaseModule {
 public:
  using Action = std::function<void()>;

  void Init(const ZynPlugin::Data::Json::JObjectPtr& json, InitCallback cb) override;

  // Adds an action to the entry of `interval` seconds (creating it); returns an id for the removal.
  int AddUpdateTimer(float interval, Action action);
  // Removes the action; the entry goes when it has no action left.
  void RemoveUpdateTimer(float interval, int id);
  // The same for one-shot actions at or after a client timestamp.
  int AddTimer(std::int64_t timeStamp, Action action);
  void RemoveTimer(std::int64_t timeStamp, int id);

  // The per-frame step over the bound engine's unscaled time and clock.
  void OnUpdate() override;
  // The per-frame step at unscaled time `now` (seconds since launch) and client timestamp `nowTimeStamp`.
  void Step(double now, std::int64_t nowTimeStamp);

  // Minimum spacing of checks, in seconds of unscaled time.
  float checkTime = 1.0f;

 private:
  struct Entry {
    int id;
    Action action;
  };
  struct UpdateTimer {
    double lastUpdateTime = 0;
    std::vector<Entry> func;
  };

  static void Run(const std::vector<Entry>& actions);

  std::map<std::int64_t, std::vector<Entry>> timerList_;
  std::map<float, UpdateTimer> updateTimerList_;
  double lastUpdateTimer_ = 0;
  int nextId_ = 1;
};

}  // namespace GameClient
