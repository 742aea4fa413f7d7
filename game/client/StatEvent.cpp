/*
 * Defines the event instances and forwards their triggers to one sink shared by the whole process.
 * SetSink swaps it; Trigger passes it the instance's id and the caller's params.
 */
#include "game/client/StatEvent.h"

#include <exception>

#include "engine/core/Log.h"

namespace GameClient {
namespace {

// The function-local static is built on first use, so a SetSink call from another file's static
// initialiser still finds a constructed sink.
StatEvent::Sink& CurrentSink() {
  static StatEvent::Sink sink;
  return sink;
}

}  // namespace

const StatEvent StatEvent::LevelStart("开局");
const StatEvent StatEvent::Revive("复活");
const StatEvent StatEvent::Achievement("点击成就");
const StatEvent StatEvent::TutorialEnter("进入新手引导");
const StatEvent StatEvent::TutorialPass("通过新手引导");
const StatEvent StatEvent::TutorialSkip("跳过新手引导");
const StatEvent StatEvent::Share("点击分享");
const StatEvent StatEvent::Leaderboard("点击排行榜");
const StatEvent StatEvent::LevelWin("过关");

void StatEvent::SetSink(Sink sink) { CurrentSink() = std::move(sink); }

void StatEvent::Trigger(const ZynPlugin::Data::Json::JObjectPtr& params) const {
  // A copy: a sink may replace itself while it runs.
  const Sink sink = CurrentSink();
  if (!sink) return;
  try {
    sink(id_, params);
  } catch (const std::exception& e) {
    engine::Log::Exception("[Analytics]Sending the event " + id_ + " failed: " + e.what());
  }
}

}  // namespace GameClient
