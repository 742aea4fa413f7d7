/*
 * Checks array tokens by building lists in memory and comparing reads, edits, searches and error
 * texts with literal expectations. Each test works mainly on one list whose contents carry over
 * from step to step, so an edit that is moved or dropped changes the indexes and texts expected
 * further down.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/client/json/Json.h"
#include "tests/game/client/json/JsonTestUtil.h"

namespace ZynPlugin::Data::Json {
namespace {

using Testing::ErrorOf;

// Builds the whole expected message: index 2 on a two-element array stored under "list" gives
// Index 2 out of array range! (count=2,name="list"). An array without a name gives name="".
std::string IndexError(int index, int count, std::string_view name) {
  return "Index " + std::to_string(index) + " out of array range! (count=" + std::to_string(count) + ",name=\"" +
         std::string(name) + "\")";
}

TEST(JArrayTest, IndexesOutOfRangeThrowWithCountAndName) {
  auto holder = JObject::New();
  auto list = JArray::New();
  // Storing the array under a key gives it the name that the errors below quote.
  holder->Set("list", list);
  list->Add(1);
  list->Add("two");
  const JToken& token = *list;
  EXPECT_EQ(token[1]->AsString(), "two");
  EXPECT_EQ(token["0"]->AsInt(), 1);
  EXPECT_EQ(ErrorOf([&] { token[2]; }), IndexError(2, 2, "list"));
  EXPECT_EQ(ErrorOf([&] { token[-1]; }), IndexError(-1, 2, "list"));
  EXPECT_EQ(ErrorOf([&] { token["5"]; }), IndexError(5, 2, "list"));
  EXPECT_EQ(ErrorOf([&] { list->Set(2, 0); }), IndexError(2, 2, "list"));
  EXPECT_EQ(ErrorOf([&] { list->RemoveAt(2); }), IndexError(2, 2, "list"));
  // Insert accepts an index equal to the count, which appends, so with two elements the first bad
  // index is 3, while Set and RemoveAt already fail at 2.
  EXPECT_EQ(ErrorOf([&] { list->Insert(3, 0); }), IndexError(3, 2, "list"));
  EXPECT_EQ(ErrorOf([&] { JArray::New()->First(); }), IndexError(0, 0, ""));
  // Last() asks for count - 1, hence index -1 on an empty array.
  EXPECT_EQ(ErrorOf([&] { JArray::New()->Last(); }), IndexError(-1, 0, ""));
}

TEST(JArrayTest, EditingKeepsOrderAndConvertsValues) {
  auto list = JArray::New();
  EXPECT_FALSE(list->IsReadOnly());
  list->Add(1);
  list->Add(nullptr);
  list->Insert(0, "zero");
  list->Insert(3, 2.5f);
  list->Set(1, std::int64_t{1});
  list->Set("2", true);
  EXPECT_EQ(list->ToString(), R"(["zero",1,true,2.5])");
  EXPECT_EQ(list->First()->AsString(), "zero");
  EXPECT_EQ(list->Last()->AsFloat(), 2.5f);

  list->AddRange(std::vector<int>{7, 8});
  list->AddRange(std::array<const char*, 1>{"s"});
  EXPECT_EQ(list->ToString(), R"(["zero",1,true,2.5,7,8,"s"])");
  list->RemoveAt(0);
  EXPECT_EQ(list->Count(), 6);

  // Search uses token equality: the JLong 1 is not found as a JInt 1.
  EXPECT_EQ(list->IndexOf(JToken::Create(std::int64_t{1})), 0);
  EXPECT_EQ(list->IndexOf(JToken::Create(1)), -1);
  EXPECT_TRUE(list->Contains(JToken::Create(8)));
  EXPECT_FALSE(list->Contains(nullptr));
  EXPECT_TRUE(list->Remove(JToken::Create(7)));
  EXPECT_FALSE(list->Remove(JToken::Create(7)));
  EXPECT_EQ(list->ToString(), R"([1,true,2.5,8,"s"])");

  std::vector<JTokenPtr> copy(7);
  list->CopyTo(copy, 2);
  EXPECT_EQ(copy[0], nullptr);
  EXPECT_EQ(copy[2]->AsLong(), 1);
  EXPECT_EQ(copy[6]->AsString(), "s");
  // Five elements starting at slot 3 would need eight slots and the target has seven. The message
  // reports the start slot and the list's own count, not the target's size.
  EXPECT_EQ(ErrorOf([&] { list->CopyTo(copy, 3); }), IndexError(3, 5, ""));

  std::string seen;
  for (const auto& item : *list) seen += item->ToString() + ",";
  EXPECT_EQ(seen, "1,True,2.5,8,s,");
  list->Clear();
  EXPECT_EQ(list->ToString(), "[]");
}

}  // namespace
}  // namespace ZynPlugin::Data::Json
