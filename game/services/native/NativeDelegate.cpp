/*
 * Matches incoming answers to stored functions. One-shot callbacks live in a map keyed by an
 * increasing id and leave it before they run; event subscribers stay in lists by event name until
 * removed. Both kinds of answer go through ParseContent, so handlers get either a parsed object or
 * null.
 */
#include "game/services/native/NativeDelegate.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "engine/core/Log.h"

namespace GameClient {

using namespace ZynPlugin::Data::Json;

std::int32_t NativeDelegate::WrapCallback(Callback cb) {
  if (!cb) return kNoCallback;
  // Tested before the increment, since signed overflow is undefined behaviour.
  if (cbID_ == std::numeric_limits<std::int32_t>::max()) {
    engine::Log::Error("[Native]No callback ids are left; the call goes without a callback");
    return kNoCallback;
  }
  // Pre-increment continues from the constructor's lastId: a registry built with 7 hands out 8
  // first.
  const std::int32_t id = ++cbID_;
  cbList_[id] = std::move(cb);
  return id;
}

JObjectPtr NativeDelegate::ParseContent(std::string_view content, std::string_view what) {
  // Checked before parsing, so oversized text costs no parse time. Exactly 1048576 bytes still
  // passes.
  if (content.size() > kMaxContentBytes) {
    engine::Log::Warning("[Native]The " + std::string(what) + " carries " + std::to_string(content.size()) +
                         " bytes, more than an answer may; it is read as no answer");
    return nullptr;
  }
  return JObject::OptParse(content, nullptr);
}

void NativeDelegate::OnCallback(std::int32_t id, std::string_view content) {
  auto entry = cbList_.find(id);
  if (entry == cbList_.end()) {
    engine::Log::Warning("[Native]An answer for callback id " + std::to_string(id) + ", which is not waiting, is dropped");
    return;
  }
  // Moved out and erased before the call: cb may itself add callbacks, and a repeated answer for
  // this id finds nothing.
  Callback cb = std::move(entry->second);
  cbList_.erase(entry);
  JObjectPtr answer = ParseContent(content, "answer for callback id " + std::to_string(id));
  cb(answer);
}

void NativeDelegate::OnEvent(std::string_view evt, std::string_view content) {
  auto entry = evtList_.find(evt);
  // Leaves before parsing when nobody listens, so unheard events stay cheap.
  if (entry == evtList_.end() || entry->second.empty()) return;
  JObjectPtr answer = ParseContent(content, "event \"" + std::string(evt) + "\"");
  // The callbacks may subscribe or unsubscribe: call a copy, skipping those removed meanwhile.
  const std::string name(evt);
  // Iterating the live vector would break if a callback made it grow or shrink. With subscribers
  // A, B and C, if A removes B and adds D, this event still reaches A and C, while D first hears
  // the next one.
  std::vector<Subscription> subscribers = entry->second;
  for (const Subscription& subscriber : subscribers) {
    auto now = evtList_.find(name);
    if (now == evtList_.end()) break;
    const bool still = std::any_of(now->second.begin(), now->second.end(),
                                   [&](const Subscription& s) { return s.id == subscriber.id; });
    if (still) subscriber.cb(answer);
  }
}

int NativeDelegate::RegisterEvent(std::string_view evt, EventCallback cb) {
  if (!cb) return 0;
  auto entry = evtList_.find(evt);
  if (entry == evtList_.end()) entry = evtList_.emplace(std::string(evt), std::vector<Subscription>{}).first;
  // One counter serves every event name, so an id is not shared between two events.
  const int id = nextSubscription_++;
  entry->second.push_back({id, std::move(cb)});
  return id;
}

bool NativeDelegate::RemoveEvent(std::string_view evt, int subscription) {
  auto entry = evtList_.find(evt);
  if (entry == evtList_.end()) return false;
  auto& list = entry->second;
  auto it = std::find_if(list.begin(), list.end(), [subscription](const Subscription& s) { return s.id == subscription; });
  if (it == list.end()) return false;
  // The map entry stays even when its list becomes empty, so HasEventName remains true.
  list.erase(it);
  return true;
}

std::size_t NativeDelegate::SubscriberCount(std::string_view evt) const {
  auto entry = evtList_.find(evt);
  return entry == evtList_.end() ? 0 : entry->second.size();
}

bool NativeDelegate::HasEventName(std::string_view evt) const { return evtList_.find(evt) != evtList_.end(); }

}  // namespace GameClient
