/*
 * Turns a guest, a returning player or a new registration into a session. QuickLogin, Login and
 * Register lead into Send, which builds the form and passes it to HttpManager; the completion
 * hands the reply to OnAnswer, which produces a login object or nullptr. AppID, OpenID, Token and
 * the two address overrides are statics shared by the whole process, so AppID has to be set before
 * a request or a user-centre address is built. The session statics change only after the reply has
 * passed the checks, so a refused attempt leaves the previous session in place.
 */
#include "game/services/login/KitePassLogin.h"

#include <exception>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/net/FormEncoding.h"
#include "engine/net/Http.h"
#include "engine/runtime/Platform.h"
#include "game/client/Client.h"
#include "game/client/ClientEngine.h"
#include "game/client/Defines.h"
#include "game/client/Localization.h"
#include "game/client/LocalizedUtil.h"
#include "game/client/SecurePrefs.h"
#include "game/services/login/WaitTip.h"
#include "game/services/native/NativeModule.h"
#include "game/services/net/HttpManager.h"
#include "game/ui/Widgets.h"

namespace GameClient {

using namespace ZynPlugin::Data::Json;
using ZynPlugin::Localization::LocalizedUtil;

std::string KitePassLogin::AppID;
std::string KitePassLogin::OpenID;
std::string KitePassLogin::Token;

namespace {

// A reason for the log, not for the player: OnAnswer shows the same localized tip for a transport
// error, whatever its text.
constexpr const char* kNoNetwork = "No network connection";

// The base URLs set by SetBaseURLs; nullopt: the build settings.
std::optional<std::string> baseURL;
std::optional<std::string> webBaseURL;

// Reads the configuration on each call and counts as off until the client exists.
bool Logging() { return Client::Ins && Client::Ins->Config.Log; }

// Prefers the native bridge's id and falls back to the engine platform's, so a call made before
// the client or its bridge exists can still get one. With neither, the id is empty and the form is
// sent with an empty "device".
std::string DeviceID() {
  if (Client::Ins && Client::Ins->Native) return Client::Ins->Native->GetDeviceID();
  engine::Platform* platform = ClientEngine::Platform();
  return platform ? platform->deviceId() : std::string();
}

// An unreadable entry becomes an empty string, which AutoLogin takes for missing credentials, so
// the player is led to a manual login instead of the exception reaching the caller.
std::string StoredText(const char* key) {
  try {
    return SecurePrefs::GetString(key, "");
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("[KitePass] A saved credential cannot be read (") + e.what() +
                       "); it counts as none");
    return {};
  }
}

// The exception stops here because OnAnswer saves credentials before it stores the session:
// letting it through would cost the player a login the service has already granted.
void StoreText(const char* key, std::string_view value) {
  try {
    SecurePrefs::SetString(key, value);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("[KitePass] A credential cannot be saved (") + e.what() + ")");
  }
}

// The path constants begin with "/", so the base must not end with one. Every trailing slash goes:
// "host//" becomes "host".
std::string WithoutTrailingSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

bool IsWebAddress(std::string_view url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

void Tip(const std::string& text) { GameUI::CommonTip::Show(text); }

}  // namespace

// Nothing is cached: each call goes to the store, so a caller that needs the value twice keeps a
// copy, as AutoLogin does.
std::string KitePassLogin::Username() { return StoredText(KITEPASS_USERNAME); }
std::string KitePassLogin::Password() { return StoredText(KITEPASS_PASSWORD); }
void KitePassLogin::SetUsername(std::string_view username) { StoreText(KITEPASS_USERNAME, username); }
void KitePassLogin::SetPassword(std::string_view password) { StoreText(KITEPASS_PASSWORD, password); }

bool KitePassLogin::SetBaseURLs(std::string_view base, std::string_view web) {
  // Both addresses are checked before either is assigned, so a refused call leaves the earlier
  // pair as it was.
  if ((!base.empty() && !IsWebAddress(base)) || (!web.empty() && !IsWebAddress(web))) {
    engine::Log::Error("[KitePass] Refused an account service address that is not http(s)");
    return false;
  }
  baseURL = base.empty() ? std::nullopt : std::optional(WithoutTrailingSlash(std::string(base)));
  // Leaving out the web address clears an earlier override as well; WebBaseURL then follows the
  // base set above, if there is one.
  webBaseURL = web.empty() ? std::nullopt : std::optional(WithoutTrailingSlash(std::string(web)));
  return true;
}

std::string KitePassLogin::BaseURL() {
  if (baseURL) return *baseURL;
  std::string setting = WithoutTrailingSlash(Defines::BuildSetting(kBaseURLSetting));
  // An empty setting passes through without a log line, as it means no service. A malformed one is
  // logged and then counts as no service too.
  if (!setting.empty() && !IsWebAddress(setting)) {
    engine::Log::Error(std::string("[KitePass] The build setting ") + kBaseURLSetting + " is not an http(s) address");
    return {};
  }
  return setting;
}

std::string KitePassLogin::WebBaseURL() {
  if (webBaseURL) return *webBaseURL;
  // An override of the request address outranks the web build setting, so a process pointed at
  // another service does not open the built-in service's pages.
  if (baseURL) return *baseURL;
  std::string setting = WithoutTrailingSlash(Defines::BuildSetting(kWebBaseURLSetting));
  // Only the request build setting can answer here, because an override would have returned above.
  if (setting.empty()) return BaseURL();
  if (!IsWebAddress(setting)) {
    engine::Log::Error(std::string("[KitePass] The build setting ") + kWebBaseURLSetting +
                       " is not an http(s) address");
    return {};
  }
  return setting;
}

void KitePassLogin::ResetForNewProcess() {
  AppID.clear();
  OpenID.clear();
  Token.clear();
  baseURL.reset();
  webBaseURL.reset();
}

void KitePassLogin::QuickLogin(Callback cb) {
  UI::WaitTip::Show();
  Send(Kind::Visitor, {}, {}, std::move(cb));
}

void KitePassLogin::Login(const std::string& username, const std::string& password, Callback cb) {
  Send(Kind::Login, username, password, std::move(cb));
}

void KitePassLogin::Register(const std::string& username, const std::string& password, Callback cb) {
  UI::WaitTip::Show();
  Send(Kind::Register, username, password, std::move(cb));
}

void KitePassLogin::AutoLogin(Callback cb) {
  const std::string username = Username();
  const std::string password = Password();
  if (username.empty() || password.empty()) {
    if (Logging()) engine::Log::Info("[KitePass] AutoLogin: no saved credentials");
    // The callback runs inside this call, before AutoLogin returns, so the caller's own state must
    // be ready by then.
    if (cb) cb(nullptr);
    return;
  }
  Login(username, password, std::move(cb));
}

void KitePassLogin::Send(Kind kind, const std::string& username, const std::string& password, Callback cb) {
  const std::string device = DeviceID();
  // Whatever is neither Visitor nor Login counts as a registration, here and in the log prefix
  // below, so a new Kind needs its own case in both places.
  const char* path = kind == Kind::Visitor ? kVisitorPath : kind == Kind::Login ? kLoginPath : kRegisterPath;
  if (Logging()) {
    if (kind == Kind::Visitor) {
      engine::Log::Info("[KitePass] QuickLogin: AppID=" + AppID + " Device=" + device + " Version=" + KITEPASS_VERSION);
    } else {
      engine::Log::Info(std::string(kind == Kind::Login ? "[KitePass] Login: " : "[KitePass] Register: ") + "AppID=" +
                        AppID + " Device=" + device + " Version=" + KITEPASS_VERSION + " Username=" + username);
    }
  }
  engine::FormFields form;
  if (kind != Kind::Visitor) {
    form.emplace_back("username", username);
    form.emplace_back("pwd", password);
  }
  form.emplace_back("appid", AppID);
  form.emplace_back("device", device);
  form.emplace_back("version", KITEPASS_VERSION);
  // Not among the service's binding fields: lets its refusals speak the player's language.
  form.emplace_back("lang", ZynPlugin::Localization::LanguageName(ZynPlugin::Localization::Localization::Language()));

  engine::Engine* engine = ClientEngine::Get();
  if (!engine) {
    engine::Log::Error("[KitePass] No engine to send the request with");
    if (cb) cb(nullptr);
    return;
  }
  auto& http = ZynPlugin::HttpManager::Instance(*engine);
  // Must agree with the public entry points: QuickLogin and Register raise the indicator, so their
  // completion takes it down. For Login that is left to the caller.
  const bool waits = kind != Kind::Login;
  // The credentials are captured by value because the answer comes after Send has returned, when
  // the caller's strings may be gone, and OnAnswer may still have to save them.
  auto done = [kind, username, password, waits, cb = std::move(cb)](const std::optional<std::string>& error,
                                                                    const engine::HttpTransfer& transfer) {
    JObjectPtr result = OnAnswer(kind, error, error ? std::string() : transfer.text(), username, password);
    // Hidden before the callback runs, so an indicator that the callback itself raises is not
    // taken down here.
    if (waits) UI::WaitTip::Hide();
    if (cb) cb(result);
  };
  const std::string url = BaseURL();
  engine::Http* transfers = engine->GetSystem<engine::Http>();
  // An empty address skips this check and goes on to SimplePost. The completion is moved either
  // here or there, never both, because this branch returns.
  if (!url.empty() && transfers && !transfers->CanReach(url)) {
    // Not sent at all; the answer still comes through the queue, a frame later, as any failure does.
    http.AddRequest(engine::HttpTransfer::Failed(kNoNetwork),
                    {.timeOut = ZynPlugin::HttpManager::kSimpleTimeOut, .onDone = std::move(done)});
    return;
  }
  // Without a service the URL stays empty instead of becoming a bare path, so the request fails as
  // a transport error and is answered through the same completion.
  http.SimplePost(url.empty() ? std::string() : url + path, std::move(form), std::move(done));
}

// Checks from the outside in: transport, JSON, code, then the session fields. Each way out with
// nullptr shows one tip and comes before anything is stored.
JObjectPtr KitePassLogin::OnAnswer(Kind kind, const std::optional<std::string>& error, const std::string& body,
                                   const std::string& username, const std::string& password) {
  if (error) {
    if (Logging()) engine::Log::Info("[KitePass] RequestCallback: " + *error);
    Tip(LocalizedUtil::t("GAMECLIENT_KITEPASSLOGIN_REQUESTCALLBACK_1"));
    return nullptr;
  }
  JObjectPtr answer = JObject::OptParse(body, nullptr);
  if (!answer) {
    engine::Log::Warning("[KitePass] The answer is not a JSON object (" + std::to_string(body.size()) + " bytes)");
    answer = JObject::New();
  }
  // The default has to differ from 0: otherwise a body without a code would pass for a success.
  const int code = (*answer)["code"]->OptInt(-1);
  if (code != 0) {
    if (Logging()) engine::Log::Info("[KitePass] The service refused the request: code " + std::to_string(code));
    std::optional<std::string> msg = (*answer)["msg"]->GetString();
    Tip(msg ? *msg : LocalizedUtil::t("GAMECLIENT_KITEPASSLOGIN_REQUESTCALLBACK"));
    return nullptr;
  }
  JObjectPtr data = (*answer)["data"]->GetObject();
  // With an empty object in place of missing data, both reads below give empty text, and the one
  // check after them covers this case too.
  if (!data) data = JObject::New();
  const std::string openId = (*data)["open_id"]->OptString();
  const std::string token = (*data)["token"]->OptString();
  if (openId.empty() || token.empty()) {
    // A "success" without a session is no login: nothing would work with it.
    engine::Log::Warning("[KitePass] The service answered code 0 without an open id or a token");
    Tip(LocalizedUtil::t("GAMECLIENT_KITEPASSLOGIN_REQUESTCALLBACK"));
    return nullptr;
  }
  const std::optional<std::string> savedName = (*data)["username"]->GetString();
  const std::optional<std::string> savedPassword = (*data)["password"]->GetString();
  // The service's own values win. For a guest they are the only source of credentials that a later
  // AutoLogin can use.
  if (savedName) {
    SetUsername(*savedName);
  } else if (kind != Kind::Visitor && username != Username()) {
    SetUsername(username);
  }
  // Decided apart from the name, so a Login answered with just a username still saves the password
  // that was sent.
  if (savedPassword) {
    SetPassword(*savedPassword);
  } else if (kind != Kind::Visitor && password != Password()) {
    SetPassword(password);
  }
  // Set before the result is built, because the object below is filled from these statics.
  OpenID = openId;
  Token = token;
  if (Logging()) engine::Log::Info("[KitePass] Logged in: OpenID=" + OpenID);

  JObjectPtr login = JObject::New();
  login->Set("type", KITEPASS_NAME);
  login->Set("appid", AppID);
  login->Set("openid", OpenID);
  login->Set("token", Token);
  return login;
}

// Without a base the result is empty, not the bare path, so that a caller testing for empty can
// tell there is no page.
std::string KitePassLogin::FindPassword() {
  const std::string base = BaseURL();
  return base.empty() ? std::string() : base + kResetPasswordPath;
}

std::string KitePassLogin::UserAgreement() {
  const std::string base = BaseURL();
  return base.empty() ? std::string() : base + kLicensePath;
}

// Puts the session into JSON and appends it as the value of the "data" parameter that ends
// kUserCenterPath. The address is a snapshot: one built before a login or an account change has to
// be built again.
std::string KitePassLogin::UserCenterURL() {
  const std::string base = WebBaseURL();
  if (base.empty()) return {};
  JObjectPtr data = JObject::New();
  data->Set("appid", AppID);
  data->Set("device", DeviceID());
  data->Set("openid", OpenID);
  data->Set("token", Token);
  data->Set("username", Username());
  data->Set("redirect", 0);
  // Encoded, so that a "&", "#" or "+" in a value cannot cut the address short.
  return base + kUserCenterPath + engine::FormEscape(data->ToString());
}

void KitePassLogin::OpenUserCenter() {
  const std::string url = UserCenterURL();
  if (url.empty()) {
    engine::Log::Warning("[KitePass] No account web address is configured; the user centre cannot open");
    return;
  }
  // Without a bridge the attempt ends in the log; the caller gets no sign of it.
  if (Client::Ins && Client::Ins->Native) {
    Client::Ins->Native->OpenNativeView(url);
  } else {
    engine::Log::Error("[KitePass] No native bridge to open the user centre with");
  }
}

}  // namespace GameClient
