/*
 * Tests the SQLite layer directly, from the connection, its statements and transactions up to the
 * repository, without HTTP. Each test works on a new file in its own temporary directory. Several
 * open that file a second time through Database, to prepare a state that the repository would not
 * make itself or to look at the tables behind its back. Inner blocks close one connection before
 * the next step opens the file again.
 */
#include <gtest/gtest.h>

#include "server/store/Sqlite.h"
#include "server/store/SqliteRepository.h"
#include "server/store/SqliteSchema.h"
#include "tests/server/ServerTestSupport.h"

namespace server::store {
namespace {

using server::testing::TempDir;

std::int64_t Count(Database& db, const char* sql) {
  Statement query = db.Prepare(sql);
  query.Step();
  return query.Int(0);
}

TEST(StoreTest, NewDatabaseIsMigratedOnceAndUsesWal) {
  TempDir dir;
  const std::string path = (dir.Path() / "a.db").string();
  { SqliteRepository first(path); }
  { SqliteRepository second(path); }
  Database db = Database::Open(path);
  EXPECT_EQ(SchemaVersion(db), LatestSchemaVersion());
  // The table has one row for each migration applied. With the count equal to the version, the
  // second opening above has added none.
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM schema_migrations"), LatestSchemaVersion());
  Statement mode = db.Prepare("PRAGMA journal_mode");
  ASSERT_TRUE(mode.Step());
  EXPECT_EQ(mode.Text(0), "wal");
}

TEST(StoreTest, OldDatabaseIsBroughtForwardKeepingItsData) {
  TempDir dir;
  const std::string path = (dir.Path() / "old.db").string();
  {
    Database db = Database::Open(path);
    // Stops after the first migration to build a file as an older program would have left it.
    Migrate(db, 1);
    EXPECT_EQ(SchemaVersion(db), 1);
    db.Execute(
        "INSERT INTO products(app_id, product_id, name, payload, info, us_price, cn_price, updated_at) "
        "VALUES ('APP', 7, 'Old pack', '[[1000,5]]', '{}', 0.5, 3, 1)");
    // Proves that the table is missing at this point, so the AddCode at the end can only work if
    // opening the repository created it.
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'redeem_codes'"), 0);
  }
  SqliteRepository repository(path);
  const auto products = repository.Products(std::string("APP"), false);
  ASSERT_EQ(products.size(), 1u);
  EXPECT_EQ(products[0].name, "Old pack");
  RedeemCode code;
  code.appId = "APP";
  code.code = "NEW";
  code.rewards = R"([["coin",1]])";
  EXPECT_TRUE(repository.AddCode(code));
}

TEST(StoreTest, RefusesADatabaseOfANewerProgram) {
  TempDir dir;
  const std::string path = (dir.Path() / "new.db").string();
  {
    // Opened once so that the tables exist; the next block then adds a version that this program
    // does not know.
    SqliteRepository repository(path);
  }
  {
    Database db = Database::Open(path);
    db.Execute("INSERT INTO schema_migrations(version, name, applied_at) VALUES (999, 'future', 0)");
  }
  // The constructor itself must throw. Working on with an unknown schema could damage the newer
  // program's data.
  EXPECT_THROW(SqliteRepository repository(path), SqliteError);
}

TEST(StoreTest, TransactionRollsBackUnlessCommitted) {
  TempDir dir;
  Database db = Database::Open((dir.Path() / "t.db").string());
  db.Execute("CREATE TABLE t (v INTEGER)");
  // The exception leaves the block before Commit, so the destructor of txn runs first and has to
  // undo the insert. The catch is there just to let the test go on.
  try {
    Transaction txn(db, Transaction::Kind::Write, Durability::Disk);
    db.Prepare("INSERT INTO t(v) VALUES (?1)").Bind(1, 1).Run();
    throw std::runtime_error("stop");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM t"), 0);
  {
    Transaction txn(db, Transaction::Kind::Write, Durability::Disk);
    db.Prepare("INSERT INTO t(v) VALUES (?1)").Bind(1, 2).Run();
    txn.Commit();
  }
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM t"), 1);
  // A synced transaction puts the connection back to its usual durability.
  EXPECT_EQ(Count(db, "PRAGMA synchronous"), 1);
}

TEST(StoreTest, SameStatementCanBeLeasedTwiceAtOnce) {
  TempDir dir;
  Database db = Database::Open((dir.Path() / "n.db").string());
  db.Execute("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2), (3);");
  // Both loops prepare exactly this text. If they were given the same underlying statement,
  // binding and stepping the inner one would upset the outer one's position.
  const char* sql = "SELECT v FROM t WHERE v >= ?1 ORDER BY v";
  Statement outer = db.Prepare(sql);
  outer.Bind(1, 1);
  std::vector<std::int64_t> pairs;
  while (outer.Step()) {
    Statement inner = db.Prepare(sql);
    inner.Bind(1, outer.Int(0));
    while (inner.Step()) pairs.push_back(outer.Int(0) * 10 + inner.Int(0));
  }
  // The outer row 1 meets 1, 2 and 3, row 2 meets 2 and 3, and row 3 only itself; each pair is
  // written as outer * 10 + inner.
  EXPECT_EQ(pairs, (std::vector<std::int64_t>{11, 12, 13, 22, 23, 33}));
}

TEST(StoreTest, TextFromOutsideIsStoredAsItIs) {
  TempDir dir;
  SqliteRepository repository((dir.Path() / "i.db").string());
  Product product;
  // The quotes would end a string literal if the text were pasted into the SQL. The value is used
  // for the insert and again as a filter, so both paths are covered.
  product.appId = "APP'; DROP TABLE products; --";
  product.id = 1;
  product.name = "Robert'); DELETE FROM orders; --";
  repository.UpsertProduct(product, 1);
  const auto products = repository.Products(product.appId, false);
  ASSERT_EQ(products.size(), 1u);
  EXPECT_EQ(products[0].name, product.name);
  // Asked without an app id, the table is still there and holds the one product.
  EXPECT_EQ(repository.Products(std::nullopt, true).size(), 1u);
}

TEST(StoreTest, ReportsTieEntriesToTheirSessionsDevice) {
  TempDir dir;
  SqliteRepository repository((dir.Path() / "r.db").string());
  // Only this first report says which device it comes from. The later one carries no identity, so
  // its entries can be placed only through the session id S1.
  Report open;
  open.identity = DeviceIdentity{"APP", "linux", "100.0", "D1", "{}"};
  open.entries.push_back({"open", "S1", 10, "", "", R"({"type":"open","sid":"S1","time":10})"});
  EXPECT_EQ(repository.SaveReport(open, 100).appId, std::optional<std::string>("APP"));

  Report later;
  later.entries.push_back({"login", "S1", 12, "U1", "Li", R"({"type":"login","sid":"S1","time":12,"uid":"U1"})"});
  later.entries.push_back({"close", "S1", 20, "", "", R"({"type":"close","sid":"S1","time":20})"});
  const ReportOutcome outcome = repository.SaveReport(later, 101);
  EXPECT_EQ(outcome.appId, std::optional<std::string>("APP"));
  EXPECT_EQ(outcome.stored, 2);
  // Delivered again after a lost answer: stored once.
  const ReportOutcome again = repository.SaveReport(later, 102);
  // The same two entries under a new arrival time are still duplicates, so the time of arrival
  // plays no part in telling entries apart.
  EXPECT_EQ(again.stored, 0);
  EXPECT_EQ(again.duplicates, 2);

  const auto sessions = repository.ListSessions({});
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].udid, std::optional<std::string>("D1"));
  // The account comes from the login entry, as the opening one had none.
  EXPECT_EQ(sessions[0].uid, std::optional<std::string>("U1"));
  // The times are those inside the entries, 10 and 20, not the arrival times 100 to 102.
  EXPECT_EQ(sessions[0].openedAt, std::optional<std::int64_t>(10));
  EXPECT_EQ(sessions[0].closedAt, std::optional<std::int64_t>(20));
  // One entry from the first report and two from the second; the repeated delivery adds nothing.
  EXPECT_EQ(sessions[0].entries, 3);
  Database db = Database::Open((dir.Path() / "r.db").string());
  // Counts the rows themselves: the login and close entries must have taken over the app and
  // device of their session.
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM session_logs WHERE app_id = 'APP' AND udid = 'D1'"), 3);
}

}  // namespace
}  // namespace server::store

namespace server::store {
namespace {

// Writes that meet in one group commit stay apart: a failing one is undone alone and reports its own
// error; the others are committed and answered.
TEST(StoreTest, FailingWriteInAGroupSpoilsNoOther) {
  TempDir dir;
  SqliteRepository repository((dir.Path() / "g.db").string());
  Product product;
  product.appId = "APP";
  product.id = 1;
  product.name = "Gems";
  repository.UpsertProduct(product, 1);
  std::atomic<int> created = 0;
  std::atomic<int> refused = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    // All threads use the one repository, so their writes can meet. Even threads send valid orders
    // and odd ones orders with a count of 0, which mixes good and bad writes.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        NewOrder order;
        order.appId = "APP";
        order.udid = std::to_string(t);
        order.productId = 1;
        // The schema refuses a count below 1 (the service checks it before, this goes around it).
        order.count = t % 2 == 0 ? 1 : 0;
        // Caught inside the thread, because an exception that leaves a thread's function ends the
        // whole program.
        try {
          if (repository.CreateOrder(order, 2)) ++created;
        } catch (const SqliteError& error) {
          // The code must be the constraint error of this very order, not a general failure of the
          // group.
          EXPECT_EQ(error.Code(), SQLITE_CONSTRAINT) << error.what();
          ++refused;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Eight even threads with 20 orders each make 160, and the eight odd ones are refused as often.
  // A good order lost with a bad neighbour would lower the first figure.
  EXPECT_EQ(created, 160);
  EXPECT_EQ(refused, 160);
  OrderFilter all;
  // Above the 320 attempts, so the listing cannot hide an order that should not be there.
  all.limit = 1000;
  const auto orders = repository.ListOrders(all);
  EXPECT_EQ(orders.size(), 160u);
  for (const Order& order : orders) EXPECT_EQ(order.count, 1);
}

}  // namespace
}  // namespace server::store
