// The hot update in the whole game, headless, against the real server as game centre and update
// service: the check address from the game centre's configuration, the first check after start-up,
// the download bar, the restart once the new level is verified, the title in its new text and logo,
// and the resume rule.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "app/Program.h"
#include "engine/canvas/Graphic.h"
#include "engine/canvas/RectTransform.h"
#include "engine/canvas/Text.h"
#include "engine/canvas/UISystem.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Platform.h"
#include "engine/testing/TestHost.h"
#include "game/board/LevelData.h"
#include "game/client/Client.h"
#include "game/play/mainscript.h"
#include "game/services/gamecentre/InstallGameCenter.h"
#include "game/services/gamecentre/ZynGameCenter.h"
#include "game/services/gamecentre/ZynGameConfig.h"
#include "game/services/native/NativeModule.h"
#include "game/services/update/InstallUpdate.h"
#include "game/services/update/MenuUpdateListener.h"
#include "game/services/update/UpdateManager.h"
#include "game/services/update/UpdateProgress.h"
#include "game/ui/MainBoard.h"
#include "game/ui/Modules.h"
#include "tests/game/services/update/UpdateTestSupport.h"

namespace ZynPlugin::Update {
namespace {

using namespace Testing;
using GameClient::Client;

GameUI::MainBoard* Title() {
  if (!GameUI::ModMenu::Ins) return nullptr;
  ZynUI::UIGroupPtr group = GameUI::ModMenu::Ins->TopGroup();
  if (!group) return nullptr;
  for (const ZynUI::UIItem& item : group->Items) {
    if (item.Instance && item.Instance->activeInHierarchy()) {
      if (auto* board = item.Instance->GetComponent<GameUI::MainBoard>()) return board;
    }
  }
  return nullptr;
}

bool TitleUp() { return Title() && GameUI::ModLoad::Ins && GameUI::ModLoad::Ins->Empty() && Client::IsInited(); }

std::string TitleText() {
  engine::GameObject* title = Title() ? Title()->gameObject().FindChild("Logo/Title") : nullptr;
  auto* text = title ? title->GetComponent<engine::Text>() : nullptr;
  return text ? text->text : std::string();
}

// A picture of our own as the new logo: purple with a yellow band, drawn and written by the engine.
std::string NewLogoPng(const fs::path& file) {
  engine::TestHostDef def;
  def.width = 960;
  def.height = 560;
  engine::TestHost painter(def);
  painter.renderer().AddOverlay(0, [](engine::Renderer& r) {
    r.FillRect({0, 0, 960, 560}, engine::Color::Hex(0x7B1FA2));
    r.FillRect({0, 380, 960, 90}, engine::Color::Hex(0xFFD600));
  });
  painter.Screenshot(file.string());
  return ReadFile(file);
}

// A pixel of the screen (origin top-left) as 0xRRGGBB.
std::uint32_t PixelAt(engine::TestHost& host, int x, int y) {
  std::optional<engine::Color> c = host.renderer().ReadPixel(x, y);
  if (!c) return 0;
  auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return (byte(c->r) << 16) | (byte(c->g) << 8) | byte(c->b);
}

// A point inside the logo's rectangle, away from its texts, in pixels from the top-left.
std::pair<int, int> LogoPoint(engine::TestHost& host) {
  host.engine().GetSystem<engine::UISystem>()->UpdateLayout();
  engine::Rect rect = Title()->imgLogo->rectTransform()->ScreenRect();
  return {static_cast<int>(rect.x + rect.w * 0.06f),
          host.renderer().height() - static_cast<int>(rect.y + rect.h * 0.06f)};
}

class GameUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Client::ResetModuleFactories();
    Client::Hooks() = {};
    MenuUpdateListener::passUpdateTime.reset();
    ZynGameCenter::ResetForNewProcess();
    GameClient::NativeModule::ResetForNewProcess();
    app::BootProgram(host_.engine());
  }
  // The real server as the game centre: its configuration gives the game the update check's address.
  void StartServer() {
    server_ = std::make_unique<ServerProcess>(Db());
    ASSERT_TRUE(ZynGameCenter::SetBaseURL(server_->Url("")));
  }
  void TearDown() override {
    ZynGameCenter::SetBaseURL("");
    ZynGameCenter::ResetForNewProcess();
    mainscript::RemovePlayRules();
    Client::ResetModuleFactories();
    Client::Hooks() = {};
    LevelData::SetResourceRoot({});
    UninstallUpdate();
  }

  fs::path Db() const { return dir_.path() / "server.db"; }
  fs::path Resources() { return host_.engine().GetSystem<engine::Platform>()->paths().ResourcesDir(); }
  // Where screenshots go: $FIZZ_UI_SHOTS when set, else the test's folder.
  fs::path Shot(const std::string& name) const {
    const char* folder = std::getenv("FIZZ_UI_SHOTS");
    return (folder && *folder ? fs::path(folder) : dir_.path()) / name;
  }

  TempDir dir_;
  std::unique_ptr<ServerProcess> server_;
  engine::TestHost host_;
};

TEST_F(GameUpdateTest, APublishedTitleTextAndLogoAreDownloadedVerifiedAndShownAfterTheRestart) {
  const fs::path folder = dir_.path() / "publish";
  for (const char* language : {"en", "zh", "zht"}) {
    std::string table = ReadFile(Resources() / language / "UIPrefabText.json");
    const std::regex title("(\"UI_MAINBOARD_TITLE\"\\s*:\\s*)\"[^\"]*\"");
    ASSERT_TRUE(std::regex_search(table, title)) << language;
    WriteFile(folder / language / "UIPrefabText.json", std::regex_replace(table, title, "$1\"Hot Fizz!\""));
  }
  const std::string logo = NewLogoPng(dir_.path() / "logo.png");
  WriteFile(folder / "art/logo_bg.png", logo);
  StartServer();
  Publish(Db(), 100, folder, {"--info", "New title"});

  ASSERT_TRUE(host_.LoadScene("Menu"));
  // No check before start-up has finished.
  bool checkedEarly = false;
  ASSERT_TRUE(StepUntil(host_, [&] {
    if (UpdateManager::Ins && UpdateManager::Ins->checking() && !Client::IsInited()) checkedEarly = true;
    return TitleUp();
  }));
  EXPECT_FALSE(checkedEarly);
  const std::string before = TitleText();
  EXPECT_NE(before, "Hot Fizz!");
  ASSERT_TRUE(host_.Screenshot(Shot("update_title_before.png").string()));
  const auto [x, y] = LogoPoint(host_);
  const std::uint32_t logoBefore = PixelAt(host_, x, y);

  // Download (the bar shows), verify, restart: a new client (its start-up logged again), a new title.
  auto startUps = [&] {
    std::size_t count = 0;
    for (const auto& entry : host_.log().entries()) count += entry.message == "[客户端]初始化完成";
    return count;
  };
  ASSERT_EQ(startUps(), 1u);
  std::vector<std::string> bar;
  ASSERT_TRUE(StepUntil(
      host_,
      [&] {
        if (UpdateProgress::Ins && UpdateProgress::Ins->gameObject().activeInHierarchy() &&
            UpdateProgress::Ins->txtProgress) {
          if (bar.empty()) host_.Screenshot(Shot("update_downloading.png").string());
          bar.push_back(UpdateProgress::Ins->txtProgress->text);
        }
        return startUps() == 2 && TitleUp();
      },
      30));
  host_.Step(3);
  EXPECT_TRUE(host_.log().Contains(engine::LogLevel::Plain, "Find patch: New title, "));
  EXPECT_TRUE(host_.log().Contains(engine::LogLevel::Plain, "restarting the game"));
  ASSERT_FALSE(bar.empty());
  for (const std::string& text : bar) {
    EXPECT_TRUE(std::regex_match(text, std::regex("Downloading update [1-4]/4 — [0-9]{1,3} %"))) << text;
  }
  EXPECT_EQ(UpdateProgress::Ins, nullptr);  // gone with the old interface

  EXPECT_EQ(TitleText(), "Hot Fizz!");
  ASSERT_TRUE(host_.Screenshot(Shot("update_title_after.png").string()));
  const std::uint32_t logoAfter = PixelAt(host_, x, y);
  EXPECT_NE(logoAfter, logoBefore);
  EXPECT_EQ(logoAfter, 0x7B1FA2u) << std::hex << logoAfter;
  EXPECT_EQ(Title()->imgLogo->sprite->name, "logo_bg");
  EXPECT_EQ(UpdateManager::Ins->PatchVersionCode(), 1);
  // The game centre's identity carries the patch level the game now runs.
  EXPECT_EQ(ZynPlugin::IdentityFrom(*Client::Ins)->PkgVersion(), "100.1");
}

TEST_F(GameUpdateTest, BackInTheForegroundTheGameChecksAgainOnlyAfterMoreThanThreeHours) {
  StartServer();
  ASSERT_TRUE(host_.LoadScene("Menu"));
  ASSERT_TRUE(StepUntil(host_, [&] { return TitleUp(); }));
  ASSERT_TRUE(StepUntil(host_, [&] { return MenuUpdateListener::passUpdateTime.has_value(); }));
  EXPECT_EQ(Client::Ins->Config.CheckUpdateURL, server_->CheckUrl());
  auto checks = [&] {
    const std::string log = server_->Log();
    std::size_t count = 0;
    for (std::size_t at = log.find("POST /api/update/check"); at != std::string::npos;
         at = log.find("POST /api/update/check", at + 1)) {
      ++count;
    }
    return count;
  };
  ASSERT_TRUE(StepUntil(host_, [&] { return checks() == 1; }));
  // Whether coming back sends a check (it is sent at once, from the resume itself).
  auto backInTheForegroundChecks = [&] {
    host_.engine().SendApplicationPause(true);
    host_.Step();
    host_.engine().SendApplicationPause(false);
    const bool sent = UpdateManager::Ins->checking();
    EXPECT_TRUE(StepUntil(host_, [&] { return !UpdateManager::Ins->checking(); }));
    return sent;
  };

  host_.clock().Advance(MenuUpdateListener::kResumeCheckSeconds);
  EXPECT_FALSE(backInTheForegroundChecks());
  host_.clock().Advance(1);
  EXPECT_TRUE(backInTheForegroundChecks());
  ASSERT_TRUE(StepUntil(host_, [&] { return checks() == 2; }));
  // The pass just now starts the three hours again.
  host_.clock().Advance(60);
  EXPECT_FALSE(backInTheForegroundChecks());
  EXPECT_EQ(checks(), 2u);
}

}  // namespace
}  // namespace ZynPlugin::Update
