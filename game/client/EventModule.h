#pragma once
// The listeners of the client's events (ClientEvent), by event number. A trivial module: no save key.

#include <map>
#include <vector>

#include "game/client/BaseModule.h"
#include "game/client/ClientEvent.h"

namespace GameClient {

class EventModule final : public BaseModule {
 public:
  void Init(const ZynPlugin::Data::Json::JObjectPtr& json, InitCallback cb) override;

  // Appends a listener to the event's entry (creating it); returns an id unique in this module.
  int Register(const ClientEvent& event, ClientEvent::Listener listener);
  // Removes one listener; its entry stays in the map even when it becomes empty.
  void Remove(const ClientEvent& event, int listenerId);
  // Removes every listener of one event.
  void RemoveAll(const ClientEvent& event);
  // Clears the whole map.
  void RemoveAll();
  // Calls a snapshot of the event's listeners in registration order.
  void Trigger(const ClientEvent& event, const ClientEvent::Args& args);
  // Listeners registered for the event.
  std::size_t ListenerCount(const ClientEvent& event) const;

 private:
  struct Entry {
    int id;
    ClientEvent::Listener listener;
  };
  std::map<int, std::vector<Entry>> evtMap_;
  int nextListenerId_ = 1;
};

}  // namespace GameClient
