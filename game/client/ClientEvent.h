#pragma once
// Numbered events of the client, delivered through the client's EventModule.
//
// Each event takes the next number of a process-wide counter (the first event is 1). Events live in
// static fields of their owners (Client::EventOnSaveData, GameModule::EventOnTomorrow) and keep their
// numbers across restarts; their listeners live in the current client's EventModule, so a restart
// (a new, empty EventModule) drops them.

#include <any>
#include <functional>
#include <vector>

namespace GameClient {

class ClientEvent {
 public:
  using Args = std::vector<std::any>;
  using Listener = std::function<void(const ClientEvent& event, const Args& args)>;

  ClientEvent();
  ClientEvent(const ClientEvent&) = delete;
  ClientEvent& operator=(const ClientEvent&) = delete;

  int ID() const { return id_; }

  // Appends a listener; returns its id for Remove. Does nothing (returns 0) when no client exists.
  int Register(Listener listener) const;
  // Removes the listener with that id; nothing when there is no client or no such listener.
  void Remove(int listenerId) const;
  // Removes every listener of this event.
  void RemoveAll() const;
  // Calls the listeners in registration order, synchronously, with (this, args). Listeners added or
  // removed meanwhile take effect from the next trigger. Nothing when no client exists. What a listener
  // throws propagates to the caller.
  void Trigger(const Args& args = {}) const;

 private:
  int id_;
};

}  // namespace GameClient
