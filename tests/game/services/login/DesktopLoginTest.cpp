// The desktop host with "UseLumo" in host.json: the game logs in through the account service (the real
// fizzblast-server), the next start logs in by itself, and the user centre opens in the browser.
// Without it, logging in is the host's, which has no account service of its own.

#include "host/DesktopHost.h"
#include "tests/game/services/login/LoginTestSupport.h"
#include "tests/host/HostTestSupport.h"

namespace GameClient::LoginTesting {
namespace {

using Json::JObjectPtr;

// Games in these tests write into their fixture: started programs go to spawned_, secrets and log
// lines to findings_. The fixture outlives each game, so a test can still look at both after a
// game has ended.
class DesktopLoginTest : public LoginTest {
 protected:
  struct DesktopGame {
    explicit DesktopGame(const DataDir& data, DesktopLoginTest& test) : run({.data = &data}), test(test) {
      host::DesktopHostDef def;
      def.machineIdFiles = {test.machine_.path() / "machine-id"};
      // Records the command and reports success without running it, so no browser opens on the
      // machine that runs the tests.
      def.spawner = [&test](const std::vector<std::string>& argv) {
        test.spawned_.push_back(argv);
        return true;
      };
      host::InstallDesktopHost(run.engine(), std::move(def));
    }
    // Last chance to collect: the members, with the engine and its log, are destroyed only after
    // this body. Client::Ins is tested because a failed boot may have left no client.
    ~DesktopGame() {
      if (Client::Ins) {
        test.findings_.Remember(KitePassLogin::Password());
        test.findings_.Remember(KitePassLogin::Token);
      }
      for (const engine::LogEntry& entry : run.host().log().entries()) test.findings_.logLines.push_back(entry.message);
    }
    // The limit is wall time because answers come from another process, however many frames pass.
    // The condition is tested before the clock, so one that already holds takes no step. The token
    // is noted after each step, which also keeps values that are replaced later.
    bool StepUntil(const std::function<bool()>& done, double wallSeconds = 10) {
      const double end = WallSeconds() + wallSeconds;
      while (!done()) {
        if (WallSeconds() > end) return false;
        run.engine().GetSystem<engine::Http>()->WaitForActivity(5);
        run.host().Step();
        test.findings_.Remember(KitePassLogin::Token);
      }
      return true;
    }
    bool Boot() {
      run.host().LoadScene("Menu");
      // The pointer is tested before Empty(), as ModLoad may not exist during the first frames.
      return StepUntil(
          [] { return GameRun::Top<GameUI::MainBoard>() && GameUI::ModLoad::Ins && GameUI::ModLoad::Ins->Empty(); });
    }

    GameRun run;
    DesktopLoginTest& test;
  };

  void SetUp() override {
    LoginTest::SetUp();
    // Written before any game starts, so both starts within a test read the same machine id.
    host::testing::Write(machine_.path() / "machine-id", "0123456789abcdef0123456789abcdef\n");
  }

  host::testing::Folder machine_;
  std::vector<std::vector<std::string>> spawned_;
};

TEST_F(DesktopLoginTest, WithUseLumoInHostJsonTheGameLogsInThroughTheAccountService) {
  DataDir data;
  // Must be in place before the game is built, since the host settings under test come from this
  // file.
  host::testing::Write(data.path() / "host.json",
                       std::string(R"({"UseLumo": true, "LumoAppID": ")") + kLumoApp + "\"}");
  std::string openId;
  {
    DesktopGame game(data, *this);
    ASSERT_TRUE(game.Boot()) << server_->Log();
    ASSERT_TRUE(Client::Ins->Config.UseLumo);
    EXPECT_EQ(Client::Ins->Login->LoginData, nullptr);
    std::vector<JObjectPtr> answers;
    Client::Ins->Login->Login(false, [&](const JObjectPtr& login) { answers.push_back(login); });
    game.run.host().Step(3);
    ASSERT_NE(UI::KitePassUI::Ins, nullptr);
    engine::GameObject* guest = UI::KitePassUI::Ins->gameObject().FindChild("Panel/Login/BtnVisitor");
    ASSERT_NE(guest, nullptr);
    game.run.TapOn(*guest);
    ASSERT_TRUE(game.StepUntil([&] { return !answers.empty(); })) << server_->Log();
    ASSERT_TRUE(answers[0]);
    openId = (*answers[0])["openid"]->OptString();
    EXPECT_EQ(Client::Ins->Login->LoginData, answers[0]);
    // The host's own login was never asked.
    EXPECT_FALSE(game.run.host().log().Contains("[DesktopHost]login"));
  }
  // The first game ended with its scope but the data folder remains, so this start finds what the
  // first one saved.
  ResetProcess();
  DesktopGame game(data, *this);
  ASSERT_TRUE(game.Boot()) << server_->Log();
  ASSERT_TRUE(Client::Ins->Login->LoginData);
  // The same openid proves that the second start returned to the first guest account and did not
  // make a new one.
  EXPECT_EQ((*Client::Ins->Login->LoginData)["openid"]->OptString(), openId);

  // The user centre opens in the browser, on the account's page.
  Client::Ins->Login->OpenUserCenter();
  game.run.host().Step(2);
  ASSERT_EQ(spawned_.size(), 1u);
  ASSERT_EQ(spawned_[0].size(), 2u);
  EXPECT_EQ(spawned_[0][0], "xdg-open");
  const std::string url = spawned_[0][1];
  // Noted before the checks that may end the test, as the address carries data in its query.
  findings_.Remember(url);
  ASSERT_EQ(url.rfind(server_->Url() + "/user/my.html?data=", 0), 0u);
  const logintest::Page page = logintest::Fetch(url);
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find(KitePassLogin::Username()), std::string::npos);
}

TEST_F(DesktopLoginTest, WithoutUseLumoTheDesktopHostAnswersTheLoginWithNothing) {
  DataDir data;
  DesktopGame game(data, *this);
  ASSERT_TRUE(game.Boot());
  ASSERT_FALSE(Client::Ins->Config.UseLumo);
  std::vector<JObjectPtr> answers;
  Client::Ins->Login->Login(true, [&](const JObjectPtr& login) { answers.push_back(login); });
  // A null answer is still pushed, so a list that is no longer empty means the callback ran, even
  // with nothing in it.
  ASSERT_TRUE(game.StepUntil([&] { return !answers.empty(); }));
  EXPECT_EQ(answers[0], nullptr);
  EXPECT_EQ(UI::KitePassUI::Ins, nullptr);
  EXPECT_TRUE(game.run.host().log().Contains("[DesktopHost]login: "));
  // The server runs in this test too, so its log can show that no request went to the account
  // service.
  EXPECT_EQ(server_->Log().find("/ucenter/"), std::string::npos);
}

}  // namespace
}  // namespace GameClient::LoginTesting
