// The sign-in calendar in the real headless game: the map opens it while today's reward waits, the map's
// sign button and its red dot, the collect and the video collect by taps, the ticks, the note, the
// seven-day cycle, missed days, midnight, and the banner while it is open.

#include <gtest/gtest.h>

#include "DailyUiSupport.h"
#include "game/client/DateTimeExt.h"

namespace GameUI::Testing {
namespace {

using GameClient::DailyStatus;

// The fixture turns what the calendar shows into short strings and flags, so a test presses a
// button and compares the whole row of cells at once. Gems, toast text and the sign-in module's
// status are checked beside them, to show that the screen and the state agree. In the tests a
// DataDir is declared before the GameRun that uses it and so outlives it, and the host is added
// before the boot to the map. Tests that start a second game on the same save call Reset and then
// ResetDaily in between.
class SignDialogTest : public DailyUiTest {
 protected:
  static DailySignDialog* Dialog() { return GameRun::Top<DailySignDialog>(); }

  // Which cells are ticked and which is today, as "t" (ticked), "*" (today) and "." per day.
  static std::string Cells(const DailySignDialog& dialog) {
    std::string out;
    // Signed is asked before today, so a cell that is both reads as "t": collecting day four turns
    // "ttt*..." into "tttt...".
    for (const auto& cell : dialog.days) out += cell->isSigned() ? 't' : cell->isToday() ? '*' : '.';
    return out;
  }
  static std::string Amounts(const DailySignDialog& dialog) {
    std::string out;
    // Each amount is followed by a space, the last one too, so an expected string has to end in a
    // space.
    for (const auto& cell : dialog.days) out += cell->txtAmount->text + " ";
    return out;
  }
  static bool ButtonsShown(const DailySignDialog& dialog) { return dialog.buttons->activeInHierarchy(); }
  // Asks for activeInHierarchy, so the note counts as shown only when its parents are active as
  // well.
  static bool NoteShown(const DailySignDialog& dialog) { return dialog.tip->activeInHierarchy(); }

  // A save whose sign-in entry says: signed `days` days, the last at `last`.
  static void SignedBefore(const DataDir& data, int days, double last) {
    // An ofstream does not create missing folders, so the data folder has to exist before the save
    // is opened. Call this before the game boots, or the boot finds no such entry.
    std::filesystem::create_directories(data.path());
    std::ofstream out(data.save(), std::ios::binary | std::ios::trunc);
    // The stream closes when the method returns, which flushes the text, so the game started next
    // reads a complete file.
    out << R"({"DailySign":{"LastSignTime":)" << GameClient::DateTimeExt::ToTimeStamp(last) << R"(,"SignDayNum":)"
        << days << "}}";
  }
};

TEST_F(SignDialogTest, TheFirstMapOpensDayOneWhoseTenGemsAreCollectedOnceWithATick) {
  DataDir data;
  GameRun run({.data = &data, .clock = Jan(5, 10)});
  AddHost(run);
  ASSERT_TRUE(BootToMap(run));
  DailySignDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr) << "the map opens the calendar while today's reward waits";
  EXPECT_EQ(Cells(*dialog), "*......");
  EXPECT_EQ(Amounts(*dialog), "+10 +15 +20 +25 +30 +35 +88 ");
  EXPECT_EQ(dialog->days[0]->txtDay->text, "Day 1");
  EXPECT_EQ(dialog->days[6]->txtDay->text, "Day 7");
  EXPECT_EQ(dialog->todayAmount(), 10);
  EXPECT_TRUE(ButtonsShown(*dialog));
  EXPECT_FALSE(NoteShown(*dialog));
  // The map's two buttons show, the sign-in one with its red dot.
  ASSERT_NE(MapButton("Sign"), nullptr);
  EXPECT_TRUE(MapButton("Sign")->activeInHierarchy());
  EXPECT_TRUE(MapButton("Turn")->activeInHierarchy());
  EXPECT_TRUE(MapDot("Sign"));

  // Read after the boot, so the checks below compare only what the press paid and do not depend on
  // the starting balance.
  const int gems = run.game().Gems;
  Tap(run, dialog, "Panel/Buttons/Sign");
  EXPECT_EQ(run.game().Gems, gems + 10);
  EXPECT_TRUE(TipShown());
  EXPECT_EQ(TipText(), "You got 10 gems!");
  EXPECT_EQ(Cells(*dialog), "t......");
  EXPECT_FALSE(ButtonsShown(*dialog));
  EXPECT_TRUE(NoteShown(*dialog));
  EXPECT_FALSE(MapDot("Sign"));
  EXPECT_EQ(Sign().Status(), DailyStatus::AlreadyGet);
  // Written at once: a game closed now keeps the sign.
  ZynPlugin::Data::Json::JObjectPtr saved = SavedEntry(data, "DailySign");
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)["SignDayNum"]->AsInt(), 1);

  // The close button, then the map's sign button: everything signed ticked, no highlight, the note.
  Tap(run, dialog, "Panel/Close");
  ASSERT_NE(GameRun::Top<LevelBoard>(), nullptr);
  TapMap(run, "Sign");
  dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Cells(*dialog), "t......");
  // With the day collected no cell is today's, so callers of today() must expect null here.
  EXPECT_EQ(dialog->today(), nullptr);
  EXPECT_FALSE(ButtonsShown(*dialog));
  EXPECT_TRUE(NoteShown(*dialog));
  EXPECT_EQ(run.game().Gems, gems + 10);
}

TEST_F(SignDialogTest, TicksScaleInFromOneAndAHalfOverAThirdOfASecond) {
  DataDir data;
  // Three days signed, the last on the 4th, and a clock on the 5th make day four today's cell.
  SignedBefore(data, 3, Jan(4, 9));
  GameRun run({.data = &data, .clock = Jan(5, 10)});
  AddHost(run);
  ASSERT_TRUE(BootToMap(run));
  // The calendar the map opened has already run frames and its ticks may have settled. Closing it
  // and showing a new one lets the scales be read before any further frame.
  ModMenu::Ins->Back(true);
  run.host().Step();
  DailySignDialog::Show();
  DailySignDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Cells(*dialog), "ttt*...");
  // Takes the day from 1 as the player counts it, while the cells are indexed from 0. It captures
  // the dialog pointer by reference.
  auto scale = [&](int day) { return dialog->days[day - 1]->imgTick->gameObject().transform().localScale().x; };
  EXPECT_FLOAT_EQ(scale(1), 1.5f);
  EXPECT_FLOAT_EQ(scale(3), 1.5f);
  run.host().Step(9);  // 0.15 s
  EXPECT_LT(scale(2), 1.5f);
  EXPECT_GT(scale(2), 1.0f);
  // Together with the 9 steps above this makes 19 frames of 1/60 s, about 0.317 s, just past the
  // end of the scaling.
  run.host().Step(10);  // past 0.3 s
  EXPECT_FLOAT_EQ(scale(1), 1.0f);
  EXPECT_FLOAT_EQ(scale(3), 1.0f);

  // Collecting ticks today's cell the same way.
  Tap(run, dialog, "Panel/Buttons/Sign");
  EXPECT_EQ(Cells(*dialog), "tttt...");
  // Checks only that the scaling is not over, since the tap itself may have let it advance from
  // 1.5.
  EXPECT_GT(scale(4), 1.0f);
  run.host().RunFor(0.35f);
  EXPECT_FLOAT_EQ(scale(4), 1.0f);
}

TEST_F(SignDialogTest, AVideoOnTheSeventhDayPays176AndTheNextDayStartsAgainAtTen) {
  DataDir data;
  // Six signed days, the last on the 10th, leave the seventh cell for the 11th.
  SignedBefore(data, 6, Jan(10, 9));
  {
    // The inner scope destroys this run before the next one starts on the same data folder.
    GameRun run({.data = &data, .clock = Jan(11, 9)});
    auto host = AddHost(run);
    ASSERT_TRUE(BootToMap(run));
    DailySignDialog* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Cells(*dialog), "tttttt*");
    EXPECT_EQ(dialog->todayAmount(), 88);
    const int gems = run.game().Gems;
    // Drops the calls made during the boot, so the count of one below belongs to this press alone.
    host->ClearCalls();
    Tap(run, dialog, "Panel/Buttons/AdsSign");
    ASSERT_EQ(host->CountOf("showVideoAds"), 1) << host->Transcript();
    EXPECT_EQ(host->CallsOf("showVideoAds")[0].Arg<std::string>(0), "default");
    run.host().Step(2);
    // A watched video doubles the day's amount: 88 * 2 = 176.
    EXPECT_EQ(run.game().Gems, gems + 176);
    EXPECT_EQ(TipText(), "You got 176 gems!");
    // The full row stays ticked for the rest of the seventh day; the cycle starts over only with
    // the next day.
    EXPECT_EQ(Cells(*dialog), "ttttttt");
    EXPECT_TRUE(NoteShown(*dialog));
  }
  // Stands for a new process: the static game state and the modules are set up again, while the
  // DataDir stays, so the seven signed days can reach the next run only through the save file.
  Reset();
  ResetDaily();
  GameRun next({.data = &data, .clock = Jan(12, 9)});
  AddHost(next);
  ASSERT_TRUE(BootToMap(next));
  DailySignDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Cells(*dialog), "*......");
  EXPECT_EQ(dialog->todayAmount(), 10);
  const int gems = next.game().Gems;
  Tap(next, dialog, "Panel/Buttons/Sign");
  EXPECT_EQ(next.game().Gems, gems + 10);
}

TEST_F(SignDialogTest, NoReadyVideoOrAVideoNotWatchedToTheEndSignsNothing) {
  DataDir data;
  GameRun run({.data = &data, .clock = Jan(5, 10)});
  auto host = AddHost(run);
  ASSERT_TRUE(BootToMap(run));
  DailySignDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  const int gems = run.game().Gems;

  // Readiness is changed after the boot, with the calendar already open, so the press itself has
  // to ask the host again.
  host->Returns("isVideoAdsReady", false);
  host->ClearCalls();
  Tap(run, dialog, "Panel/Buttons/AdsSign");
  EXPECT_EQ(TipText(), "The video is not ready yet. Please try again later.");
  // The refusal comes before the host is asked to play anything.
  EXPECT_EQ(host->CountOf("showVideoAds"), 0);

  host->Returns("isVideoAdsReady", true);
  // The video is played but reported as not finished, a different path from having no video ready.
  host->Answer("showVideoAds", {.content = R"({"Status":false})"});
  // The toast of the first refusal would otherwise still be up and make the TipShown check below
  // fail.
  ClearTip();
  Tap(run, dialog, "Panel/Buttons/AdsSign");
  run.host().Step(2);
  EXPECT_EQ(host->CountOf("showVideoAds"), 1);
  EXPECT_FALSE(TipShown());
  EXPECT_EQ(run.game().Gems, gems);
  EXPECT_EQ(Sign().Status(), DailyStatus::CanGet);
  EXPECT_TRUE(ButtonsShown(*dialog));

  // The next press plays another video, and a watched one pays.
  host->Answer("showVideoAds", {.content = kWatched});
  Tap(run, dialog, "Panel/Buttons/AdsSign");
  run.host().Step(2);
  // Counts both videos since ClearCalls: the unfinished one and this one. Only the second paid, 10
  // * 2 = 20.
  EXPECT_EQ(host->CountOf("showVideoAds"), 2);
  EXPECT_EQ(run.game().Gems, gems + 20);
}

TEST_F(SignDialogTest, AVideoPlayingTakesNoSecondPressAndPaysEvenAfterTheDialogClosed) {
  DataDir data;
  GameRun run({.data = &data, .clock = Jan(5, 10)});
  auto host = AddHost(run);
  // Replaces the answer set by AddHost. The 30 frames leave room to press again, close and reopen
  // while the video is still playing.
  host->Answer("showVideoAds", {.content = kWatched, .kind = AnswerKind::AfterFrames, .frames = 30});
  ASSERT_TRUE(BootToMap(run));
  DailySignDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  const int gems = run.game().Gems;
  host->ClearCalls();
  Tap(run, dialog, "Panel/Buttons/AdsSign");
  Tap(run, dialog, "Panel/Buttons/AdsSign");
  EXPECT_EQ(host->CountOf("showVideoAds"), 1);
  Tap(run, dialog, "Panel/Close");
  EXPECT_EQ(Dialog(), nullptr);
  // Opened again while the video plays: it still offers the day, until the video pays it.
  TapMap(run, "Sign");
  dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(ButtonsShown(*dialog));
  // Thirty steps cover the whole delay even if the taps before ran no frames.
  run.host().Step(30);
  EXPECT_EQ(run.game().Gems, gems + 20);
  EXPECT_EQ(TipText(), "You got 20 gems!");
  EXPECT_EQ(Sign().DayNum, 1);
  EXPECT_FALSE(MapDot("Sign"));
  EXPECT_FALSE(ButtonsShown(*dialog));
  EXPECT_TRUE(NoteShown(*dialog));
  EXPECT_EQ(Cells(*dialog), "t......");
  // And nothing pays the day again.
  Sign().Sign(false);
  // The module is called directly, past the hidden buttons, so it is the module itself that has to
  // refuse a day already paid.
  EXPECT_EQ(run.game().Gems, gems + 20);
}

TEST_F(SignDialogTest, MondaySignedTuesdayMissedWednesdayOffersDayTwo) {
  DataDir data;
  {
    GameRun monday({.data = &data, .clock = Jan(5, 18)});
    AddHost(monday);
    ASSERT_TRUE(BootToMap(monday));
    // Tap fails the test on a null screen, so the dialog needs no check of its own here. The sign
    // is saved at once, so the run may end right after it.
    Tap(monday, Dialog(), "Panel/Buttons/Sign");
  }
  Reset();
  ResetDaily();
  GameRun wednesday({.data = &data, .clock = Jan(7, 8)});
  AddHost(wednesday);
  ASSERT_TRUE(BootToMap(wednesday));
  DailySignDialog* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  // Break is a status that still lets the player collect. The missed Tuesday neither resets the
  // row nor uses up a cell: one signed day gives "t*....." and the second day's 15 gems.
  EXPECT_EQ(Sign().Status(), DailyStatus::Break);
  EXPECT_TRUE(ButtonsShown(*dialog));
  EXPECT_EQ(Cells(*dialog), "t*.....");
  EXPECT_EQ(dialog->todayAmount(), 15);
  EXPECT_TRUE(MapDot("Sign"));
  const int gems = wednesday.game().Gems;
  Tap(wednesday, dialog, "Panel/Buttons/Sign");
  EXPECT_EQ(wednesday.game().Gems, gems + 15);
  EXPECT_EQ(TipText(), "You got 15 gems!");
}

TEST_F(SignDialogTest, SignedAt2359TheOpenCalendarOffersTheNextDayAt0001) {
  DataDir data;
  GameRun run({.data = &data, .clock = Jan(5, 23, 59)});
  AddHost(run);
  ASSERT_TRUE(BootToMap(run));
  DailySignDialog* dialog = Dialog();
  Tap(run, dialog, "Panel/Buttons/Sign");
  EXPECT_TRUE(NoteShown(*dialog));
  EXPECT_FALSE(MapDot("Sign"));

  // Two minutes pass in one jump without a restart, so the open dialog and the map's dot have to
  // pick up the new day by themselves.
  run.host().clock().Set(Jan(6, 0, 1));
  // The day rollover is noticed within 2 to 3 s; the open calendar redraws itself.
  ASSERT_TRUE(run.host().RunUntil([&] { return ButtonsShown(*dialog); }, 3.5f));
  EXPECT_FALSE(NoteShown(*dialog));
  EXPECT_EQ(Cells(*dialog), "t*.....");
  EXPECT_TRUE(MapDot("Sign"));
  const int gems = run.game().Gems;
  Tap(run, dialog, "Panel/Buttons/Sign");
  EXPECT_EQ(run.game().Gems, gems + 15);
}

TEST_F(SignDialogTest, TheBannerShowsWhileTheCalendarIsOpenButNotForPlayersWithoutAds) {
  DataDir data;
  GameRun run({.data = &data, .clock = Jan(5, 10)});
  auto host = AddHost(run);
  ASSERT_TRUE(BootToMap(run));
  ASSERT_NE(Dialog(), nullptr);
  // The title's banner went when the map opened; the calendar brings it back.
  EXPECT_EQ(LastBanner(*host), "show");
  EXPECT_EQ(host->CallsOf("showBannerAds").back().Arg<std::string>(0), "default");
  Tap(run, Dialog(), "Panel/Close");
  // The step gives the closing a frame to reach the host before its last banner call is read.
  run.host().Step();
  EXPECT_EQ(LastBanner(*host), "hide");
  TapMap(run, "Sign");
  EXPECT_EQ(LastBanner(*host), "show");
  Tap(run, Dialog(), "Panel/Close");
  run.host().Step();

  GameClient::Client::Ins->Ads->SetVip(true);
  // Taken after the player became VIP and the calendar closed, so an equal count below means that
  // opening it again asked for no banner.
  const int shown = host->CountOf("showBannerAds");
  TapMap(run, "Sign");
  ASSERT_NE(Dialog(), nullptr);
  EXPECT_EQ(host->CountOf("showBannerAds"), shown);
}

TEST_F(SignDialogTest, AfterTodaysRewardTheMapOpensWithoutTheCalendar) {
  DataDir data;
  // Signed at 8 on the same day the game starts at 20, so nothing is left to collect.
  SignedBefore(data, 2, Jan(5, 8));
  GameRun run({.data = &data, .clock = Jan(5, 20)});
  AddHost(run);
  ASSERT_TRUE(BootToMap(run));
  // A few extra frames, so that a calendar opened late by the map would be caught too.
  run.host().Step(5);
  EXPECT_NE(GameRun::Top<LevelBoard>(), nullptr);
  // Find also sees a screen that is not on top, which makes this stricter than asking for Top.
  EXPECT_EQ(GameRun::Find<DailySignDialog>(), nullptr);
  EXPECT_FALSE(MapDot("Sign"));
}

}  // namespace
}  // namespace GameUI::Testing
