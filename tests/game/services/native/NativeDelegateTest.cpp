// The registry of the host's answers: callback ids, one-shot answers, lenient content, events.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/services/native/NativeDelegate.h"

namespace GameClient {
namespace {

using namespace ZynPlugin::Data::Json;

// What one callback heard: how often, and the last answer.
struct Heard {
  // Kept apart from the last answer, because a null answer looks the same there as none at all.
  int calls = 0;
  JObjectPtr last;
  // The lambda points at this Heard, so it must not move while its callback is pending.
  NativeDelegate::Callback Callback() {
    return [this](const JObjectPtr& answer) {
      ++calls;
      last = answer;
    };
  }
};

std::size_t LogLines(const engine::LogCapture& log) { return log.entries().size(); }

TEST(NativeDelegateTest, IdsCountFromOneAndAnAbsentCallbackIsMinusOne) {
  NativeDelegate delegate;
  Heard a, b;
  // cbID() is the last id handed out. A null callback gets -1 and uses up no id: a gets 1, null
  // gets -1, and b still gets 2.
  EXPECT_EQ(delegate.cbID(), 0);
  EXPECT_EQ(delegate.WrapCallback(nullptr), -1);
  EXPECT_EQ(delegate.PendingCount(), 0u);
  EXPECT_EQ(delegate.cbID(), 0);
  EXPECT_EQ(delegate.WrapCallback(a.Callback()), 1);
  EXPECT_EQ(delegate.WrapCallback(nullptr), -1);
  EXPECT_EQ(delegate.WrapCallback(b.Callback()), 2);
  EXPECT_EQ(delegate.PendingCount(), 2u);
  // Answered ids are not handed out again.
  delegate.OnCallback(1, "{}");
  delegate.OnCallback(2, "{}");
  Heard c;
  EXPECT_EQ(delegate.WrapCallback(c.Callback()), 3);
}

TEST(NativeDelegateTest, AnIdAnsweredTwiceCallsItsCallbackOnce) {
  NativeDelegate delegate;
  // Created at full size, since the callbacks point at the elements and a growing vector would
  // move them. The ids run from 1 to 5, so heard[4] belongs to id 5.
  std::vector<Heard> heard(5);
  for (Heard& h : heard) delegate.WrapCallback(h.Callback());
  engine::LogCapture log;
  delegate.OnCallback(5, R"({"Status":true})");
  ASSERT_EQ(heard[4].calls, 1);
  ASSERT_TRUE(heard[4].last);
  EXPECT_TRUE((*heard[4].last)["Status"]->OptBool(false));
  EXPECT_FALSE(delegate.IsPending(5));
  EXPECT_EQ(LogLines(log), 0u);
  // The opposite value, so a wrongly delivered second answer would show in the content as well as
  // in the count.
  delegate.OnCallback(5, R"({"Status":false})");
  EXPECT_EQ(heard[4].calls, 1);
  EXPECT_TRUE((*heard[4].last)["Status"]->OptBool(false));
  EXPECT_EQ(LogLines(log), 1u);  // the dropped second answer
  for (int i = 0; i < 4; ++i) EXPECT_EQ(heard[i].calls, 0);
}

TEST(NativeDelegateTest, TheEntryIsGoneBeforeTheCallbackRuns) {
  NativeDelegate delegate;
  int calls = 0;
  // Captured by reference, because WrapCallback returns the id only after it has taken the lambda
  // that needs it.
  std::int32_t id = 0;
  id = delegate.WrapCallback([&](const JObjectPtr&) {
    ++calls;
    EXPECT_FALSE(delegate.IsPending(id));
    // If the entry were removed only after the callback returned, this call would enter the
    // callback again and the count would pass 1.
    delegate.OnCallback(id, "{}");  // an answer from inside the callback finds nothing
  });
  delegate.OnCallback(id, "{}");
  EXPECT_EQ(calls, 1);
}

TEST(NativeDelegateTest, ContentThatIsNotAnObjectReachesTheCallbackAsNull) {
  struct Case {
    const char* name;
    std::string content;
    std::size_t logLines;
  };
  // Well-formed JSON of 10,485,768 characters (10 << 20 plus 8 around them). It still arrives as
  // null, so here the size decides and not the syntax, and that is logged once.
  const std::string hugeObject = "{\"a\":\"" + std::string(10 << 20, 'x') + "\"}";
  const std::string hugeGarbage(10 << 20, '[');
  // Ordinary bad content gives null without a log line; only the two oversized ones log. The
  // nested case has 100,000 open brackets and must end in null like the rest, not in a stack
  // overflow.
  const Case cases[] = {
      {"empty", "", 0},
      {"array", "[1,2,3]", 0},
      {"not JSON", "<html>oops</html>", 0},
      {"cut short", R"({"Status":tr)", 0},
      {"number", "42", 0},
      {"null", "null", 0},
      {"deep nesting", std::string(100000, '[') + std::string(100000, ']'), 0},
      {"10 MB object", hugeObject, 1},
      {"10 MB of brackets", hugeGarbage, 1},
  };
  for (const Case& c : cases) {
    NativeDelegate delegate;
    Heard heard;
    // Starts as an object, so the null found afterwards must have come from the callback.
    heard.last = JObject::New();
    const std::int32_t id = delegate.WrapCallback(heard.Callback());
    engine::LogCapture log;
    delegate.OnCallback(id, c.content);
    // Unusable content still answers the callback, so the caller is not left waiting.
    EXPECT_EQ(heard.calls, 1) << c.name;
    EXPECT_EQ(heard.last, nullptr) << c.name;
    EXPECT_EQ(LogLines(log), c.logLines) << c.name;
  }
}

TEST(NativeDelegateTest, AnObjectArrivesAsParsed) {
  NativeDelegate delegate;
  Heard heard;
  // The argument is evaluated first, so the id is already pending when OnCallback runs.
  delegate.OnCallback(delegate.WrapCallback(heard.Callback()), R"({"OrderID":"A-1","Amount":6,"Paid":true})");
  ASSERT_TRUE(heard.last);
  EXPECT_EQ((*heard.last)["OrderID"]->OptString(), "A-1");
  EXPECT_EQ((*heard.last)["Amount"]->OptInt(0), 6);
  EXPECT_TRUE((*heard.last)["Paid"]->OptBool(false));
}

TEST(NativeDelegateTest, UnknownIdsAreDroppedWithOneLine) {
  NativeDelegate delegate;
  Heard heard;
  // Takes id 1 and leaves it pending, so the ids tried below lie on both sides of a live one.
  // Among them is -1, the id given for an absent callback.
  delegate.WrapCallback(heard.Callback());
  for (std::int32_t id : {0, -1, 2, 99, std::numeric_limits<std::int32_t>::min()}) {
    // A new capture for each id, so one line is required every time and not just one in total.
    engine::LogCapture log;
    delegate.OnCallback(id, "{}");
    EXPECT_EQ(LogLines(log), 1u) << id;
  }
  EXPECT_EQ(heard.calls, 0);
  EXPECT_TRUE(delegate.IsPending(1));
}

TEST(NativeDelegateTest, EventsReachEverySubscriberInOrderUntilRemoved) {
  NativeDelegate delegate;
  std::vector<std::string> order;
  const int first = delegate.RegisterEvent("User.Logout", [&](const JObjectPtr& content) {
    order.push_back("first:" + (content ? (*content)["Reason"]->OptString() : std::string("null")));
  });
  const int second = delegate.RegisterEvent("User.Logout", [&](const JObjectPtr&) { order.push_back("second"); });
  // Subscribers of one name have their own ids, and RemoveEvent needs the name and the id
  // together.
  EXPECT_NE(first, second);
  delegate.OnEvent("User.Logout", R"({"Reason":"expired"})");
  EXPECT_EQ(order, (std::vector<std::string>{"first:expired", "second"}));

  order.clear();
  EXPECT_TRUE(delegate.RemoveEvent("User.Logout", first));
  EXPECT_FALSE(delegate.RemoveEvent("User.Logout", first));
  // Content that does not parse does not stop the delivery: the remaining subscriber still runs.
  delegate.OnEvent("User.Logout", "not json");
  EXPECT_EQ(order, (std::vector<std::string>{"second"}));

  // The last removal leaves the name with no subscriber; its events go nowhere.
  order.clear();
  EXPECT_TRUE(delegate.RemoveEvent("User.Logout", second));
  // A name stays known after its last subscriber has gone, so only SubscriberCount tells whether
  // anyone listens.
  EXPECT_TRUE(delegate.HasEventName("User.Logout"));
  EXPECT_EQ(delegate.SubscriberCount("User.Logout"), 0u);
  delegate.OnEvent("User.Logout", "{}");
  EXPECT_TRUE(order.empty());
}

TEST(NativeDelegateTest, EventsWithoutSubscribersAreDroppedSilently) {
  NativeDelegate delegate;
  delegate.RegisterEvent("Ads.Closed", [](const JObjectPtr&) { FAIL() << "another event's subscriber was called"; });
  engine::LogCapture log;
  delegate.OnEvent("User.Logout", "{}");
  delegate.OnEvent("", "");
  // Unlike an oversized callback answer, this content leaves no log line, because nobody
  // subscribed to the event.
  delegate.OnEvent("Nobody.Listens", std::string(10 << 20, 'x'));
  EXPECT_EQ(LogLines(log), 0u);
  EXPECT_FALSE(delegate.HasEventName("User.Logout"));
}

TEST(NativeDelegateTest, SubscribersMayUnsubscribeEachOtherWhileAnEventIsDelivered) {
  NativeDelegate delegate;
  std::vector<std::string> order;
  // Filled in after the first subscriber is registered; that subscriber reads it by reference when
  // the event arrives.
  int second = 0;
  delegate.RegisterEvent("E", [&](const JObjectPtr&) {
    order.push_back("first");
    // Removes a subscriber whose turn in this same delivery has not come yet; it must then be
    // skipped.
    delegate.RemoveEvent("E", second);
    // A subscriber added during a delivery first hears the next event.
    delegate.RegisterEvent("E", [&](const JObjectPtr&) { order.push_back("late"); });
  });
  second = delegate.RegisterEvent("E", [&](const JObjectPtr&) { order.push_back("second"); });
  delegate.OnEvent("E", "{}");
  EXPECT_EQ(order, (std::vector<std::string>{"first"}));
  order.clear();
  // The first subscriber adds another "late" on this event too, but only the one from the previous
  // event runs, so "late" appears once.
  delegate.OnEvent("E", "{}");
  EXPECT_EQ(order, (std::vector<std::string>{"first", "late"}));
}

TEST(NativeDelegateTest, AnEmptySubscriberIsRefused) {
  NativeDelegate delegate;
  // A refused subscriber gets 0, whereas WrapCallback answers an absent callback with -1.
  EXPECT_EQ(delegate.RegisterEvent("E", nullptr), 0);
  EXPECT_EQ(delegate.SubscriberCount("E"), 0u);
}

}  // namespace
}  // namespace GameClient
