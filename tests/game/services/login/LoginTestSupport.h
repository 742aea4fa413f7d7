#pragma once
// One run of the game for the login tests: the real headless game over the built resources, the
// scripted native host answering "init" with the test's native configuration, the login module
// installed, and the real fizzblast-server on a free loopback port as the account service. Frames run
// as the game runs them; between frames the test waits only until a socket has news.
//
// Every secret a test meets (passwords typed or saved, tokens, user-centre addresses) is collected,
// and when the test ends no log line of any run, nor of the server, may hold one.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/net/Http.h"
#include "game/client/Client.h"
#include "game/client/json/Json.h"
#include "game/services/login/KitePassLogin.h"
#include "game/services/login/KitePassUI.h"
#include "game/services/login/LoginModule.h"
#include "game/services/login/WaitTip.h"
#include "game/services/native/NativeModule.h"
#include "game/services/native/testing/ScriptedNativeHost.h"
#include "game/services/net/HttpManager.h"
#include "game/ui/Widgets.h"
#include "tests/game/services/login/AccountServer.h"
#include "tests/game/ui/UiTestSupport.h"

namespace GameClient::LoginTesting {

namespace Json = ZynPlugin::Data::Json;
using GameUI::Testing::Art;
using GameUI::Testing::DataDir;
using GameUI::Testing::GameRun;
using Testing::ScriptedNativeHost;

inline constexpr const char* kLumoApp = "LUMO-APP-1";

struct LoginSetup {
  // The native configuration's "UseLumo" (with "LumoAppID" kLumoApp).
  bool useLumo = true;
  // The build configuration's "Log": on, so the tests see the login's log lines.
  bool log = true;
  bool tvMode = false;
  // The remote configuration's "SupportQRCode".
  bool supportQRCode = false;
  // The host's "LoginData" (JSON), or none.
  std::string loginData = {};
  engine::DeviceLanguage language = engine::DeviceLanguage::English;
  Art art = Art::Map;
};

// Stands in the Ads slot, initialised before Login: sets the build and remote configuration flags of
// the test, as the build file and the game centre would.
class ConfigProbe : public BaseModule {
 public:
  static inline LoginSetup setup;
  void Init(const Json::JObjectPtr& /*json*/, InitCallback cb) override {
    Client::Ins->Config.Log = setup.log;
    Client::Ins->Config.TVMode = setup.tvMode;
    Client::Ins->Config.SupportQRCode = setup.supportQRCode;
    cb();
  }
};

inline double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Where the runs leave what the test must check at its end.
struct Findings {
  std::set<std::string> secrets;
  std::vector<std::string> logLines;

  void Remember(const std::string& secret) {
    if (secret.size() >= 4) secrets.insert(secret);
  }
};

class Game {
 public:
  Game(const DataDir& data, const LoginSetup& setup, Findings& findings)
      : run_({.language = setup.language, .art = setup.art, .data = &data}), findings_(findings) {
    ConfigProbe::setup = setup;
    host_ = ScriptedNativeHost::InstallOn(run_.engine());
    auto config = Json::JObject::New();
    config->Set("TypeName", "desktop");
    config->Set("UseLumo", setup.useLumo);
    config->Set("LumoAppID", kLumoApp);
    auto answer = Json::JObject::New();
    answer->Set("Config", config);
    if (!setup.loginData.empty()) answer->Set("LoginData", Json::JObject::Parse(setup.loginData));
    host_->Answer("init", {.content = answer->ToString()});
  }
  ~Game() {
    // Saved secrets are read while the run's storage is still bound.
    if (Client::Ins) {
      findings_.Remember(KitePassLogin::Password());
      findings_.Remember(KitePassLogin::Token);
    }
    for (const engine::LogEntry& entry : run_.host().log().entries()) findings_.logLines.push_back(entry.message);
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Loads "Menu" and runs until the title shows with the loading board gone (start-up waits for the
  // automatic login).
  bool Boot(double wallSeconds = 10) {
    run_.host().LoadScene("Menu");
    return StepUntil(
        [] { return GameRun::Top<GameUI::MainBoard>() && GameUI::ModLoad::Ins && GameUI::ModLoad::Ins->Empty(); },
        wallSeconds);
  }
  bool StepUntil(const std::function<bool()>& done, double wallSeconds = 10) {
    const double end = WallSeconds() + wallSeconds;
    while (!done()) {
      if (WallSeconds() > end) return false;
      Step(5);
    }
    return true;
  }
  void StepFor(float seconds) {
    const int frames = static_cast<int>(seconds / run_.host().frame() + 0.5f);
    for (int i = 0; i < frames; ++i) Step(0);
  }
  void Step(int waitMilliseconds) {
    if (auto* http = run_.engine().GetSystem<engine::Http>()) http->WaitForActivity(waitMilliseconds);
    run_.host().Step();
    findings_.Remember(KitePassLogin::Token);
  }
  // Taps an element and lets the frames of the tap run.
  void Tap(engine::GameObject& element) { run_.TapOn(element); }

  GameRun& run() { return run_; }
  ScriptedNativeHost& host() { return *host_; }
  engine::LogCapture& log() { return run_.host().log(); }

 private:
  GameRun run_;
  Findings& findings_;
  std::shared_ptr<ScriptedNativeHost> host_;
};

class LoginTest : public GameUI::Testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ResetProcess();
    server_ = std::make_unique<logintest::AccountServer>(serverData_.path() / "accounts.db");
    ASSERT_TRUE(server_->running()) << server_->Log();
    ASSERT_TRUE(KitePassLogin::SetBaseURLs(server_->Url()));
  }
  void TearDown() override {
    std::string serverLog = server_ ? server_->Log() : std::string();
    for (const std::string& secret : findings_.secrets) {
      for (const std::string& line : findings_.logLines) {
        EXPECT_EQ(line.find(secret), std::string::npos) << "a log line holds a secret: " << line;
      }
      EXPECT_EQ(serverLog.find(secret), std::string::npos) << "the server's log holds a secret";
    }
    server_.reset();
    ResetProcess();
    UiTest::TearDown();
  }

  // As a new process starts (the saved credentials stay in the data folder).
  void ResetProcess() {
    NativeModule::ResetForNewProcess();
    KitePassLogin::ResetForNewProcess();
    if (server_) KitePassLogin::SetBaseURLs(server_->Url());
    NativeModule::Install();
    LoginModule::Install();
    Client::SetModuleFactory(ModuleSlot::Ads, [](Client&) { return std::make_unique<ConfigProbe>(); });
  }

  std::unique_ptr<Game> Start(const DataDir& data, const LoginSetup& setup = {}) {
    return std::make_unique<Game>(data, setup, findings_);
  }

  // The toast's text while it shows, else "".
  static std::string Tip() {
    GameUI::CommonTip* tip = GameUI::CommonTip::Ins;
    if (!tip || !tip->gameObject().activeInHierarchy() || !tip->Content) return {};
    return tip->Content->text;
  }
  static void ClearTip() {
    if (GameUI::CommonTip::Ins) GameUI::CommonTip::Ins->gameObject().SetActive(false);
  }

  // The accounts the server holds, as its admin command lists them.
  std::string Accounts() {
    const logintest::AdminRun run = server_->Admin({"accounts", "list"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
  }
  void Admin(const std::vector<std::string>& args) {
    const logintest::AdminRun run = server_->Admin(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
  }

  Findings findings_;
  DataDir serverData_;
  std::unique_ptr<logintest::AccountServer> server_;
};

}  // namespace GameClient::LoginTesting
