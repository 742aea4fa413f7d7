// The game centre inside the real headless game, against the real fizzblast-server: the start-up sends
// the identity the native bridge gives, the remote configuration reaches the settings dialog while it is
// open, a return to the foreground after 31 s closes the session, and the whole redeem-code flow by taps.
// With FIZZ_UI_SHOTS=<folder> it also writes the dialog in zh, zht and en.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/canvas/InputField.h"
#include "engine/net/Http.h"
#include "game/services/analytics/AnalytcsModule.h"
#include "game/services/gamecentre/InstallGameCenter.h"
#include "game/services/gamecentre/RedeemCodeDialog.h"
#include "game/services/gamecentre/ZynGameCenter.h"
#include "game/services/native/NativeModule.h"
#include "game/services/native/testing/ScriptedNativeHost.h"
#include "game/ui/LevelBoard.h"
#include "game/ui/Widgets.h"
#include "game/ui/settings/InstallSettings.h"
#include "game/ui/settings/MenuSettings.h"
#include "tests/game/services/gamecentre/FizzServer.h"
#include "tests/game/ui/UiTestSupport.h"

namespace GameUI::Testing {
namespace {

using fizztest::FizzServer;
using GameClient::NativeModule;
using GameClient::Testing::ScriptedNativeHost;
using ZynPlugin::ZynGameCenter;

// The admin commands store settings and codes under this id, so it must be the one the game
// reports; the first test checks that it is.
constexpr const char* kAppId = "048E8BFF5F7891FD18529181879F3A36";

// GTEST_SKIP returns from the function it is expanded in, so this belongs in the test body itself,
// ahead of the first use of the server.
#define FIZZ_NEED_SERVER() \
  if (FizzServer::Program().empty()) GTEST_SKIP() << "this build has no fizzblast-server"

// Real time for the time limits: the server is a separate process, and the game's own clock moves
// only by frames or when a test advances it.
double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Each test prepares a database with Admin, starts a server on it, points the game centre at its
// address and only then boots the game, so that the start-up's first report already reaches the
// server.
class GameCentreFlowTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The game centre and the native module keep static state, which would carry over from the
    // test before; it is cleared before the install calls build on it.
    ZynGameCenter::ResetForNewProcess();
    NativeModule::ResetForNewProcess();
    NativeModule::Install();
    MenuSettings::Links() = {};
    InstallSettings();
    ZynPlugin::InstallGameCenter();
    // The analytics module starts the game centre, as in the program.
    GameClient::AnalytcsModule::Install();
  }
  void TearDown() override {
    MenuSettings::Links() = {};
    ZynGameCenter::ResetForNewProcess();
    NativeModule::ResetForNewProcess();
    UiTest::TearDown();
  }

  std::filesystem::path Db() const { return serverData_.path() / "server.db"; }
  // Works on the database file and not through the server's address, so it can run before the
  // server starts as well as beside it. A failed command marks the test as failed but lets it go
  // on.
  std::string Admin(const std::vector<std::string>& args) {
    fizztest::AdminRun run = FizzServer::Admin(Db(), args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
  }

  // The host of a desktop: it answers "init" and tells who the device is.
  static std::shared_ptr<ScriptedNativeHost> Host(GameRun& run) {
    auto host = ScriptedNativeHost::InstallOn(run.engine());
    host->Answer("init", {.content = R"({"Config":{"TypeName":"desktop"}})"});
    // The spaces are there on purpose: the tests expect this id to arrive as "hostdevice7",
    // without the outer and the inner ones.
    host->Returns("getDeviceID", std::string(" host device 7 "));
    host->Returns("getPkgType", std::string("linux"));
    host->Returns("getDeviceInfo", std::string(R"({"os":"Debian 12","cores":8})"));
    return host;
  }

  // Frames, letting the transfers move between them.
  static bool StepUntil(GameRun& run, const std::function<bool()>& done, double wallSeconds = 10) {
    auto* http = run.engine().GetSystem<engine::Http>();
    const double end = WallSeconds() + wallSeconds;
    while (!done()) {
      // Gives up with false and no failure of its own, so that the caller's assertion can print
      // the server's log or the tip.
      if (WallSeconds() > end) return false;
      http->WaitForActivity(5);
      run.host().Step();
    }
    return true;
  }
  // Entries may wait in logList or be under way in sendingList; only with both empty has the
  // server answered for everything.
  static bool Delivered() { return ZynGameCenter::logList.empty() && !ZynGameCenter::sendingList; }

  static bool BootToMap(GameRun& run) {
    if (!run.Boot()) return false;
    MainBoard* title = GameRun::Top<MainBoard>();
    engine::GameObject* play = title ? title->gameObject().FindChild("Play") : nullptr;
    if (!play) return false;
    run.TapOn(*play);
    // The map alone is not enough: while ModLoad still has work, a test would go on in the middle
    // of loading.
    return run.host().RunUntil([] { return GameRun::Find<LevelBoard>() && ModLoad::Ins->Empty(); }, 2);
  }
  // Returns null when the map or its button is missing or hidden, so callers must check the result
  // before they use it.
  static MenuSettings* OpenSettings(GameRun& run) {
    LevelBoard* map = GameRun::Find<LevelBoard>();
    engine::GameObject* button = map ? map->gameObject().FindChild("Settings") : nullptr;
    if (!button || !button->activeInHierarchy()) return nullptr;
    run.TapOn(*button);
    return GameRun::Top<MenuSettings>();
  }
  // A failed ASSERT leaves only this helper, not the test that called it. The path starts below
  // the screen's own object, as in "Panel/OK".
  static void Tap(GameRun& run, engine::Component* screen, const char* path) {
    ASSERT_NE(screen, nullptr);
    engine::GameObject* target = screen->gameObject().FindChild(path);
    ASSERT_NE(target, nullptr) << path;
    ASSERT_TRUE(target->activeInHierarchy()) << path;
    run.TapOn(*target);
  }
  // Asks for the whole hierarchy, so a button that is active itself but sits under a hidden parent
  // counts as not shown, as does an empty reference.
  static bool Shown(const engine::Ref<engine::GameObject>& o) { return o && o->activeInHierarchy(); }
  static std::string Tip() {
    return CommonTip::Ins && CommonTip::Ins->gameObject().activeSelf() && CommonTip::Ins->Content
               ? CommonTip::Ins->Content->text
               : std::string();
  }
  static void Type(GameRun& run, RedeemCodeDialog* dialog, const std::string& code) {
    ASSERT_NE(dialog, nullptr);
    engine::InputField* field = dialog->inputCode.get();
    ASSERT_NE(field, nullptr);
    Tap(run, dialog, "Panel/Input");
    // A refused code leaves the dialog open with its old text, which the new one would be added
    // to. The limit of 64 ends the loop if the field does not react to the key.
    for (int i = 0; i < 64 && !field->text().empty(); ++i) run.host().PressKey(engine::Key::Backspace);
    run.host().input().PushText(code);
    run.host().Step();
    // The field must hold the text exactly as typed, so " gift50 " keeps its spaces here and any
    // tidying has to come later, on the way to the service.
    ASSERT_EQ(field->text(), code);
  }
  static std::string ReadSave(const DataDir& data) {
    std::ifstream in(data.save());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // A member of the fixture, so it outlives the server each test holds as a local: the server is
  // stopped before its database folder is removed.
  fizztest::TempFolder serverData_;
};

TEST_F(GameCentreFlowTest, TheStartUpSendsTheBridgesIdentityAndAReturnAfter31SecondsClosesTheSession) {
  FIZZ_NEED_SERVER();
  FizzServer server({.db = Db()});
  ASSERT_TRUE(server.running()) << server.Log();
  ASSERT_TRUE(ZynGameCenter::SetBaseURL(server.Url()));
  DataDir data;
  GameRun run({.data = &data});
  auto host = Host(run);
  ASSERT_TRUE(run.Boot());
  ASSERT_TRUE(StepUntil(run, Delivered)) << server.Log();
  EXPECT_NE(run.engine().Find(ZynGameCenter::kObjectName), nullptr);

  const std::string first = ZynGameCenter::sessionID;
  std::string sessions = Admin({"sessions", "--app", kAppId, "--logs"});
  EXPECT_NE(sessions.find("session " + first + " app=" + kAppId + " udid=hostdevice7 pkgType=linux pkgVersion=100.0"),
            std::string::npos)
      << sessions;

  // Twenty seconds away keeps the session.
  run.engine().SendApplicationPause(true);
  // Moves the game's clock without running frames. The absences of 20 and 31 seconds enclose the
  // session limit from both sides but do not pin it to the second.
  run.engine().clock().Advance(20);
  run.engine().SendApplicationPause(false);
  EXPECT_EQ(ZynGameCenter::sessionID, first);
  // A short absence queues no report at all, neither at the pause nor at the return.
  EXPECT_TRUE(ZynGameCenter::logList.empty());

  // Thirty-one seconds away: the old session closes at the pause, a new one opens.
  run.engine().SendApplicationPause(true);
  // Read while the clock still stands at the pause. A close entry stamped on the return would
  // carry a time 31 seconds later and fail the last check.
  const std::int64_t paused = ZynGameCenter::Now();
  run.engine().clock().Advance(31);
  run.engine().SendApplicationPause(false);
  ASSERT_NE(ZynGameCenter::sessionID, first);
  ASSERT_TRUE(StepUntil(run, Delivered)) << server.Log();
  sessions = Admin({"sessions", "--app", kAppId, "--logs"});
  EXPECT_NE(sessions.find("session " + ZynGameCenter::sessionID + " "), std::string::npos) << sessions;
  const std::size_t old = sessions.find("session " + first + " ");
  ASSERT_NE(old, std::string::npos) << sessions;
  // The search starts at the old session's own line, so a close listed before it does not count.
  EXPECT_NE(sessions.find("  close ", old), std::string::npos) << sessions;
  EXPECT_NE(sessions.find(R"("time":)" + std::to_string(paused)), std::string::npos) << sessions;
}

TEST_F(GameCentreFlowTest, TheSettingsDialogFollowsTheRemoteConfigurationWhileItIsOpen) {
  FIZZ_NEED_SERVER();
  Admin({"config", "set", "SupportFeedback", "false", "--app", kAppId});
  FizzServer server({.db = Db()});
  ASSERT_TRUE(server.running()) << server.Log();
  ASSERT_TRUE(ZynGameCenter::SetBaseURL(server.Url()));
  DataDir data;
  GameRun run({.data = &data});
  auto host = Host(run);
  ASSERT_TRUE(BootToMap(run));
  ASSERT_TRUE(StepUntil(run, [] { return Delivered() && !GameClient::Client::Ins->Config.SupportFeedback; }));

  MenuSettings* dialog = OpenSettings(run);
  ASSERT_NE(dialog, nullptr);
  // SupportCDKey was never set in this test's new database, so the redeem button is hidden too.
  // goAdorn works the other way round: shown while both links are off, hidden once both are on.
  EXPECT_FALSE(Shown(dialog->goRedeem));
  EXPECT_FALSE(Shown(dialog->goFeedback));
  EXPECT_TRUE(Shown(dialog->goAdorn));

  // The operator turns both on; the next report brings it, and the open dialog shows both buttons.
  Admin({"config", "set", "SupportFeedback", "true", "--app", kAppId});
  Admin({"config", "set", "SupportCDKey", "true", "--app", kAppId});
  ZynGameCenter::SetTodayValid();
  // Both settings were stored before this report was queued, so waiting for SupportCDKey alone is
  // enough for SupportFeedback as well.
  ASSERT_TRUE(StepUntil(run, [] { return Delivered() && GameClient::Client::Ins->Config.SupportCDKey; }));
  // The same object as before: the buttons changed in the open dialog, which was not closed and
  // built again.
  EXPECT_EQ(GameRun::Top<MenuSettings>(), dialog);
  EXPECT_TRUE(Shown(dialog->goRedeem));
  EXPECT_TRUE(Shown(dialog->goFeedback));
  EXPECT_FALSE(Shown(dialog->goAdorn));
  EXPECT_EQ(GameClient::Client::Ins->Config.FeedbackURL, ZynGameCenter::FeedBackURL());

  // The feedback page opens in the host's web view; the analytics module's start-up named the device as
  // the account (SetAccount(device id, "none")), so the user id is the device's.
  host->ClearCalls();
  Tap(run, dialog, "Panel/Links/Feedback");
  ASSERT_EQ(host->CountOf("openWebView"), 1) << host->Transcript();
  const std::string page = host->CallsOf("openWebView")[0].Arg<std::string>(0).value_or("");
  EXPECT_EQ(page, server.Url() + "/feedback?appId=" + kAppId + "&udid=hostdevice7&uid=hostdevice7");
}

TEST_F(GameCentreFlowTest, ACodeRedeemedByTapsCreditsLivesPastTheMaximumAndGems) {
  FIZZ_NEED_SERVER();
  Admin({"config", "set", "SupportCDKey", "true", "--app", kAppId});
  Admin({"code", "add", "GIFT50", "--app", kAppId, "--rewards", R"([["stamina",2],["coin",50]])", "--uses", "10"});
  Admin({"code", "add", "LIVES3", "--app", kAppId, "--rewards", R"([["stamina",3]])"});
  Admin({"code", "add", "GEMS7", "--app", kAppId, "--rewards", R"([["coin",7],["hat",1]])"});
  std::optional<FizzServer> server(FizzServer::Def{.db = Db()});
  ASSERT_TRUE(server->running()) << server->Log();
  ASSERT_TRUE(ZynGameCenter::SetBaseURL(server->Url()));
  DataDir data;
  GameRun run({.data = &data});
  auto host = Host(run);
  ASSERT_TRUE(BootToMap(run));
  ASSERT_TRUE(StepUntil(run, [] { return Delivered() && GameClient::Client::Ins->Config.SupportCDKey; }));
  // The later numbers build on these two. Gems go 20 + 50 = 70, + 7 = 77, + 5 = 82; lives go 5 + 2
  // = 7, + 3 = 10.
  ASSERT_EQ(run.game().Stamina.NowValue(), 5);
  ASSERT_EQ(run.game().Gems, 20);

  MenuSettings* settings = OpenSettings(run);
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(Shown(settings->goRedeem));
  Tap(run, settings, "Panel/Links/Redeem");
  RedeemCodeDialog* dialog = GameRun::Top<RedeemCodeDialog>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(RedeemCodeDialog::Ins, dialog);
  ZynUI::UIGroupPtr group = ModMenu::Ins->TopGroup();
  ASSERT_EQ(group->Items.size(), 2u);
  EXPECT_EQ(group->Items[0].Instance->name(), "AlphaBG");

  // Nothing typed: the tip asks for a code, nothing is sent.
  Tap(run, dialog, "Panel/OK");
  EXPECT_EQ(Tip(), "Please enter a redeem code.");
  EXPECT_FALSE(dialog->waiting());

  // The code was stored as "GIFT50"; lower case and outer spaces must not keep a player from
  // redeeming it.
  Type(run, dialog, " gift50 ");
  Tap(run, dialog, "Panel/OK");
  ASSERT_TRUE(StepUntil(run, [] { return RedeemCodeDialog::Ins == nullptr; })) << Tip();
  // A reward of both kinds is announced with "Redeemed!"; the rewards of one kind below read just
  // "You got ...".
  EXPECT_EQ(Tip(), "Redeemed! You got 2 lives and 50 gems!");
  EXPECT_EQ(run.game().Stamina.NowValue(), 7);  // past the maximum of 5
  EXPECT_EQ(run.game().Gems, 70);
  // The reward must be in the save file by the time the dialog has closed, not only in memory.
  EXPECT_NE(ReadSave(data).find(R"("Gems":70)"), std::string::npos) << ReadSave(data);
  EXPECT_NE(ReadSave(data).find(R"("Value":7)"), std::string::npos) << ReadSave(data);
  // One step back: the settings dialog again.
  EXPECT_EQ(GameRun::Top<MenuSettings>(), settings);

  // lives and gems are the totals after the case, not what it adds, so the cases depend on their
  // order. A null tip stands for a refusal in the service's words: the test then asks only for
  // some text that does not announce a success.
  struct Case {
    const char* code;
    const char* tip;
    int lives;
    int gems;
    bool closes;
  };
  // GEMS7 also holds a "hat", a kind the game has no credit for here: the 7 gems still count and
  // the tip leaves the hat out.
  const Case cases[] = {
      {"LIVES3", "You got 3 lives!", 10, 70, true},
      {"GEMS7", "You got 7 gems!", 10, 77, true},
      // The service's own words: this device used the code already; an unknown code.
      {"GIFT50", nullptr, 10, 77, false},
      {"NOSUCHCODE", nullptr, 10, 77, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // A success closes the dialog and a refusal keeps it open, so it is opened again only when
    // needed. NOSUCHCODE comes last and leaves it open for the LATE5 part after the loop.
    if (!RedeemCodeDialog::Ins) Tap(run, GameRun::Top<MenuSettings>(), "Panel/Links/Redeem");
    dialog = GameRun::Top<RedeemCodeDialog>();
    ASSERT_NE(dialog, nullptr);
    // The dialog is freed when it closes (the answer may come within the tap's frames).
    engine::Ref<RedeemCodeDialog> open(dialog);
    Type(run, dialog, c.code);
    Tap(run, dialog, "Panel/OK");
    // Covers both outcomes: the reference turns empty when a success frees the dialog, and
    // waiting() ends when a refusal keeps it. Asking the plain pointer instead could read a freed
    // object.
    ASSERT_TRUE(StepUntil(run, [&] { return !open || !open->waiting(); }));
    run.host().Step();
    if (c.tip) {
      EXPECT_EQ(Tip(), c.tip);
    } else {
      EXPECT_FALSE(Tip().empty());
      EXPECT_EQ(Tip().find("Redeemed"), std::string::npos) << Tip();
    }
    EXPECT_EQ(run.game().Stamina.NowValue(), c.lives);
    EXPECT_EQ(run.game().Gems, c.gems);
    EXPECT_EQ(RedeemCodeDialog::Ins == nullptr, c.closes);
  }

  // A player who leaves before the answer comes still gets what the service has taken the code for.
  Admin({"code", "add", "LATE5", "--app", kAppId, "--rewards", R"([["coin",5]])"});
  dialog = GameRun::Top<RedeemCodeDialog>();
  ASSERT_NE(dialog, nullptr);
  Type(run, dialog, "LATE5");
  // Called directly because a tap runs frames, in which the answer could arrive and close the
  // dialog before Back does.
  dialog->BtnOK();
  ModMenu::Ins->Back(true);
  EXPECT_EQ(RedeemCodeDialog::Ins, nullptr);
  // The dialog is gone, so the gems are what tells that the answer came: 77 + 5 = 82.
  ASSERT_TRUE(StepUntil(run, [&] { return run.game().Gems == 82; })) << Tip();
  EXPECT_EQ(Tip(), "You got 5 gems!");
  EXPECT_EQ(GameRun::Top<MenuSettings>(), settings);  // nothing else closed
  Tap(run, settings, "Panel/Links/Redeem");

  // The service is gone: a tip says the network is unavailable and the dialog stays for another try.
  server->Kill();
  dialog = GameRun::Top<RedeemCodeDialog>();
  ASSERT_NE(dialog, nullptr);
  Type(run, dialog, "GIFT50");
  Tap(run, dialog, "Panel/OK");
  // The plain pointer will do here, unlike in the loop above, because a failed request leaves the
  // dialog open. Kill has already waited for the server's end, so no answer can come from it.
  ASSERT_TRUE(StepUntil(run, [&] { return !dialog->waiting(); }));
  EXPECT_EQ(Tip(), "The network is unavailable. Please check your connection and try again.");
  EXPECT_EQ(GameRun::Top<RedeemCodeDialog>(), dialog);
  EXPECT_EQ(run.game().Gems, 82);

  // Its back button closes it.
  Tap(run, dialog, "Panel/Close");
  run.host().Step();
  EXPECT_EQ(RedeemCodeDialog::Ins, nullptr);
  EXPECT_EQ(GameRun::Top<MenuSettings>(), settings);
}

// Takes four pictures per language: the settings, the empty redeem dialog, the tip for a missing
// code and the tip after a request that gets no answer. No server is started for it.
TEST_F(GameCentreFlowTest, ScreenshotsOfTheRedeemDialogInEveryLanguage) {
  FIZZ_SKIP_WITHOUT_SHOTS();
  for (const ShotLanguage& language : kShotLanguages) {
    SCOPED_TRACE(language.name);
    // One test runs a whole game per language, so the resets SetUp does once are repeated for each
    // of them.
    ZynGameCenter::ResetForNewProcess();
    NativeModule::ResetForNewProcess();
    ZynPlugin::InstallGameCenter();
    ZynGameCenter::SetBaseURL("");
    DataDir data;
    GameRun run({.language = language.device, .art = Art::All, .data = &data});
    auto host = Host(run);
    ASSERT_TRUE(BootToMap(run));
    // Set by hand, as no server sends a configuration here, and before the settings open; with the
    // redeem link hidden, the tap on it below would fail.
    GameClient::Client::Ins->Config.SupportCDKey = true;
    MenuSettings* settings = OpenSettings(run);
    ASSERT_NE(settings, nullptr);
    run.host().RunFor(0.5f);
    ASSERT_TRUE(run.Shot(std::filesystem::path(ShotsFolder()) / (std::string("settings-") + language.name + ".png")));
    Tap(run, settings, "Panel/Links/Redeem");
    RedeemCodeDialog* dialog = GameRun::Top<RedeemCodeDialog>();
    ASSERT_NE(dialog, nullptr);
    run.host().RunFor(0.5f);
    ASSERT_TRUE(run.Shot(std::filesystem::path(ShotsFolder()) / (std::string("redeem-") + language.name + ".png")));
    Tap(run, dialog, "Panel/OK");
    run.host().RunFor(0.3f);
    ASSERT_TRUE(run.Shot(std::filesystem::path(ShotsFolder()) / (std::string("redeem-tip-") + language.name + ".png")));
    Type(run, dialog, "GIFT50");
    Tap(run, dialog, "Panel/OK");
    ASSERT_TRUE(StepUntil(run, [&] { return !dialog->waiting(); }));
    run.host().RunFor(0.3f);
    ASSERT_TRUE(
        run.Shot(std::filesystem::path(ShotsFolder()) / (std::string("redeem-offline-") + language.name + ".png")));
  }
}

}  // namespace
}  // namespace GameUI::Testing
