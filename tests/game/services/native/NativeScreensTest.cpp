// The bridge in the real headless game: the QR-code dialog of TV mode (read back from the frame with
// zbarimg), the browser otherwise, and the back key handed to the host only when no dialog is open.

#include <gtest/gtest.h>

#include <string>

#include "game/services/native/NativeModule.h"
#include "game/services/native/QRCodeDialog.h"
#include "game/services/native/testing/ScriptedNativeHost.h"
#include "game/ui/LoadBoard.h"
#include "game/ui/MenuPlay.h"
#include "game/ui/Widgets.h"
#include "tests/engine/qr/ZbarReader.h"
#include "tests/game/ui/UiTestSupport.h"

namespace GameUI::Testing {
namespace {

using GameClient::NativeModule;
using GameClient::Testing::ScriptedNativeHost;

// Counts the bytes that start a character. In UTF-8 each following byte has the form 10xxxxxx, so
// masking it with 0xC0 gives 0x80 and it is skipped. "Zü" is the three bytes 5A C3 BC and counts
// as 2.
std::size_t CodePoints(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// 300 characters with ?, & and UTF-8.
std::string LongUrl() {
  // The loop appends one 泡, or the five characters "&k=v?" whenever the count divides by 7. At 294
  // the five go on, giving 299, and one 泡 makes exactly 300. The trimming loop takes off single
  // bytes, so if the start of the address changes it must not be left to cut into a 泡.
  std::string url = "https://fizzblast.example/feedback?player=小明&lang=zh-Hans&city=Zürich&note=";
  while (CodePoints(url) < 300) url += CodePoints(url) % 7 ? "泡" : "&k=v?";
  while (CodePoints(url) > 300) url.pop_back();
  return url;
}

class NativeScreensTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Clears what an earlier test left in the module before it is installed for this one.
    NativeModule::ResetForNewProcess();
    NativeModule::Install();
  }
  void TearDown() override {
    NativeModule::ResetForNewProcess();
    UiTest::TearDown();
  }

  // Boots to the title with a host that answers "init" at once, then forgets the start-up's calls.
  static std::shared_ptr<ScriptedNativeHost> BootWithHost(GameRun& run) {
    // The host and its answer must be in place before Boot, which sends "init" and waits for the
    // reply.
    auto host = ScriptedNativeHost::InstallOn(run.engine());
    host->Answer("init", {.content = R"({"Config":{"TypeName":"desktop"}})"});
    // An EXPECT, because an ASSERT cannot be used in a function that returns a value. A failed
    // boot is reported, but the calling test still runs on.
    EXPECT_TRUE(run.Boot());
    host->ClearCalls();
    return host;
  }

  static NativeModule& Native() { return *GameClient::Client::Ins->Native; }

  // True only if the top group of the shared stack holds exactly two items, the backdrop and then
  // the dialog, and the second carries the QR-code component. No menu, an empty stack or a group
  // of another make-up reads as closed.
  static bool QrDialogOpen() {
    if (!::UI::ModMenu::Ins) return false;
    ZynUI::UIGroupPtr group = ::UI::ModMenu::Ins->TopGroup();
    if (!group || group->Items.size() != 2) return false;
    return group->Items[1].Instance && group->Items[1].Instance->GetComponent<::UI::QRCodeDialog>();
  }
};

TEST_F(NativeScreensTest, AHostThatNeverAnswersLeavesTheLoadingBoardUp) {
  DataDir data;
  GameRun run({.data = &data});
  auto host = ScriptedNativeHost::InstallOn(run.engine());
  host->Answer("init", {.kind = GameClient::Testing::AnswerKind::Never});
  run.host().LoadScene("Menu");
  run.host().RunFor(12);
  EXPECT_FALSE(GameClient::Client::IsInited());
  ASSERT_NE(ModLoad::Ins, nullptr);
  EXPECT_FALSE(ModLoad::Ins->Empty());
  // The board is checked in two ways, the loading stack and the board's own group, and the main
  // board must not have appeared behind it.
  EXPECT_NE(LoadBoard::Group, nullptr);
  EXPECT_EQ(GameRun::Top<MainBoard>(), nullptr);
  EXPECT_EQ(host->CountOf("init"), 1);
  EXPECT_FALSE(run.host().log().Contains(engine::LogLevel::Exception, ""));
  // The back key while loading is still the host's (nothing to save yet).
  run.host().PressKey(engine::Key::Escape);
  run.host().Step();
  EXPECT_EQ(host->CountOf("quit"), 1);
}

TEST_F(NativeScreensTest, TvModeShowsTheAddressAsAQrCodeAndCallsNothing) {
  DataDir data;
  GameRun run({.data = &data});
  auto host = BootWithHost(run);
  // Set after the boot, as the "init" answer does not name it. The module looks at it when a page
  // is opened, so the change takes effect at once.
  GameClient::Client::Ins->Config.TVMode = true;
  const std::string url = LongUrl();
  // Checks the helper itself, so that a change to LongUrl() cannot quietly make the test easier.
  ASSERT_EQ(CodePoints(url), 300u);

  Native().OpenNativeView(url);
  run.host().RunFor(0.5f);
  EXPECT_TRUE(host->calls().empty()) << host->Transcript();
  ASSERT_TRUE(QrDialogOpen());
  ASSERT_NE(::UI::QRCodeDialog::Ins, nullptr);
  EXPECT_EQ(::UI::QRCodeDialog::Ins->url, url);
  ASSERT_TRUE(::UI::QRCodeDialog::Ins->imgQRCode && ::UI::QRCodeDialog::Ins->imgQRCode->texture);
  // The group is the backdrop, then the dialog.
  ZynUI::UIGroupPtr group = ::UI::ModMenu::Ins->TopGroup();
  // rfind with position 0 tests only the start of the name, so it returns 0 exactly when the name
  // begins with "AlphaBg" and whatever follows does not matter.
  EXPECT_EQ(group->Items[0].Instance->name().rfind("AlphaBg", 0), 0u) << group->Items[0].Instance->name();

  // What the player sees reads back as the address.
  const fs::path shot = data.path() / "qr.png";
  ASSERT_TRUE(run.Shot(shot));
  fizz::testing::ZbarResult read = fizz::testing::ReadQrWithZbar(shot.string());
  // Keeps a missing tool apart from a code that cannot be read: the first stops here with a hint,
  // the second fails in the lines after it.
  ASSERT_TRUE(read.ran) << "zbarimg is missing: install zbar-tools (scripts/setup-deps)";
  EXPECT_EQ(read.exitCode, 0);
  EXPECT_EQ(read.text, url);

  // Its close button closes it; the host is still not asked.
  engine::GameObject* close = ::UI::QRCodeDialog::Ins->gameObject().FindChild("Panel/OK");
  ASSERT_NE(close, nullptr);
  run.TapOn(*close);
  EXPECT_FALSE(QrDialogOpen());
  EXPECT_TRUE(::UI::ModMenu::Ins->Empty());
  EXPECT_TRUE(host->calls().empty()) << host->Transcript();
}

TEST_F(NativeScreensTest, AnAddressThatCannotBeACodeSaysSo) {
  DataDir data;
  GameRun run({.data = &data});
  auto host = BootWithHost(run);
  GameClient::Client::Ins->Config.TVMode = true;
  // The largest QR code holds 2953 bytes, so 4000 can never fit, whatever error correction is
  // chosen.
  Native().OpenNativeView(std::string(4000, 'x'));
  run.host().Step(2);
  ASSERT_TRUE(QrDialogOpen());
  // The dialog still opens, but with the image switched off and the tip in its place, so the
  // player does not face a blank picture. The host is not used as a way out either.
  EXPECT_FALSE(::UI::QRCodeDialog::Ins->imgQRCode->gameObject().activeSelf());
  EXPECT_EQ(::UI::QRCodeDialog::Ins->txtTip->text, "This page cannot be shown as a code.");
  EXPECT_TRUE(host->calls().empty());
}

TEST_F(NativeScreensTest, OutsideTvModeTheHostOpensThePage) {
  DataDir data;
  GameRun run({.data = &data});
  auto host = BootWithHost(run);
  Native().OpenNativeView("https://fizzblast.example/faq");
  run.host().Step(2);
  // TVMode was never set here, so the same call that opens the dialog in TV mode goes to the host,
  // once and with the address unchanged.
  ASSERT_EQ(host->calls().size(), 1u);
  EXPECT_EQ(host->calls()[0].method, "openWebView");
  EXPECT_EQ(host->calls()[0].Arg<std::string>(0), "https://fizzblast.example/faq");
  EXPECT_FALSE(QrDialogOpen());
}

TEST_F(NativeScreensTest, TheBackKeyOnAScreenWithoutADialogAsksTheHostToQuit) {
  DataDir data;
  GameRun run({.data = &data});
  auto host = BootWithHost(run);
  run.host().PressKey(engine::Key::Escape);
  run.host().Step();
  EXPECT_EQ(host->CountOf("quit"), 1) << host->Transcript();
  // Each release asks once.
  run.host().PressKey(engine::Key::Escape);
  run.host().Step();
  // The count runs on from the first press, as the calls were not cleared in between.
  EXPECT_EQ(host->CountOf("quit"), 2);
}

TEST_F(NativeScreensTest, TheBackKeyWithADialogOpenClosesTheDialogAndDoesNotQuit) {
  DataDir data;
  GameRun run({.data = &data});
  auto host = BootWithHost(run);
  struct Case {
    const char* name;
    std::function<void()> open;
    std::function<bool()> isOpen;
  };
  // The two dialogs live on different stacks, and the back key has to look at both before it may
  // go to the host. A check of the main stack alone would pass the first row and quit the game in
  // the second.
  const Case cases[] = {
      {"the level start dialog (main stack)", [] { MenuPlay::show(1); }, [] { return GameRun::Top<MenuPlay>() != nullptr; }},
      {"the QR-code dialog (shared stack)",
       [] {
         GameClient::Client::Ins->Config.TVMode = true;
         Native().OpenNativeView("https://fizzblast.example/");
       },
       [] { return QrDialogOpen(); }},
  };
  for (const Case& c : cases) {
    // Drops the quit that the case before ended with, so the zero below is about this case alone.
    host->ClearCalls();
    c.open();
    run.host().Step(2);
    ASSERT_TRUE(c.isOpen()) << c.name;
    run.host().PressKey(engine::Key::Escape);
    run.host().Step(2);
    EXPECT_FALSE(c.isOpen()) << c.name;
    // The press that closes a dialog is used up by it. Passing it on as well would close the
    // dialog and ask to quit in one go.
    EXPECT_EQ(host->CountOf("quit"), 0) << c.name;
    // With the dialog gone, the next press is the host's.
    run.host().PressKey(engine::Key::Escape);
    run.host().Step();
    EXPECT_EQ(host->CountOf("quit"), 1) << c.name;
  }
}

TEST_F(NativeScreensTest, TheBackKeyWhileWaitingDoesNotQuit) {
  DataDir data;
  GameRun run({.data = &data});
  auto host = BootWithHost(run);
  // Nothing is scripted to end the wait, so the dialog is up when the key is pressed. It counts as
  // an open dialog here, and the press must not reach the host.
  WaitingDialog::Show();
  run.host().Step();
  run.host().PressKey(engine::Key::Escape);
  run.host().Step();
  EXPECT_EQ(host->CountOf("quit"), 0);
}

// Screenshots of the dialog for people to look at (FIZZ_UI_SHOTS=<folder>).
TEST_F(NativeScreensTest, ScreenshotsOfTheQrDialog) {
  // Skips the test unless a folder for the pictures was named, so an ordinary run writes none.
  FIZZ_SKIP_WITHOUT_SHOTS();
  for (const ShotLanguage& language : kShotLanguages) {
    DataDir data;
    // A new game for each language, because the device language is handed over when the run is
    // created.
    GameRun run({.language = language.device, .art = Art::All, .data = &data});
    auto host = BootWithHost(run);
    GameClient::Client::Ins->Config.TVMode = true;
    Native().OpenNativeView(LongUrl());
    run.host().RunFor(0.5f);
    ASSERT_TRUE(run.Shot(fs::path(ShotsFolder()) / ("QRCodeDialog_" + std::string(language.name) + ".png")));
  }
}

}  // namespace
}  // namespace GameUI::Testing
