#pragma once
// The desktop host: what a phone's host does for the game, done for a Linux desktop. It answers every
// method of the bridge (NativeModule), really where the desktop has the thing, and as "not available"
// or "accepted" where it has not:
//
//   init               {"Config": the native configuration from host.json, "LoginData": null}
//   getDeviceID        a UUID derived from /etc/machine-id and the game's application id (the raw
//                      machine id never leaves the machine); "" without a machine id
//   getChannelName     "desktop"          getPkgType  "linux"
//   getTallyAppID      host.json "TallyAppID"; when empty, the game's own application id
//   getDeviceInfo      OS, kernel, CPU, cores, RAM, the game's screen size, locale (DeviceInfo.h)
//   openWebView        the system browser, http and https addresses only (engine::OpenUrl)
//   share              text and address to the clipboard, and the notice "Copied to the clipboard"
//   quit               the confirmation "Leave the game?": Yes saves the game and ends the program
//                      (with "SupportQuit": false in host.json, it does so without asking)
//   login              answered null: the desktop has no login of its own ("UseLumo": true in host.json
//                      makes the game log in with its account service and never ask); logout,
//                      openUserCenter logged
//   order, restore     answered null (no billing yet)
//   ads                the desktop's ad network (AdNetwork.h): banner, interstitial, rewarded video,
//                      native and floating ads drawn over the game from house creatives; readiness
//                      from host.json's fill model; a video or interstitial that cannot show answers
//                      its finish id with {"Status": false} at once
//   localNotification  kept in the schedule in the data directory (DesktopNotifier.h) and shown through
//                      the desktop's notification service when due while the game is in the background
//   cleanNotification  empties that schedule
//   leaderboards, vibrator, review            accepted and logged (no desktop counterpart)
//
// The analytics SDK of the desktop (DesktopAnalytics.h) sits beside the methods: InstallDesktopHost puts it
// behind the game's AnalyticsBridge.
//
// "Logged" is once per method and run. An unknown method, or arguments of the wrong count or kind, is
// logged once per method and answers nothing. Answers go through the game's callback at once; the
// bridge delivers them on the next frame.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/platform/OpenUrl.h"
#include "game/services/native/NativeHost.h"
#include "host/DeviceInfo.h"
#include "host/HostSettings.h"
#include "host/NotificationSink.h"

namespace engine {
class Engine;
}

namespace host {

class AdNetwork;
class DesktopNotifier;
class HostOverlay;

struct DesktopHostDef {
  // Where host.json is kept; empty: the engine's data directory.
  std::filesystem::path dataDir = {};
  // The machine id's files, in order.
  std::vector<std::filesystem::path> machineIdFiles = {};  // empty: DefaultMachineIdFiles()
  // The application id the device id is derived with; empty: the game's game-centre application id.
  std::string applicationId = {};
  DeviceInfoSources deviceInfo = {};
  // Starts the browser.
  engine::Spawner spawner = engine::SpawnDetached;
  // After Yes on the quit confirmation; empty: saves the game (when started) and asks the frame loop
  // to end, whose end sends the quit hooks.
  std::function<void()> onQuit = {};
  // Where due notifications go; empty: the desktop's notification service when the game has a window,
  // a log line in headless runs (so tests and headless runs never reach the desktop).
  std::shared_ptr<NotificationSink> notificationSink = {};
  // The analytics service's base URL, asked before each send ("" keeps the analytics queued in the data
  // directory); empty: the game centre's (ZynGameCenter::BaseURL, the build setting or --server).
  std::function<std::string()> analyticsServer = {};
};

class DesktopHost : public GameClient::NativeHost {
 public:
  // host.json is read (or created) when first needed, so runs that never start the client leave the
  // data directory alone.
  DesktopHost(engine::Engine& engine, DesktopHostDef def);

  GameClient::NativeValue Call(std::string_view method, const GameClient::NativeArgs& args) override;
  void SetCallback(std::shared_ptr<GameClient::NativeCallback> callback) override;

  const HostSettings& settings();
  const std::filesystem::path& dataDir() const { return def_.dataDir; }
  // This machine for the analytics service: the device id, else the game's own installation id.
  std::string AnalyticsDevice();
  // The sheets (made on first use).
  HostOverlay* overlay();
  // The ad network, with host.json's fill model (made on first use).
  AdNetwork* ads();

 private:
  using Handler = GameClient::NativeValue (DesktopHost::*)(const GameClient::NativeArgs& args);
  struct Method {
    const char* name;
    Handler handler;
    // The kinds of the arguments: s text, i int, l long, b bool.
    const char* kinds;
  };
  static const std::vector<Method>& Methods();

  void Answer(std::int32_t id, std::string content);
  // Answers id later, through the callback of now (nothing for -1).
  std::function<void(const std::string&)> AnswerFor(std::int32_t id);
  void LogOnce(std::string_view method, const std::string& message);
  std::string DeviceId();
  DesktopNotifier* Notifier();

  GameClient::NativeValue Init(const GameClient::NativeArgs& args);
  GameClient::NativeValue GetDeviceID(const GameClient::NativeArgs& args);
  GameClient::NativeValue GetChannelName(const GameClient::NativeArgs& args);
  GameClient::NativeValue GetPkgType(const GameClient::NativeArgs& args);
  GameClient::NativeValue GetTallyAppID(const GameClient::NativeArgs& args);
  GameClient::NativeValue GetDeviceInfo(const GameClient::NativeArgs& args);
  GameClient::NativeValue OpenWebView(const GameClient::NativeArgs& args);
  GameClient::NativeValue Share(const GameClient::NativeArgs& args);
  GameClient::NativeValue Quit(const GameClient::NativeArgs& args);
  GameClient::NativeValue Login(const GameClient::NativeArgs& args);
  GameClient::NativeValue Order(const GameClient::NativeArgs& args);
  GameClient::NativeValue InitAds(const GameClient::NativeArgs& args);
  GameClient::NativeValue IsVideoAdsReady(const GameClient::NativeArgs& args);
  GameClient::NativeValue ShowFullWindowAd(const GameClient::NativeArgs& args);
  GameClient::NativeValue ShowBanner(const GameClient::NativeArgs& args);
  GameClient::NativeValue HideBanner(const GameClient::NativeArgs& args);
  GameClient::NativeValue ShowPlacedAd(const GameClient::NativeArgs& args);
  GameClient::NativeValue HidePlacedAd(const GameClient::NativeArgs& args);
  GameClient::NativeValue LocalNotification(const GameClient::NativeArgs& args);
  GameClient::NativeValue CleanNotification(const GameClient::NativeArgs& args);
  GameClient::NativeValue Logged(const GameClient::NativeArgs& args);

  engine::Engine& engine_;
  DesktopHostDef def_;
  std::optional<HostSettings> settings_;
  std::shared_ptr<GameClient::NativeCallback> callback_;
  std::optional<std::string> deviceId_;
  std::set<std::string, std::less<>> logged_;
  // The method being run, for the handlers that only log.
  std::string_view current_;
};

// The desktop host on an engine: the bridge system with this host, and the lifecycle watcher
// (HostLifecycle.h). Call once, after the standard systems. Returns the host.
std::shared_ptr<DesktopHost> InstallDesktopHost(engine::Engine& engine, DesktopHostDef def = {});

}  // namespace host
