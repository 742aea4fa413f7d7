#pragma once
// The login module (slot "Login"): hides from the rest of the game which route logs a player in, and
// keeps the result, LoginData.
//
//   Client::Ins->Login->Login(false, [](const JObjectPtr& login) { ... });   // nothing: no login
//
// Two routes, chosen by the native configuration (ClientConfig::UseLumo, from the host's "init"):
//   - the native route (default): the host logs in; LoginData is what the host sent with "init"
//     (Client::LoginData), Login asks the host ("login" with {"autoVisitor": isAuto}), Logout and
//     OpenUserCenter are the host's;
//   - the account-service route ("UseLumo"): Init runs an automatic login with the saved credentials
//     (KitePassLogin::AutoLogin; start-up waits for its answer, which becomes LoginData), Login opens
//     the login screen (KitePassUI), OpenUserCenter opens the service's user page.
// A successful explicit login (an object) replaces LoginData on either route. The module saves nothing.
// It subscribes to the host's "User.Logout" event, which changes nothing in the game.

#include <functional>
#include <memory>

#include "game/client/BaseModule.h"
#include "game/client/json/Json.h"

namespace GameClient {

class Client;

class LoginModule : public BaseModule {
 public:
  using Callback = std::function<void(const ZynPlugin::Data::Json::JObjectPtr& login)>;

  explicit LoginModule(Client& client) : client_(client) {}

  // Registers the module in the Login slot for the clients created from now on, and the login screen
  // and the busy indicator with the screens. Call once before the first scene loads.
  static void Install();

  void Init(const ZynPlugin::Data::Json::JObjectPtr& json, InitCallback cb) override;
  void Destroy() override;

  void Login(bool isAuto, Callback cb);
  void Logout();
  void OpenUserCenter();

  // The logged-in user, or nullptr. From the account service {"type": "lumo", "appid", "openid", "token"}.
  ZynPlugin::Data::Json::JObjectPtr LoginData;

 private:
  bool UseLumo() const;

  // Wraps cb so that an object answer also becomes LoginData, while this module lives.
  Callback Keeping(Callback cb);

  Client& client_;
  int logoutSubscription_ = 0;
  // Answers that arrive after the module is gone (a restart) touch nothing of it.
  std::shared_ptr<LoginModule*> self_ = std::make_shared<LoginModule*>(this);
};

}  // namespace GameClient
