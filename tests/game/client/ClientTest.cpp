// The client's start-up, module order, save cycle and recovery from damaged save files, driven through
// the real boot of the "Menu" scene on a headless test host.

#include <gtest/gtest.h>

#include "ClientTestSupport.h"
#include "game/client/ClientEngine.h"
#include "game/client/LocalizedUtil.h"
#include "game/client/SecurePrefs.h"

namespace GameClient {
// Stands in for the advertising module, which the client knows only by name.
class AdsModule : public Testing::FakeModule {
 public:
  // An empty definition: no save key, name or journal, because the test that uses this module
  // looks at its update count alone.
  AdsModule() : FakeModule({}) {}
};
}  // namespace GameClient

namespace GameClient::Testing {
namespace {

using ZynPlugin::Localization::LanguageEnum;
using ZynPlugin::Localization::Localization;
using ZynPlugin::Localization::LocalizedDict;
using ZynPlugin::Localization::LocalizedUtil;

class ClientStartUp : public ClientTest {};

// The nine slots a test may fill, out of twelve. Event, System and Timer are left out because the
// client builds those itself. Keep the entries in slot order, since the order test derives its
// expected journal from this array.
constexpr std::array<ModuleSlot, 9> kLaterSlots{ModuleSlot::Native, ModuleSlot::Ads,       ModuleSlot::Analytcs,
                                                ModuleSlot::Login,  ModuleSlot::IAP,       ModuleSlot::Game,
                                                ModuleSlot::Sign,   ModuleSlot::LuckyTurn, ModuleSlot::Notification};

// The fakes write each call into one shared journal, which makes the order across modules visible.
// The names are checked against the enum values too, so moving a slot in the enum breaks this test
// even if start-up still works.
TEST_F(ClientStartUp, ModulesAreRegisteredAndInitialisedInTheFixedOrder) {
  std::vector<std::string> journal;
  for (ModuleSlot slot : kLaterSlots) {
    std::string name(ModuleSlotName(slot));
    InstallFake(fakes_, slot, {.name = name, .journal = &journal});
  }
  Session session(dirs_);
  ASSERT_TRUE(session.Boot());

  Client* client = Client::Ins;
  const std::vector<std::string> names{"Native", "Event", "Ads",  "Analytcs", "Login",     "IAP",
                                       "System", "Timer", "Game", "Sign",     "LuckyTurn", "Notification"};
  ASSERT_EQ(client->modList().size(), names.size());
  for (int i = 0; i < kModuleSlotCount; ++i) {
    EXPECT_EQ(ModuleSlotName(static_cast<ModuleSlot>(i)), names[i]);
    // The slot's number doubles as its position in the module list, so a lookup by slot and a
    // lookup by index must give the same object.
    EXPECT_EQ(client->modList()[i].get(), client->Module(static_cast<ModuleSlot>(i)));
  }
  EXPECT_EQ(client->Module(ModuleSlot::Event), client->Event);
  EXPECT_EQ(client->Module(ModuleSlot::System), client->System);
  EXPECT_EQ(client->Module(ModuleSlot::Timer), client->Timer);

  std::vector<std::string> expected;
  // Every Init comes before the first Ready, giving nine Init entries followed by nine Ready
  // entries. A module may therefore count on the others having been initialised when its Ready
  // runs.
  for (const char* step : {"Init", "Ready"}) {
    for (ModuleSlot slot : kLaterSlots) expected.push_back(std::string(step) + ":" + std::string(ModuleSlotName(slot)));
  }
  EXPECT_EQ(journal, expected);
  EXPECT_TRUE(session.log().Contains("[客户端]开始初始化"));
  EXPECT_TRUE(session.log().Contains("[客户端]初始化完成"));
}

TEST_F(ClientStartUp, ModulesOfLaterSubsystemsArePlaceholdersUntilInstalled) {
  Session session(dirs_);
  ASSERT_TRUE(session.Boot());
  Client* client = Client::Ins;
  for (ModuleSlot slot : kLaterSlots) {
    auto* placeholder = dynamic_cast<PlaceholderModule*>(client->Module(slot));
    ASSERT_NE(placeholder, nullptr) << ModuleSlotName(slot);
    EXPECT_EQ(placeholder->name(), ModuleSlotName(slot));
  }
  // A placeholder fills the slot but does not set the typed pointer, so code using `Client::Game`
  // or `Client::Ads` has to allow for null even after start-up.
  EXPECT_EQ(client->Game, nullptr);
  EXPECT_EQ(client->Ads, nullptr);
  // The client's own modules cannot be replaced.
  Client::SetModuleFactory(ModuleSlot::Timer, [](Client&) { return std::make_unique<PlaceholderModule>("x"); });
  EXPECT_TRUE(session.log().Contains(engine::LogLevel::Error, "cannot be replaced"));
}

// Each hook records whether the client was initialised when it ran, so the final comparison checks
// timing as well as order: the board must appear before initialisation ends, and ready must come
// after it.
TEST_F(ClientStartUp, BootLoadsTheBuildConfigurationAndRunsTheStartUpHooksInOrder) {
  std::vector<std::string> calls;
  Client::Hooks().startUpdateManager = [&](int versionCode) {
    calls.push_back("update " + std::to_string(versionCode));
  };
  Client::Hooks().showLoadBoard = [&] { calls.push_back(Client::Ins->Inited() ? "board-late" : "board"); };
  Client::Hooks().onReady = [&] { calls.push_back(Client::Ins->Inited() ? "ready" : "ready-early"); };
  Session session(dirs_);
  ASSERT_TRUE(session.Boot());
  // Half a second of extra frames lets a hook that runs after Boot returns, or one that runs
  // twice, show up in the list.
  session.host().RunFor(0.5f);
  EXPECT_EQ(calls, (std::vector<std::string>{"update 100", "board", "ready"}));
  EXPECT_EQ(Client::Ins->Config.Version, "1.0.0");
  EXPECT_EQ(Client::Ins->Config.VersionCode, 100);
  EXPECT_EQ(Client::Ins->gameObject().name(), "Client");
}

TEST_F(ClientStartUp, ClientSurvivesSceneLoads) {
  Session session(dirs_);
  ASSERT_TRUE(session.Boot());
  Client* client = Client::Ins;
  ASSERT_TRUE(session.host().LoadScene("Empty"));
  // The frames after the load give the old scene's objects time to be destroyed, so a client that
  // was merely waiting for destruction would be caught here.
  session.host().Step(2);
  EXPECT_EQ(Client::Ins, client);
  EXPECT_TRUE(Client::IsInited());
  EXPECT_GT(LocalizedDict::Ins().Count(), 0u);
}

TEST_F(ClientStartUp, FirstRunSavesExactlyTheKeysOfTheBuiltModulesInOrder) {
  struct Case {
    const char* name;
    bool savingModules;
    const char* document;
  };
  const Case cases[] = {
      {"modules built so far", false, "{}"},
      {"with the four saving modules", true,
       R"({"Ads":{"Level":0},"Game":{"Level":0},"DailySign":{"Level":0},"LuckyTurn":{"Level":0}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDirs dirs;
    // Factories outlive a session, so without the reset they would carry over from one case to the
    // next. The reset has to come before the fakes are installed.
    Client::ResetModuleFactories();
    if (c.savingModules) InstallSavingFakes(fakes_);
    Session session(dirs);
    ASSERT_TRUE(session.Boot());
    // Booting alone writes nothing. The first file comes from the timed save, which is due within
    // the 3.5 seconds allowed below.
    EXPECT_FALSE(fs::exists(dirs.save()));
    ASSERT_TRUE(session.host().RunUntil([&] { return fs::exists(dirs.save()); }, 3.5f));
    // The text is compared as a whole, so the order of the keys counts as well as their values.
    // The daily sign module is stored under "DailySign", which differs from its slot name "Sign".
    EXPECT_EQ(ReadFile(dirs.save()), c.document);
  }
}

TEST_F(ClientStartUp, SecondRunReadsTheDocumentBack) {
  InstallSavingFakes(fakes_);
  {
    // The first session must end before the second starts, because `Client::Ins` can point at just
    // one client.
    Session first(dirs_);
    ASSERT_TRUE(first.Boot());
    EXPECT_EQ(fakes_[ModuleSlot::Game]->level, 0);
    fakes_[ModuleSlot::Game]->level = 7;
    fakes_[ModuleSlot::LuckyTurn]->level = 2;
    Client::Ins->Save();
  }
  Session second(dirs_);
  ASSERT_TRUE(second.Boot());
  // The second boot built new modules and `fakes_` now refers to those, so the 7 has to come from
  // the file and not from memory.
  EXPECT_EQ(fakes_[ModuleSlot::Game]->level, 7);
  EXPECT_EQ(fakes_[ModuleSlot::LuckyTurn]->level, 2);
  EXPECT_EQ(fakes_[ModuleSlot::Ads]->level, 0);
}

TEST_F(ClientStartUp, AModuleStillInitialisingHoldsStartUpAndNothingIsSaved) {
  InstallFake(fakes_, ModuleSlot::Native, {.deferInit = true});
  InstallFake(fakes_, ModuleSlot::Game, {.key = "Game"});
  Session session(dirs_);
  // The scene is loaded directly because Boot is expected to reach an initialised client, which
  // cannot happen while Native holds back its callback. The 10.5 seconds are long enough for the
  // waiting warning to appear.
  session.host().LoadScene("Menu");
  session.host().RunFor(10.5f);
  ASSERT_FALSE(Client::IsInited());
  EXPECT_TRUE(session.log().Contains(engine::LogLevel::Warning, "waiting for the module Native"));
  EXPECT_EQ(fakes_[ModuleSlot::Game]->initCalls, 0);

  // Three different routes to a save: the direct call, the save event and an application pause.
  // All must be ignored before start-up finishes, since modules that have not read their stored
  // data would overwrite it with defaults.
  Client::Ins->Save();
  Client::EventOnSaveData.Trigger();
  session.engine().SendApplicationPause(true);
  EXPECT_FALSE(fs::exists(dirs_.save()));
  EXPECT_TRUE(fakes_[ModuleSlot::Game]->pauses.empty());

  // Completing the deferred step runs the rest of start-up inside this call, so the client is
  // ready without another frame.
  fakes_[ModuleSlot::Native]->pendingInit();
  EXPECT_TRUE(Client::IsInited());
  EXPECT_EQ(fakes_[ModuleSlot::Game]->initCalls, 1);
  // A module that calls back twice changes nothing.
  fakes_[ModuleSlot::Native]->pendingInit();
  EXPECT_EQ(fakes_[ModuleSlot::Game]->initCalls, 1);
  EXPECT_EQ(fakes_[ModuleSlot::Game]->readyCalls, 1);
}

TEST_F(ClientStartUp, AModuleWhoseInitThrowsIsLoggedSkippedAndKeepsItsStoredEntry) {
  // Level holds a string where the fake expects a number, which makes the Game module's Init
  // throw, while the LuckyTurn entry is valid.
  WriteFile(dirs_.save(), R"({"Game":{"Level":"nine"},"LuckyTurn":{"Level":4}})");
  InstallFake(fakes_, ModuleSlot::Game, {.key = "Game"});
  InstallFake(fakes_, ModuleSlot::LuckyTurn, {.key = "LuckyTurn"});
  Session session(dirs_);
  ASSERT_TRUE(session.Boot());
  EXPECT_TRUE(session.log().Contains(engine::LogLevel::Error, "[客户端]模块Game初始化出错"));
  EXPECT_EQ(fakes_[ModuleSlot::LuckyTurn]->level, 4);
  EXPECT_EQ(fakes_[ModuleSlot::LuckyTurn]->readyCalls, 1);

  // Game never took over its entry, so the save copies that entry back as it was read and replaces
  // only the LuckyTurn level, from 4 to 5. A player's data thus survives a start in which its
  // module failed.
  fakes_[ModuleSlot::LuckyTurn]->level = 5;
  Client::Ins->SaveData();
  EXPECT_EQ(ReadFile(dirs_.save()), R"({"Game":{"Level":"nine"},"LuckyTurn":{"Level":5}})");
}

class ClientSaving : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // Runs after the base set-up and before any session, because a client asks for its modules
    // while it is booting.
    InstallSavingFakes(fakes_);
  }
  // Looks the module up on each call, so after a second session starts it refers to the new
  // module. Do not keep the reference across sessions.
  FakeModule& game() { return *fakes_[ModuleSlot::Game]; }
  std::string Saved() const { return ReadFile(dirs_.save()); }
  // Builds the complete save text with only the Game level varying, in the order the client writes
  // its keys. For level 5 the middle part reads "Game":{"Level":5}, and the other three levels
  // stay 0.
  static std::string GameDocument(int level) {
    return R"({"Ads":{"Level":0},"Game":{"Level":)" + std::to_string(level) +
           R"(},"DailySign":{"Level":0},"LuckyTurn":{"Level":0}})";
  }
};

TEST_F(ClientSaving, TheTimerSavesEveryTwoToThreeSeconds) {
  Session session(dirs_);
  ASSERT_TRUE(session.Boot());
  game().level = 5;
  double start = session.engine().time().realtimeSinceStartup;
  ASSERT_TRUE(session.host().RunUntil([&] { return fs::exists(dirs_.save()); }, 3.5f));
  double firstSave = session.engine().time().realtimeSinceStartup;
  EXPECT_GT(firstSave, 2.0);  // the first run comes after 2 s since launch
  // The first save is due at most 3 seconds after start-up, and the extra 0.1 allows for the
  // length of the frames.
  EXPECT_LE(firstSave - start, 3.1);
  EXPECT_EQ(Saved(), GameDocument(5));

  game().level = 6;
  // At 1.5 seconds after the first save the next is not yet due, so the file still shows 5. The
  // further 1.6 seconds make 3.1, just past the longest interval, so 6 must be there by then.
  session.host().RunFor(1.5f);
  EXPECT_EQ(Saved(), GameDocument(5));
  session.host().RunFor(1.6f);
  EXPECT_EQ(Saved(), GameDocument(6));
}

TEST_F(ClientSaving, TheSaveEventWritesAtOnce) {
  Session session(dirs_);
  ASSERT_TRUE(session.Boot());
  game().level = 8;
  Client::EventOnSaveData.Trigger();
  // No frame runs between the trigger and this read, so the write has to happen inside the trigger
  // itself.
  EXPECT_EQ(Saved(), GameDocument(8));
}

// Pausing follows an order of its own: Game comes before Analytcs, although Analytcs has the
// earlier slot. The hook in the Notification fake reads the save file while the pause is running,
// which shows that the file was already up to date at that moment and not just afterwards.
TEST_F(ClientSaving, PauseRunsTheHooksInOrderAndSavesBeforeTheNotifications) {
  std::vector<std::string> journal;
  std::string savedAtNotification;
  // Replaces the saving fake from SetUp, so it must repeat the "Game" key. Without the key the
  // level would drop out of the saved document.
  InstallFake(fakes_, ModuleSlot::Game, {.key = "Game", .name = "Game", .journal = &journal});
  InstallFake(fakes_, ModuleSlot::Analytcs, {.name = "Analytcs", .journal = &journal});
  InstallFake(fakes_, ModuleSlot::Notification,
              {.name = "Notification", .journal = &journal, .onPause = [&](bool paused) {
                 if (paused) savedAtNotification = Saved();
               }});
  Session session(dirs_);
  ASSERT_TRUE(session.Boot());
  // Discards the Init and Ready entries from booting, leaving the pause and resume calls alone to
  // be compared.
  journal.clear();
  game().level = 9;

  session.engine().SendApplicationPause(true);
  EXPECT_EQ(Saved(), GameDocument(9));
  EXPECT_EQ(savedAtNotification, GameDocument(9));
  session.engine().SendApplicationPause(false);
  EXPECT_EQ(journal, (std::vector<std::string>{"Pause:Game", "Pause:Analytcs", "Pause:Notification", "Resume:Game",
                                               "Resume:Analytcs", "Resume:Notification"}));
}

// The two modules are the first and last slots, so "services" standing between Init:Notification
// and Ready:Native means that all modules had been initialised and none had been told it was
// ready.
TEST_F(ClientSaving, TheServicesStartBetweenInitAndReadyAndHearPausesAfterTheModules) {
  std::vector<std::string> journal;
  InstallFake(fakes_, ModuleSlot::Native, {.name = "Native", .journal = &journal});
  InstallFake(fakes_, ModuleSlot::Notification, {.name = "Notification", .journal = &journal});
  int starts = 0;
  Client::Hooks().startServices = [&](Client& client) {
    ++starts;
    journal.push_back(client.Inited() ? "services-late" : "services");
  };
  Client::Hooks().applicationPause = [&](bool paused) {
    journal.push_back(paused ? "services:pause" : "services:resume");
  };
  Session session(dirs_);
  ASSERT_TRUE(session.Boot());
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(journal, (std::vector<std::string>{"Init:Native", "Init:Notification", "services", "Ready:Native",
                                               "Ready:Notification"}));
  journal.clear();
  session.engine().SendApplicationPause(true);
  session.engine().SendApplicationPause(true);  // a repeated report of the same state counts once
  session.engine().SendApplicationPause(false);
  EXPECT_EQ(journal, (std::vector<std::string>{"Pause:Notification", "services:pause", "Resume:Notification",
                                               "services:resume"}));
}

TEST_F(ClientSaving, QuitRunsTheGameHookAndSaves) {
  Session session(dirs_);
  ASSERT_TRUE(session.Boot());
  game().level = 11;
  session.engine().SendApplicationQuit();
  EXPECT_EQ(game().quitCalls, 1);
  EXPECT_EQ(Saved(), GameDocument(11));
}

TEST_F(ClientSaving, EverySaveReplacesTheFileAndItsCopyAtomically) {
  Session session(dirs_);
  ASSERT_TRUE(session.Boot());
  game().level = 1;
  Client::Ins->SaveData();
  game().level = 2;
  Client::Ins->SaveData();
  // Save file and copy both hold level 2, so the copy follows the latest save and does not lag one
  // save behind.
  EXPECT_EQ(Saved(), GameDocument(2));
  EXPECT_EQ(ReadFile(dirs_.data() / "SaveData.bak"), GameDocument(2));
  // A replacement goes through a temporary file that is then renamed, so a leftover temporary name
  // would mean that a step was missed.
  for (const std::string& name : Entries(dirs_.data())) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

TEST_F(ClientSaving, AWriteErrorIsRecordedAndTheNextSaveTriesAgain) {
  Session session(dirs_);
  ASSERT_TRUE(session.Boot());
  // A directory in the file's place makes the rename fail.
  fs::create_directories(dirs_.save() / "blocker");
  game().level = 3;
  // The failed save does not throw to the caller. It leaves a mark on the client, which stays
  // initialised and can save again as soon as the obstacle is gone.
  Client::Ins->SaveData();
  EXPECT_TRUE(Client::Ins->exception());
  EXPECT_TRUE(Client::IsInited());
  fs::remove_all(dirs_.save());
  Client::Ins->SaveData();
  EXPECT_EQ(Saved(), GameDocument(3));
}

// Follows one obstacle through its whole life: found at boot, met by repeated timed saves, then
// removed, and finally moved to the copy. Each stage checks both the files and the number of log
// entries, since a save every few seconds would otherwise flood the log with the same error.
TEST_F(ClientSaving, ASaveFileThatCannotBeWrittenIsReportedOnceTheCopyKeepsTheProgressAndSavingResumes) {
  {
    Session first(dirs_);
    ASSERT_TRUE(first.Boot());
    game().level = 2;
    Client::Ins->SaveData();
  }
  // Something made a directory of the save file's name.
  fs::remove(dirs_.save());
  fs::create_directories(dirs_.save());
  Session session(dirs_);
  ASSERT_TRUE(session.Boot());
  EXPECT_EQ(game().level, 2);  // from the copy
  EXPECT_TRUE(session.log().Contains(engine::LogLevel::Error, "\"SaveData\" is not a file"));
  // Drops the error logged during boot, so that the count below covers the timed saves alone.
  session.log().Clear();

  game().level = 7;
  session.host().RunFor(9);  // three or four timed saves
  std::size_t errors = 0;
  // Both severities are counted, so a failure reported as an exception cannot slip past the limit
  // of one.
  for (const auto& entry : session.log().entries()) {
    if (entry.level == engine::LogLevel::Error || entry.level == engine::LogLevel::Exception) ++errors;
  }
  EXPECT_EQ(errors, 1u);
  EXPECT_TRUE(session.log().Contains(engine::LogLevel::Error, "\"SaveData\" cannot be written"));
  EXPECT_TRUE(Client::Ins->exception());
  EXPECT_TRUE(fs::is_directory(dirs_.save()));
  // The copy keeps being written while the save file is blocked. It moves from 2 to 7, so a later
  // start could still recover the latest level.
  EXPECT_EQ(ReadFile(dirs_.data() / "SaveData.bak"), GameDocument(7));
  for (const std::string& name : Entries(dirs_.data())) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;

  // Writable again: the next timed save writes it, and says so once.
  fs::remove_all(dirs_.save());
  game().level = 8;
  // Slightly longer than the longest save interval of 3 seconds, which guarantees one timed save.
  session.host().RunFor(3.1f);
  EXPECT_EQ(Saved(), GameDocument(8));
  EXPECT_EQ(ReadFile(dirs_.data() / "SaveData.bak"), GameDocument(8));
  EXPECT_TRUE(session.log().Contains(engine::LogLevel::Plain, "\"SaveData\" is written again"));

  // A copy that cannot be written leaves the save file and its own last content alone.
  fs::remove(dirs_.data() / "SaveData.bak");
  fs::create_directories(dirs_.data() / "SaveData.bak");
  session.log().Clear();
  game().level = 9;
  // Two intervals of at most 3 seconds fit into 6.1, so at least two saves run into the blocked
  // copy. The single message shows that the second one stays quiet. Error and Warning are added
  // together because either level is accepted here.
  session.host().RunFor(6.1f);
  EXPECT_EQ(Saved(), GameDocument(9));
  EXPECT_EQ(session.log().Count(engine::LogLevel::Error) + session.log().Count(engine::LogLevel::Warning), 1u);
}

TEST_F(ClientSaving, ADamagedSaveFileNeverCostsThePlayerALevel) {
  {
    Session first(dirs_);
    ASSERT_TRUE(first.Boot());
    game().level = 12;
    Client::Ins->SaveData();
  }
  const std::string good = Saved();
  ASSERT_EQ(ReadFile(dirs_.data() / "SaveData.bak"), good);

  struct Case {
    const char* name;
    std::string damaged;
  };
  // The four cases cover text that ends too early, text that is no JSON, valid JSON of the wrong
  // kind, and no text at all. In the second, the escape \x02 stops at the g because that is no
  // hexadecimal digit; a following letter from a to f would become part of the escape.
  const Case cases[] = {
      {"cut short", good.substr(0, good.size() / 2)},
      {"not JSON", "\x01\x02garbage"},
      {"not an object", "[1,2]"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDirs dirs;
    // Both files are written before the session exists, so boot finds the damaged file next to an
    // intact copy from the first session.
    WriteFile(dirs.save(), c.damaged);
    WriteFile(dirs.data() / "SaveData.bak", good);

    Session second(dirs);
    ASSERT_TRUE(second.Boot());
    EXPECT_EQ(game().level, 12);
    EXPECT_TRUE(second.log().Contains(engine::LogLevel::Error, "is damaged"));
    std::vector<std::string> aside;
    for (const std::string& name : Entries(dirs.data())) {
      if (name.starts_with("SaveData.damaged-")) aside.push_back(name);
    }
    ASSERT_EQ(aside.size(), 1u);
    // The damaged text is moved aside byte for byte, not deleted, so it can still be examined or
    // repaired by hand.
    EXPECT_EQ(ReadFile(dirs.data() / aside[0]), c.damaged);
    Client::Ins->SaveData();
    // The modules were filled from the copy, so saving them again reproduces the same text and the
    // damaged file is replaced by a good one.
    EXPECT_EQ(ReadFile(dirs.save()), good);
  }
}

TEST_F(ClientSaving, ADamagedSaveFileWithoutACopyStartsFromAnEmptyDocument) {
  // The text breaks off inside the Game object. The 4 can be seen in it, yet nothing is salvaged
  // from a partial document, so the level read below is 0.
  WriteFile(dirs_.save(), R"({"Game":{"Level":4)");
  Session session(dirs_);
  ASSERT_TRUE(session.Boot());
  EXPECT_EQ(game().level, 0);
  EXPECT_TRUE(session.log().Contains(engine::LogLevel::Error, "starting from an empty document"));
  int kept = 0;
  for (const std::string& name : Entries(dirs_.data())) {
    if (!name.starts_with("SaveData.damaged-")) continue;
    EXPECT_EQ(ReadFile(dirs_.data() / name), R"({"Game":{"Level":4)");
    ++kept;
  }
  EXPECT_EQ(kept, 1);
}

TEST_F(ClientSaving, ACrashBetweenWriteAndRenameLeavesThePreviousSaveReadable) {
  {
    Session first(dirs_);
    ASSERT_TRUE(first.Boot());
    game().level = 3;
    Client::Ins->SaveData();
  }
  // What an interrupted save leaves: the old file and a half-written temporary beside it.
  WriteFile(dirs_.data() / "SaveData.tmp-Ab12Cd", R"({"Ads":{"Level":0},"Game":{"Lev)");
  Session second(dirs_);
  ASSERT_TRUE(second.Boot());
  EXPECT_EQ(game().level, 3);
  // Boot clears away the half-written temporary without reading it as a save, and its presence
  // does not count as damage to the real file.
  EXPECT_FALSE(fs::exists(dirs_.data() / "SaveData.tmp-Ab12Cd"));
  EXPECT_FALSE(second.log().Contains(engine::LogLevel::Error, "damaged"));
}

class ClientEvents : public ClientTest {};

TEST_F(ClientEvents, ListenersRunInRegistrationOrderAndCanBeRemoved) {
  ClientEvent event;
  ClientEvent other;
  // Numbers are handed out in order of construction, one apart, so nothing else may construct an
  // event between these two.
  EXPECT_EQ(other.ID(), event.ID() + 1);
  std::vector<int> calls;
  // Without a client there is nowhere to keep a listener, so this registration returns 0 and is
  // dropped. The final list contains no 0, which shows that it does not come back once a client
  // exists.
  EXPECT_EQ(event.Register([&](const ClientEvent&, const ClientEvent::Args&) { calls.push_back(0); }), 0);
  event.Trigger();  // no client: nothing happens
  EXPECT_TRUE(calls.empty());

  Session session(dirs_);
  ASSERT_TRUE(session.Boot());
  int first = event.Register([&](const ClientEvent& e, const ClientEvent::Args& args) {
    EXPECT_EQ(&e, &event);
    EXPECT_TRUE(args.empty());
    calls.push_back(1);
  });
  event.Register([&](const ClientEvent&, const ClientEvent::Args&) { calls.push_back(2); });
  other.Trigger();
  event.Trigger();
  event.Remove(first);
  event.Trigger();
  event.RemoveAll();
  event.Trigger();
  // The first trigger adds 1 and 2, the one after the removal adds another 2, and the last adds
  // nothing. Triggering `other` adds nothing either, because listeners belong to one event.
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
}

TEST_F(ClientEvents, RestartBuildsAFreshClientWhoseEventsHaveNoOldListeners) {
  Session session(dirs_);
  ASSERT_TRUE(session.Boot());
  int saveEventId = Client::EventOnSaveData.ID();
  int calls = 0;
  Client::EventOnSaveData.Register([&](const ClientEvent&, const ClientEvent::Args&) { ++calls; });
  std::size_t texts = LocalizedDict::Ins().Count();

  Client::Ins->RestartGame();
  // One frame lets the old client be destroyed. The pointer is null until the new one starts, so
  // callers must expect that gap.
  session.host().Step();
  EXPECT_EQ(Client::Ins, nullptr);
  ASSERT_TRUE(session.host().RunUntil([] { return Client::IsInited(); }, 2));
  // The event object is static and keeps its number across the restart, while its listeners
  // belonged to the old client's Event module and are gone with it.
  EXPECT_EQ(Client::EventOnSaveData.ID(), saveEventId);
  Client::EventOnSaveData.Trigger();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Client::Ins->Event->ListenerCount(Client::EventOnSaveData), 1u);  // the client's own save
  // The same count and no message about a repeated key mean that the text tables were not loaded
  // on top of themselves.
  EXPECT_EQ(LocalizedDict::Ins().Count(), texts);
  EXPECT_FALSE(session.log().Contains(engine::LogLevel::Error, "发现重复的key"));
  EXPECT_EQ(session.engine().FindObjectsOfType<Client>().size(), 1u);
}

TEST_F(ClientEvents, TheDriverRunsTheAdsStepOnlyOnceInitialised) {
  InstallFake(fakes_, ModuleSlot::Native, {.deferInit = true});
  // Supplies the factory and also names the typed pointer to fill, so unlike a placeholder this
  // module can be reached through `Client::Ads`.
  Client::UseModule<AdsModule>(ModuleSlot::Ads, &Client::Ads);
  Session session(dirs_);
  session.host().LoadScene("Menu");
  session.host().RunFor(0.5f);
  ASSERT_NE(Client::Ins->Ads, nullptr);
  EXPECT_EQ(Client::Ins->Module(ModuleSlot::Ads), Client::Ins->Ads);
  // The module already exists, but half a second of frames has not updated it because Native is
  // still holding up start-up. Afterwards three frames give exactly three updates.
  EXPECT_EQ(Client::Ins->Ads->updateCalls, 0);
  fakes_[ModuleSlot::Native]->pendingInit();
  session.host().Step(3);
  EXPECT_EQ(Client::Ins->Ads->updateCalls, 3);
}

TEST_F(ClientEvents, TheStoredLanguageChoosesTheTextTables) {
  struct Case {
    std::optional<std::string> stored;
    engine::DeviceLanguage device;
    LanguageEnum expected;
    const char* level3;
  };
  // In the first case the stored choice wins over an English device. In the second nothing is
  // stored, so the device language decides.
  const Case cases[] = {
      {"zht", engine::DeviceLanguage::English, LanguageEnum::zht, "第3關"},
      {std::nullopt, engine::DeviceLanguage::ChineseSimplified, LanguageEnum::zh, "第3关"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(none)"));
    TestDirs dirs;
    Session session(dirs, BootDef{.deviceLanguage = [device = c.device] { return device; }});
    if (c.stored) {
      // The language has to be stored before Boot, which picks the text tables. No client is
      // running yet, so the scope ties the write to this session's engine.
      ClientEngine::Scope scope(session.engine());
      SecurePrefs::SetString("lang", *c.stored);
    }
    ASSERT_TRUE(session.Boot());
    EXPECT_EQ(Localization::Language(), c.expected);
    EXPECT_EQ(LocalizedUtil::t("Level", 3), c.level3);
  }
}

TEST_F(ClientEvents, ATamperedStoredLanguageFallsBackToTheDeviceLanguage) {
  Session session(dirs_, BootDef{.deviceLanguage = [] { return engine::DeviceLanguage::ChineseTraditional; }});
  // Writes straight to the preferences under the key that SecurePrefs uses, bypassing its
  // encoding. The asterisk is not in the Base64 alphabet, so decoding fails, and the test expects
  // a logged error and the device's language instead of a failed start.
  session.platform().preferences().SetString(SecurePrefs::StoredKey("lang"), "not*base64");
  ASSERT_TRUE(session.Boot());
  EXPECT_EQ(Localization::Language(), LanguageEnum::zht);
  EXPECT_TRUE(session.log().Contains(engine::LogLevel::Error, "The stored language cannot be read"));
}

}  // namespace
}  // namespace GameClient::Testing
