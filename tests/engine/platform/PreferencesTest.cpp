/*
 * Checks a store that keeps ints, floats and strings in a text file, mostly by saving from one
 * Preferences object and reading through another opened on the same path. The constructor loads
 * the file and Save() writes it, so tests that count load errors start their LogCapture before
 * they construct the store. The later tests put cut, random or hand-damaged content in the file
 * and expect one logged error, with only the entries that could be read whole being kept. Each
 * test gets its own empty directory, dir_, from the fixture.
 */
#include "engine/platform/Preferences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/core/Log.h"
#include "tests/engine/platform/TempDir.h"

namespace engine {
namespace {

using PreferencesFile = testing::TempDirTest;

// Keys and values that a careless format would break.
const std::pair<std::string, std::string> kAwkwardStrings[] = {
    {"lang", "zht"},
    {"名字", "李雷 \"韩梅梅\" 你好，世界"},
    {"line\nbreak", "first\nsecond\r\nthird"},
    {"quote\"key", "back\\slash \\n not a newline"},
    {"", "empty key"},
    {"empty value", ""},
    {"controls", std::string("tab\t nul\0 bell\x07 del\x7f end", 25)},
    {"spaces  ", "  leading and trailing  "},
};

// The writing store is gone before the second one opens, so the values checked can only have come
// through the file.
TEST_F(PreferencesFile, ValuesSurviveARestart) {
  const std::filesystem::path file = dir_ / "prefs";
  {
    Preferences prefs(file);
    prefs.SetInt("coins", 120);
    // The lowest int has a magnitude one above the highest, so a reader that parses the digits as
    // a positive int and negates them afterwards would overflow here.
    prefs.SetInt("negative", std::numeric_limits<int>::min());
    prefs.SetInt("max", std::numeric_limits<int>::max());
    prefs.SetFloat("volume", 0.75f);
    // 0.75 is exact in binary but 0.1 is not, so this value fails if the written text is too
    // imprecise to lead back to the same float.
    prefs.SetFloat("tenth", 0.1f);
    for (const auto& [key, value] : kAwkwardStrings) prefs.SetString(key, value);
    ASSERT_TRUE(prefs.Save());
  }
  LogCapture log;
  Preferences prefs(file);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  EXPECT_EQ(prefs.GetInt("coins"), 120);
  EXPECT_EQ(prefs.GetInt("negative"), std::numeric_limits<int>::min());
  EXPECT_EQ(prefs.GetInt("max"), std::numeric_limits<int>::max());
  EXPECT_EQ(prefs.GetFloat("volume"), 0.75f);
  EXPECT_EQ(prefs.GetFloat("tenth"), 0.1f);
  for (const auto& [key, value] : kAwkwardStrings) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(prefs.HasKey(key));
    // The default differs from every stored value, so a lost key cannot pass for the stored empty
    // string.
    EXPECT_EQ(prefs.GetString(key, "missing"), value);
  }
}

TEST_F(PreferencesFile, FloatsReadBackBitForBit) {
  const float values[] = {0.0f,
                          -0.0f,
                          1.0f / 3.0f,
                          1e-45f,  // smallest subnormal
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::max(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::infinity()};
  Preferences writer(dir_ / "prefs");
  for (std::size_t i = 0; i < std::size(values); ++i) writer.SetFloat("f" + std::to_string(i), values[i]);
  writer.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
  ASSERT_TRUE(writer.Save());

  Preferences reader(dir_ / "prefs");
  for (std::size_t i = 0; i < std::size(values); ++i) {
    SCOPED_TRACE(i);
    // 42 is none of the stored values, so a lost key cannot pass for a stored 0.
    const float back = reader.GetFloat("f" + std::to_string(i), 42.0f);
    // -0.0f == 0.0f is true, so only the sign bit tells the two apart.
    EXPECT_EQ(std::signbit(back), std::signbit(values[i]));
    EXPECT_EQ(back, values[i]);
  }
  // NaN is unequal even to itself, so it stays out of the array and is tested with isnan.
  EXPECT_TRUE(std::isnan(reader.GetFloat("nan")));
}

TEST_F(PreferencesFile, WritesTheDocumentedFormat) {
  Preferences prefs(dir_ / "prefs");
  prefs.SetString("name", "Li \"Lei\"\n");
  prefs.SetFloat("volume", 0.75f);
  prefs.SetInt("coins", 120);
  prefs.SetString("ctl", std::string("\x01", 1));
  ASSERT_TRUE(prefs.Save());
  // Entries are written in key order, not in the order they were set: name, volume, coins, ctl go
  // in and coins, ctl, name, volume come out. The last line counts the entries, here 4.
  EXPECT_EQ(ReadFile(dir_ / "prefs"),
            "fizzblast-preferences 1\n"
            "i \"coins\" 120\n"
            "s \"ctl\" \"\\x01\"\n"
            "s \"name\" \"Li \\\"Lei\\\"\\n\"\n"
            "f \"volume\" 0.75\n"
            "end 4\n");
}

// A getter gives the stored value only if the key holds that same type. Nothing is converted, so
// the int 7 read as a float gives the default, -1.
TEST_F(PreferencesFile, MissingKeysAndOtherTypesReadAsTheDefault) {
  Preferences prefs(dir_ / "prefs");
  prefs.SetInt("i", 7);
  prefs.SetFloat("f", 2.5f);
  prefs.SetString("s", "12");

  EXPECT_EQ(prefs.GetInt("missing", 5), 5);
  EXPECT_EQ(prefs.GetFloat("missing", 1.5f), 1.5f);
  EXPECT_EQ(prefs.GetString("missing", "dflt"), "dflt");
  EXPECT_EQ(prefs.GetInt("missing"), 0);
  EXPECT_EQ(prefs.GetString("missing"), "");

  EXPECT_EQ(prefs.GetInt("f", -1), -1);
  EXPECT_EQ(prefs.GetInt("s", -1), -1);  // a string that looks like a number is still a string
  EXPECT_EQ(prefs.GetFloat("i", -1.0f), -1.0f);
  EXPECT_EQ(prefs.GetString("i", "dflt"), "dflt");

  prefs.SetString("i", "now a string");  // a set replaces the type too
  EXPECT_EQ(prefs.GetInt("i", -1), -1);
  EXPECT_EQ(prefs.GetString("i"), "now a string");
}

TEST_F(PreferencesFile, DeletedKeysStayDeletedAfterSave) {
  const std::filesystem::path file = dir_ / "prefs";
  {
    Preferences prefs(file);
    prefs.SetInt("keep", 1);
    prefs.SetInt("drop", 2);
    ASSERT_TRUE(prefs.Save());
  }
  {
    Preferences prefs(file);
    prefs.DeleteKey("drop");
    // Deleting a key that does not exist is allowed and must not upset the Save() that follows.
    prefs.DeleteKey("never there");
    EXPECT_FALSE(prefs.HasKey("drop"));
    ASSERT_TRUE(prefs.Save());
  }
  {
    Preferences prefs(file);
    EXPECT_TRUE(prefs.HasKey("keep"));
    EXPECT_FALSE(prefs.HasKey("drop"));
    // An emptied store still has to replace the file. If Save() skipped it as having nothing to
    // write, "keep" would come back below.
    prefs.DeleteAll();
    ASSERT_TRUE(prefs.Save());
  }
  Preferences prefs(file);
  EXPECT_FALSE(prefs.HasKey("keep"));
}

// No file at all is a normal start, unlike a file of 0 bytes, which the truncation test below
// expects to be reported.
TEST_F(PreferencesFile, MissingFileIsAnEmptyStoreWithoutErrors) {
  LogCapture log;
  Preferences prefs(dir_ / "none");
  EXPECT_FALSE(prefs.HasKey("lang"));
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "none"));
}

TEST_F(PreferencesFile, EveryTruncationKeepsOnlyTrueValues) {
  const std::filesystem::path file = dir_ / "prefs";
  {
    Preferences prefs(file);
    prefs.SetInt("coins", 12345);
    prefs.SetFloat("volume", 0.125f);
    prefs.SetString("name", "韩梅梅");
    prefs.SetInt("level", 300);
    ASSERT_TRUE(prefs.Save());
  }
  const std::string full = ReadFile(file);
  // The sizes run from 0 to one byte short of the whole, so losing just the final line break must
  // also be noticed. Cut after "123", the coins line still looks like a valid number but is not
  // the stored 12345, so the entry has to be dropped.
  for (std::size_t size = 0; size < full.size(); ++size) {
    SCOPED_TRACE(size);
    WriteFile(file, full.substr(0, size));
    LogCapture log;
    Preferences prefs(file);
    // A cut write is always noticed, and what is kept is never a shortened number or text.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    // Which keys survive depends on the cut, so each value is checked only if its key is there.
    if (prefs.HasKey("coins")) {
      EXPECT_EQ(prefs.GetInt("coins"), 12345);
    }
    if (prefs.HasKey("volume")) {
      EXPECT_EQ(prefs.GetFloat("volume"), 0.125f);
    }
    if (prefs.HasKey("name")) {
      EXPECT_EQ(prefs.GetString("name"), "韩梅梅");
    }
    if (prefs.HasKey("level")) {
      EXPECT_EQ(prefs.GetInt("level"), 300);
    }
  }
  // Cut just before "end": all four complete entries are kept.
  WriteFile(file, full.substr(0, full.rfind("end")));
  Preferences prefs(file);
  EXPECT_EQ(prefs.GetInt("coins"), 12345);
  EXPECT_EQ(prefs.GetInt("level"), 300);
}

TEST_F(PreferencesFile, GarbageReadsAsEmptyAndIsKeptAside) {
  // The fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 random(1234);
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>(random() & 0xff));
  WriteFile(dir_ / "prefs", garbage);

  LogCapture log;
  Preferences prefs(dir_ / "prefs");
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_FALSE(prefs.HasKey("lang"));
  // The copy must hold every byte, because the Save() below writes over the file itself.
  EXPECT_EQ(ReadFile(dir_ / "prefs.damaged"), garbage);

  prefs.SetString("lang", "en");
  ASSERT_TRUE(prefs.Save());
  EXPECT_EQ(Preferences(dir_ / "prefs").GetString("lang"), "en");
}

TEST_F(PreferencesFile, DamagedLinesAreDroppedAndTheRestKept) {
  WriteFile(dir_ / "prefs",
            "fizzblast-preferences 1\n"
            "i \"good\" 1\n"
            "i \"overflow\" 99999999999\n"
            "i \"trailing\" 12x\n"
            "f \"notfloat\" abc\n"
            "s \"unclosed\" \"abc\n"
            "s \"badescape\" \"\\q\"\n"
            "s \"shorthex\" \"\\x4\"\n"
            "s \"extra\" \"a\" junk\n"
            "x \"type\" 1\n"
            "i \"raw\ttab\" 3\n"
            "\n"
            "s \"also good\" \"\\x41\\u\"\n"
            "s \"fine\" \"ok\"\n"
            "end 2\n"
            "i \"after end\" 5\n");
  LogCapture log;
  Preferences prefs(dir_ / "prefs");
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "11 unreadable lines"));
  EXPECT_EQ(prefs.GetInt("good"), 1);
  EXPECT_EQ(prefs.GetString("fine"), "ok");
  for (const char* key : {"overflow", "trailing", "notfloat", "unclosed", "badescape", "shorthex", "extra",
                          "type", "raw\ttab", "also good", "after end"}) {
    EXPECT_FALSE(prefs.HasKey(key)) << key;
  }
}

TEST_F(PreferencesFile, FailedSaveKeepsValuesInMemory) {
  // A regular file stands where the path needs a directory, so saving fails whatever rights the
  // user has, even for root.
  WriteFile(dir_ / "blocker", "a file where the directory should be");
  Preferences prefs(dir_ / "blocker" / "prefs");
  prefs.SetString("name", "kept");
  LogCapture log;
  EXPECT_FALSE(prefs.Save());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "kept in memory"));
  EXPECT_EQ(prefs.GetString("name"), "kept");

  // Once the way is clear, the same store saves everything it held.
  std::filesystem::remove(dir_ / "blocker");
  // Nothing in the test creates the directory once the file is gone, so Save() has to make it.
  EXPECT_TRUE(prefs.Save());
  EXPECT_EQ(Preferences(dir_ / "blocker" / "prefs").GetString("name"), "kept");
}

}  // namespace
}  // namespace engine
