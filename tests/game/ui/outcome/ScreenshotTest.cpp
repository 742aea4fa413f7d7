// Screenshots of the result screens in the three languages, written to the folder FIZZ_UI_SHOTS names:
// the complete screen with three stars (and with one, showing the bonus button), the extra-balls offer,
// its banner, the failure screen, the end dialog and the tutorial card. Decoding every picture takes
// seconds, so the ordinary test run leaves it out.

#include <gtest/gtest.h>

#include <cstdlib>

#include "OutcomeTestSupport.h"
#include "game/ui/outcome/BuyExtraBallsDialog.h"
#include "game/ui/outcome/MenuComplete.h"
#include "game/ui/outcome/MenuFailed.h"

namespace GameUI::Testing {
namespace {

class OutcomeShots : public OutcomeTest {};

TEST_F(OutcomeShots, EveryResultScreenInEveryLanguage) {
  FIZZ_SKIP_WITHOUT_SHOTS();
  const fs::path dir = fs::path(ShotsFolder()) / "outcome";
  for (const ShotLanguage& lang : kShotLanguages) {
    SCOPED_TRACE(lang.name);
    Reset();
    InstallOutcome();
    GameRun run({.language = lang.device, .art = Art::All});
    ASSERT_TRUE(EnterLevel(run));
    Links().SessionScore = [] { return mainscript::Score; };
    Links().Share = [](const std::string&, const std::string&, const std::string&) {};
    const fs::path out = dir / lang.name;

    mainscript::Score = 12345;
    MenuComplete::show();
    run.host().RunFor(0.3f);
    ASSERT_TRUE(run.Shot(out / "complete_opening.png"));
    run.host().RunFor(2.5f);
    ASSERT_TRUE(run.Shot(out / "complete_3stars.png"));
    ModMenu::Ins->Back(true);

    mainscript::Instance->stars = 0;
    mainscript::Score = 250;
    MenuComplete::show();
    run.host().RunFor(2.0f);
    ASSERT_TRUE(run.Shot(out / "complete_1star.png"));
    ModMenu::Ins->Back(true);

    BuyExtraBallsDialog::Show();
    run.host().RunFor(0.5f);
    ASSERT_TRUE(run.Shot(out / "extra_balls.png"));
    ModMenu::Ins->Back(true);

    PreFailedBanner::show();
    run.host().RunFor(0.5f);
    ASSERT_TRUE(run.Shot(out / "prefailed_banner.png"));
    ModMenu::Ins->Back(true);

    MenuFailed::show();
    run.host().RunFor(0.5f);
    ASSERT_TRUE(run.Shot(out / "failed.png"));
    ModMenu::Ins->Back(true);

    ArriveEnd::show();
    run.host().RunFor(0.5f);
    ASSERT_TRUE(run.Shot(out / "arrive_end.png"));
    ModMenu::Ins->Back(true);

    Tutorial::show();
    run.host().RunFor(0.5f);
    ASSERT_TRUE(run.Shot(out / "tutorial.png"));
    ModMenu::Ins->Back(true);
  }
}

}  // namespace
}  // namespace GameUI::Testing
