/*
 * Holds listeners in a map from event number to a list in registration order. Registering adds to
 * the list and hands back an id, removal searches by that id, and triggering walks a copy of the
 * list.
 */
#include "game/client/EventModule.h"

#include <algorithm>

namespace GameClient {

void EventModule::Init(const ZynPlugin::Data::Json::JObjectPtr& /*json*/, InitCallback cb) { cb(); }

int EventModule::Register(const ClientEvent& event, ClientEvent::Listener listener) {
  // The counter is not reset by RemoveAll, so an old id cannot hit a newer listener.
  int id = nextListenerId_++;
  evtMap_[event.ID()].push_back(Entry{id, std::move(listener)});
  return id;
}

void EventModule::Remove(const ClientEvent& event, int listenerId) {
  auto it = evtMap_.find(event.ID());
  if (it == evtMap_.end()) return;
  auto& list = it->second;
  auto found = std::find_if(list.begin(), list.end(), [listenerId](const Entry& e) { return e.id == listenerId; });
  if (found != list.end()) list.erase(found);
}

void EventModule::RemoveAll(const ClientEvent& event) {
  auto it = evtMap_.find(event.ID());
  if (it != evtMap_.end()) it->second.clear();
}

void EventModule::RemoveAll() { evtMap_.clear(); }

void EventModule::Trigger(const ClientEvent& event, const ClientEvent::Args& args) {
  auto it = evtMap_.find(event.ID());
  if (it == evtMap_.end() || it->second.empty()) return;
  // A listener may register or remove others, which would invalidate iterators into the live list.
  // If listener 1 removes listener 2, 2 is still called in this pass.
  std::vector<Entry> snapshot = it->second;
  for (const Entry& entry : snapshot) {
    if (entry.listener) entry.listener(event, args);
  }
}

std::size_t EventModule::ListenerCount(const ClientEvent& event) const {
  auto it = evtMap_.find(event.ID());
  return it == evtMap_.end() ? 0 : it->second.size();
}

}  // namespace GameClient
