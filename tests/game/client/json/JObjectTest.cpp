/*
 * Pins down how object tokens store, order and look up their members, through direct edits and
 * through documents parsed from text. Set gives the stored token its key as name, so a later read
 * can tell where a value came from. Lookups come in two forms: square brackets take the key whole,
 * while Get splits it at dots and descends. The last test joins these in a load, default, save and
 * reload cycle.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/client/json/Json.h"
#include "tests/game/client/json/JsonTestUtil.h"

namespace ZynPlugin::Data::Json {
namespace {

using Testing::ClassOf;

TEST(JObjectTest, SetterReplacesInPlaceAppendsNewKeysAndNamesTheValue) {
  auto object = JObject::New();
  object->Set("a", 1);
  object->Set("b", 2);
  object->Set("a", 3);
  object->Add("c", "x");
  EXPECT_EQ(object->ToString(), R"({"a":3,"b":2,"c":"x"})");
  EXPECT_EQ(object->Keys(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(object->Values().front()->AsInt(), 3);

  // The same token stored twice is one object that carries the name it was stored under last.
  const JTokenPtr shared = JToken::Create(5);
  object->Set("first", shared);
  EXPECT_EQ(shared->Name(), "first");
  object->Set("second", shared);
  EXPECT_EQ(shared->Name(), "second");
  EXPECT_EQ((*object)["first"], shared);
  EXPECT_EQ(object->Get("second"), shared);
}

TEST(JObjectTest, NullReferencesAreStoredAsJNull) {
  std::optional<int> noLevel;
  const char* noText = nullptr;
  auto object = JObject::New();
  object->Set("k", nullptr);
  object->Set("token", JTokenPtr());
  object->Set("level", noLevel);
  object->Set("text", noText);
  EXPECT_EQ(object->ToString(), R"({"k":null,"token":null,"level":null,"text":null})");
  EXPECT_EQ(ClassOf((*object)["k"]), "JNull");
  // The JNull put in place of a null reference is a full member, so it carries its key as name
  // like any other value.
  EXPECT_EQ((*object)["k"]->Name(), "k");
}

TEST(JObjectTest, IntegerKeysUseTheirDecimalText) {
  auto object = JObject::New();
  object->Set(12, JObject::New());
  (*object)[12]->Set("Star", 3);
  EXPECT_EQ(object->ToString(), R"({"12":{"Star":3}})");
  EXPECT_EQ((*object)["12"]->Get("Star")->AsInt(), 3);
  // Reading an absent integer key gives a token named after the key's decimal text, the same form
  // under which 12 was stored.
  EXPECT_EQ((*object)[13]->Name(), "13");
}

TEST(JObjectTest, RemoveClearAndLargeObjectsKeepOrderAndLookups) {
  auto object = JObject::New();
  for (int i = 0; i < 20; ++i) {
    std::string key = "k";
    key += std::to_string(i);
    object->Set(key, i);
  }
  // Replacing a value keeps its position, so k3 stays between k2 and k4, which the iteration check
  // below relies on.
  object->Set("k3", 300);
  EXPECT_TRUE(object->Remove("k0"));
  EXPECT_FALSE(object->Remove("k0"));
  EXPECT_TRUE(object->Remove("k10"));
  EXPECT_EQ(object->Count(), 18);
  EXPECT_EQ(object->Keys().front(), "k1");
  EXPECT_EQ((*object)["k3"]->AsInt(), 300);
  EXPECT_EQ((*object)["k19"]->AsInt(), 19);
  EXPECT_EQ(ClassOf((*object)["k10"]), "JNone");
  // A key that was removed counts as new when it is set again, so k0 moves from the front to the
  // end.
  object->Set("k0", 0);
  EXPECT_EQ(object->Keys().back(), "k0");

  std::string seen;
  for (const auto& [key, value] : *object) seen += key + "=" + value->ToString() + ";";
  EXPECT_EQ(seen.substr(0, 17), "k1=1;k2=2;k3=300;");

  while (object->Count() > 2) object->Remove(object->Keys().front());
  // Eighteen members were left, and k0 made nineteen. Removing the front one until two remain
  // takes seventeen, which leaves k19 and the re-added k0.
  EXPECT_EQ(object->ToString(), R"({"k19":19,"k0":0})");
  EXPECT_TRUE(object->ContainsKey("k19"));
  object->Clear();
  EXPECT_EQ(object->ToString(), "{}");
  EXPECT_FALSE(object->ContainsKey("k19"));
}

// One path lookup with the class and text it must give; a failed lookup is recognised by the class
// JNone.
struct PathCase {
  std::string path;
  std::string className;
  std::string text;  // ToString of the result (the name for a JNone)
};

TEST(JObjectTest, PathLookupDescendsAndNeverThrows) {
  const auto document =
      JObject::Parse(R"({"Game":{"Level":{"12":{"Star":3}},"list":[10,{"x":"deep"}],"n":5},"a.b":1})");
  ASSERT_NE(document, nullptr);
  // Numeric segments index arrays and also match object keys such as "12". A failed lookup is
  // named after the last segment even when an earlier one was missing, so "Game.missing.x" gives
  // "x". The key "a.b" cannot be reached by path, because the dot splits it.
  const PathCase cases[] = {
      {"Game.Level.12.Star", "JInt", "3"},
      {"Game.list.1.x", "JString", "deep"},
      {"Game.list.0", "JInt", "10"},
      {"Game.list.9", "JNone", "9"},
      {"Game.list.-1", "JNone", "-1"},
      {"Game.list.x", "JNone", "x"},
      {"Game.n.x", "JNone", "x"},
      {"Game.missing.x", "JNone", "x"},
      {"Game.missing", "JNone", "missing"},
      {"Game", "JObject", R"({"Level":{"12":{"Star":3}},"list":[10,{"x":"deep"}],"n":5})"},
      {"a.b", "JNone", "b"},
  };
  for (const auto& [path, className, text] : cases) {
    SCOPED_TRACE(path);
    const JTokenPtr found = document->Get(path);
    EXPECT_EQ(ClassOf(found), className);
    // The fallback "?" makes a JNone without a name fail the comparison instead of reading an
    // empty optional.
    EXPECT_EQ(className == "JNone" ? found->Name().value_or("?") : found->ToString(), text);
  }
  EXPECT_EQ((*document)["a.b"]->AsInt(), 1);
  // Get on an array takes the first segment as an index, so "1.x" reads member x of the second
  // element.
  EXPECT_EQ((*document)["Game"]->Get("list")->Get("1.x")->AsString(), "deep");
}

TEST(JObjectTest, ModuleStyleReadsTakeDefaultsAndRebuildTheSameDocument) {
  // A partial save: "Stamina" lacks "RestoreStart", "LuckyTurn" is missing, "Gems" was stored as text.
  const auto root = JObject::OptParse(R"({"Game":{"Gems":"1250","Stamina":{"Value":4},"IsNewPlayer":false}})");
  const auto game = root->Get("Game")->OptObject();
  const int gems = (*game)["Gems"]->OptInt(0);
  const int lives = game->Get("Stamina.Value")->OptInt(5);
  const std::int64_t restoreStart = game->Get("Stamina.RestoreStart")->OptLong(0);
  const bool isNewPlayer = (*game)["IsNewPlayer"]->OptBool(true);
  // The missing section turns into an empty object, so the reads below take their defaults without
  // a null check.
  const auto wheel = (*root)["LuckyTurn"]->OptObject();
  const float upgradeTimes = (*wheel)["UpgradeTimes"]->OptFloat(1.0f);
  const bool firstOpen = (*wheel)["isFirstOpenToday"]->OptBool(true);
  EXPECT_EQ(gems, 1250);
  EXPECT_EQ(lives, 4);
  EXPECT_EQ(restoreStart, 0);
  EXPECT_FALSE(isNewPlayer);
  EXPECT_EQ(upgradeTimes, 1.0f);
  EXPECT_TRUE(firstOpen);

  auto saved = JObject::New();
  auto savedGame = JObject::New();
  savedGame->Set("Gems", gems);
  auto stamina = JObject::New();
  stamina->Set("Value", lives);
  // The 64-bit type makes this a JLong, which is written as plain digits just like a JInt.
  stamina->Set("RestoreStart", std::int64_t{1712345678});
  savedGame->Set("Stamina", stamina);
  saved->Set("Game", savedGame);
  auto savedWheel = JObject::New();
  savedWheel->Set("UpgradeTimes", upgradeTimes);
  savedWheel->Set("isFirstOpenToday", firstOpen);
  saved->Set("LuckyTurn", savedWheel);
  const std::string text = saved->ToString();
  EXPECT_EQ(text,
            R"({"Game":{"Gems":1250,"Stamina":{"Value":4,"RestoreStart":1712345678}},)"
            R"("LuckyTurn":{"UpgradeTimes":1.0,"isFirstOpenToday":true}})");
  // The text survives a second pass because members keep the order in which they were set and 1.0
  // is read back as a float that is written as 1.0 again.
  EXPECT_EQ(JObject::Parse(text)->ToString(), text);
}

}  // namespace
}  // namespace ZynPlugin::Data::Json
