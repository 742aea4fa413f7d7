// Pictures of the sign-in calendar and the wheel in the three languages, written to the folder
// FIZZ_UI_SHOTS names: the map with both red dots, the calendar collectable and collected, the wheel at
// rest, mid-spin and after a prize, and the upgrade dialog. Decoding every picture takes seconds, so
// the ordinary test run leaves it out.

#include <gtest/gtest.h>

#include "DailyUiSupport.h"
#include "game/client/DateTimeExt.h"

namespace GameUI::Testing {
namespace {

class DailyShots : public DailyUiTest {};

TEST_F(DailyShots, BothDialogsAndTheMapButtonsInEveryLanguage) {
  FIZZ_SKIP_WITHOUT_SHOTS();
  const fs::path dir = fs::path(ShotsFolder()) / "daily";
  for (const ShotLanguage& lang : kShotLanguages) {
    SCOPED_TRACE(lang.name);
    Reset();
    ResetDaily();
    DataDir data;
    {
      std::ofstream out(data.save(), std::ios::binary | std::ios::trunc);
      out << R"({"DailySign":{"LastSignTime":)" << GameClient::DateTimeExt::ToTimeStamp(Jan(4, 9))
          << R"(,"SignDayNum":3}})";
    }
    GameRun run({.language = lang.device, .art = Art::All, .data = &data, .clock = Jan(5, 10)});
    auto host = AddHost(run);
    host->Answer("showVideoAds", {.content = kWatched, .kind = AnswerKind::AfterFrames, .frames = 5});
    ASSERT_TRUE(BootToMap(run));
    const fs::path out = dir / lang.name;
    run.host().RunFor(0.5f);
    ASSERT_TRUE(run.Shot(out / "sign_collectable.png"));
    Tap(run, GameRun::Top<DailySignDialog>(), "Panel/Buttons/Sign");
    run.host().RunFor(0.4f);
    ASSERT_TRUE(run.Shot(out / "sign_collected.png"));
    ModMenu::Ins->Back(true);
    Sign().NotifyMark.ChangeNotify(true);  // both dots, to see them on the map
    run.host().RunFor(3.2f);
    ASSERT_TRUE(run.Shot(out / "map_red_dots.png"));

    TapMap(run, "Turn");
    LuckyTurnDialog* wheel = GameRun::Top<LuckyTurnDialog>();
    ASSERT_NE(wheel, nullptr);
    run.host().RunFor(0.5f);
    ASSERT_TRUE(run.Shot(out / "wheel_rest.png"));
    Tap(run, wheel, "Upgrade");
    run.host().RunFor(0.4f);
    ASSERT_TRUE(run.Shot(out / "wheel_upgrade.png"));
    Tap(run, GameRun::Top<LuckyTurnUpgradeDialog>(), "Panel/OK");
    for (std::size_t i = 0; i < wheel->items.size(); ++i) wheel->items[i]->probability = i == 5 ? 100 : 0;
    Tap(run, wheel, "Spin");
    ASSERT_TRUE(run.host().RunUntil([&] { return wheel->isStarted(); }, 1));
    run.host().RunFor(1.6f);
    ASSERT_TRUE(run.Shot(out / "wheel_mid_spin.png"));
    ASSERT_TRUE(run.host().RunUntil([&] { return !wheel->isSpinning(); }, 4));
    run.host().RunFor(0.1f);
    ASSERT_TRUE(run.Shot(out / "wheel_prize.png"));
  }
}

}  // namespace
}  // namespace GameUI::Testing
