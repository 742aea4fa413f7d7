// The analytics service through HTTP on a free loopback port: a batch stored once however often it is
// sent, its sessions, accounts and events; batches that break the rules refused with nothing stored;
// records of unknown types skipped; and `admin stats` on a seeded database.

#include <sstream>

#include "server/Admin.h"
#include "tests/server/ServerTestSupport.h"

namespace server::testing {
namespace {

// Seconds in a UTC day. Dividing by it rounds down to a day number: kT / kDay is 19675, with 80000
// seconds (22:13:20) left over.
constexpr std::int64_t kDay = 86400;
// 2023-11-14T22:13:20Z, the test server's clock.
constexpr std::int64_t kT = 1'700'000'000;
constexpr const char* kAppId = "048E8BFF5F7891FD18529181879F3A36";

// A record of the SDK.
Json::JObjectPtr Record(const char* type, const char* sid, std::int64_t time) {
  // The session id is written even when empty, so a test can build a record that belongs to no
  // session. A later Set of the same member replaces the value given here, which the cases with a
  // bad time rely on.
  auto record = Json::JObject::New();
  record->Set("type", type);
  record->Set("sid", sid);
  record->Set("time", time);
  return record;
}

// The params text is parsed, so it travels as nested JSON and not as a quoted string. A list such
// as [1] parses as well and reaches the server, which is what the refusal test needs.
Json::JObjectPtr EventRecord(const char* sid, std::int64_t time, const char* id, const std::string& params) {
  auto record = Record("event", sid, time);
  record->Set("id", id);
  record->Set("params", Json::JToken::Parse(params));
  return record;
}

// The app is the last argument because nearly every batch here is for kAppId; a caller can also
// overwrite "appId" in the object it gets back.
Json::JObjectPtr Batch(const std::string& device, const std::string& id, std::vector<Json::JObjectPtr> records,
                       const std::string& app = kAppId) {
  auto batch = Json::JObject::New();
  batch->Set("appId", app);
  batch->Set("device", device);
  batch->Set("batch", id);
  auto list = Json::JArray::New();
  for (auto& record : records) list->Add(record);
  batch->Set("records", list);
  return batch;
}

// A session of `device` from `start` lasting `seconds`, with a level start and, when won, a win.
Json::JObjectPtr PlayedSession(const std::string& device, const std::string& sid, std::int64_t start,
                               std::int64_t seconds, int level, bool won) {
  auto startRecord = Record("start", sid.c_str(), start);
  startRecord->Set("channel", "desktop");
  startRecord->Set("account", device);
  std::vector<Json::JObjectPtr> records = {startRecord};
  records.push_back(EventRecord(sid.c_str(), start + 5, "开局", R"({"level":)" + std::to_string(level) + "}"));
  if (won) {
    // The win is placed at start + 60 whatever the session's length, so a session of 10 seconds
    // has its win after its end.
    records.push_back(EventRecord(sid.c_str(), start + 60, "过关", R"({"level":)" + std::to_string(level) + "}"));
  }
  records.push_back(Record("end", sid.c_str(), start + seconds));
  // The batch id is derived from the session id. Two sessions of one device therefore need
  // different ids, or the second batch would count as a repeat of the first and store nothing.
  return Batch(device, "b-" + sid, records);
}

// Sends batches to the running server and then looks into its database file directly, so a test
// checks both the answer and what was really stored.
class AnalyticsServiceTest : public ServerTest {
 protected:
  // The outcome of one request. Without any HTTP answer the status stays 0, so a comparison with
  // 200 or 400 fails instead of reading a missing result.
  struct Sent {
    int status = 0;
    Json::JObjectPtr json;
  };
  // Takes raw text, so that broken JSON can be sent too; the overload below turns an object into
  // text and comes here. The text travels as the form field "batch".
  Sent Send(const std::string& batch) const {
    auto client = Client();
    const auto result = client.Post("/analytics/batch", httplib::Params{{"batch", batch}});
    Sent sent;
    if (!result) return sent;
    sent.status = result->status;
    // A body that does not parse gives a null json, so tests check the pointer before they read
    // from it where the answer is in doubt.
    sent.json = Json::JObject::OptParse(result->body, nullptr);
    return sent;
  }
  Sent Send(const Json::JObjectPtr& batch) const { return Send(batch->ToString()); }

  // Opens its own connection to the server's database file and returns the first column of the
  // first row. The query has to yield a row: COUNT(*) does so even on an empty table, a plain
  // SELECT only when something matches.
  std::int64_t Rows(const char* sql) const {
    store::Database db = store::Database::Open(DbPath().string());
    store::Statement query = db.Prepare(sql);
    query.Step();
    return query.Int(0);
  }
  // Every analytics table's rows, as one comparable text.
  std::string AnalyticsRows() const {
    // The order is batches/sessions/accounts/events. "1/1/1/2" means one batch, one session, one
    // account and two events.
    return std::to_string(Rows("SELECT COUNT(*) FROM analytics_batches")) + "/" +
           std::to_string(Rows("SELECT COUNT(*) FROM analytics_sessions")) + "/" +
           std::to_string(Rows("SELECT COUNT(*) FROM analytics_accounts")) + "/" +
           std::to_string(Rows("SELECT COUNT(*) FROM analytics_events"));
  }
};

TEST_F(AnalyticsServiceTest, ABatchIsStoredOnceHoweverOftenItIsSent) {
  // The start record below names no account. The session's account 'DEV-1', expected further down,
  // can only come from this record, which shares the session id s1.
  auto account = Record("account", "s1", kT + 1);
  account->Set("id", "DEV-1");
  account->Set("name", "none");
  auto start = Record("start", "s1", kT);
  start->Set("channel", "desktop");
  const auto batch =
      Batch("DEV-1", "batch-1",
            {start, account, EventRecord("s1", kT + 10, "开局", R"({"level":3,"note":"x"})"),
             EventRecord("s1", kT + 70, "过关", R"({"level":3,"stars":2})"), Record("end", "s1", kT + 95)});
  Sent sent = Send(batch);
  ASSERT_EQ(sent.status, 200);
  ASSERT_NE(sent.json, nullptr);
  // All five records count as stored: the start, the account, two events and the end. They spread
  // over three tables, which is why the row counts differ from this number.
  EXPECT_EQ(sent.json->ToString(), R"({"ok":true,"stored":5,"duplicate":false})");
  EXPECT_EQ(AnalyticsRows(), "1/1/1/2");
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM analytics_sessions WHERE session_id = 's1' AND device = 'DEV-1' "
                 "AND channel = 'desktop' AND account = 'DEV-1' AND ended_at - started_at = 95"),
            1);
  // The level is lifted into its own column while the parameters stay whole, with their members in
  // the order sent.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM analytics_events WHERE event_id = '开局' AND level = 3 "
                 "AND params = '{\"level\":3,\"note\":\"x\"}'"),
            1);

  // Its answer was lost and the SDK sends it again: counted once.
  sent = Send(batch);
  ASSERT_EQ(sent.status, 200);
  EXPECT_EQ(sent.json->ToString(), R"({"ok":true,"stored":0,"duplicate":true})");
  EXPECT_EQ(AnalyticsRows(), "1/1/1/2");

  // The same batch id from another device is another batch.
  sent = Send(Batch("DEV-2", "batch-1", {EventRecord("", kT, "点击分享", "{}")}));
  EXPECT_EQ(sent.json->ToString(), R"({"ok":true,"stored":1,"duplicate":false})");
  // The event has an empty session id, so the batch and event counts grow by one while sessions
  // and accounts stay at 1.
  EXPECT_EQ(AnalyticsRows(), "2/1/1/3");
}

TEST_F(AnalyticsServiceTest, AnEndThatComesBeforeItsStartStillMakesTheSession) {
  // The end goes out first, in a batch of its own. The session row has to be made from it, and the
  // later start must fill in its time without losing the end: kT + 300 minus kT is 300.
  ASSERT_EQ(Send(Batch("D", "b2", {Record("end", "s9", kT + 300)})).status, 200);
  ASSERT_EQ(Send(Batch("D", "b1", {Record("start", "s9", kT)})).status, 200);
  EXPECT_EQ(Rows("SELECT ended_at - started_at FROM analytics_sessions WHERE session_id = 's9'"), 300);
}

TEST_F(AnalyticsServiceTest, RecordsOfUnknownTypesAreSkippedAndTheRestCounts) {
  const Sent sent =
      Send(Batch("D", "b1", {Record("teleport", "s1", kT), EventRecord("s1", kT, "开局", R"({"level":1})")}));
  ASSERT_EQ(sent.status, 200);
  EXPECT_EQ(sent.json->ToString(), R"({"ok":true,"stored":1,"duplicate":false})");
  // The skipped record is missing from "stored" but does not spoil the batch. The event names
  // session s1, yet no session row appears: an event alone does not make one.
  EXPECT_EQ(AnalyticsRows(), "1/0/0/1");
  // A level that is not a level number counts for no level, and its parameters are kept.
  ASSERT_EQ(Send(Batch("D", "b2",
                       {EventRecord("s1", kT, "开局", R"({"level":"seven"})"),
                        EventRecord("s1", kT, "开局", R"({"level":0})")}))
                .status,
            200);
  // Both "seven" and 0 end up as NULL. The event of the first batch has level 1 and is not among
  // the two.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM analytics_events WHERE level IS NULL"), 2);
}

TEST_F(AnalyticsServiceTest, BatchesThatBreakTheRulesAreRefusedAndStoreNothing) {
  // Builds a fresh batch on each call, so a case may change its copy without touching the others.
  // It is sent unchanged at the end of the test and accepted, which shows that the refusals come
  // from the changed part.
  const auto good = [] { return Batch("D", "b", {EventRecord("s", kT, "开局", R"({"level":1})")}); };
  const auto with = [&](const char* member, const Json::JTokenPtr& value) {
    auto batch = good();
    batch->Set(member, value);
    return batch->ToString();
  };
  const auto withRecord = [&](const Json::JObjectPtr& record) { return Batch("D", "b", {record})->ToString(); };
  std::vector<Json::JObjectPtr> tooMany;
  // Each record is about 43 bytes of JSON, roughly 430 KB together. The case expects 400 and not
  // 413, so the batch has to stay below the body limit and fail on the number of records.
  for (int i = 0; i < 10001; ++i) tooMany.push_back(Record("end", "s", kT));
  auto fraction = Record("end", "s", kT);
  fraction->Set("time", 1700000000.5);
  auto textTime = Record("end", "s", kT);
  textTime->Set("time", "1700000000");
  auto noId = Record("event", "s", kT);
  auto listParams = EventRecord("s", kT, "x", "[1]");
  // The wrapping adds 8 characters to the 9000, so the parameters are 9008 bytes as text, above
  // the 8192 of 8 KiB.
  auto bigParams = EventRecord("s", kT, "x", "{\"p\":\"" + std::string(9000, 'a') + "\"}");
  auto longName = Record("account", "s", kT);
  longName->Set("name", std::string(257, 'n'));
  struct Case {
    const char* name;
    std::string batch;
  };
  const std::vector<Case> cases = {
      {"not JSON", "{\"appId\":"},
      {"not an object", "[1,2]"},
      {"no appId",
       [&] {
         auto b = good();
         b->Remove("appId");
         return b->ToString();
       }()},
      {"appId a number", with("appId", Json::JToken::Create(5))},
      {"empty device", with("device", Json::JToken::Create(""))},
      {"device too long", with("device", Json::JToken::Create(std::string(129, 'd')))},
      {"batch id too long", with("batch", Json::JToken::Create(std::string(65, 'b')))},
      {"records not an array", with("records", Json::JObject::New())},
      {"no records", with("records", Json::JArray::New())},
      {"too many records", Batch("D", "b", tooMany)->ToString()},
      {"a record not an object", with("records", Json::JArray::Parse("[5]"))},
      {"a time with a fraction", withRecord(fraction)},
      {"a time as text", withRecord(textTime)},
      {"a time in 1990", withRecord(Record("end", "s", 631152000))},
      {"a start without a session", withRecord(Record("start", "", kT))},
      {"an event without an id", withRecord(noId)},
      {"parameters that are a list", withRecord(listParams)},
      {"parameters over 8 KiB", withRecord(bigParams)},
      {"a name over 256 bytes", withRecord(longName)},
  };
  // The tables are counted after every case, so a batch that was refused but partly written is
  // reported under its own name. The cases share device and batch id, which works because none of
  // them is ever stored.
  for (const Case& c : cases) {
    const Sent sent = Send(c.batch);
    EXPECT_EQ(sent.status, 400) << c.name;
    ASSERT_NE(sent.json, nullptr) << c.name;
    EXPECT_FALSE((*sent.json)["error"]->OptString("").empty()) << c.name;
    EXPECT_EQ(AnalyticsRows(), "0/0/0/0") << c.name;
  }

  // Not a form, or the field missing or twice.
  auto client = Client();
  // The content is a good batch here and in the next two requests; only the way it is wrapped is
  // wrong.
  auto result = client.Post("/analytics/batch", good()->ToString(), "application/json");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 400);
  result = client.Post("/analytics/batch", httplib::Params{{"other", good()->ToString()}});
  EXPECT_EQ(result->status, 400);
  result =
      client.Post("/analytics/batch", httplib::Params{{"batch", good()->ToString()}, {"batch", good()->ToString()}});
  EXPECT_EQ(result->status, 400);
  // Above the body limit: 413 before anything is read.
  result = client.Post("/analytics/batch", httplib::Params{{"batch", std::string(3 * 1024 * 1024, 'x')}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 413);
  EXPECT_EQ(AnalyticsRows(), "0/0/0/0");
  // And the good one goes through.
  EXPECT_EQ(Send(good()).status, 200);
}

// Runs the admin command in-process on a database file of its own, without an HTTP server.
class StatsTest : public ::testing::Test {
 protected:
  int Stats(std::vector<std::string> args, std::string& out, std::int64_t now) {
    // The database option and the command name go in front, so a test passes only the options of
    // `stats` itself.
    args.insert(args.begin(), {"--db", Db(), "stats"});
    std::ostringstream text;
    std::ostringstream errors;
    // The clock is passed in, which fixes the last day of the period and lets the expected table
    // hold literal dates. Normal and error text are joined, so a failed run shows its message in
    // the test output.
    const int status = RunAdmin(args, text, errors, [now] { return now; });
    out = text.str() + errors.str();
    return status;
  }
  std::string Db() const { return (dir_.Path() / "stats.db").string(); }

  TempDir dir_;
};

TEST_F(StatsTest, TheDesignersTableOfPlayersSessionsAndLevels) {
  // Day 1 (2023-11-13): two devices, three sessions (one never ended); day 2: one device; and a session
  // of another app, and one from before the period, that count nowhere.
  const std::int64_t day1 = (kT / kDay - 1) * kDay + 3600;
  const std::int64_t day2 = day1 + kDay;
  {
    // The repository lives in this block only, so it is closed before the command opens the same
    // file.
    store::SqliteRepository repository(Db());
    // Copies the JSON form into the store's own types, so the builders above serve here as well.
    // Channel and account are not copied; the expected table does not need them.
    const auto save = [&](const Json::JObjectPtr& json) {
      store::AnalyticsBatch batch;
      batch.appId = (*json)["appId"]->OptString("");
      batch.device = (*json)["device"]->OptString("");
      batch.batchId = (*json)["batch"]->OptString("");
      for (const Json::JTokenPtr& token : *(*json)["records"]->AsArray()) {
        const Json::JObjectPtr r = token->AsObject();
        store::AnalyticsRecord record;
        record.type = (*r)["type"]->OptString("");
        record.sessionId = (*r)["sid"]->OptString("");
        record.time = (*r)["time"]->OptLong(0);
        record.eventId = (*r)["id"]->OptString("");
        if (record.type == "event") {
          record.params = (*r)["params"]->ToString();
          record.level = (*(*r)["params"]->AsObject())["level"]->OptLong(0);
        }
        batch.records.push_back(record);
      }
      // Every batch is saved with the same receive time kT, yet the table shows two days: the day
      // comes from the times in the records.
      repository.SaveAnalytics(batch, kT);
    };
    save(PlayedSession("A", "a1", day1, 300, 1, true));
    save(PlayedSession("A", "a2", day1 + 4000, 200, 2, false));
    save(PlayedSession("B", "b1", day1 + 8000, 700, 1, false));
    save(Batch("B", "b-open", {Record("start", "b2", day1 + 9000)}));  // never ended
    save(PlayedSession("A", "a3", day2, 3725, 2, true));
    save(PlayedSession("A", "old", day1 - 20 * kDay, 50, 1, true));
    auto other = PlayedSession("C", "c1", day1, 10, 9, true);
    other->Set("appId", "OTHER");
    save(other);
  }
  std::string out;
  ASSERT_EQ(Stats({"--app", kAppId}, out, kT), 0) << out;
  // The default period is 14 days including today. On the 13th the open session counts among the
  // four but not in the average: (300 + 200 + 700) / 3 = 400 seconds, or 6m 40s. The 3725 seconds
  // of the 14th print as 1h 02m, without the 5 seconds left. Level 1 is started in a1 and b1 and
  // won in a1, hence 50%.
  EXPECT_EQ(out, std::string("analytics of app ") + kAppId +
                     ", UTC days 2023-11-01 to 2023-11-14\n"
                     "day          players  sessions  average session\n"
                     "2023-11-13         2         4           6m 40s\n"
                     "2023-11-14         1         1           1h 02m\n"
                     "level    starts      wins  win rate\n"
                     "    1         2         1       50%\n"
                     "    2         2         1       50%\n");

  // The last day alone, every app.
  ASSERT_EQ(Stats({"--days", "1"}, out, kT), 0) << out;
  // The session of app OTHER started on the 13th, so it stays out by its day although no app is
  // chosen. Only a3 remains, with level 2 started and won.
  EXPECT_EQ(out,
            "analytics of every app, UTC days 2023-11-14 to 2023-11-14\n"
            "day          players  sessions  average session\n"
            "2023-11-14         1         1           1h 02m\n"
            "level    starts      wins  win rate\n"
            "    2         1         1      100%\n");

  // Nothing in the period.
  ASSERT_EQ(Stats({"--app", "NOBODY"}, out, kT), 0) << out;
  // An empty period is not an error: the status is 0 and each of the two tables says that it has
  // nothing.
  EXPECT_NE(out.find("(no sessions)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("(no level starts or wins)\n"), std::string::npos) << out;

  // Bad options are usage errors.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--days", "0"}, {"--days", "x"}, {"--start-event", ""}, {"extra"}}) {
    EXPECT_EQ(Stats(bad, out, kT), 2) << bad[0];
  }
}

}  // namespace
}  // namespace server::testing
