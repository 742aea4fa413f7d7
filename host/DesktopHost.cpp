/*
 * Answers the game's native calls on a desktop. Call looks the name up in the table of Methods,
 * checks the arguments against the entry's kinds and runs the handler, which returns a value at
 * once or answers through the callback under an id the game passed in. Handlers that serve several
 * names with different effects tell them apart by current_, which Call sets just before. Settings
 * and the device id are read on first use and kept. InstallDesktopHost builds the host, adds it to
 * the engine and then sets up notifications and analytics in the data directory the host settled
 * on.
 */
#include "host/DesktopHost.h"

#include <exception>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Clipboard.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Platform.h"
#include "game/client/Client.h"
#include "game/client/Defines.h"
#include "game/client/LocalizedUtil.h"
#include "game/services/analytics/AnalyticsSdk.h"
#include "game/services/gamecentre/ZynGameCenter.h"
#include "game/services/native/NativeBridge.h"
#include "host/AdNetwork.h"
#include "host/DesktopAnalytics.h"
#include "host/DesktopNotifier.h"
#include "host/DeviceIdentity.h"
#include "host/HostLifecycle.h"
#include "host/HostOverlay.h"

namespace host {

using GameClient::NativeArgs;
using GameClient::NativeValue;
using namespace ZynPlugin::Data::Json;

namespace {

// Identifies the installation when the game's own application id is not set.
constexpr std::string_view kFallbackApplicationId = "fizzblast-desktop";

// One letter stands for each argument: s text, i 32-bit integer, l 64-bit integer, b bool.
// Handlers call std::get without a check of their own because this ran before them; a mismatch
// there would throw. Nothing is converted, so a 32-bit value where l is expected does not fit.
bool Fits(const NativeArgs& args, std::string_view kinds) {
  if (args.size() != kinds.size()) return false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool ok = (kinds[i] == 's' && std::holds_alternative<std::string>(args[i])) ||
                    (kinds[i] == 'i' && std::holds_alternative<std::int32_t>(args[i])) ||
                    (kinds[i] == 'l' && std::holds_alternative<std::int64_t>(args[i])) ||
                    (kinds[i] == 'b' && std::holds_alternative<bool>(args[i]));
    if (!ok) return false;
  }
  return true;
}

// A name from outside, safe to print: printable ASCII, at most 40 characters.
std::string Printable(std::string_view name) {
  std::string out;
  for (char c : name.substr(0, 40)) out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  if (name.size() > 40) out += "...";
  return out;
}

std::string Localized(const char* key, const char* english) {
  std::string text = ZynPlugin::Localization::LocalizedUtil::t(key);
  return text.empty() || text == key ? english : text;
}

}  // namespace

// The third column holds the kinds that Fits checks, also for handlers that read no arguments.
// Names that share a handler must keep an argument it reads at the same index: order and restore
// both have the answer id second.
const std::vector<DesktopHost::Method>& DesktopHost::Methods() {
  static const std::vector<Method> methods = {
      {"init", &DesktopHost::Init, "i"},
      {"getDeviceID", &DesktopHost::GetDeviceID, ""},
      {"getChannelName", &DesktopHost::GetChannelName, ""},
      {"getPkgType", &DesktopHost::GetPkgType, ""},
      {"getTallyAppID", &DesktopHost::GetTallyAppID, ""},
      {"getDeviceInfo", &DesktopHost::GetDeviceInfo, ""},
      {"openWebView", &DesktopHost::OpenWebView, "s"},
      {"share", &DesktopHost::Share, "sss"},
      {"quit", &DesktopHost::Quit, ""},
      {"login", &DesktopHost::Login, "si"},
      {"logout", &DesktopHost::Logged, ""},
      {"openUserCenter", &DesktopHost::Logged, ""},
      {"order", &DesktopHost::Order, "si"},
      {"restore", &DesktopHost::Order, "si"},
      {"review", &DesktopHost::Logged, ""},
      {"initAds", &DesktopHost::InitAds, ""},
      {"isVideoAdsReady", &DesktopHost::IsVideoAdsReady, "s"},
      {"showVideoAds", &DesktopHost::ShowFullWindowAd, "sii"},
      {"showInterAds", &DesktopHost::ShowFullWindowAd, "sii"},
      {"showBannerAds", &DesktopHost::ShowBanner, "s"},
      {"hideBannerAds", &DesktopHost::HideBanner, ""},
      {"showNativeAds", &DesktopHost::ShowPlacedAd, "ss"},
      {"hideNativeAds", &DesktopHost::HidePlacedAd, ""},
      {"showFloatAds", &DesktopHost::ShowPlacedAd, "ss"},
      {"hideFloatAds", &DesktopHost::HidePlacedAd, ""},
      {"initLeaderboard", &DesktopHost::Logged, ""},
      {"showLeaderboard", &DesktopHost::Logged, "s"},
      {"reportLeaderboard", &DesktopHost::Logged, "ss"},
      {"vibrator", &DesktopHost::Logged, "ii"},
      {"localNotification", &DesktopHost::LocalNotification, "sslb"},
      {"cleanNotification", &DesktopHost::CleanNotification, ""},
  };
  return methods;
}

// An empty data directory is filled from the platform, with DataDirPath as the fallback when
// DataDir gives nothing. If the engine has no platform it stays empty, and the settings file is
// then looked up relative to the working directory.
DesktopHost::DesktopHost(engine::Engine& engine, DesktopHostDef def) : engine_(engine), def_(std::move(def)) {
  if (def_.dataDir.empty()) {
    if (auto* platform = engine_.GetSystem<engine::Platform>()) {
      auto dir = platform->paths().DataDir();
      def_.dataDir = dir ? *dir : platform->paths().DataDirPath();
    }
  }
  if (def_.machineIdFiles.empty()) def_.machineIdFiles = DefaultMachineIdFiles();
}

const HostSettings& DesktopHost::settings() {
  if (!settings_) settings_ = HostSettings::Load(def_.dataDir / HostSettings::kFileName);
  return *settings_;
}

void DesktopHost::SetCallback(std::shared_ptr<GameClient::NativeCallback> callback) { callback_ = std::move(callback); }

NativeValue DesktopHost::Call(std::string_view method, const NativeArgs& args) {
  for (const Method& m : Methods()) {
    if (method != m.name) continue;
    if (!Fits(args, m.kinds)) {
      LogOnce(method, "[DesktopHost]\"" + std::string(method) + "\" came with arguments of the wrong count or kind; ignored");
      return std::monostate{};
    }
    // Taken from the table and not from the caller's view: the table's text lives as long as the
    // program, while the caller's may end with the call.
    current_ = m.name;
    return (this->*m.handler)(args);
  }
  LogOnce(method, "[DesktopHost]Unknown method \"" + Printable(method) + "\"; ignored");
  return std::monostate{};
}

// An id of -1 means that no answer is wanted. The callback runs inside the native call, before the
// handler returns, so the game must be ready for it by then.
void DesktopHost::Answer(std::int32_t id, std::string content) {
  if (id == -1) return;
  if (!callback_) {
    engine::Log::Warning("[DesktopHost]No callback to answer with");
    return;
  }
  callback_->onCallback(id, std::move(content));
}

// At most 256 keys are remembered, which bounds the memory that names from outside can take; a new
// key beyond that is logged at each call.
void DesktopHost::LogOnce(std::string_view method, const std::string& message) {
  if (logged_.contains(method)) return;
  if (logged_.size() < 256) logged_.emplace(method);
  engine::Log::Info(message);
}

HostOverlay* DesktopHost::overlay() { return HostOverlay::Ensure(engine_); }

NativeValue DesktopHost::Init(const NativeArgs& args) {
  JObjectPtr answer = JObject::New();
  answer->Add("Config", settings().ToNativeConfig());
  answer->Add("LoginData", nullptr);
  engine::Log::Info("[DesktopHost]init: answering with the configuration of " + std::string(HostSettings::kFileName) +
                    " (TypeName=" + settings().TypeName + ")");
  Answer(std::get<std::int32_t>(args[0]), answer->ToString());
  return std::monostate{};
}

// The first result is kept, an empty one too, so the files are searched and the warning is logged
// once. The application id goes into the derived id and is chosen in this order: the definition's,
// the game's own, the fallback. A game id that changes later has no effect.
std::string DesktopHost::DeviceId() {
  if (deviceId_) return *deviceId_;
  std::string appId = def_.applicationId.empty() ? GameClient::Defines::ZYN_GAME_CENTER_APPID() : def_.applicationId;
  if (appId.empty()) appId = kFallbackApplicationId;
  std::optional<std::string> machine = ReadMachineId(def_.machineIdFiles);
  if (!machine) {
    engine::Log::Warning("[DesktopHost]No machine id found; the game uses its own installation id");
    deviceId_ = std::string();
  } else {
    deviceId_ = AppSpecificDeviceId(*machine, appId);
  }
  return *deviceId_;
}

NativeValue DesktopHost::GetDeviceID(const NativeArgs&) { return DeviceId(); }

NativeValue DesktopHost::GetChannelName(const NativeArgs&) { return std::string("desktop"); }

NativeValue DesktopHost::GetPkgType(const NativeArgs&) { return std::string("linux"); }

NativeValue DesktopHost::GetTallyAppID(const NativeArgs&) {
  // One application at the reference server unless host.json names the analytics service's own.
  if (!settings().TallyAppID.empty()) return settings().TallyAppID;
  return GameClient::Defines::ZYN_GAME_CENTER_APPID();
}

// Where getDeviceID returns an empty text for want of a machine id, this falls back to the
// platform's id. The result can still be empty if the engine has no platform.
std::string DesktopHost::AnalyticsDevice() {
  std::string id = DeviceId();
  if (id.empty()) {
    if (auto* platform = engine_.GetSystem<engine::Platform>()) id = platform->deviceId();
  }
  return id;
}

NativeValue DesktopHost::GetDeviceInfo(const NativeArgs&) {
  int width = 0;
  int height = 0;
  if (auto* renderer = engine_.GetSystem<engine::Renderer>()) {
    width = renderer->width();
    height = renderer->height();
  }
  return CollectDeviceInfo(def_.deviceInfo, width, height)->ToString();
}

NativeValue DesktopHost::OpenWebView(const NativeArgs& args) {
  // OpenUrl refuses anything but http and https, and logs it without the address.
  engine::OpenUrl(std::get<std::string>(args[0]), def_.spawner);
  return std::monostate{};
}

NativeValue DesktopHost::Share(const NativeArgs& args) {
  const std::string& text = std::get<std::string>(args[0]);
  const std::string& url = std::get<std::string>(args[2]);
  // The picture path is not read: a desktop clipboard takes the text.
  std::string shared = text;
  if (!url.empty()) shared += (shared.empty() ? "" : " ") + url;
  if (engine::SetClipboardText(shared)) {
    overlay()->ShowNotice(Localized("DesktopHost_Copied", "Copied to the clipboard"));
  }
  return std::monostate{};
}

NativeValue DesktopHost::Quit(const NativeArgs&) {
  // The closure may run after this call has returned, from the overlay's confirmation, so it holds
  // the engine's pointer and a copy of onQuit but not this. The engine must outlive it.
  engine::Engine* engine = &engine_;
  std::function<void()> onQuit = def_.onQuit;
  auto leave = [engine, onQuit] {
    // A handler given in the definition replaces all that follows: the game is then neither saved
    // nor the engine ended here.
    if (onQuit) {
      onQuit();
      return;
    }
    engine::Log::Info("[DesktopHost]Quit confirmed: saving the game and ending");
    if (GameClient::Client* client = GameClient::Client::Ins) {
      // A failed save is logged and the program still ends; without the catch the exception would
      // skip the engine's Quit below.
      try {
        client->Save();
      } catch (const std::exception& e) {
        engine::Log::Exception(std::string("[DesktopHost]Saving before the end failed: ") + e.what());
      }
    }
    engine->Quit();
  };
  if (settings().SupportQuit) {
    overlay()->ShowQuitConfirmation(std::move(leave));
  } else {
    leave();
  }
  return std::monostate{};
}

// The first argument is not read. The answer is the JSON text null, sent at once under the id in
// the second argument.
NativeValue DesktopHost::Login(const NativeArgs& args) {
  LogOnce("login",
          "[DesktopHost]login: the desktop has no login of its own (with \"UseLumo\": true in host.json the game "
          "logs in with its account service instead); answered null");
  Answer(std::get<std::int32_t>(args[1]), "null");
  return std::monostate{};
}

// Serves order and restore alike. The log key is current_, so the line appears once for each of
// the two names.
NativeValue DesktopHost::Order(const NativeArgs& args) {
  LogOnce(current_, "[DesktopHost]" + std::string(current_) + ": billing is not available; answered null");
  Answer(std::get<std::int32_t>(args[1]), "null");
  return std::monostate{};
}

// The fill settings are handed over at each use, so they are in place whichever ad method the game
// calls first.
AdNetwork* DesktopHost::ads() {
  AdNetwork* network = AdNetwork::Ensure(engine_);
  network->SetFill({settings().AdFillRate, settings().AdLoadSeconds});
  return network;
}

NativeValue DesktopHost::InitAds(const NativeArgs&) {
  ads()->InitAds();
  return std::monostate{};
}

NativeValue DesktopHost::IsVideoAdsReady(const NativeArgs&) { return ads()->IsVideoReady(); }

// An id of -1 gives an empty function in place of a callback. The lambda does not hold the host,
// and its weak reference means that an ad ending after the callback is gone answers nobody.
AdNetwork::Answer DesktopHost::AnswerFor(std::int32_t id) {
  if (id == -1) return {};
  // The callback of the call: a restarted client hands over a new one, which this id is not for.
  std::weak_ptr<GameClient::NativeCallback> callback = callback_;
  return [callback, id](const std::string& content) {
    if (auto cb = callback.lock()) cb->onCallback(id, content);
  };
}

// The start and the finish get separate answers, so the game can pass -1 for either. A name other
// than showVideoAds is treated as an interstitial, which matters when a row of the table is
// pointed here.
NativeValue DesktopHost::ShowFullWindowAd(const NativeArgs& args) {
  const std::int32_t start = std::get<std::int32_t>(args[1]);
  const std::int32_t finish = std::get<std::int32_t>(args[2]);
  AdNetwork* network = ads();
  const bool video = current_ == "showVideoAds";
  const bool shown = video ? network->ShowVideo(AnswerFor(start), AnswerFor(finish))
                           : network->ShowInterstitial(AnswerFor(start), AnswerFor(finish));
  if (!shown) {
    // The suffix gives the refusal a key of its own, apart from the plain name that Call uses for
    // wrong arguments, so neither message silences the other.
    LogOnce(std::string(current_) + ":refused", "[DesktopHost]" + std::string(current_) +
                                                    ": no ad is loaded (or one is showing); finished without showing");
    // Never started, so only the finish is answered: the game hears that nothing was earned.
    Answer(finish, R"({"Status":false})");
  }
  return std::monostate{};
}

NativeValue DesktopHost::ShowBanner(const NativeArgs&) {
  ads()->ShowBanner();
  return std::monostate{};
}

NativeValue DesktopHost::HideBanner(const NativeArgs&) {
  // Live can return null, and then there is nothing to hide; ads() would set up a network just for
  // this.
  if (AdNetwork* network = AdNetwork::Live()) network->HideBanner();
  return std::monostate{};
}

// Serves native and float ads. The rectangle is the second argument; the first is not read. A
// refused rectangle is logged once per method name, so a second, different one leaves no line.
NativeValue DesktopHost::ShowPlacedAd(const NativeArgs& args) {
  const std::string& rectangle = std::get<std::string>(args[1]);
  AdNetwork* network = ads();
  const bool shown = current_ == "showNativeAds" ? network->ShowNative(rectangle) : network->ShowFloat(rectangle);
  if (!shown) {
    LogOnce(std::string(current_) + ":rectangle", "[DesktopHost]" + std::string(current_) + ": the rectangle \"" +
                                                      Printable(rectangle) +
                                                      "\" is not four fractions of the window; nothing shown");
  }
  return std::monostate{};
}

NativeValue DesktopHost::HidePlacedAd(const NativeArgs&) {
  if (AdNetwork* network = AdNetwork::Live()) {
    if (current_ == "hideNativeAds") {
      network->HideNative();
    } else {
      network->HideFloat();
    }
  }
  return std::monostate{};
}

// The notifier is reached through the engine and may already be set up, so Configure is skipped
// then; running it again would replace the sink that InstallDesktopHost chose.
DesktopNotifier* DesktopHost::Notifier() {
  DesktopNotifier* notifier = DesktopNotifier::Ensure(engine_);
  // A host made without InstallDesktopHost keeps its schedule beside host.json and only logs.
  if (!notifier->configured()) notifier->Configure(def_.dataDir, std::make_shared<LogNotificationSink>());
  return notifier;
}

NativeValue DesktopHost::LocalNotification(const NativeArgs& args) {
  LogOnce("localNotification",
          "[DesktopHost]localNotification: scheduled; shown when due while the game is in the background");
  Notifier()->Schedule(std::get<std::string>(args[0]), std::get<std::string>(args[1]), std::get<std::int64_t>(args[2]),
                       std::get<bool>(args[3]));
  return std::monostate{};
}

NativeValue DesktopHost::CleanNotification(const NativeArgs&) {
  Notifier()->Clean();
  return std::monostate{};
}

// Neither returns a value nor answers a callback, so it does not suit a method whose arguments
// hold an answer id; those need a handler such as Login or Order.
NativeValue DesktopHost::Logged(const NativeArgs&) {
  LogOnce(current_, "[DesktopHost]" + std::string(current_) + ": accepted (nothing to do on the desktop)");
  return std::monostate{};
}

std::shared_ptr<DesktopHost> InstallDesktopHost(engine::Engine& engine, DesktopHostDef def) {
  // The sink and, further down, the server function are copied out before def is moved into the
  // host, because def can no longer be relied on for them afterwards.
  std::shared_ptr<NotificationSink> sink = def.notificationSink;
  if (!sink) {
    const auto* renderer = engine.GetSystem<engine::Renderer>();
    if (renderer && renderer->windowed()) {
      sink = MakeDesktopNotificationSink();
    } else {
      sink = std::make_shared<LogNotificationSink>();
    }
  }
  // Passed on as a function and not resolved to a text here: analytics asks it before each send,
  // so a base address that changes later is picked up.
  std::function<std::string()> server = def.analyticsServer;
  // The reference server serves the game centre and the analytics service side by side.
  if (!server) server = [] { return ZynPlugin::ZynGameCenter::BaseURL(); };
  auto host = std::make_shared<DesktopHost>(engine, std::move(def));
  engine.AddSystem<GameClient::NativeBridge>(host);
  InstallTerminationHandlers();
  HostLifecycle::Ensure(engine);
  // The directory comes from the host because its constructor may have filled in an empty one.
  // Configuring the notifier here also keeps Notifier() from giving it the logging sink at the
  // first notification.
  DesktopNotifier::Ensure(engine)->Configure(host->dataDir(), std::move(sink));

  DesktopAnalyticsDef analytics;
  analytics.dir = host->dataDir() / "analytics";
  analytics.serverUrl = std::move(server);
  // The engine holds the analytics object, and a strong pointer in its definition would keep the
  // host alive with it. Once the host is gone the device id comes back empty.
  std::weak_ptr<DesktopHost> weak = host;
  analytics.deviceId = [weak] {
    auto live = weak.lock();
    return live ? live->AnalyticsDevice() : std::string();
  };
  engine.AddSystem<GameClient::AnalyticsBridge>(std::make_shared<DesktopAnalytics>(engine, std::move(analytics)));
  return host;
}

}  // namespace host
