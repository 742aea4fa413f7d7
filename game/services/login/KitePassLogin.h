#pragma once
// The game's own account login: three requests to the account service, the saved credentials and the
// session of the last successful answer.
//
//   KitePassLogin::AppID = config.LumoAppID;
//   KitePassLogin::AutoLogin([](const JObjectPtr& login) { ... });   // {"type","appid","openid","token"}
//
// Every request is a URL-encoded form POSTed through the game's request queue (HttpManager, 20 s
// time-out) to the service's base URL + its path, with the fields in this order (and "lang", the
// game's language, last):
//   QuickLogin  /ucenter/user/login_with_visitor      appid, device, version
//   Login       /ucenter/user/login_with_username     username, pwd, appid, device, version
//   Register    /ucenter/user/register_with_username  username, pwd, appid, device, version
// Answers, the same for all three (the callback hears each request once, on the main thread):
//   1. a transport error (also "TimeOut", an unreachable service, no service address): the tip
//      "GAMECLIENT_KITEPASSLOGIN_REQUESTCALLBACK_1"; nothing;
//   2. a body that is not a JSON object counts as {}; a "code" other than 0 (missing: -1): the tip of
//      its "msg", else "GAMECLIENT_KITEPASSLOGIN_REQUESTCALLBACK"; nothing;
//   3. code 0 without a non-empty "open_id" and "token" in "data" is no login either: the second tip,
//      nothing (logged);
//   4. otherwise "data"'s "username" and "password" replace the saved ones where present (after a
//      Login or Register without them, the credentials that were sent are saved, so the next start
//      logs in as the account the player chose); OpenID and Token are taken; the result is
//      {"type": "lumo", "appid": AppID, "openid": OpenID, "token": Token}.
// QuickLogin and Register show the busy indicator (WaitTip) while they run; Login does not (its screen does).
//
// The credentials are kept in SecurePrefs (key and value enciphered). With the build configuration's
// "Log" on, requests are logged with the application id, device id, version and user name; no log
// line ever holds a password, a token or a page address that carries one.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "game/client/json/Json.h"

namespace GameClient {

class KitePassLogin {
 public:
  using Callback = std::function<void(const ZynPlugin::Data::Json::JObjectPtr& login)>;

  static constexpr const char* KITEPASS_NAME = "lumo";
  static constexpr const char* KITEPASS_VERSION = "1000000";
  static constexpr const char* KITEPASS_USERNAME = "KitePass_Username";
  static constexpr const char* KITEPASS_PASSWORD = "KitePass_Password";

  // The build settings holding the service's base URLs: requests, and web pages.
  static constexpr const char* kBaseURLSetting = "KITEPASS_URL";
  static constexpr const char* kWebBaseURLSetting = "KITEPASS_WEB_URL";

  static constexpr const char* kVisitorPath = "/ucenter/user/login_with_visitor";
  static constexpr const char* kLoginPath = "/ucenter/user/login_with_username";
  static constexpr const char* kRegisterPath = "/ucenter/user/register_with_username";
  static constexpr const char* kResetPasswordPath = "/ucenter/user/reset_password.html";
  static constexpr const char* kLicensePath = "/ucenter/user/license.html";
  static constexpr const char* kUserCenterPath = "/user/my.html?data=";

  // The account application id (the native configuration's "LumoAppID").
  static std::string AppID;
  // From the last successful answer; empty before.
  static std::string OpenID;
  static std::string Token;

  // The saved credentials ("" when none, or when the stored entry cannot be read: logged).
  static std::string Username();
  static std::string Password();
  // Saves one (logged, without the value, when the store refuses).
  static void SetUsername(std::string_view username);
  static void SetPassword(std::string_view password);

  static void QuickLogin(Callback cb);
  static void Login(const std::string& username, const std::string& password, Callback cb);
  static void Register(const std::string& username, const std::string& password, Callback cb);
  // Login with the saved credentials; without a saved user name or password, cb(nullptr) at once.
  static void AutoLogin(Callback cb);

  // The service's pages: base URL + "/ucenter/user/reset_password.html" and ".../license.html".
  static std::string FindPassword();
  static std::string UserAgreement();
  // Web base URL + "/user/my.html?data=" + the URL-encoded JSON of {"appid", "device", "openid",
  // "token", "username", "redirect": 0}. It carries the token: never log it.
  static std::string UserCenterURL();
  // Opens the user-centre page: a QR code in TV mode, the system browser otherwise (through the native
  // bridge's OpenNativeView).
  static void OpenUserCenter();

  // The base URLs ("http://127.0.0.1:8760", no trailing "/"): the ones set here, else the build settings;
  // "" means no service (every request then fails as a transport error). The web base URL defaults to
  // the request base URL. Refuses (logged, false) anything but http(s)://; "" goes back to the settings.
  static bool SetBaseURLs(std::string_view baseURL, std::string_view webBaseURL = {});
  static std::string BaseURL();
  static std::string WebBaseURL();

  // As a new process starts: forgets AppID, OpenID, Token and the URLs set here (the saved credentials stay).
  static void ResetForNewProcess();

 private:
  enum class Kind { Visitor, Login, Register };
  static void Send(Kind kind, const std::string& username, const std::string& password, Callback cb);
  static ZynPlugin::Data::Json::JObjectPtr OnAnswer(Kind kind, const std::optional<std::string>& error,
                                                    const std::string& body, const std::string& username,
                                                    const std::string& password);
};

}  // namespace GameClient
