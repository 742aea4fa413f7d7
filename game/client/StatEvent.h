#pragma once
// The game's named analytics events. Each is a static instance holding its event id; Trigger sends it
// through the analytics module's Event (no label), which the module connects as the sink when it is
// installed (game/services/analytics). Without a sink, or without a client, a trigger does nothing, so
// the screens and the play code may trigger freely, in tests and in runs without a client too.
//
//   GameClient::StatEvent::LevelStart.Trigger(params);   // params: {"level": 12}, or nullptr

#include <functional>
#include <string>

#include "game/client/json/Json.h"

namespace GameClient {

class StatEvent {
 public:
  using Sink = std::function<void(const std::string& id, const ZynPlugin::Data::Json::JObjectPtr& params)>;

  explicit StatEvent(std::string id) : id_(std::move(id)) {}
  StatEvent(const StatEvent&) = delete;
  StatEvent& operator=(const StatEvent&) = delete;

  const std::string& ID() const { return id_; }
  // Hands the event to the sink; params may be null (no parameters). What the sink throws is logged
  // and goes no further: an analytics failure never breaks a button.
  void Trigger(const ZynPlugin::Data::Json::JObjectPtr& params = nullptr) const;

  // Replaces the sink (an empty one disconnects it).
  static void SetSink(Sink sink);

  static const StatEvent LevelStart;     // "开局": the start dialog spent a life and opens the level
  static const StatEvent Revive;         // "复活": extra balls bought with gems or earned by a video
  static const StatEvent Achievement;    // "点击成就": no achievements screen yet
  static const StatEvent TutorialEnter;  // "进入新手引导": no tutorial yet
  static const StatEvent TutorialPass;   // "通过新手引导": no tutorial yet
  static const StatEvent TutorialSkip;   // "跳过新手引导": no tutorial yet
  static const StatEvent Share;          // "点击分享": the complete screen's share button
  static const StatEvent Leaderboard;    // "点击排行榜": no leaderboard screen yet
  // Ours: a level won (the win sequence recorded it), so the wins per level can be counted beside the
  // starts.
  static const StatEvent LevelWin;  // "过关"

 private:
  std::string id_;
};

}  // namespace GameClient
