// host.json: created with its defaults, read leniently, never overwritten when damaged.

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "host/HostSettings.h"
#include "tests/host/HostTestSupport.h"

namespace host {
namespace {

using namespace host::testing;

// Compared with the written file byte for byte, so tab indents, key order, the final newline and
// whole numbers printed as 1 and 2 are all part of the expected format.
constexpr const char* kDefaultFile =
    "{\n\t\"TypeName\": \"desktop\",\n\t\"UseLumo\": false,\n\t\"LumoAppID\": \"\",\n\t\"CanAutoLogin\": false,\n"
    "\t\"SupportPay\": false,\n\t\"SupportQuit\": true,\n\t\"SupportReview\": false,\n\t\"TallyAppID\": \"\",\n"
    "\t\"AdFillRate\": 1,\n\t\"AdLoadSeconds\": 2\n}\n";

// EXPECT rather than ASSERT lets one run report each field that differs; name tells which case
// failed when this is called from a loop.
void ExpectDefaults(const HostSettings& s, const char* name) {
  EXPECT_EQ(s.TypeName, "desktop") << name;
  EXPECT_FALSE(s.UseLumo) << name;
  EXPECT_EQ(s.LumoAppID, "") << name;
  EXPECT_FALSE(s.CanAutoLogin) << name;
  EXPECT_FALSE(s.SupportPay) << name;
  EXPECT_TRUE(s.SupportQuit) << name;
  EXPECT_FALSE(s.SupportReview) << name;
  EXPECT_EQ(s.TallyAppID, "") << name;
  EXPECT_EQ(s.AdFillRate, 1.0) << name;
  EXPECT_EQ(s.AdLoadSeconds, 2.0) << name;
}

TEST(HostSettingsTest, AMissingFileIsWrittenWithTheDefaults) {
  Folder folder;
  // Folder makes just its root, so data/ does not exist yet and Load has to create it along with
  // the file.
  const fs::path file = folder / "data" / "host.json";
  engine::LogCapture log;
  HostSettings settings = HostSettings::Load(file);
  ExpectDefaults(settings, "missing");
  EXPECT_EQ(Read(file), kDefaultFile);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
  // The written file reads back the same, quietly.
  engine::LogCapture again;
  // Stricter than the first load, which was held to no warnings: here an entry at any level fails
  // the test.
  ExpectDefaults(HostSettings::Load(file), "written");
  EXPECT_EQ(again.entries().size(), 0u);
}

TEST(HostSettingsTest, ThePlayersValuesAreRead) {
  Folder folder;
  const fs::path file = folder / "host.json";
  // Each known key gets a value other than its default, so a key that Load skipped would show up
  // below. The unknown key must not upset the rest.
  Write(file, R"({"TypeName":"steam","UseLumo":true,"LumoAppID":"L-9","SupportPay":true,"SupportQuit":false,
                  "SupportReview":true,"CanAutoLogin":true,"TallyAppID":"T-1","Unknown":[1],
                  "AdFillRate":0.25,"AdLoadSeconds":7})");
  HostSettings s = HostSettings::Load(file);
  EXPECT_EQ(s.TypeName, "steam");
  EXPECT_TRUE(s.UseLumo);
  EXPECT_EQ(s.LumoAppID, "L-9");
  EXPECT_TRUE(s.SupportPay);
  EXPECT_FALSE(s.SupportQuit);
  EXPECT_TRUE(s.SupportReview);
  EXPECT_TRUE(s.CanAutoLogin);
  EXPECT_EQ(s.TallyAppID, "T-1");
  EXPECT_EQ(s.AdFillRate, 0.25);
  EXPECT_EQ(s.AdLoadSeconds, 7.0);
  // The configuration the game receives carries the switches, not the analytics id or the ad network's.
  auto config = s.ToNativeConfig();
  EXPECT_EQ((*config)["TypeName"]->OptString(), "steam");
  EXPECT_TRUE((*config)["UseLumo"]->OptBool(false));
  EXPECT_FALSE(config->ContainsKey("TallyAppID"));
  EXPECT_FALSE(config->ContainsKey("AdFillRate"));
  EXPECT_FALSE(config->ContainsKey("AdLoadSeconds"));
}

TEST(HostSettingsTest, ADamagedFileGivesTheDefaultsWithOneWarningAndIsKept) {
  struct Case {
    const char* name;
    std::string content;
  };
  // The array and 42 are valid JSON but not objects. The last case is a well-formed object of
  // 70015 bytes against a limit of 65536, so its size alone has to rule it out.
  const Case cases[] = {
      {"truncated", R"({"TypeName":"steam","UseLu)"},
      {"not JSON", "TypeName = steam\n"},
      {"an array", R"(["TypeName","steam"])"},
      {"empty", ""},
      {"a number", "42"},
      {"larger than 64 KiB", "{\"TypeName\":\"" + std::string(70000, 'x') + "\"}"},
  };
  for (const Case& c : cases) {
    Folder folder;
    const fs::path file = folder / "host.json";
    Write(file, c.content);
    engine::LogCapture log;
    ExpectDefaults(HostSettings::Load(file), c.name);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u) << c.name;
    EXPECT_EQ(log.entries().size(), 1u) << c.name;
    EXPECT_EQ(Read(file), c.content) << c.name;
  }
}

TEST(HostSettingsTest, KeysOfTheWrongKindTakeTheirDefaultsWithOneWarning) {
  Folder folder;
  const fs::path file = folder / "host.json";
  // SupportQuit 0 must not pass for false, which would differ from its default of true. 1.5 is a
  // number, yet it gives 1 and is reported like a wrong kind.
  Write(file, R"({"TypeName":7,"UseLumo":"yes","LumoAppID":"L-1","SupportQuit":0,"TallyAppID":null,"SupportPay":true,
                  "AdFillRate":1.5,"AdLoadSeconds":"2"})");
  engine::LogCapture log;
  HostSettings s = HostSettings::Load(file);
  EXPECT_EQ(s.TypeName, "desktop");
  EXPECT_FALSE(s.UseLumo);
  EXPECT_TRUE(s.SupportQuit);
  EXPECT_EQ(s.TallyAppID, "");
  EXPECT_EQ(s.AdFillRate, 1.0);
  EXPECT_EQ(s.AdLoadSeconds, 2.0);
  // The well-formed keys still count.
  EXPECT_EQ(s.LumoAppID, "L-1");
  EXPECT_TRUE(s.SupportPay);
  // ASSERT, because entries()[0] is read below and must exist.
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
  for (const char* key :
       {"\"TypeName\"", "\"UseLumo\"", "\"SupportQuit\"", "\"TallyAppID\"", "\"AdFillRate\"", "\"AdLoadSeconds\""}) {
    // For AdLoadSeconds the value proves little, as "2" converted to a number would equal the
    // default; being named in the message shows the key was turned down.
    EXPECT_NE(log.entries()[0].message.find(key), std::string::npos) << key;
  }
}

TEST(HostSettingsTest, AFolderWhereTheFileShouldBeGivesTheDefaults) {
  Folder folder;
  // A directory at the path exists but has no content to read, and Load must still return the
  // defaults.
  fs::create_directories(folder / "host.json");
  engine::LogCapture log;
  ExpectDefaults(HostSettings::Load(folder / "host.json"), "folder");
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
}

}  // namespace
}  // namespace host
