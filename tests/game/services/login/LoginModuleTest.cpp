// The login module and the account-service client in the real headless game against the real
// fizzblast-server: the automatic login at start, the guest login and the credentials it saves, the
// answer rules ("data" without credentials, "code" 1 with and without "msg", a transport error), the
// native route, and the user-centre page.

#include <fstream>
#include <iterator>
#include <regex>

#include "engine/platform/Preferences.h"
#include "engine/runtime/Platform.h"
#include "game/client/SecurePrefs.h"
#include "game/services/native/QRCodeDialog.h"
#include "tests/engine/qr/ZbarReader.h"
#include "tests/game/services/login/LoginTestSupport.h"

namespace GameClient::LoginTesting {
namespace {

using Json::JObjectPtr;

// The answers a callback heard, in order.
struct Heard {
  // A list rather than a flag: a failed login answers with null, so the list's size tells
  // "answered with null" from "not answered yet", and also shows a callback that ran twice.
  std::vector<JObjectPtr> answers;
  KitePassLogin::Callback Callback() {
    // The lambda holds a raw pointer to this Heard, so the Heard must stay in place until its
    // answer has come. Tests declare it just before the request and then step the game until
    // answers is no longer empty.
    return [this](const JObjectPtr& login) { answers.push_back(login); };
  }
};

// A file that cannot be opened gives an empty string, so a caller that checks for the absence of
// some text must first check that the result is not empty.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Saved credentials pass from one run to the next only when both games start on the same DataDir.
// A second run needs a fixed order: the first Game is destroyed (its destructor still reads the
// saved password), then ResetProcess() clears the static login state, then Start() builds the new
// game.
class LoginModuleTest : public LoginTest {
 protected:
  // Registers an account through the game, as the login screen does.
  void RegisterThroughTheGame(Game& game, const std::string& username, const std::string& password) {
    // Game's destructor collects only the password saved at that moment. One replaced by a later
    // registration would escape TearDown's search of the logs if it were not remembered here.
    findings_.Remember(password);
    Heard heard;
    KitePassLogin::Register(username, password, heard.Callback());
    // A failed ASSERT leaves only this helper, not the calling test, so a test that depends on the
    // account checks its own state afterwards.
    ASSERT_TRUE(game.StepUntil([&] { return !heard.answers.empty(); })) << server_->Log();
    ASSERT_TRUE(heard.answers[0]) << Tip();
  }
};

TEST_F(LoginModuleTest, AGuestLoginMakesAnAccountThatTheNextStartLogsInWith) {
  // Declared outside the inner scope so that both runs use the same data folder.
  DataDir data;
  std::string openId;
  std::string firstToken;
  {
    // The closing brace of this block destroys the first game, which has to happen before
    // ResetProcess() and the second Start().
    auto game = Start(data);
    ASSERT_TRUE(game->Boot()) << server_->Log();
    // Nothing saved yet: start-up went on without a login, and nothing was sent.
    EXPECT_EQ(Client::Ins->Login->LoginData, nullptr);
    EXPECT_TRUE(game->log().Contains("[KitePass] AutoLogin: no saved credentials"));
    // The server's own list confirms that start-up made no account, independently of what the game
    // logged.
    EXPECT_NE(Accounts().find("0 accounts"), std::string::npos);

    Heard heard;
    KitePassLogin::QuickLogin(heard.Callback());
    // The busy indicator shows at once, still clear.
    EXPECT_TRUE(UI::WaitTip::IsShown());
    // No frame has been stepped since QuickLogin, so the indicator is already up but its fade has
    // not begun.
    EXPECT_EQ(UI::WaitTip::Alpha(), 0.0f);
    ASSERT_TRUE(game->StepUntil([&] { return !heard.answers.empty(); })) << server_->Log();
    // StepUntil stops as soon as there is one answer, so a size of two would mean the callback ran
    // twice within the same step.
    ASSERT_EQ(heard.answers.size(), 1u);
    const JObjectPtr login = heard.answers[0];
    ASSERT_TRUE(login) << Tip();
    EXPECT_FALSE(UI::WaitTip::IsShown());
    EXPECT_EQ((*login)["type"]->OptString(), "lumo");
    EXPECT_EQ((*login)["appid"]->OptString(), kLumoApp);
    openId = (*login)["openid"]->OptString();
    firstToken = (*login)["token"]->OptString();
    EXPECT_EQ(openId, KitePassLogin::OpenID);
    EXPECT_EQ(firstToken, KitePassLogin::Token);
    // The four keys read above are the whole answer. A username or password added to it would
    // raise the count and fail here.
    EXPECT_EQ(login->Count(), 4);
    // The service's new guest is what the game saved.
    const std::string username = KitePassLogin::Username();
    // regex_match has to cover the whole name: "guest" and ten lower-case letters or digits, 15
    // characters in all.
    EXPECT_TRUE(std::regex_match(username, std::regex("guest[a-z0-9]{10}"))) << username;
    EXPECT_EQ(KitePassLogin::Password().size(), 16u);
    const std::string accounts = Accounts();
    // Ties the two sources together: the open id comes from the login answer, the username from
    // the saved credentials, and the server must list both on one guest account.
    EXPECT_NE(accounts.find("account " + openId + " user=\"" + username + "\" kind=guest app=LUMO-APP-1"),
              std::string::npos)
        << accounts;
    EXPECT_TRUE(game->log().Contains(
        "[KitePass] QuickLogin: AppID=LUMO-APP-1 Device=" + Client::Ins->Native->GetDeviceID() + " Version=1000000"));
  }
  // Without this reset, the second run could pass on the session left in KitePassLogin's static
  // members instead of on the credentials in the data folder.
  ResetProcess();
  auto game = Start(data);
  ASSERT_TRUE(game->Boot()) << server_->Log();
  // Start-up waited for the automatic login with the saved credentials.
  const JObjectPtr login = Client::Ins->Login->LoginData;
  ASSERT_TRUE(login);
  EXPECT_EQ((*login)["openid"]->OptString(), openId);
  // Same account but a different token: the second start really logged in again and did not reuse
  // the first session.
  EXPECT_NE((*login)["token"]->OptString(), firstToken);
  EXPECT_EQ((*login)["token"]->OptString(), KitePassLogin::Token);
  // The text cannot match the guest route's line, which reads "[KitePass] QuickLogin:", so it
  // proves a login with credentials.
  EXPECT_TRUE(game->log().Contains("[KitePass] Login: AppID=LUMO-APP-1 Device="));
  EXPECT_TRUE(game->log().Contains("[Login]Automatic login: logged in"));
}

TEST_F(LoginModuleTest, TheSavedCredentialsAreNeverInThePreferencesFileInTheClear) {
  DataDir data;
  auto game = Start(data);
  ASSERT_TRUE(game->Boot());
  RegisterThroughTheGame(*game, "plain_text_name", "Plain.Pass42");
  EXPECT_EQ(KitePassLogin::Username(), "plain_text_name");
  EXPECT_EQ(KitePassLogin::Password(), "Plain.Pass42");
  engine::Preferences& prefs = game->run().platform().preferences();
  // Writes the preferences out now, so that the bytes read next include the credentials just
  // registered.
  ASSERT_TRUE(prefs.Save());
  const std::string bytes = ReadFile(prefs.File());
  ASSERT_FALSE(bytes.empty());
  // Searches the raw bytes for the key names as well as the values, since a readable key would
  // show where the credentials are kept.
  for (const char* plain : {"plain_text_name", "Plain.Pass42", "KitePass_Username", "KitePass_Password"}) {
    EXPECT_EQ(bytes.find(plain), std::string::npos) << plain;
  }
  // The counterpart to the searches above: the password's entry must be present under its stored
  // key. Otherwise those absences would also hold if nothing had been saved.
  EXPECT_NE(bytes.find(SecurePrefs::StoredKey(KitePassLogin::KITEPASS_PASSWORD)), std::string::npos);
}

TEST_F(LoginModuleTest, AnAnswerWithoutCredentialsKeepsTheSavedOnesAndGivesItsSession) {
  DataDir data;
  {
    auto game = Start(data);
    ASSERT_TRUE(game->Boot());
    RegisterThroughTheGame(*game, "alice_12", "alicepass1");
  }
  ResetProcess();
  auto game = Start(data);
  ASSERT_TRUE(game->Boot());
  // The service's login answer holds "open_id" and "token" only.
  const JObjectPtr login = Client::Ins->Login->LoginData;
  ASSERT_TRUE(login) << Tip();
  // The login answer brings no username or password, and that must not overwrite the saved pair
  // with empty strings.
  EXPECT_EQ(KitePassLogin::Username(), "alice_12");
  EXPECT_EQ(KitePassLogin::Password(), "alicepass1");
  EXPECT_EQ((*login)["openid"]->OptString(), KitePassLogin::OpenID);
  EXPECT_EQ((*login)["token"]->OptString(), KitePassLogin::Token);
  EXPECT_NE(Accounts().find("account " + KitePassLogin::OpenID + " user=\"alice_12\""), std::string::npos);
}

TEST_F(LoginModuleTest, ALoginAsAnotherAccountSavesThatAccountForTheNextStart) {
  DataDir data;
  std::string bobOpenId;
  {
    auto game = Start(data);
    ASSERT_TRUE(game->Boot());
    RegisterThroughTheGame(*game, "bob_1234", "bobpass12");
    // Taken before carol registers, because her registration replaces the static OpenID.
    bobOpenId = KitePassLogin::OpenID;
    RegisterThroughTheGame(*game, "carol_123", "carolpass1");
    // Makes sure carol is the saved account, so that the login as bob below has something to
    // replace.
    ASSERT_EQ(KitePassLogin::Username(), "carol_123");
    Heard heard;
    findings_.Remember("bobpass12");
    KitePassLogin::Login("bob_1234", "bobpass12", heard.Callback());
    ASSERT_TRUE(game->StepUntil([&] { return !heard.answers.empty(); }));
    ASSERT_TRUE(heard.answers[0]);
    EXPECT_EQ(KitePassLogin::OpenID, bobOpenId);
  }
  ResetProcess();
  auto game = Start(data);
  ASSERT_TRUE(game->Boot());
  ASSERT_TRUE(Client::Ins->Login->LoginData);
  // If the login had not saved bob's credentials, this start would have logged in as carol and
  // given her open id.
  EXPECT_EQ((*Client::Ins->Login->LoginData)["openid"]->OptString(), bobOpenId);
}

TEST_F(LoginModuleTest, CodeOneShowsItsMessageOrTheGamesOwnAndChangesNothing) {
  DataDir data;
  auto game = Start(data);
  ASSERT_TRUE(game->Boot());
  RegisterThroughTheGame(*game, "dave_123", "davepass1");
  // The session before the service closes; each refused request below must leave both values as
  // they are.
  const std::string openId = KitePassLogin::OpenID;
  const std::string token = KitePassLogin::Token;
  // The admin arguments that close the service, and the toast expected. With "--msg" the player
  // sees that text; without it the game's own sentence.
  struct Case {
    std::vector<std::string> close;
    std::string tip;
  };
  const Case cases[] = {
      {{"accounts", "close", "--msg", "Back at 10:00"}, "Back at 10:00"},
      {{"accounts", "close"}, "The request failed. Please try again later."},
  };
  for (const Case& c : cases) {
    // The second case closes a service that is already closed. Its earlier message must go, or the
    // toast would still read "Back at 10:00".
    Admin(c.close);
    // Tip() gives an empty string for a hidden toast, so text from the previous case cannot be
    // taken for this one's.
    ClearTip();
    // Both routes follow the same answer rules: the automatic login with the saved credentials and
    // a login with typed ones.
    for (const bool automatic : {true, false}) {
      Heard heard;
      if (automatic) {
        KitePassLogin::AutoLogin(heard.Callback());
      } else {
        KitePassLogin::Login("dave_123", "davepass1", heard.Callback());
      }
      ASSERT_TRUE(game->StepUntil([&] { return !heard.answers.empty(); }));
      ASSERT_EQ(heard.answers.size(), 1u);
      EXPECT_EQ(heard.answers[0], nullptr);
      EXPECT_EQ(Tip(), c.tip);
      EXPECT_TRUE(game->log().Contains("[KitePass] The service refused the request: code 1"));
      EXPECT_EQ(KitePassLogin::Username(), "dave_123");
      EXPECT_EQ(KitePassLogin::Password(), "davepass1");
      EXPECT_EQ(KitePassLogin::OpenID, openId);
      EXPECT_EQ(KitePassLogin::Token, token);
    }
  }
  // Once the service is open again the untouched credentials still log in, without the player
  // typing anything.
  Admin({"accounts", "open"});
  Heard heard;
  KitePassLogin::AutoLogin(heard.Callback());
  ASSERT_TRUE(game->StepUntil([&] { return !heard.answers.empty(); }));
  EXPECT_TRUE(heard.answers[0]);
}

TEST_F(LoginModuleTest, TheServicesMessageIsInThePlayersLanguage) {
  DataDir data;
  auto game = Start(data, {.language = engine::DeviceLanguage::ChineseTraditional});
  ASSERT_TRUE(game->Boot());
  Heard heard;
  // Remembered by hand: this password is refused, so it is not saved and Game's destructor would
  // not collect it.
  findings_.Remember("wrongpass");
  KitePassLogin::Login("nobody_here", "wrongpass", heard.Callback());
  ASSERT_TRUE(game->StepUntil([&] { return !heard.answers.empty(); }));
  EXPECT_EQ(heard.answers[0], nullptr);
  EXPECT_EQ(Tip(), "使用者名稱或密碼錯誤。");
}

TEST_F(LoginModuleTest, AServiceThatCannotBeReachedShowsTheNetworkTip) {
  DataDir data;
  {
    auto game = Start(data);
    ASSERT_TRUE(game->Boot());
    RegisterThroughTheGame(*game, "erin_123", "erinpass1");
  }
  ResetProcess();
  // Has to come after ResetProcess(), which points the login back at the running server, and
  // before Boot(), during which the automatic login is sent.
  ASSERT_TRUE(KitePassLogin::SetBaseURLs("http://127.0.0.1:" + std::to_string(logintest::UnusedPort())));
  auto game = Start(data);
  // Start-up goes on after the failed automatic login.
  ASSERT_TRUE(game->Boot());
  EXPECT_EQ(Client::Ins->Login->LoginData, nullptr);
  EXPECT_EQ(Tip(), "Could not connect. Please check your network and try again.");
  EXPECT_TRUE(game->log().Contains("[KitePass] RequestCallback: "));
  EXPECT_TRUE(game->log().Contains("[Login]Automatic login: not logged in"));
  // A network failure must not cost the player the saved account; the next start can try it again.
  EXPECT_EQ(KitePassLogin::Username(), "erin_123");
  EXPECT_EQ(KitePassLogin::Password(), "erinpass1");
  // No service address at all: the same, at once.
  ASSERT_TRUE(KitePassLogin::SetBaseURLs(""));
  ClearTip();
  Heard heard;
  KitePassLogin::QuickLogin(heard.Callback());
  // Even with no address to send to, the callback must be answered, with null, and the busy
  // indicator must go away. Otherwise a caller would wait for ever.
  ASSERT_TRUE(game->StepUntil([&] { return !heard.answers.empty(); }));
  EXPECT_EQ(heard.answers[0], nullptr);
  EXPECT_FALSE(UI::WaitTip::IsShown());
}

// What the real service never answers: a body that is no JSON object, no "code", code 0 without a
// session. Each is a failure with a tip, and the saved credentials stay.
TEST_F(LoginModuleTest, AnAnswerWithoutASessionIsNoLogin) {
  DataDir data;
  auto game = Start(data);
  ASSERT_TRUE(game->Boot());
  RegisterThroughTheGame(*game, "gina_123", "ginapass1");
  const std::string token = KitePassLogin::Token;
  // Each pair is a raw body and the toast it must give. A "msg" is shown even when "code" is
  // missing. The fourth body has an open id but no token and names "someone_else", which must not
  // become the saved username.
  const std::pair<const char*, const char*> cases[] = {
      {"<html>busy</html>", "The request failed. Please try again later."},
      {R"({"msg":"No code here"})", "No code here"},
      {R"({"code":0})", "The request failed. Please try again later."},
      {R"({"code":0,"data":{"open_id":"o-1","username":"someone_else"}})",
       "The request failed. Please try again later."},
      {R"({"code":0,"data":{"token":"t-1"}})", "The request failed. Please try again later."},
  };
  for (const auto& [body, tip] : cases) {
    // Lives for one pass of the loop, so it is still listening while the request of its case is
    // answered.
    logintest::FixedAnswerService service(body);
    ASSERT_TRUE(KitePassLogin::SetBaseURLs(service.Url()));
    ClearTip();
    Heard heard;
    // Uses the saved credentials, so a case that damaged them would also disturb the cases after
    // it.
    KitePassLogin::AutoLogin(heard.Callback());
    ASSERT_TRUE(game->StepUntil([&] { return !heard.answers.empty(); })) << body;
    EXPECT_EQ(heard.answers[0], nullptr) << body;
    EXPECT_EQ(Tip(), tip) << body;
    EXPECT_EQ(KitePassLogin::Username(), "gina_123") << body;
    EXPECT_EQ(KitePassLogin::Password(), "ginapass1") << body;
    EXPECT_EQ(KitePassLogin::Token, token) << body;
  }
  // The size is that of the first body, "<html>busy</html>": 6 + 4 + 7 = 17 bytes.
  EXPECT_TRUE(game->log().Contains(engine::LogLevel::Warning, "[KitePass] The answer is not a JSON object (17 bytes)"));
  EXPECT_TRUE(game->log().Contains(engine::LogLevel::Warning, "answered code 0 without an open id or a token"));
}

TEST_F(LoginModuleTest, WithoutUseLumoTheHostLogsInAndTheServiceHearsNothing) {
  DataDir data;
  // With Lumo off, the first session comes from the "LoginData" in the host's "init" answer.
  auto game = Start(data, {.useLumo = false, .loginData = R"({"type":"host","openid":"h-1"})"});
  ASSERT_TRUE(game->Boot());
  LoginModule& module = *Client::Ins->Login;
  ASSERT_TRUE(module.LoginData);
  EXPECT_EQ((*module.LoginData)["openid"]->OptString(), "h-1");

  // From here on the counts and indexes cover only the calls this test makes.
  game->host().ClearCalls();
  // The "extra" array is nothing the login reads; it shows below that the host's object reaches
  // the callback whole.
  game->host().Answer("login", {.content = R"({"type":"host","openid":"h-2","extra":[1,2]})"});
  Heard heard;
  module.Login(true, heard.Callback());
  ASSERT_TRUE(game->StepUntil([&] { return !heard.answers.empty(); }));
  ASSERT_EQ(game->host().CountOf("login"), 1);
  EXPECT_EQ(game->host().CallsOf("login")[0].Arg<std::string>(0), R"({"autoVisitor":true})");
  ASSERT_TRUE(heard.answers[0]);
  EXPECT_EQ(heard.answers[0]->ToString(), R"({"type":"host","openid":"h-2","extra":[1,2]})");
  EXPECT_EQ((*module.LoginData)["openid"]->OptString(), "h-2");
  // A login without a callback is allowed. The call reaches the host at once, so it can be checked
  // without stepping a frame.
  module.Login(false, nullptr);
  EXPECT_EQ(game->host().CallsOf("login")[1].Arg<std::string>(0), R"({"autoVisitor":false})");
  module.Logout();
  module.OpenUserCenter();
  EXPECT_EQ(game->host().CountOf("logout"), 1);
  EXPECT_EQ(game->host().CountOf("openUserCenter"), 1);
  // The host's logout event changes nothing.
  game->host().SendEvent("User.Logout", "{}");
  game->StepFor(0.1f);
  // Still the second session after Logout(), the host's event and the frames in between.
  EXPECT_EQ((*module.LoginData)["openid"]->OptString(), "h-2");
  EXPECT_EQ(GameUI::Testing::GameRun::Top<GameUI::MainBoard>() != nullptr, true);
  EXPECT_EQ(server_->Log().find("/ucenter/"), std::string::npos);
}

TEST_F(LoginModuleTest, TheUserCentreOpensTheAccountsPageAndInTvModeShowsItAsACode) {
  DataDir data;
  // Both passes share one data folder: the first registers frank, and the second, in TV mode, gets
  // its session from the automatic login with his saved credentials.
  for (const bool tv : {false, true}) {
    if (tv) ResetProcess();
    auto game = Start(data, {.tvMode = tv});
    ASSERT_TRUE(game->Boot());
    if (!tv) RegisterThroughTheGame(*game, "frank_123", "frankpass1");
    // Stops here if the registration or the automatic login failed, since a failed ASSERT in the
    // helper does not end the test.
    ASSERT_FALSE(KitePassLogin::Token.empty());
    game->host().ClearCalls();
    Client::Ins->Login->OpenUserCenter();
    game->StepFor(0.5f);
    std::string url;
    if (!tv) {
      ASSERT_EQ(game->host().CountOf("openWebView"), 1) << game->host().Transcript();
      url = *game->host().CallsOf("openWebView")[0].Arg<std::string>(0);
    } else {
      // In TV mode nothing may go to the host; the address appears only in the dialog.
      EXPECT_TRUE(game->host().calls().empty()) << game->host().Transcript();
      ASSERT_NE(::UI::QRCodeDialog::Ins, nullptr);
      url = ::UI::QRCodeDialog::Ins->url;
      const auto shot = data.path() / "usercentre.png";
      ASSERT_TRUE(game->run().Shot(shot));
      // Reads the code back from a screenshot, so what is tested is the drawn picture and not just
      // the dialog's url field.
      const fizz::testing::ZbarResult read = fizz::testing::ReadQrWithZbar(shot.string());
      ASSERT_TRUE(read.ran) << "zbarimg is missing: install zbar-tools (scripts/setup-deps)";
      EXPECT_EQ(read.text, url);
    }
    // The address alone opens the account's page, as the fetch below shows, so it counts as a
    // secret that no log may hold.
    findings_.Remember(url);
    const std::string prefix = server_->Url() + "/user/my.html?data=";
    // rfind with position 0 can match only at the start, so a result of 0 means that the address
    // begins with the prefix.
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    // The page of the address is the account's, and it holds no token.
    const logintest::Page page = logintest::Fetch(url);
    EXPECT_EQ(page.status, 200) << page.body;
    EXPECT_NE(page.body.find("frank_123"), std::string::npos);
    EXPECT_EQ(page.body.find(KitePassLogin::Token), std::string::npos);
  }
}

}  // namespace
}  // namespace GameClient::LoginTesting
