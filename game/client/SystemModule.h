#pragma once
// System values of the client: the clock in client timestamps, the left-menu red dot and the table of
// named misc settings. A trivial module: no save key.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/Clock.h"
#include "game/client/BaseModule.h"
#include "game/client/NotifyMark.h"

namespace GameClient {

class SystemModule final : public BaseModule {
 public:
  void Init(const ZynPlugin::Data::Json::JObjectPtr& json, InitCallback cb) override;
  // Resets MainLeftNotifyMark.
  void Destroy() override;

  // Now as a client timestamp, by the bound engine's clock.
  std::int64_t NowTimeStamp() const;
  // The local wall time of NowTimeStamp.
  engine::LocalDateTime NowTime() const;
  // The timestamp of today 00:00:00.
  std::int64_t TodayStart() const;

  // The value of a named setting; "" for a key the table does not hold (nothing fills it in this game).
  std::string GetMiscValue(std::string_view key) const;
  void SetMiscValue(std::string key, std::string value);

  // Never switched on by the game.
  NotifyMark MainLeftNotifyMark;

 private:
  std::map<std::string, std::string, std::less<>> miscDict_;
};

}  // namespace GameClient
