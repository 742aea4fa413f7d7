/*
 * Gives each event a number and forwards its calls to the event module of the current client,
 * looked up anew on every call, so the event itself stores no listeners.
 */
#include "game/client/ClientEvent.h"

#include "game/client/Client.h"

namespace GameClient {

namespace {
// Constant-initialised, so events defined in any file may be created during static initialisation.
int gLastEventId = 0;
}  // namespace

ClientEvent::ClientEvent() : id_(++gLastEventId) {}

int ClientEvent::Register(Listener listener) const {
  Client* client = Client::Ins;
  // 0 can stand for no registration because EventModule hands out ids from 1, so passing it to
  // Remove matches nothing.
  if (!client || !client->Event) return 0;
  return client->Event->Register(*this, std::move(listener));
}

void ClientEvent::Remove(int listenerId) const {
  Client* client = Client::Ins;
  if (client && client->Event) client->Event->Remove(*this, listenerId);
}

void ClientEvent::RemoveAll() const {
  Client* client = Client::Ins;
  if (client && client->Event) client->Event->RemoveAll(*this);
}

void ClientEvent::Trigger(const Args& args) const {
  Client* client = Client::Ins;
  if (client && client->Event) client->Event->Trigger(*this, args);
}

}  // namespace GameClient
