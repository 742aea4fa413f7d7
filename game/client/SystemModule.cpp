/*
 * Answers time queries and keeps a small table of strings. Local time and day start both derive
 * from NowTimeStamp, so they follow the same clock.
 */
#include "game/client/SystemModule.h"

#include "game/client/DateTimeExt.h"

namespace GameClient {

// Nothing is loaded, so cb runs before Init returns.
void SystemModule::Init(const ZynPlugin::Data::Json::JObjectPtr& /*json*/, InitCallback cb) { cb(); }

void SystemModule::Destroy() { MainLeftNotifyMark.Reset(); }

std::int64_t SystemModule::NowTimeStamp() const { return DateTimeExt::NowTimeStamp(); }

engine::LocalDateTime SystemModule::NowTime() const { return DateTimeExt::ToDateTime(NowTimeStamp()); }

std::int64_t SystemModule::TodayStart() const { return DateTimeExt::GetDayStart(NowTimeStamp()); }

// Uses find rather than operator[], so reading an unknown key adds no entry.
std::string SystemModule::GetMiscValue(std::string_view key) const {
  auto it = miscDict_.find(key);
  return it == miscDict_.end() ? std::string() : it->second;
}

void SystemModule::SetMiscValue(std::string key, std::string value) { miscDict_[std::move(key)] = std::move(value); }

}  // namespace GameClient
