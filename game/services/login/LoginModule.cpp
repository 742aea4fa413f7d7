/*
 * Chooses between the native host and the account service for logging a player in, and holds the
 * resulting user object. Init ends by calling its InitCallback: at once on the native route, after
 * the automatic login's answer on the other. Login results pass through Keeping, which stores them
 * before the caller's callback sees them. Late answers reach the module through weak references to
 * self_, which Destroy releases.
 */
#include "game/services/login/LoginModule.h"

#include <utility>

#include "engine/core/Log.h"
#include "game/client/Client.h"
#include "game/client/Defines.h"
#include "game/services/login/KitePassLogin.h"
#include "game/services/login/KitePassUI.h"
#include "game/services/native/NativeModule.h"

namespace GameClient {

using namespace ZynPlugin::Data::Json;

void LoginModule::Install() {
  Client::SetModuleFactory(ModuleSlot::Login, [](Client& client) {
    auto module = std::make_unique<LoginModule>(client);
    // The raw pointer is published before ownership moves into the returned unique_ptr; afterwards
    // module would be null.
    client.Login = module.get();
    return std::unique_ptr<BaseModule>(std::move(module));
  });
  UI::KitePassUI::Install();
}

bool LoginModule::UseLumo() const { return client_.Config.UseLumo; }

void LoginModule::Init(const JObjectPtr& /*json*/, InitCallback cb) {
  if (client_.Native) {
    logoutSubscription_ = client_.Native->RegisterEvent(Defines::LogoutEvent, [](const JObjectPtr&) {
      // The host's account ended; nothing in the game depends on it.
    });
  }
  if (!UseLumo()) {
    LoginData = client_.LoginData;
    cb();
    return;
  }
  KitePassLogin::AppID = client_.Config.LumoAppID;
  std::weak_ptr<LoginModule*> self = self_;
  KitePassLogin::AutoLogin([self, cb](const JObjectPtr& login) {
    if (auto alive = self.lock()) {
      (*alive)->LoginData = login;
      engine::Log::Info(std::string("[Login]Automatic login: ") + (login ? "logged in" : "not logged in"));
    }
    // Outside the alive check, so the caller's start-up continues even when the module was
    // destroyed during the wait.
    cb();
  });
}

void LoginModule::Destroy() {
  // Zero marks no subscription: RegisterEvent numbers real ones from 1.
  if (logoutSubscription_ != 0 && client_.Native)
    client_.Native->RemoveEvent(Defines::LogoutEvent, logoutSubscription_);
  logoutSubscription_ = 0;
  // Drops the lasting strong reference, so lock() in pending answers fails from here on.
  self_.reset();
}

LoginModule::Callback LoginModule::Keeping(Callback cb) {
  std::weak_ptr<LoginModule*> self = self_;
  return [self, cb = std::move(cb)](const JObjectPtr& login) {
    // A null answer leaves the earlier LoginData in place, yet cb still hears the null.
    if (auto alive = self.lock(); alive && login) (*alive)->LoginData = login;
    if (cb) cb(login);
  };
}

void LoginModule::Login(bool isAuto, Callback cb) {
  if (UseLumo()) {
    UI::KitePassUI::Show(client_.Config.LumoAppID, Keeping(std::move(cb)));
    return;
  }
  if (!client_.Native) {
    engine::Log::Error("[Login]No native bridge to log in with");
    if (cb) cb(nullptr);
    return;
  }
  JObjectPtr ext = JObject::New();
  ext->Set("autoVisitor", isAuto);
  client_.Native->Login(ext, Keeping(std::move(cb)));
}

void LoginModule::Logout() {
  if (client_.Native) client_.Native->Logout();
}

void LoginModule::OpenUserCenter() {
  if (UseLumo()) {
    KitePassLogin::AppID = client_.Config.LumoAppID;
    KitePassLogin::OpenUserCenter();
    return;
  }
  if (client_.Native) client_.Native->OpenUserCenter();
}

}  // namespace GameClient
