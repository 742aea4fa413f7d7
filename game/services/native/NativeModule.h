#pragma once
// The native bridge's client module (slot "Native", created and initialised first): every operation the
// game asks of the native host, each sent by method name with its arguments in a fixed order and kind.
//
//   Client::Ins->Native->Share(text, "", url);            // "share"(text, imagePath, url)
//   Client::Ins->Native->Order(info, [](const JObjectPtr& paid) { ... });  // "order"(info JSON, id)
//
// Calls with a callback register it with the NativeDelegate (WrapCallback) and send its id; an absent
// callback is sent as -1. Answers arrive through the bridge (NativeBridge.h) on the main thread, a frame
// later at the soonest. The host is the NativeBridge's of the bound engine; without one every call is
// logged once per method and returns the method's empty value.
//
// Start-up (Init): hands the host a fresh callback proxy ("setCallback"), calls "init" and finishes
// Init only when its answer arrives: "Config" goes to ClientConfig::SetNativeConfig, "LoginData" to
// Client::LoginData. A host that never answers holds start-up on the loading board (the client warns
// once after 10 s); there is no time-out and no retry, by design of the start-up.
//
// The module saves nothing; Ready and Destroy do nothing beyond dropping the delegate's pending answers.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "game/client/BaseModule.h"
#include "game/client/json/Json.h"
#include "game/services/native/NativeDelegate.h"
#include "game/services/native/NativeHost.h"

namespace GameClient {

class Client;
class NativeInbox;

class NativeModule : public BaseModule {
 public:
  using Callback = NativeDelegate::Callback;

  // The callback proxy handed to the host: it only queues what it hears into the bridge's inbox; the
  // bridge forwards it to the current client's delegate on the main thread. Holds no other state.
  class AndroidDelegate final : public NativeCallback {
   public:
    explicit AndroidDelegate(std::weak_ptr<NativeInbox> inbox) : inbox_(std::move(inbox)) {}
    void onCallback(std::int32_t id, std::string content) override;
    void onEvent(std::string evt, std::string content) override;

   private:
    std::weak_ptr<NativeInbox> inbox_;
  };

  explicit NativeModule(Client& client) : client_(client) {}

  // Registers the module in the Native slot for the clients created from now on, and the QR-code
  // dialog with the screens. Call once before the first scene loads (the program and the tests do).
  static void Install();

  void Init(const ZynPlugin::Data::Json::JObjectPtr& json, InitCallback cb) override;
  void Destroy() override;

  // Created in Init; null before and after Destroy.
  std::unique_ptr<NativeDelegate> nativeDelegate;

  // Account: "login"(ext as JSON text, "{}" when null; id), "logout"(), "openUserCenter"().
  void Login(const ZynPlugin::Data::Json::JObjectPtr& ext, Callback cb);
  void Logout();
  void OpenUserCenter();

  // This installation's identifier, computed once: the cached value, else the protected preference
  // "UDID", else the host's "getDeviceID" with every space removed; an empty or all-zero answer takes
  // the platform's own id instead. A new value is stored under "UDID". An unreadable stored value is
  // logged and replaced.
  std::string GetDeviceID();
  // "getTallyAppID"(), "getChannelName"(), "getPkgType"(): texts ("" when the host gives none).
  std::string GetTallyAppID();
  std::string GetChannelName();
  std::string GetPkgType();
  // "getDeviceInfo"(): the host's JSON text parsed leniently; an empty object when it is not one.
  ZynPlugin::Data::Json::JObjectPtr GetDeviceInfo();

  // Billing: "order"(info JSON, id) / "restore"(info JSON, id); an object answer means paid / restored,
  // nullptr failed.
  void Order(const ZynPlugin::Data::Json::JObjectPtr& info, Callback cb);
  void Restore(const ZynPlugin::Data::Json::JObjectPtr& info, Callback cb);

  // In TV mode (ClientConfig::TVMode) the page is shown as a QR code ("UI/QRCodeDialog" over
  // "UI/AlphaBg" on UI::ModMenu) and the host is not called; otherwise "openWebView"(url).
  void OpenNativeView(const std::string& url);
  void Review();

  // Ads: "initAds", "isVideoAdsReady"(placement) -> bool, "showVideoAds"/"showInterAds"(placement, id of
  // start, id of finish), banner, native and float ads with the rectangle text "left|top|width|height".
  void InitAds();
  bool IsVideoAdsReady(const std::string& placement);
  void ShowVideoAds(const std::string& placement, Callback start, Callback finish);
  void ShowInterAds(const std::string& placement, Callback start, Callback finish);
  void ShowBannerAds(const std::string& placement);
  void HideBannerAds();
  void ShowNativeAds(const std::string& placement, const std::string& info);
  void HideNativeAds();
  void ShowFloatAds(const std::string& placement, const std::string& info);
  void HideFloatAds();

  // Leaderboards: the score is sent as text.
  void InitLeaderboard();
  void ShowLeaderboard(const std::string& id);
  void ReportLeaderboard(const std::string& id, std::int64_t score);

  void Share(const std::string& text, const std::string& imagePath, const std::string& url);
  // "vibrator"(int duration in ms, int amplitude).
  void Vibrator(std::int32_t duration, std::int32_t amplitude);
  // "localNotification"(title, message, long fire time in ms since 1970 UTC, bool repeat every day).
  void LocalNotification(const std::string& title, const std::string& message, std::int64_t time, bool isRepeatDay);
  void CleanNotification();
  // "quit"(): the host decides what quitting means (the desktop asks first).
  void Quit();

  // Standing subscriptions to host events (see NativeDelegate); before Init they are refused (logged).
  int RegisterEvent(std::string_view evt, NativeDelegate::EventCallback cb);
  void RemoveEvent(std::string_view evt, int subscription);
  // Dispatches an event as if the host had sent it (at once, not queued).
  void OnEvent(std::string_view evt, std::string_view content);

  // As a new process starts: forgets the cached device id (the stored "UDID" stays) and hands out
  // callback ids from 1 again.
  static void ResetForNewProcess();

 private:
  // Sends one call to the host; std::monostate when there is no host or the host failed (logged).
  NativeValue Call(std::string_view method, NativeArgs args);
  std::string CallText(std::string_view method);
  std::int32_t Wrap(Callback cb);
  void OnInitAnswer(const ZynPlugin::Data::Json::JObjectPtr& answer);

  static std::string _deviceID;
  // Callback ids go on across the delegates of a run (a restart makes a new client and delegate), so a
  // late answer meant for the old client never reaches a new callback that took its id.
  static std::int32_t lastCallbackID_;

  Client& client_;
  // Methods logged as unsent for want of a host.
  std::set<std::string, std::less<>> unsent_;
};

}  // namespace GameClient
