/*
 * Runs one-shot and periodic actions from a frame step. OnUpdate supplies both clocks to Step,
 * which limits how often it checks, then runs due one-shots before periodic actions. Both kinds
 * draw ids from one counter, and a removal needs the same timestamp or interval as the add, since
 * that is the map key.
 */
#include "game/client/TimerModule.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/client/ClientEngine.h"
#include "game/client/DateTimeExt.h"

namespace GameClient {
namespace {

template <class List>
void EraseId(List& list, int id) {
  auto found = std::find_if(list.begin(), list.end(), [id](const auto& e) { return e.id == id; });
  if (found != list.end()) list.erase(found);
}

}  // namespace

void TimerModule::Init(const ZynPlugin::Data::Json::JObjectPtr& /*json*/, InitCallback cb) { cb(); }

int TimerModule::AddUpdateTimer(float interval, Action action) {
  int id = nextId_++;
  // A new entry starts with lastUpdateTime 0, not the time of adding: a 30 s action first added at
  // 100 s runs at the next check.
  updateTimerList_[interval].func.push_back(Entry{id, std::move(action)});
  return id;
}

void TimerModule::RemoveUpdateTimer(float interval, int id) {
  auto it = updateTimerList_.find(interval);
  if (it == updateTimerList_.end()) return;
  EraseId(it->second.func, id);
  if (it->second.func.empty()) updateTimerList_.erase(it);
}

int TimerModule::AddTimer(std::int64_t timeStamp, Action action) {
  int id = nextId_++;
  timerList_[timeStamp].push_back(Entry{id, std::move(action)});
  return id;
}

void TimerModule::RemoveTimer(std::int64_t timeStamp, int id) {
  auto it = timerList_.find(timeStamp);
  if (it == timerList_.end()) return;
  EraseId(it->second, id);
  if (it->second.empty()) timerList_.erase(it);
}

void TimerModule::OnUpdate() {
  engine::Engine* engine = ClientEngine::Get();
  if (!engine) return;
  Step(engine->time().realtimeSinceStartup, DateTimeExt::NowTimeStamp());
}

void TimerModule::Run(const std::vector<Entry>& actions) {
  for (const Entry& entry : actions) {
    if (!entry.action) continue;
    try {
      entry.action();
    } catch (const std::exception& e) {
      engine::Log::Exception(std::string("[TimerModule] a timer action failed: ") + e.what());
    }
  }
}

void TimerModule::Step(double now, std::int64_t nowTimeStamp) {
  // The comparison is strict: after a check at 10.0 with checkTime 1, a step at 11.0 returns and
  // one at 11.02 goes on.
  if (now - lastUpdateTimer_ <= checkTime) return;
  lastUpdateTimer_ = now;

  // Actions may add or remove timers: each entry is taken out (or copied) before its actions run.
  while (!timerList_.empty() && timerList_.begin()->first <= nowTimeStamp) {
    // Once moved out, these actions run even if one of them calls RemoveTimer for another. A
    // one-shot added at or before nowTimeStamp runs in this same loop.
    std::vector<Entry> due = std::move(timerList_.begin()->second);
    timerList_.erase(timerList_.begin());
    Run(due);
  }

  // The keys are copied because an action may erase map entries; each is looked up again before
  // use. Intervals first added by these actions wait for a later check.
  std::vector<float> intervals;
  intervals.reserve(updateTimerList_.size());
  for (const auto& [interval, timer] : updateTimerList_) intervals.push_back(interval);
  for (float interval : intervals) {
    auto it = updateTimerList_.find(interval);
    if (it == updateTimerList_.end()) continue;
    if (it->second.func.empty()) {
      updateTimerList_.erase(it);
      continue;
    }
    if (interval < now - it->second.lastUpdateTime) {
      // Set before running, as the actions may invalidate the iterator. Missed periods are not
      // made up: with interval 2, last run 10 and now 17, the actions run once and count from 17.
      it->second.lastUpdateTime = now;
      std::vector<Entry> actions = it->second.func;
      Run(actions);
    }
  }
}

}  // namespace GameClient
