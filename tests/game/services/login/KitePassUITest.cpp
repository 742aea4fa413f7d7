// The login screen "UI/KitePass" and the busy indicator in the real headless game, against the real
// fizzblast-server: the panels, the checks in their order with their tips, the patterns, closing the
// screen without a login, the guest button, the find-password page, and pictures in three languages.

#include <stdexcept>

#include "engine/canvas/InputField.h"
#include "game/services/native/QRCodeDialog.h"
#include "tests/engine/qr/ZbarReader.h"
#include "tests/game/services/login/LoginTestSupport.h"

namespace GameClient::LoginTesting {
namespace {

using Json::JObjectPtr;
using UI::KitePassUI;

// answers_ gets one entry for each call of the login callback, null ones included. An empty list
// therefore means no answer yet, while one null entry means the screen answered that there is no
// login. The tests rely on this difference.
class KitePassUITest : public LoginTest {
 protected:
  // Boots and opens the login screen through the login module, as the game would.
  std::unique_ptr<Game> Open(const DataDir& data, const LoginSetup& setup = {}) {
    auto game = Start(data, setup);
    EXPECT_TRUE(game->Boot()) << server_->Log();
    Client::Ins->Login->Login(false, [this](const JObjectPtr& login) { answers_.push_back(login); });
    game->StepFor(0.3f);
    // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
    // function that returns the game. Tests that need the screen check it again themselves.
    EXPECT_NE(KitePassUI::Ins, nullptr);
    return game;
  }

  static engine::GameObject& Element(const char* path) {
    engine::GameObject* found = KitePassUI::Ins ? KitePassUI::Ins->gameObject().FindChild(path) : nullptr;
    // The exception ends the test as a failure that names the path, so callers can use the
    // reference without a check.
    if (!found) throw std::runtime_error(std::string("no element ") + path);
    return *found;
  }
  static bool Shown(const engine::Ref<engine::GameObject>& panel) { return panel && panel->activeSelf(); }
  // The panel shown now: "login", "register", "find", "" for none, "several".
  static std::string Panel() {
    KitePassUI& ui = *KitePassUI::Ins;
    // Each bool counts as 0 or 1, so a sum above 1 means that panels overlap.
    const int count = Shown(ui.goLogin) + Shown(ui.goRegister) + Shown(ui.goFindPassword);
    if (count > 1) return "several";
    if (Shown(ui.goLogin)) return "login";
    if (Shown(ui.goRegister)) return "register";
    if (Shown(ui.goFindPassword)) return "find";
    return "";
  }
  // A failed ASSERT here leaves only this helper; the calling test goes on. Passwords are
  // recognised by the field's content type, so tests need not note the ones they type.
  void Type(engine::Ref<engine::InputField>& field, const std::string& text) {
    ASSERT_TRUE(field);
    field->SetText(text);
    if (field->contentType == engine::InputField::ContentType::Password) findings_.Remember(text);
  }
  static bool ScreenOpen() { return KitePassUI::Ins != nullptr; }

  std::vector<JObjectPtr> answers_;
};

TEST_F(KitePassUITest, TheScreenOpensOnItsLoginPanelWithTheSavedCredentials) {
  DataDir data;
  {
    auto game = Start(data);
    ASSERT_TRUE(game->Boot());
    // Only the client's saved values are set. No account is registered, so the automatic login of
    // the next start cannot succeed and the screen has to open.
    KitePassLogin::SetUsername("saved_user");
    KitePassLogin::SetPassword("saved.pass1");
    findings_.Remember("saved.pass1");
  }
  // The find-password button follows supportQRCode, so both values are tried, each in a fresh
  // start on the same saved credentials.
  for (const bool qr : {false, true}) {
    ResetProcess();
    auto game = Open(data, {.supportQRCode = qr});
    ASSERT_TRUE(ScreenOpen());
    KitePassUI& ui = *KitePassUI::Ins;
    EXPECT_EQ(Panel(), "login");
    EXPECT_EQ(ui.inputLoginUsername->text(), "saved_user");
    EXPECT_EQ(ui.inputLoginPassword->text(), "saved.pass1");
    // The password shows masked.
    EXPECT_EQ(ui.inputLoginPassword->DisplayText(), "***********");
    EXPECT_EQ(ui.btnFindPassword->activeSelf(), qr);
    EXPECT_EQ(KitePassLogin::AppID, kLumoApp);
    EXPECT_TRUE(ui.Waiting());
    // The panel switches show one panel at a time.
    game->Tap(Element("Panel/Login/Links/BtnToRegister"));
    EXPECT_EQ(Panel(), "register");
    game->Tap(Element("Panel/Register/BtnToLogin"));
    EXPECT_EQ(Panel(), "login");
    // The automatic login at start used the saved credentials, which have no account on the service.
    EXPECT_TRUE(answers_.empty());
  }
}

TEST_F(KitePassUITest, RegistrationChecksComeInTheirOrderEachWithItsTip) {
  DataDir data;
  auto game = Open(data);
  KitePassUI& ui = *KitePassUI::Ins;
  game->Tap(Element("Panel/Login/Links/BtnToRegister"));
  struct Case {
    std::string username, password, confirm;
    const char* tip;
  };
  // Each row gets past the checks before its own, so its tip also pins the order. In the second
  // row "abc" is too short for a user name, yet the tip asks for the password: empty fields are
  // checked before the patterns.
  const Case cases[] = {
      {"", "", "", "Please enter your user name."},
      {"abc", "", "", "Please enter your password."},
      {"abc", "secret1", "", "Please enter your password again."},
      // Three letters: refused by the user name's pattern; so are other characters and 17 of them.
      {"abc", "secret1", "secret1", "User names are 6 to 16 letters, digits or underscores."},
      {"abc-def", "secret1", "secret1", "User names are 6 to 16 letters, digits or underscores."},
      {"abcdefghijklmnopq", "secret1", "secret1", "User names are 6 to 16 letters, digits or underscores."},
      {"ab cdef", "secret1", "secret1", "User names are 6 to 16 letters, digits or underscores."},
      {"abcdef", "12345", "12345", "Passwords are 6 to 16 letters, digits or symbols."},
      {"abcdef", "12345678901234567", "12345678901234567", "Passwords are 6 to 16 letters, digits or symbols."},
      {"abcdef", "secret1", "secret2", "The two passwords do not match."},
  };
  for (const Case& c : cases) {
    // Neighbouring rows expect the same text, so a tip left from the row before could pass for a
    // new one.
    ClearTip();
    Type(ui.inputRegisterUsername, c.username);
    Type(ui.inputRegisterPassword, c.password);
    Type(ui.inputRegisterConfirm, c.confirm);
    game->Tap(Element("Panel/Register/BtnRegister"));
    EXPECT_EQ(Tip(), c.tip) << c.username << " / " << c.password << " / " << c.confirm;
    EXPECT_EQ(Panel(), "register");
    // The indicator goes with a request, and these rows are refused before one is sent.
    EXPECT_FALSE(UI::WaitTip::IsShown());
  }
  // None of them reached the service.
  EXPECT_EQ(server_->Log().find("register_with_username"), std::string::npos);
  EXPECT_TRUE(answers_.empty());

  // Six letters pass: the account is made, the screen answers once and closes.
  ClearTip();
  Type(ui.inputRegisterUsername, "abcdef");
  Type(ui.inputRegisterPassword, "secret1");
  Type(ui.inputRegisterConfirm, "secret1");
  game->Tap(Element("Panel/Register/BtnRegister"));
  EXPECT_TRUE(UI::WaitTip::IsShown());
  ASSERT_TRUE(game->StepUntil([&] { return !answers_.empty(); })) << server_->Log();
  // Runs on past the first answer, so that a second one would show in the count below.
  game->StepFor(0.2f);
  ASSERT_EQ(answers_.size(), 1u);
  ASSERT_TRUE(answers_[0]) << Tip();
  EXPECT_EQ((*answers_[0])["openid"]->OptString(), KitePassLogin::OpenID);
  EXPECT_FALSE(ScreenOpen());
  EXPECT_FALSE(UI::WaitTip::IsShown());
  // The same object, not an equal copy: what the callback got is what the login module holds.
  EXPECT_EQ(Client::Ins->Login->LoginData, answers_[0]);
  EXPECT_EQ(KitePassLogin::Username(), "abcdef");
  EXPECT_EQ(KitePassLogin::Password(), "secret1");
  // Asks the server's side, so the account is known to exist there and not just in the client's
  // saved values.
  EXPECT_NE(Accounts().find("user=\"abcdef\" kind=registered"), std::string::npos);
}

// The confirmation differs from the password in every row. A password that passes the pattern thus
// stops at the mismatch tip, and one that fails stops earlier at the pattern's tip; neither case
// makes an account.
TEST_F(KitePassUITest, ThePasswordPatternTakesTheRangeFromEqualsToUnderscore) {
  DataDir data;
  auto game = Open(data);
  KitePassUI& ui = *KitePassUI::Ins;
  game->Tap(Element("Panel/Login/Links/BtnToRegister"));
  const char* kBad = "Passwords are 6 to 16 letters, digits or symbols.";
  const char* kGood = "The two passwords do not match.";
  // The range covers codes 61 for "=" to 95 for "_". The backquote is 96 and ";" is 59, both
  // outside, while "<" at 60 is accepted although it lies outside too. The ASCII rows are 8 or 9
  // characters long, so their length cannot be the cause of a refusal.
  const std::pair<std::string, const char*> cases[] = {
      {"Aa0+=>?@", kGood},   // + and the range's first characters
      {"[\\]^_.,<", kGood},  // the range's last characters, and . , <
      {"pass-word", kBad},   // "-" is no character of the class: it makes the range
      {"pass`word", kBad},   // just past "_"
      {"pass{word", kBad},    {"pass word", kBad}, {"pass;word", kBad},  // just before "="
      {"密码密码密码", kBad},
  };
  for (const auto& [password, tip] : cases) {
    ClearTip();
    Type(ui.inputRegisterUsername, "user_01");
    Type(ui.inputRegisterPassword, password);
    Type(ui.inputRegisterConfirm, password + "x");
    game->Tap(Element("Panel/Register/BtnRegister"));
    EXPECT_EQ(Tip(), tip) << password;
  }
  EXPECT_TRUE(answers_.empty());
}

TEST_F(KitePassUITest, LoginChecksItsFieldsAndStaysOpenOnARefusal) {
  DataDir data;
  {
    auto game = Start(data);
    ASSERT_TRUE(game->Boot());
    bool done = false;
    // Noted by hand, since this password does not pass through Type.
    findings_.Remember("gracepass1");
    KitePassLogin::Register("grace_12", "gracepass1", [&](const JObjectPtr&) { done = true; });
    ASSERT_TRUE(game->StepUntil([&] { return done; }));
    // Cleared so that the next start has nothing to log in with by itself; otherwise the screen
    // under test would not be needed.
    KitePassLogin::SetUsername("");
    KitePassLogin::SetPassword("");
  }
  ResetProcess();
  auto game = Open(data);
  KitePassUI& ui = *KitePassUI::Ins;
  // One field is empty in each row and the other is valid, so the tip can only come from the empty
  // one.
  const std::pair<std::pair<std::string, std::string>, const char*> checks[] = {
      {{"", "gracepass1"}, "Please enter your user name."},
      {{"grace_12", ""}, "Please enter your password."},
  };
  for (const auto& [fields, tip] : checks) {
    ClearTip();
    Type(ui.inputLoginUsername, fields.first);
    Type(ui.inputLoginPassword, fields.second);
    game->Tap(Element("Panel/Login/BtnLogin"));
    EXPECT_EQ(Tip(), tip);
    EXPECT_FALSE(UI::WaitTip::IsShown());
  }
  // The log covers the first game as well; its registration used another request, so a match could
  // only come from the two refused taps.
  EXPECT_EQ(server_->Log().find("login_with_username"), std::string::npos);

  // The service refuses a wrong password: its message, and the screen stays.
  ClearTip();
  Type(ui.inputLoginUsername, "grace_12");
  Type(ui.inputLoginPassword, "wrongpass");
  game->Tap(Element("Panel/Login/BtnLogin"));
  EXPECT_TRUE(UI::WaitTip::IsShown());
  // A refusal gives no answer to wait for, so the end of the request is seen by the indicator
  // going away.
  ASSERT_TRUE(game->StepUntil([&] { return !UI::WaitTip::IsShown(); }));
  EXPECT_EQ(Tip(), "Wrong user name or password.");
  EXPECT_TRUE(ScreenOpen());
  EXPECT_TRUE(answers_.empty());

  // Only the password is typed again. The login succeeds because the refusal left "grace_12" in
  // its field.
  Type(ui.inputLoginPassword, "gracepass1");
  game->Tap(Element("Panel/Login/BtnLogin"));
  ASSERT_TRUE(game->StepUntil([&] { return !answers_.empty(); }));
  game->StepFor(0.2f);
  ASSERT_EQ(answers_.size(), 1u);
  EXPECT_TRUE(answers_[0]);
  EXPECT_FALSE(ScreenOpen());
  // Both were emptied before this start, so they show that a successful login saves what was
  // typed.
  EXPECT_EQ(KitePassLogin::Username(), "grace_12");
  EXPECT_EQ(KitePassLogin::Password(), "gracepass1");
}

TEST_F(KitePassUITest, ClosingTheScreenWithoutALoginAnswersNothingOnce) {
  DataDir data;
  // Each case brings its own way to close the screen; the checks after it are the same for all
  // three.
  struct Case {
    const char* name;
    std::function<void(Game&)> close;
  };
  const Case cases[] = {
      {"the close button", [](Game& game) { game.Tap(Element("Panel/Close")); }},
      {"the back key",
       [](Game& game) {
         // The key is only handed to the host here; the frames that follow let the game handle it.
         game.run().host().PressKey(engine::Key::Escape);
         game.StepFor(0.1f);
       }},
      {"the back key while a login is on its way",
       [this](Game& game) {
         Type(KitePassUI::Ins->inputLoginUsername, "someone_1");
         Type(KitePassUI::Ins->inputLoginPassword, "somepass1");
         game.Tap(Element("Panel/Login/BtnLogin"));
         // The busy indicator takes taps meanwhile (no second request from a second tap)...
         EXPECT_TRUE(UI::WaitTip::IsShown());
         game.Tap(Element("Panel/Close"));
         EXPECT_TRUE(ScreenOpen());
         // ...but not the back key.
         game.run().host().PressKey(engine::Key::Escape);
         game.StepFor(0.1f);
       }},
  };
  for (const Case& c : cases) {
    ResetProcess();
    // The list belongs to the fixture and outlives each game, so an answer from the previous case
    // would spoil the count of one.
    answers_.clear();
    auto game = Open(data);
    ASSERT_TRUE(ScreenOpen()) << c.name;
    c.close(*game);
    EXPECT_FALSE(ScreenOpen()) << c.name;
    ASSERT_EQ(answers_.size(), 1u) << c.name;
    EXPECT_EQ(answers_[0], nullptr) << c.name;
    EXPECT_FALSE(UI::WaitTip::IsShown()) << c.name;
    // Whatever comes later (the answer of the request on its way) is heard by no one.
    game->StepFor(1.0f);
    // Waits for the running requests to end, so that a late answer has had its chance before the
    // count is checked again. The manager may not exist when no request was made.
    game->StepUntil([] { return !ZynPlugin::HttpManager::Ins || ZynPlugin::HttpManager::Ins->Count() == 0; });
    EXPECT_EQ(answers_.size(), 1u) << c.name;
    EXPECT_TRUE(GameUI::Testing::GameRun::Top<GameUI::MainBoard>()) << c.name;
    // The back key then belongs to the title screen again: the host is asked to quit.
    game->host().ClearCalls();
    game->run().host().PressKey(engine::Key::Escape);
    game->StepFor(0.1f);
    EXPECT_EQ(game->host().CountOf("quit"), 1) << c.name;
  }
}

// A guest types nothing: the client ends up with an openid and a user name, and the server's own
// list must hold an account with exactly that pair, marked as a guest.
TEST_F(KitePassUITest, TheGuestButtonLogsInAGuestAndCloses) {
  DataDir data;
  auto game = Open(data);
  game->Tap(Element("Panel/Login/BtnVisitor"));
  ASSERT_TRUE(game->StepUntil([&] { return !answers_.empty(); }));
  game->StepFor(0.2f);
  ASSERT_EQ(answers_.size(), 1u);
  ASSERT_TRUE(answers_[0]) << Tip();
  EXPECT_EQ((*answers_[0])["type"]->OptString(), "lumo");
  EXPECT_FALSE(ScreenOpen());
  EXPECT_FALSE(UI::WaitTip::IsShown());
  EXPECT_NE(
      Accounts().find("account " + KitePassLogin::OpenID + " user=\"" + KitePassLogin::Username() + "\" kind=guest"),
      std::string::npos);
}

TEST_F(KitePassUITest, FindPasswordShowsTheResetPageAsACodeOnATelevisionAndOpensItElsewhere) {
  DataDir data;
  // Built once from the running server's address, then expected both as the web view's argument
  // and as the text of the code.
  const std::string reset = server_->Url() + "/ucenter/user/reset_password.html";
  {
    auto game = Open(data, {.supportQRCode = true});
    // Clears what booting asked of the host, so the counts and indexes below start at this tap.
    game->host().ClearCalls();
    game->Tap(Element("Panel/Login/Links/BtnFindPassword"));
    EXPECT_EQ(Panel(), "login");
    ASSERT_EQ(game->host().CountOf("openWebView"), 1);
    EXPECT_EQ(game->host().CallsOf("openWebView")[0].Arg<std::string>(0), reset);
    game->Tap(Element("Panel/Login/Agreement"));
    // The calls were not cleared in between: the total is two and this page is at index 1.
    ASSERT_EQ(game->host().CountOf("openWebView"), 2);
    EXPECT_EQ(game->host().CallsOf("openWebView")[1].Arg<std::string>(0),
              server_->Url() + "/ucenter/user/license.html");
    EXPECT_TRUE(ScreenOpen());
  }
  ResetProcess();
  auto game = Open(data, {.tvMode = true, .supportQRCode = true});
  game->host().ClearCalls();
  game->Tap(Element("Panel/Login/Links/BtnFindPassword"));
  EXPECT_EQ(Panel(), "find");
  // On a television the page is shown as a code, so the host must not be asked to open anything.
  EXPECT_TRUE(game->host().calls().empty());
  ASSERT_TRUE(KitePassUI::Ins->imgQRCode && KitePassUI::Ins->imgQRCode->texture);
  const auto shot = data.path() / "reset.png";
  ASSERT_TRUE(game->run().Shot(shot));
  // Reads the code back from a picture of the whole screen, which proves that it can be scanned as
  // drawn, at its real size and place, and not just that a texture is set.
  const fizz::testing::ZbarResult read = fizz::testing::ReadQrWithZbar(shot.string());
  ASSERT_TRUE(read.ran) << "zbarimg is missing: install zbar-tools (scripts/setup-deps)";
  EXPECT_EQ(read.text, reset);
  game->Tap(Element("Panel/FindPassword/BtnBack"));
  EXPECT_EQ(Panel(), "login");
}

TEST_F(KitePassUITest, TheBusyIndicatorShowsOnlyAfterASecondAndFadesInOverATenthOfASecond) {
  DataDir data;
  auto game = Start(data);
  ASSERT_TRUE(game->Boot());
  UI::WaitTip::Show();
  ASSERT_TRUE(UI::WaitTip::IsShown());
  EXPECT_EQ(UI::WaitTip::Alpha(), 0.0f);
  // Frames of 1/60 s: clear through the first second, then opaque a tenth of a second later.
  std::vector<float> alphas;
  // alphas[i] is the value after i + 1 frames. Index 58 is 59/60 s and still clear, index 62 is
  // 1.05 s and about half way through the fade, and index 70 is about 1.18 s, past its end at 1.1
  // s. The frames right at the one-second mark are left out of the exact checks.
  for (int frame = 0; frame < 80; ++frame) {
    game->run().host().Step();
    alphas.push_back(UI::WaitTip::Alpha());
  }
  for (int frame = 0; frame < 59; ++frame) EXPECT_EQ(alphas[frame], 0.0f) << frame;
  EXPECT_GT(alphas[62], 0.0f);
  EXPECT_LT(alphas[62], 1.0f);
  for (int frame = 61; frame < 79; ++frame) EXPECT_GE(alphas[frame + 1], alphas[frame]) << frame;
  EXPECT_EQ(alphas[70], 1.0f);
  // Hiding is at once, and a later show waits its second again.
  UI::WaitTip::Hide();
  EXPECT_FALSE(UI::WaitTip::IsShown());
  EXPECT_EQ(UI::WaitTip::Alpha(), 0.0f);
  UI::WaitTip::Show();
  // Half a second is short of the delay, so a value above zero would mean that the earlier wait
  // was carried over.
  game->StepFor(0.5f);
  EXPECT_EQ(UI::WaitTip::Alpha(), 0.0f);
  UI::WaitTip::Hide();
  // With the half second before it this makes 1.5 s, enough for the fade to have ended if Hide had
  // not cancelled the wait.
  game->StepFor(1.0f);
  EXPECT_EQ(UI::WaitTip::Alpha(), 0.0f);
  EXPECT_FALSE(UI::WaitTip::IsShown());
  // While shown it takes taps: the title's play button below does not hear them; once hidden, it does.
  engine::GameObject* play = GameUI::Testing::GameRun::Top<GameUI::MainBoard>()->gameObject().FindChild("Play");
  ASSERT_NE(play, nullptr);
  UI::WaitTip::Show();
  game->Tap(*play);
  EXPECT_TRUE(GameUI::Testing::GameRun::Top<GameUI::MainBoard>());
  UI::WaitTip::Hide();
  game->Tap(*play);
  // Gives the game time to leave the title screen after the tap that gets through.
  game->StepFor(1.0f);
  EXPECT_FALSE(GameUI::Testing::GameRun::Top<GameUI::MainBoard>());
}

// Pictures of the three panels and the busy indicator for people to look at (FIZZ_UI_SHOTS=<folder>).
TEST_F(KitePassUITest, ScreenshotsOfTheLoginScreen) {
  FIZZ_SKIP_WITHOUT_SHOTS();
  for (const GameUI::Testing::ShotLanguage& language : GameUI::Testing::kShotLanguages) {
    // The language is part of the start settings, so each one needs a new start, and a new data
    // folder keeps the runs apart.
    ResetProcess();
    DataDir data;
    // Television mode with QR support makes the find-password button lead to its panel, which is
    // needed for the third picture.
    auto game = Open(data, {.tvMode = true, .supportQRCode = true, .language = language.device, .art = Art::All});
    const std::filesystem::path folder = GameUI::Testing::ShotsFolder();
    const std::string suffix = std::string("_") + language.name + ".png";
    game->StepFor(0.5f);
    ASSERT_TRUE(game->run().Shot(folder / ("KitePass_Login" + suffix)));
    game->Tap(Element("Panel/Login/Links/BtnToRegister"));
    // Three letters are too few for a user name, so the tap below is refused and the picture shows
    // the register panel with a tip.
    Type(KitePassUI::Ins->inputRegisterUsername, "abc");
    Type(KitePassUI::Ins->inputRegisterPassword, "secret1");
    Type(KitePassUI::Ins->inputRegisterConfirm, "secret1");
    game->Tap(Element("Panel/Register/BtnRegister"));
    game->StepFor(0.3f);
    ASSERT_TRUE(game->run().Shot(folder / ("KitePass_Register" + suffix)));
    game->StepFor(1.0f);
    game->Tap(Element("Panel/Register/BtnToLogin"));
    game->Tap(Element("Panel/Login/Links/BtnFindPassword"));
    game->StepFor(0.3f);
    ASSERT_TRUE(game->run().Shot(folder / ("KitePass_FindPassword" + suffix)));
    game->Tap(Element("Panel/FindPassword/BtnBack"));
    UI::WaitTip::Show();
    // Longer than the one-second delay plus the tenth of a second of fading, so the indicator is
    // fully opaque in the picture.
    game->StepFor(1.3f);
    ASSERT_TRUE(game->run().Shot(folder / ("WaitTip" + suffix)));
    UI::WaitTip::Hide();
  }
}

}  // namespace
}  // namespace GameClient::LoginTesting
