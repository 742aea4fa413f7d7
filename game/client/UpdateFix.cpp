/*
 * Passes the engine's frame callback on to the client's modules.
 */
#include "game/client/UpdateFix.h"

#include "game/client/Client.h"

namespace GameClient {

void UpdateFix::Update() {
  if (!Client::IsInited()) return;
  // Ins is dereferenced without a null test, so the IsInited check must come first.
  Client* client = Client::Ins;
  if (client->Timer) client->Timer->OnUpdate();
  if (client->Ads) client->Module(ModuleSlot::Ads)->OnUpdate();
}

}  // namespace GameClient
