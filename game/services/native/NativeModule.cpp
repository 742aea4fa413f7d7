/*
 * Gives the game typed methods over the host's single Call entry point. Requests go through Call,
 * which turns a missing host or an exception into an empty value; callbacks are first exchanged
 * for ids by Wrap. Answers come back through AndroidDelegate into the bridge's inbox, and from
 * there into nativeDelegate on a later delivery. Init has to run before callbacks or subscriptions
 * are accepted, because it creates that delegate. The device id and the last callback id are
 * static and so outlive a single module.
 */
#include "game/services/native/NativeModule.h"

#include <algorithm>
#include <exception>
#include <set>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/runtime/Platform.h"
#include "game/client/Client.h"
#include "game/client/ClientEngine.h"
#include "game/client/Defines.h"
#include "game/client/SecurePrefs.h"
#include "game/services/native/NativeBackPress.h"
#include "game/services/native/NativeBridge.h"
#include "game/services/native/QRCodeDialog.h"
#include "game/ui/UIRoot.h"

namespace GameClient {

using namespace ZynPlugin::Data::Json;

namespace {

constexpr std::string_view kZeroDeviceID = "00000000-0000-0000-0000-000000000000";

// Looked up on each use, and null when there is no engine or no bridge was installed; callers test
// for both the bridge and its host.
NativeBridge* Bridge() {
  engine::Engine* engine = ClientEngine::Get();
  return engine ? NativeBridge::Of(*engine) : nullptr;
}

// A null object becomes an empty JSON object, so the host still receives valid JSON text.
std::string JsonText(const JObjectPtr& value) { return value ? value->ToString() : "{}"; }

}  // namespace

std::string NativeModule::_deviceID;
// Seeds the next client's delegate. If one client used ids up to 12, the next starts at 13, so a
// late answer for 9 cannot hit a new callback.
std::int32_t NativeModule::lastCallbackID_ = 0;

// May run on a thread of the host's, so it does nothing but queue. The inbox is held weakly: once
// the bridge has gone, lock() fails and the answer is dropped.
void NativeModule::AndroidDelegate::onCallback(std::int32_t id, std::string content) {
  if (auto inbox = inbox_.lock()) inbox->Post({.isEvent = false, .id = id, .evt = {}, .content = std::move(content)});
}

// Events are routed by name; the id of 0 is filler that Deliver does not read for them.
void NativeModule::AndroidDelegate::onEvent(std::string evt, std::string content) {
  if (auto inbox = inbox_.lock()) inbox->Post({.isEvent = true, .id = 0, .evt = std::move(evt), .content = std::move(content)});
}

void NativeModule::Install() {
  Client::SetModuleFactory(ModuleSlot::Native, [](Client& client) {
    auto module = std::make_unique<NativeModule>(client);
    // Published while module still owns the object; the move below changes the owner, not the
    // address.
    client.Native = module.get();
    return std::unique_ptr<BaseModule>(std::move(module));
  });
  UI::QRCodeDialog::Install();
}

// Creates the delegate first, because Wrap refuses callbacks without one. Without a host, cb runs
// before Init returns; with one, it runs when the bridge delivers the init answer. The callback is
// handed over before "init" is sent, since a host may answer from inside that call.
void NativeModule::Init(const JObjectPtr& /*json*/, InitCallback cb) {
  nativeDelegate = std::make_unique<NativeDelegate>(lastCallbackID_);
  client_.gameObject().AddComponent<NativeBackPress>();
  NativeBridge* bridge = Bridge();
  if (!bridge || !bridge->host()) {
    engine::Log::Error("[Native]No native host is installed; start-up goes on without a native configuration");
    cb();
    return;
  }
  try {
    bridge->host()->SetCallback(std::make_shared<AndroidDelegate>(bridge->inbox()));
  } catch (const std::exception& e) {
    engine::Log::Exception(std::string("[Native]The host refused the callback: ") + e.what());
  }
  engine::Log::Info("[Native]Asking the native host for its configuration (init)");
  // Capturing this works because the lambda is stored in this module's own delegate: Destroy
  // discards it along with any answer still due. The answer is applied before cb, so whatever
  // start-up does next sees the new configuration and login data.
  const std::int32_t id = Wrap([this, cb](const JObjectPtr& answer) {
    OnInitAnswer(answer);
    cb();
  });
  Call("init", {id});
}

// Applies the two parts of the init answer independently. Without a Config object the existing
// configuration stays as it is, whereas LoginData is overwritten in every case, with null when
// absent.
void NativeModule::OnInitAnswer(const JObjectPtr& answer) {
  if (!answer) {
    engine::Log::Warning("[Native]The init answer is not a JSON object; going on without a native configuration");
    client_.LoginData = nullptr;
    return;
  }
  JObjectPtr config = (*answer)["Config"]->GetObject();
  JObjectPtr login = (*answer)["LoginData"]->GetObject();
  // The login data may hold a session token: its presence is logged, never its content.
  engine::Log::Info(std::string("[Native]init answered: Config ") + (config ? "given" : "absent") + ", LoginData " +
                    (login ? "given" : "absent"));
  if (config) {
    // Has to happen before start-up continues: LoginModule::Init reads UseLumo and LumoAppID from
    // this configuration to pick its route.
    client_.Config.SetNativeConfig(config);
    const ClientConfig& c = client_.Config;
    engine::Log::Info("[Native]Native configuration applied: TypeName=" + c.TypeName +
                      " UseLumo=" + (c.UseLumo ? "true" : "false") + " LumoAppID=" + c.LumoAppID +
                      " CanAutoLogin=" + (c.CanAutoLogin ? "true" : "false") +
                      " SupportPay=" + (c.SupportPay ? "true" : "false") +
                      " SupportQuit=" + (c.SupportQuit ? "true" : "false") +
                      " SupportReview=" + (c.SupportReview ? "true" : "false"));
  }
  // On the native route LoginModule::Init copies this pointer, so it must be set before the init
  // callback runs.
  client_.LoginData = login;
}

void NativeModule::Destroy() {
  // Answers still on their way find no callback (and the next client's delegate does not know them).
  nativeDelegate.reset();
}

// The common path to the host for the methods below. A monostate result can mean no host, a host
// that threw, or a method that returns nothing, so callers must treat it as no answer.
NativeValue NativeModule::Call(std::string_view method, NativeArgs args) {
  NativeBridge* bridge = Bridge();
  if (!bridge || !bridge->host()) {
    // Once per method: a missing host would otherwise log on every frame that asks.
    if (!unsent_.contains(method)) {
      unsent_.emplace(method);
      engine::Log::Warning("[Native]No native host: \"" + std::string(method) + "\" is not sent");
    }
    return std::monostate{};
  }
  try {
    // The host is foreign code called from game logic, so its exceptions stop here instead of
    // unwinding into the caller.
    return bridge->host()->Call(method, args);
  } catch (const std::exception& e) {
    engine::Log::Exception("[Native]The host failed on \"" + std::string(method) + "\": " + e.what());
  } catch (...) {
    engine::Log::Exception("[Native]The host failed on \"" + std::string(method) + "\"");
  }
  return std::monostate{};
}

std::string NativeModule::CallText(std::string_view method) {
  NativeValue value = Call(method, {});
  // A flag or an empty result reads as an empty string, so callers cannot tell a missing host from
  // a host that returned no text.
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return {};
}

// Exchanges a callback for the id that travels to the host. An empty cb gives kNoCallback (-1),
// which tells the host that no answer is expected.
std::int32_t NativeModule::Wrap(Callback cb) {
  if (!cb) return NativeDelegate::kNoCallback;
  if (!nativeDelegate) {
    engine::Log::Error("[Native]A call with a callback before the bridge started; it goes without one");
    return NativeDelegate::kNoCallback;
  }
  const std::int32_t id = nativeDelegate->WrapCallback(std::move(cb));
  // Saved after each registration, so the static counter is current whenever a restart builds the
  // next delegate.
  lastCallbackID_ = nativeDelegate->cbID();
  return id;
}

void NativeModule::Login(const JObjectPtr& ext, Callback cb) {
  // Serialised before Wrap, so a failure while building the text leaves no callback registered.
  std::string text = JsonText(ext);
  Call("login", {std::move(text), Wrap(std::move(cb))});
}

void NativeModule::Logout() { Call("logout", {}); }

void NativeModule::OpenUserCenter() { Call("openUserCenter", {}); }

// Tries sources from the most to the least stable: this run's cached id, the stored one, the
// host's, then the platform's. The first usable id is stored and cached, so later runs get the
// same one even if the host's answer changes.
std::string NativeModule::GetDeviceID() {
  if (!_deviceID.empty()) return _deviceID;
  try {
    // An empty stored value counts as missing, otherwise it would be returned without asking the
    // host.
    if (std::optional<std::string> stored = SecurePrefs::GetString(Defines::SettingUDID); stored && !stored->empty()) {
      _deviceID = *stored;
      return _deviceID;
    }
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("[Native]The stored device id cannot be read (") + e.what() + "); it is made again");
  }
  std::string id = CallText("getDeviceID");
  // Spaces go before the checks, so an answer made up of blanks counts as empty and " ab c"
  // becomes "abc".
  std::erase(id, ' ');
  // The zero id is treated like no answer, which lets the platform's own id take over.
  if (id.empty() || id == kZeroDeviceID) {
    engine::Platform* platform = ClientEngine::Platform();
    id = platform ? platform->deviceId() : std::string();
  }
  if (id.empty()) {
    // Nothing to store: the next call asks again rather than keeping an empty id for good.
    engine::Log::Error("[Native]No device id is available");
    return id;
  }
  try {
    SecurePrefs::SetString(Defines::SettingUDID, id);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("[Native]The device id cannot be stored (") + e.what() + "); it lasts for this run");
  }
  // Cached even when storing failed, so repeated calls within this run agree.
  _deviceID = id;
  return _deviceID;
}

// Puts the static state back to its initial values: the next Init hands out ids from 1, and the
// next GetDeviceID goes back to the stored value, which is left untouched here.
void NativeModule::ResetForNewProcess() {
  _deviceID.clear();
  lastCallbackID_ = 0;
}

std::string NativeModule::GetTallyAppID() { return CallText("getTallyAppID"); }

std::string NativeModule::GetChannelName() { return CallText("getChannelName"); }

std::string NativeModule::GetPkgType() { return CallText("getPkgType"); }

JObjectPtr NativeModule::GetDeviceInfo() {
  std::string text = CallText("getDeviceInfo");
  // Direct return values do not pass through the delegate, so its size limit is applied here by
  // hand. Too long gives a fresh empty object, which callers can read without a null check.
  if (text.size() > NativeDelegate::kMaxContentBytes) {
    engine::Log::Warning("[Native]The device information is too long; it is read as empty");
    return JObject::New();
  }
  return JObject::OptParse(text);
}

void NativeModule::Order(const JObjectPtr& info, Callback cb) {
  // As in Login, the text is complete before the callback gets an id.
  std::string text = JsonText(info);
  Call("order", {std::move(text), Wrap(std::move(cb))});
}

void NativeModule::Restore(const JObjectPtr& info, Callback cb) {
  std::string text = JsonText(info);
  Call("restore", {std::move(text), Wrap(std::move(cb))});
}

void NativeModule::OpenNativeView(const std::string& url) {
  // In TV mode the address goes to the QR code dialog and the host is not called.
  if (client_.Config.TVMode) {
    UI::QRCodeDialog::Show(url);
    return;
  }
  Call("openWebView", {url});
}

void NativeModule::Review() { Call("review", {}); }

void NativeModule::InitAds() { Call("initAds", {}); }

bool NativeModule::IsVideoAdsReady(const std::string& placement) {
  NativeValue value = Call("isVideoAdsReady", {placement});
  // Anything but a true flag, including no host or a failed call, means not ready.
  const bool* ready = std::get_if<bool>(&value);
  return ready && *ready;
}

void NativeModule::ShowVideoAds(const std::string& placement, Callback start, Callback finish) {
  // Two one-shot ids, one for each stage; either callback may be empty. With 4 as the last id the
  // host gets 5 and 6, or -1 and 5 when start is empty. Their order in the argument list tells the
  // host which is which.
  const std::int32_t startID = Wrap(std::move(start));
  const std::int32_t finishID = Wrap(std::move(finish));
  Call("showVideoAds", {placement, startID, finishID});
}

void NativeModule::ShowInterAds(const std::string& placement, Callback start, Callback finish) {
  // Wrapped in the same start, finish order as for video ads; swapping them would report the end
  // as the beginning.
  const std::int32_t startID = Wrap(std::move(start));
  const std::int32_t finishID = Wrap(std::move(finish));
  Call("showInterAds", {placement, startID, finishID});
}

void NativeModule::ShowBannerAds(const std::string& placement) { Call("showBannerAds", {placement}); }

void NativeModule::HideBannerAds() { Call("hideBannerAds", {}); }

void NativeModule::ShowNativeAds(const std::string& placement, const std::string& info) {
  Call("showNativeAds", {placement, info});
}

void NativeModule::HideNativeAds() { Call("hideNativeAds", {}); }

void NativeModule::ShowFloatAds(const std::string& placement, const std::string& info) {
  Call("showFloatAds", {placement, info});
}

void NativeModule::HideFloatAds() { Call("hideFloatAds", {}); }

void NativeModule::InitLeaderboard() { Call("initLeaderboard", {}); }

void NativeModule::ShowLeaderboard(const std::string& id) { Call("showLeaderboard", {id}); }

void NativeModule::ReportLeaderboard(const std::string& id, std::int64_t score) {
  // The score crosses as decimal text, not as a long: 1500 is sent as "1500". A host that expects
  // a 64-bit argument here would not find one.
  Call("reportLeaderboard", {id, std::to_string(score)});
}

void NativeModule::Share(const std::string& text, const std::string& imagePath, const std::string& url) {
  Call("share", {text, imagePath, url});
}

void NativeModule::Vibrator(std::int32_t duration, std::int32_t amplitude) { Call("vibrator", {duration, amplitude}); }

void NativeModule::LocalNotification(const std::string& title, const std::string& message, std::int64_t time,
                                     bool isRepeatDay) {
  // The arguments keep their exact types: time must stay 64-bit and isRepeatDay a bool, because
  // the host tells variant kinds apart.
  Call("localNotification", {title, message, time, isRepeatDay});
}

void NativeModule::CleanNotification() { Call("cleanNotification", {}); }

void NativeModule::Quit() { Call("quit", {}); }

// Returns 0 when refused, the same value as for an empty cb, so a caller can keep the result and
// skip RemoveEvent when it is 0, as LoginModule::Destroy does.
int NativeModule::RegisterEvent(std::string_view evt, NativeDelegate::EventCallback cb) {
  if (!nativeDelegate) {
    engine::Log::Error("[Native]An event subscription before the bridge started is refused: " + std::string(evt));
    return 0;
  }
  return nativeDelegate->RegisterEvent(evt, std::move(cb));
}

void NativeModule::RemoveEvent(std::string_view evt, int subscription) {
  // After Destroy the subscriptions have gone with the delegate, so a late removal has nothing to
  // do.
  if (nativeDelegate) nativeDelegate->RemoveEvent(evt, subscription);
}

// Skips the bridge's queue: subscribers run inside this call, so it belongs on the main thread.
void NativeModule::OnEvent(std::string_view evt, std::string_view content) {
  if (nativeDelegate) nativeDelegate->OnEvent(evt, content);
}

}  // namespace GameClient
