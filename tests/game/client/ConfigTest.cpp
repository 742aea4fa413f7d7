// The build configuration and its later layers, the fixed identifiers, red-dot marks and their widget,
// the sequential loop of start-up, and the shipped build settings.

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "ClientTestSupport.h"
#include "game/client/AsyncExt.h"
#include "game/client/CipherUtil.h"
#include "game/client/ClientConfig.h"
#include "game/client/CommonRedPoint.h"
#include "game/client/Defines.h"
#include "game/client/NotifyMark.h"

namespace GameClient::Testing {
namespace {

// Gives each test a private resources folder, because these tests overwrite and delete
// Config.json; with the folder that SharedResources makes once per program, such a change would
// leak into later tests. Deriving from ClientTest also resets the process-wide client state before
// and after each test.
class ConfigTest : public ClientTest {
 protected:
  ConfigTest() : own_(true), host_(own_), scope_(host_.engine()) {}
  fs::path ConfigFile() const { return own_.resources() / "Config.json"; }

  // Declaration order matters here: host_ takes its paths from own_, and scope_ binds the engine
  // inside host_. Destruction runs in reverse, so the binding ends before the engine goes, and the
  // engine before its directories are removed.
  TestDirs own_;
  engine::LogCapture log_;
  PlatformEngine host_;
  ClientEngine::Scope scope_;
};

TEST_F(ConfigTest, LoadReadsTheEncipheredBuildFile) {
  WriteFile(ConfigFile(), DESUtil::DefaultEncrypt(R"({"Version":"2.1","VersionCode":210,"TVMode":true,"Log":"true",)"
                                                  R"("ShowFPS":false,"SupportIAP":true})"));
  ClientConfig config = ClientConfig::Load();
  EXPECT_EQ(config.Version, "2.1");
  EXPECT_EQ(config.VersionCode, 210);
  EXPECT_TRUE(config.TVMode);
  EXPECT_TRUE(config.Log);
  EXPECT_FALSE(config.ShowFPS);
  EXPECT_FALSE(config.SupportIAP);  // not a build-file key
  // ToJson gives back just these three flags, without Version and VersionCode. Log was stored as
  // the string "true" and comes out as a boolean.
  EXPECT_EQ(config.ToJson()->ToString(), R"({"TVMode":true,"Log":true,"ShowFPS":false})");
}

// Whatever is wrong with the file, Load returns a usable config holding the defaults and does not
// throw. The cases differ only in whether an error is logged: the last one deciphers properly to
// "[1]", so it gives the defaults silently.
TEST_F(ConfigTest, AnUnreadableBuildFileGivesTheDefaultsAndAnError) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    bool error;
  };
  const Case cases[] = {
      {"missing", std::nullopt, true},
      {"not enciphered", std::string(R"({"Version":"9"})"), true},
      {"enciphered with another key", DESUtil::Encrypt(R"({"Version":"9"})", "otherkey", "otherivv"), true},
      {"deciphers to text that is not an object", DESUtil::DefaultEncrypt("[1]"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture starts with a good Config.json and each case leaves its own behind, so the file
    // goes first; otherwise "missing" would read the shipped one. Removing a file that is not
    // there is no error.
    fs::remove(ConfigFile());
    if (c.file) WriteFile(ConfigFile(), *c.file);
    // Keeps errors of the previous case out of the count below.
    log_.Clear();
    ClientConfig config = ClientConfig::Load();
    EXPECT_EQ(config.Version, "");
    EXPECT_EQ(config.VersionCode, 0);
    EXPECT_TRUE(config.SupportShare);
    EXPECT_TRUE(config.SupportFeedback);
    EXPECT_EQ(config.TypeName, "test");
    EXPECT_EQ(config.ShareURL, std::nullopt);
    EXPECT_EQ(config.AdHideTime, nullptr);
    EXPECT_EQ(log_.Count(engine::LogLevel::Error) > 0, c.error);
  }
}

TEST(ClientConfigTest, AVersionCodeBeyondTheIntRangeReadsAsItsBound) {
  struct Case {
    const char* stored;
    int versionCode;
  };
  // 2147483648 is one above the largest int and is clamped to 2147483647 instead of wrapping;
  // -1e30 is clamped to the lowest int, written as a subtraction because the literal 2147483648
  // does not fit an int. A number stored as a string, "7", is read as 7.
  const Case cases[] = {{"42", 42}, {"2147483648", 2147483647}, {"-1e30", -2147483647 - 1}, {"\"7\"", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ClientConfig config;
    config.Set(JObject::Parse(std::string(R"({"VersionCode":)") + c.stored + "}"));
    EXPECT_EQ(config.VersionCode, c.versionCode);
  }
}

TEST(ClientConfigTest, TheNativeLayerResetsFlagsItDoesNotName) {
  ClientConfig config;
  config.SetNativeConfig(JObject::Parse(R"({"UseLumo":true,"LumoAppID":"app-1","TypeName":"google"})"));
  EXPECT_TRUE(config.UseLumo);
  EXPECT_EQ(config.LumoAppID, "app-1");
  EXPECT_EQ(config.TypeName, "google");
  // The second object names only SupportPay, so UseLumo falls back to false and LumoAppID to
  // empty, while TypeName survives. NativeConfig is replaced by the new object, not merged with
  // it.
  config.SetNativeConfig(JObject::Parse(R"({"SupportPay":true})"));
  EXPECT_FALSE(config.UseLumo);
  EXPECT_TRUE(config.SupportPay);
  EXPECT_EQ(config.LumoAppID, "");
  EXPECT_EQ(config.TypeName, "google");  // kept when missing
  EXPECT_EQ(config.NativeConfig->ToString(), R"({"SupportPay":true})");
  // Null leaves the flags alone; it is not treated as an object that names none of them, which
  // would have cleared SupportPay.
  config.SetNativeConfig(nullptr);
  EXPECT_TRUE(config.SupportPay);
}

TEST_F(ConfigTest, TheRemoteLayerKeepsFlagsItDoesNotName) {
  ClientConfig config;
  int changes = 0;
  config.OnChange = [&] { ++changes; };
  config.OnConfigInited(JObject::Parse(R"({"SupportIAP":true,"AdHideTime":[1,2]})"));
  EXPECT_TRUE(config.SupportShare);
  EXPECT_TRUE(config.SupportIAP);
  EXPECT_EQ(config.ShareURL, Defines::ZYN_GAME_SHARE_URL());
  ASSERT_NE(config.AdHideTime, nullptr);
  EXPECT_EQ(config.AdHideTime->ToString(), "[1,2]");
  // SupportIAP stays true from the first object because this one does not name it. AdHideTime
  // works the other way: being absent here, it goes back to null.
  config.OnConfigInited(JObject::Parse(R"({"SupportShare":false,"share_url":"https://s.example/x"})"));
  EXPECT_FALSE(config.SupportShare);
  EXPECT_TRUE(config.SupportIAP);
  EXPECT_EQ(config.ShareURL, "https://s.example/x");
  EXPECT_EQ(config.AdHideTime, nullptr);
  // A null object changes no flag but still raises OnChange, which makes the third change counted
  // below.
  config.OnConfigInited(nullptr);
  EXPECT_FALSE(config.SupportShare);
  EXPECT_EQ(changes, 3);
}

TEST_F(ConfigTest, EveryOpenScreenHearsAChangeAndAClosedOneNoLonger) {
  ClientConfig config;
  std::vector<std::string> heard;
  config.OnChange = [&] { heard.push_back("owner"); };
  const int settings = config.OnChange.Add([&] { heard.push_back("settings"); });
  // Declared before the listener that captures it by reference, since Add returns the id only
  // after the lambda exists; by the time the listener runs, the id is set.
  int complete = 0;
  // A screen that closes while it is told: the others are still told, itself only once.
  complete = config.OnChange.Add([&] {
    heard.push_back("complete");
    config.OnChange.Remove(complete);
  });
  // An exception from a listener is logged and does not escape OnConfigInited. This listener stays
  // registered, so it throws again in the next round.
  config.OnChange.Add([] { throw std::runtime_error("a broken screen"); });
  config.OnConfigInited(JObject::Parse(R"({"SupportCDKey":true})"));
  EXPECT_EQ(heard, (std::vector<std::string>{"owner", "settings", "complete"}));
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Exception, "a broken screen"));

  heard.clear();
  EXPECT_TRUE(config.OnChange.Remove(settings));
  EXPECT_FALSE(config.OnChange.Remove(settings));
  // Only the owner is left to record anything: "settings" was removed by id just above, and
  // "complete" removed itself during the first round.
  config.OnConfigInited(nullptr);
  EXPECT_EQ(heard, std::vector<std::string>{"owner"});

  heard.clear();
  // Assigning null empties the whole event, including the throwing listener that was added with
  // Add and never removed by id.
  config.OnChange = nullptr;
  config.OnConfigInited(nullptr);
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(config.OnChange);
}

TEST_F(ConfigTest, TheShippedBuildSettingsAndKeysAreUsable) {
  EXPECT_TRUE(std::regex_match(Defines::ZYN_GAME_CENTER_APPID(), std::regex("[0-9A-F]{32}")));
  for (const std::string& url : {Defines::ZYN_GAME_SHARE_URL(), Defines::TERMS_URL(), Defines::PRIBACY_URL()}) {
    EXPECT_TRUE(url.starts_with("https://")) << url;
  }
  EXPECT_EQ(Defines::BuildSetting("NoSuchSetting"), "");
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "NoSuchSetting"));
  EXPECT_EQ(Defines::CONFIG_FILE_NAME, "Config.json");
  EXPECT_EQ(Defines::SettingUDID, "UDID");
  EXPECT_EQ(Defines::SHARE_INFO, "Fizz Blast is a classic free bubble game!");

  // What the build tool ships deciphers with the shipped key into the shipped plain source.
  std::string plain = ReadFile(SourceDir() / "assets/config/Config.plain.json");
  // MakeResources enciphered the plain source with the shipped key file, so this round trip must
  // return the source byte for byte.
  EXPECT_EQ(DESUtil::DefaultDecrypt(ReadFile(ConfigFile())), plain);
  JObjectPtr source = JObject::Parse(plain);
  ASSERT_NE(source, nullptr);
  for (const char* key : {"Version", "VersionCode", "TVMode", "Log", "ShowFPS"}) {
    EXPECT_TRUE(source->ContainsKey(key)) << key;
  }
  for (const char* secret : {"key", "iv"}) {
    for (const char* name : {"AESKey", "DESKey"}) {
      std::string value =
          (*JObject::Parse(ReadFile(own_.resources() / "config" / (std::string(name) + ".json"))))[secret]->AsString();
      // No log line may contain a key or iv value. The check comes last so that it covers
      // everything logged by the steps above.
      for (const auto& entry : log_.entries()) EXPECT_EQ(entry.message.find(value), std::string::npos);
    }
  }
}

TEST(NotifyMarkTest, ListenersHearEveryChangeAndStartWithTheCurrentState) {
  NotifyMark mark;
  EXPECT_FALSE(NotifyMark::IsOn(nullptr));
  mark.ChangeNotify(true);
  std::vector<bool> heard;
  // AddListener calls the new listener at once with the current state, which gives the first true
  // in the list; the change to false gives the second entry.
  int id = mark.AddListener([&](bool on) { heard.push_back(on); });
  mark.ChangeNotify(true);  // unchanged: nobody is told
  mark.ChangeNotify(false);
  EXPECT_FALSE(static_cast<bool>(mark));
  mark.RemoveListener(id);
  mark.ChangeNotify(true);
  EXPECT_TRUE(NotifyMark::IsOn(&mark));
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  mark.AddListener([&](bool on) { heard.push_back(on); });
  // Reset turns the mark off while listeners are still registered, so the second listener hears
  // false, and then drops them.
  mark.Reset();
  EXPECT_EQ(heard, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(mark.ListenerCount(), 0u);
}

TEST(CommonRedPointTest, TheDotFollowsOnlyTheBoundMark) {
  engine::Engine engine;
  engine::GameObject* widget = engine.CreateObject("RedPoint");
  engine::GameObject* dot = engine.CreateObject("Dot", widget);
  auto* point = widget->AddComponent<CommonRedPoint>();
  point->goRedPoint = dot;
  NotifyMark a;
  NotifyMark b;

  point->SetData(&a);
  EXPECT_FALSE(dot->activeSelf());
  a.ChangeNotify(true);
  EXPECT_TRUE(dot->activeSelf());
  // Binding another mark unregisters the widget from the first and shows the new mark's state at
  // once. Toggling the first afterwards must not light the dot while the second is off.
  point->SetData(&b);
  EXPECT_FALSE(dot->activeSelf());
  EXPECT_EQ(a.ListenerCount(), 0u);
  a.ChangeNotify(false);
  a.ChangeNotify(true);
  EXPECT_FALSE(dot->activeSelf());
  b.ChangeNotify(true);
  EXPECT_TRUE(dot->activeSelf());

  widget->SetActive(false);  // inactive: unregisters and forgets the mark
  EXPECT_EQ(b.ListenerCount(), 0u);
  EXPECT_EQ(point->mark(), nullptr);
  // Activating the widget does not bind the old mark again; SetData has to be called anew.
  widget->SetActive(true);
  EXPECT_FALSE(point->hasAdd());
  point->SetData(nullptr);
  EXPECT_FALSE(dot->activeSelf());

  {
    // The mark dies at the end of this block, before the widget. If the widget kept its pointer,
    // the deactivation below, which unregisters, would reach a destroyed object.
    NotifyMark shortLived;
    point->SetData(&shortLived);
  }
  EXPECT_EQ(point->mark(), nullptr);  // the mark went: the widget lets go of it
  widget->SetActive(false);
}

TEST(AsyncExtTest, ItemsRunStrictlyOneAfterAnother) {
  std::vector<std::string> steps;
  std::function<void()> later;
  bool done = false;
  AsyncExt::ForEachAsync<int>(
      {1, 2, 3},
      [&](const int& item, std::function<void()> next) {
        steps.push_back("start " + std::to_string(item));
        if (item == 2) {
          later = next;  // finishes later
        } else {
          next();
        }
      },
      [&] { done = true; });
  EXPECT_EQ(steps, (std::vector<std::string>{"start 1", "start 2"}));
  EXPECT_FALSE(done);
  // Item 3 and the completion callback both run inside this call, because the loop had returned to
  // its caller while item 2 was pending.
  later();
  EXPECT_EQ(steps, (std::vector<std::string>{"start 1", "start 2", "start 3"}));
  EXPECT_TRUE(done);

  bool emptyDone = false;
  AsyncExt::ForEachAsync<int>(
      {}, [](const int&, std::function<void()>) {}, [&] { emptyDone = true; });
  // An empty list runs no step but still completes.
  EXPECT_TRUE(emptyDone);
}

TEST(AsyncExtTest, ALongRunOfSynchronousItemsDoesNotGrowTheStack) {
  // Deep enough that a loop recursing once per item overflows the stack of the sanitized build.
  std::vector<int> items(20000, 1);
  long sum = 0;
  bool done = false;
  AsyncExt::ForEachAsync<int>(
      std::move(items),
      [&](const int& item, std::function<void()> next) {
        sum += item;
        next();
      },
      [&] { done = true; });
  // With 20000 items of value 1, the sum shows that each item ran exactly once.
  EXPECT_EQ(sum, 20000);
  EXPECT_TRUE(done);
}

// A step's exception passes straight through the loop, unlike one from a config change listener,
// which is caught and logged.
TEST(AsyncExtTest, WhatAStepThrowsReachesTheCaller) {
  EXPECT_THROW(AsyncExt::ForEachAsync<int>(
                   {1}, [](const int&, std::function<void()>) { throw std::runtime_error("step"); }, [] {}),
               std::runtime_error);
}

}  // namespace
}  // namespace GameClient::Testing
