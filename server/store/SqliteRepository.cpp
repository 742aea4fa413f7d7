/*
 * Keeps sessions, logs, configuration, products, orders, redeem codes, feedback, patches and
 * analytics in one SQLite file. Methods that change data pass a function to Write; queued jobs are
 * gathered by Submit, and one calling thread at a time runs a whole group in a single transaction
 * on the writer connection. Reads borrow a pooled connection through ReaderLease, beside the
 * writer, and a background thread copies the WAL back into the database file. Checks that decide a
 * change are made inside the same job, so another writer cannot come between.
 */
#include "server/store/SqliteRepository.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <utility>

#include "server/Random.h"
#include "server/store/SqliteSchema.h"
#include "server/store/SqliteWrite.h"

namespace server::store {
namespace {

constexpr const char* kOrderColumns =
    "order_id, app_id, pkg_type, udid, uid, product_id, product_name, payload, count, us_price, cn_price, "
    "pay_type, status, created_at, paid_at, delivered_at, store_transaction";

// Orders are read with the columns in kOrderColumns' order, from `first` on.
Order ReadOrder(const Statement& row, int first = 0) {
  // Columns are read by position, so the column lists in FindOrder, TakePaidOrders and ListOrders
  // must all keep this order. A new column goes at the end of each list and gets the next number
  // here.
  Order order;
  order.id = row.Text(first + 0);
  order.appId = row.Text(first + 1);
  order.pkgType = row.Text(first + 2);
  order.udid = row.Text(first + 3);
  order.uid = row.Text(first + 4);
  order.productId = row.Int(first + 5);
  order.productName = row.Text(first + 6);
  order.payload = row.Text(first + 7);
  order.count = row.Int(first + 8);
  order.usPrice = row.Real(first + 9);
  order.cnPrice = row.Real(first + 10);
  order.payType = row.Text(first + 11);
  // A status text that OrderStatusFromString does not know is read as Pending instead of failing
  // the whole query.
  order.status = OrderStatusFromString(row.Text(first + 12)).value_or(OrderStatus::Pending);
  order.createdAt = row.Int(first + 13);
  order.paidAt = row.OptInt(first + 14);
  order.deliveredAt = row.OptInt(first + 15);
  order.storeTransaction = row.Text(first + 16);
  return order;
}

// Shared by kSelectProduct and the query in Products; both must list the columns in the order read
// here.
Product ReadProduct(const Statement& row) {
  Product product;
  product.appId = row.Text(0);
  product.id = row.Int(1);
  product.name = row.Text(2);
  product.payload = row.Text(3);
  product.info = row.Text(4);
  product.usPrice = row.Real(5);
  product.cnPrice = row.Real(6);
  product.appStoreId = row.Text(7);
  product.googlePlayId = row.Text(8);
  product.order = row.Int(9);
  product.active = row.Int(10) != 0;
  product.updatedAt = row.Int(11);
  return product;
}

constexpr const char* kSelectProduct =
    "SELECT app_id, product_id, name, payload, info, us_price, cn_price, app_store_id, google_play_id, "
    "sort_order, active, updated_at FROM products WHERE app_id = ?1 AND product_id = ?2";

// Returns inactive products too: UpsertProduct needs them as the previous state, and CreateOrder
// tests the active flag itself.
std::optional<Product> FindProduct(Database& db, const std::string& appId, std::int64_t id) {
  Statement query = db.Prepare(kSelectProduct);
  query.Bind(1, appId).Bind(2, id);
  if (!query.Step()) return std::nullopt;
  return ReadProduct(query);
}

std::optional<Order> FindOrder(Database& db, const std::string& orderId) {
  Statement query = db.Prepare(
      "SELECT order_id, app_id, pkg_type, udid, uid, product_id, product_name, payload, count, us_price, "
      "cn_price, pay_type, status, created_at, paid_at, delivered_at, store_transaction "
      "FROM orders WHERE order_id = ?1");
  query.Bind(1, orderId);
  if (!query.Step()) return std::nullopt;
  return ReadOrder(query);
}

std::vector<FeedbackReply> RepliesOf(Database& db, std::int64_t feedbackId) {
  Statement query = db.Prepare(
      "SELECT id, message, created_at, read_at FROM feedback_replies WHERE feedback_id = ?1 ORDER BY id");
  query.Bind(1, feedbackId);
  std::vector<FeedbackReply> replies;
  while (query.Step()) {
    replies.push_back({query.Int(0), query.Text(1), query.Int(2), query.OptInt(3)});
  }
  return replies;
}

FeedbackMessage ReadFeedback(const Statement& row) {
  FeedbackMessage message;
  message.id = row.Int(0);
  message.appId = row.Text(1);
  message.udid = row.Text(2);
  message.uid = row.Text(3);
  message.text = row.Text(4);
  message.createdAt = row.Int(5);
  return message;
}

}  // namespace

// These words are the values stored in orders.status. The SQL in CreateOrder, MarkPaid and
// TakePaidOrders spells them out as literals, so a change here must also be made there, in
// OrderStatusFromString and in the stored rows.
std::string_view ToString(OrderStatus status) {
  switch (status) {
    case OrderStatus::Pending: return "pending";
    case OrderStatus::Paid: return "paid";
    case OrderStatus::Delivered: return "delivered";
  }
  return "pending";
}

std::optional<OrderStatus> OrderStatusFromString(std::string_view text) {
  if (text == "pending") return OrderStatus::Pending;
  if (text == "paid") return OrderStatus::Paid;
  if (text == "delivered") return OrderStatus::Delivered;
  return std::nullopt;
}

// The file is opened and migrated before the checkpoint thread starts, and the thread comes last
// because it uses members that must already be built. path_ has to be declared before writer_ in
// the class, since members are initialised in declaration order and writer_ opens path_.
SqliteRepository::SqliteRepository(const std::filesystem::path& file)
    : path_(file.string()), writer_(Database::Open(path_)) {
  Migrate(writer_);
  // With automatic checkpoints off, no commit on this connection has to stop and copy the WAL;
  // CheckpointLoop does that work. The limit of 67108864 bytes (64 * 1024 * 1024) is the size a
  // larger WAL file is cut back to once it starts over.
  writer_.Execute("PRAGMA wal_autocheckpoint=0; PRAGMA journal_size_limit=67108864;");
  checkpointer_ = std::thread([this] { CheckpointLoop(); });
}

SqliteRepository::~SqliteRepository() {
  {
    // closing_ changes under the mutex, so the loop either sees it before it waits or is already
    // waiting when the notification comes. Without the lock the notification could fall in
    // between, and closing would take up to another 500 ms.
    std::lock_guard lock(checkpointMutex_);
    closing_ = true;
  }
  checkpointWake_.notify_all();
  // The thread uses path_, the mutex and the condition variable, so it must have ended before the
  // members are destroyed.
  checkpointer_.join();
}

// Wakes about every 500 ms, copies what it can from the WAL into the database and sleeps again,
// until closing_ is set. An early or spurious wake-up costs just one extra checkpoint.
void SqliteRepository::CheckpointLoop() {
  // A connection of its own: a passive checkpoint waits for no one and no one waits for it.
  std::optional<Database> db;
  std::unique_lock lock(checkpointMutex_);
  while (!closing_) {
    checkpointWake_.wait_for(lock, std::chrono::milliseconds(500));
    if (closing_) break;
    // The mutex is free during the checkpoint, so the destructor can set closing_ at once; it is
    // taken again before the loop condition reads the flag.
    lock.unlock();
    try {
      // Opened inside the try block, so a failed open is tried again in the next round.
      if (!db) db.emplace(Database::Open(path_));
      db->Execute("PRAGMA wal_checkpoint(PASSIVE)");
    } catch (const SqliteError&) {
      // A busy or failing checkpoint only lets the WAL grow; the next round tries again.
    }
    lock.lock();
  }
}

// Group commit. A caller that finds no leader becomes one, and callers that arrive while its batch
// runs queue up and sleep. Say A leads alone while B and C arrive: A finishes, makes B the leader
// and returns, then B commits B and C in one transaction and wakes C. One leader at a time means
// writer_ needs no lock of its own. The queue holds plain pointers, so a job must live until
// Submit returns.
void SqliteRepository::Submit(WriteJob& job) {
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(&job);
    // writing_ stays true from the choice of a leader until one finds the queue empty, so a job
    // queued in the meantime is sure to be picked up.
    if (!writing_) {
      writing_ = true;
      job.lead = true;
    }
  }
  // Woken once: either the job is committed, or this thread leads the next group.
  if (!job.lead) job.wake.acquire();
  // A woken thread finds done set when its job was in the finished group, and unset when it has
  // been chosen to lead.
  if (!job.done) {
    std::vector<WriteJob*> batch;
    {
      std::lock_guard lock(queueMutex_);
      // The leader's own job is still in the queue and comes out with the others. The swap keeps
      // the lock short and leaves an empty queue for callers that arrive during the batch.
      batch.swap(queue_);
    }
    RunBatch(batch);
    WriteJob* next = nullptr;
    {
      std::lock_guard lock(queueMutex_);
      for (WriteJob* queued : batch) queued->done = true;
      // Looking at the queue and clearing writing_ must happen under one lock. Otherwise a job
      // could be queued between the two steps, see writing_ still true and sleep with no leader
      // left to wake it.
      if (queue_.empty()) {
        writing_ = false;
      } else {
        next = queue_.front();
        next->lead = true;
      }
    }
    // A woken job's thread may return and free it at once: touch none after waking it.
    for (WriteJob* queued : batch) {
      if (queued != &job) queued->wake.release();
    }
    // next belongs to the following group, so its thread stays blocked and the pointer remains
    // valid until this release.
    if (next) next->wake.release();
  }
  // Throws in the thread that asked for the job; the others in the group look at their own error.
  if (job.error) std::rethrow_exception(job.error);
}

// Runs the group in one transaction with a savepoint around each job, so a job that throws loses
// its own changes and no others. Results become final at Commit: until then a job that ran without
// error can still fail with the group.
void SqliteRepository::RunBatch(const std::vector<WriteJob*>& batch) {
  Durability durability = Durability::Process;
  for (const WriteJob* queued : batch) {
    // One job that asks for Disk makes the whole group sync, since there is a single commit for
    // all.
    if (queued->durability == Durability::Disk) durability = Durability::Disk;
  }
  try {
    Transaction txn(writer_, Transaction::Kind::Write, durability);
    for (WriteJob* queued : batch) {
      writer_.Prepare("SAVEPOINT job").Run();
      try {
        queued->run(writer_);
        writer_.Prepare("RELEASE job").Run();
      } catch (...) {
        queued->error = std::current_exception();
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it,
        // so the next job starts at the outer level.
        writer_.Execute("ROLLBACK TO job; RELEASE job;");
      }
    }
    txn.Commit();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    for (WriteJob* queued : batch) {
      // The transaction as a whole failed, so jobs that had run well must report it too. A job
      // that had already failed keeps its own, more exact error.
      if (!queued->error) queued->error = failure;
    }
  }
}

// Takes the connection returned last, or opens one when none is idle. The pool has no upper bound:
// it grows to the largest number of leases held at the same moment.
SqliteRepository::ReaderLease::ReaderLease(SqliteRepository& owner) : owner_(owner) {
  {
    std::lock_guard lock(owner_.poolMutex_);
    if (!owner_.idleReaders_.empty()) {
      db_ = std::move(owner_.idleReaders_.back());
      owner_.idleReaders_.pop_back();
    }
  }
  // Opened after the pool lock is released, so a slow open does not hold up other readers.
  if (!db_) db_ = std::make_unique<Database>(Database::Open(owner_.path_));
}

SqliteRepository::ReaderLease::~ReaderLease() {
  // Methods declare the lease before their statements and transactions. C++ destroys in reverse
  // order, so bindings are cleared and a snapshot has ended before another thread can take the
  // connection.
  std::lock_guard lock(owner_.poolMutex_);
  owner_.idleReaders_.push_back(std::move(db_));
}

// For each entry it updates the session row, works out which app and device the session belongs
// to, and then stores the log row with that owner. The session must come first, because the owner
// lookup reads the row just written. A report sent twice repeats the session updates, while log
// rows that clash with stored ones are counted as duplicates.
ReportOutcome SqliteRepository::SaveReport(const Report& report, std::int64_t now) {
  return Write(Durability::Process, [&](Database& db) {
    ReportOutcome outcome;
    const DeviceIdentity* identity = report.identity ? &*report.identity : nullptr;
    if (identity) outcome.appId = identity->appId;
    // Owner (app, device) of each session met in this batch.
    std::unordered_map<std::string, std::pair<std::optional<std::string>, std::optional<std::string>>> owners;

    for (const LogEntry& entry : report.entries) {
      // An open with an identity overwrites the session's details. Other entries, an open without
      // identity included, fill in an app and device that are still missing.
      if (entry.type == "open" && identity) {
        db.Prepare(
              "INSERT INTO sessions(session_id, app_id, udid, pkg_type, pkg_version, info, opened_at, first_seen) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT(session_id) DO UPDATE SET "
              "app_id = excluded.app_id, udid = excluded.udid, pkg_type = excluded.pkg_type, "
              "pkg_version = excluded.pkg_version, info = excluded.info, opened_at = excluded.opened_at")
            .Bind(1, entry.sessionId)
            .Bind(2, identity->appId)
            .Bind(3, identity->udid)
            .Bind(4, identity->pkgType)
            .Bind(5, identity->pkgVersion)
            .Bind(6, identity->info)
            .Bind(7, entry.time)
            .Bind(8, now)
            .Run();
      } else {
        // The batch's identity fills in a session first seen through a heartbeat or a later entry.
        Statement upsert = db.Prepare(
            "INSERT INTO sessions(session_id, app_id, udid, first_seen) VALUES (?1, ?2, ?3, ?4) "
            "ON CONFLICT(session_id) DO UPDATE SET app_id = COALESCE(sessions.app_id, excluded.app_id), "
            "udid = COALESCE(sessions.udid, excluded.udid)");
        upsert.Bind(1, entry.sessionId).Bind(4, now);
        if (identity) {
          upsert.Bind(2, identity->appId).Bind(3, identity->udid);
        } else {
          // With NULL bound, COALESCE keeps the stored owner, or leaves a new session without one
          // until a later report names it.
          upsert.BindNull(2).BindNull(3);
        }
        upsert.Run();
        if (entry.type == "close") {
          db.Prepare("UPDATE sessions SET closed_at = ?2 WHERE session_id = ?1")
              .Bind(1, entry.sessionId)
              .Bind(2, entry.time)
              .Run();
        } else if (entry.type == "login") {
          db.Prepare("UPDATE sessions SET uid = ?2 WHERE session_id = ?1")
              .Bind(1, entry.sessionId)
              .Bind(2, entry.uid)
              .Run();
        }
      }

      auto owner = owners.find(entry.sessionId);
      // With an identity the batch itself names the owner and no query is needed. Without one, the
      // session row is read once and remembered, so fifty entries of one session cost one lookup.
      if (owner == owners.end() && identity) {
        owner = owners.emplace(entry.sessionId, std::pair(std::optional(identity->appId), std::optional(identity->udid)))
                    .first;
      }
      if (owner == owners.end()) {
        Statement query = db.Prepare("SELECT app_id, udid FROM sessions WHERE session_id = ?1");
        query.Bind(1, entry.sessionId);
        std::pair<std::optional<std::string>, std::optional<std::string>> found;
        if (query.Step()) {
          // IsNull is asked first because Text returns "" for NULL, and an unknown owner has to
          // stay NULL in the log row.
          if (!query.IsNull(0)) found.first = query.Text(0);
          if (!query.IsNull(1)) found.second = query.Text(1);
        }
        owner = owners.emplace(entry.sessionId, std::move(found)).first;
      }
      // When the report has no identity, the first entry whose session has a known app decides the
      // app of the outcome.
      if (!outcome.appId && owner->second.first) outcome.appId = owner->second.first;

      db.Prepare(
            "INSERT INTO session_logs(session_id, app_id, udid, type, time, uid, name, entry, report_time, "
            "received_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) ON CONFLICT DO NOTHING")
          .Bind(1, entry.sessionId)
          .Bind(2, owner->second.first)
          .Bind(3, owner->second.second)
          .Bind(4, entry.type)
          .Bind(5, entry.time)
          .Bind(6, entry.uid)
          .Bind(7, entry.name)
          .Bind(8, entry.json)
          .Bind(9, report.clientTime)
          .Bind(10, now)
          .Run();
      // ON CONFLICT DO NOTHING changes no row for an entry already stored, so Changes tells new
      // entries from repeated ones.
      if (db.Changes() == 1) {
        ++outcome.stored;
      } else {
        ++outcome.duplicates;
      }
    }
    return outcome;
  });
}

// A heartbeat may arrive before a report: it then creates the session with one beat and no owner,
// which SaveReport can fill in later. The first beat also counts as first_seen, as ?2 is used for
// both times.
void SqliteRepository::RecordAlive(const std::string& sessionId, std::int64_t now) {
  Write(Durability::Process, [&](Database& db) {
    db.Prepare(
          "INSERT INTO sessions(session_id, first_seen, last_alive, beats) VALUES (?1, ?2, ?2, 1) "
          "ON CONFLICT(session_id) DO UPDATE SET last_alive = excluded.last_alive, beats = sessions.beats + 1")
        .Bind(1, sessionId)
        .Bind(2, now)
        .Run();
  });
}

std::vector<SessionRow> SqliteRepository::ListSessions(const SessionFilter& filter) {
  ReaderLease db(*this);
  Statement query = db->Prepare(
      "SELECT session_id, app_id, udid, pkg_type, pkg_version, uid, opened_at, closed_at, last_alive, "
      "first_seen, beats, (SELECT COUNT(*) FROM session_logs l WHERE l.session_id = s.session_id) "
      "FROM sessions s WHERE (?1 IS NULL OR app_id = ?1) AND (?2 IS NULL OR udid = ?2) "
      "ORDER BY first_seen DESC, session_id LIMIT ?3");
  query.Bind(1, filter.appId).Bind(2, filter.udid).Bind(3, filter.limit);
  std::vector<SessionRow> rows;
  // Keeps a NULL column apart from empty text, which Text alone would not.
  const auto optText = [&](int column) -> std::optional<std::string> {
    if (query.IsNull(column)) return std::nullopt;
    return query.Text(column);
  };
  while (query.Step()) {
    SessionRow row;
    row.sessionId = query.Text(0);
    row.appId = optText(1);
    row.udid = optText(2);
    row.pkgType = optText(3);
    row.pkgVersion = optText(4);
    row.uid = optText(5);
    row.openedAt = query.OptInt(6);
    row.closedAt = query.OptInt(7);
    row.lastAlive = query.OptInt(8);
    row.firstSeen = query.Int(9);
    row.beats = query.Int(10);
    row.entries = query.Int(11);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Sorted by id, so entries come in the order they were stored, whatever their own times say.
std::vector<LogEntry> SqliteRepository::SessionLog(const std::string& sessionId) {
  ReaderLease db(*this);
  Statement query = db->Prepare(
      "SELECT type, session_id, time, uid, name, entry FROM session_logs WHERE session_id = ?1 ORDER BY id");
  query.Bind(1, sessionId);
  std::vector<LogEntry> entries;
  while (query.Step()) {
    entries.push_back({query.Text(0), query.Text(1), query.Int(2), query.Text(3), query.Text(4), query.Text(5)});
  }
  return entries;
}

std::vector<ConfigEntry> SqliteRepository::Config(const std::string& appId) {
  ReaderLease db(*this);
  Statement query = db->Prepare("SELECT key, value, updated_at FROM app_config WHERE app_id = ?1 ORDER BY key");
  query.Bind(1, appId);
  std::vector<ConfigEntry> entries;
  while (query.Step()) entries.push_back({query.Text(0), query.Text(1), query.Int(2)});
  return entries;
}

// Returns the value that was replaced, or nothing for a new key. The read happens in the same job
// as the write, so of two callers setting one key the second gets the first one's value back.
std::optional<std::string> SqliteRepository::SetConfig(const std::string& appId, const std::string& key,
                                                       const std::string& json, std::int64_t now) {
  return Write(Durability::Disk, [&](Database& db) {
    std::optional<std::string> previous;
    Statement query = db.Prepare("SELECT value FROM app_config WHERE app_id = ?1 AND key = ?2");
    query.Bind(1, appId).Bind(2, key);
    if (query.Step()) previous = query.Text(0);
    db.Prepare(
          "INSERT INTO app_config(app_id, key, value, updated_at) VALUES (?1, ?2, ?3, ?4) "
          "ON CONFLICT(app_id, key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at")
        .Bind(1, appId)
        .Bind(2, key)
        .Bind(3, json)
        .Bind(4, now)
        .Run();
    return previous;
  });
}

std::optional<std::string> SqliteRepository::UnsetConfig(const std::string& appId, const std::string& key) {
  return Write(Durability::Disk, [&](Database& db) -> std::optional<std::string> {
    // DELETE with RETURNING removes the row and hands back its value in one statement, so no
    // separate lookup is needed. The Run below steps past that row to complete the statement.
    Statement query = db.Prepare("DELETE FROM app_config WHERE app_id = ?1 AND key = ?2 RETURNING value");
    query.Bind(1, appId).Bind(2, key);
    if (!query.Step()) return std::nullopt;
    std::string previous = query.Text(0);
    query.Run();
    return previous;
  });
}

std::vector<Product> SqliteRepository::Products(const std::optional<std::string>& appId, bool includeInactive) {
  ReaderLease db(*this);
  Statement query = db->Prepare(
      "SELECT app_id, product_id, name, payload, info, us_price, cn_price, app_store_id, google_play_id, "
      "sort_order, active, updated_at FROM products WHERE (?1 IS NULL OR app_id = ?1) AND (?2 OR active = 1) "
      "ORDER BY app_id, sort_order, product_id");
  // Binding 1 makes the second condition true for each row; binding 0 leaves the test for active =
  // 1.
  query.Bind(1, appId).Bind(2, includeInactive ? 1 : 0);
  std::vector<Product> products;
  while (query.Step()) products.push_back(ReadProduct(query));
  return products;
}

// Saving a product also makes it active again, whatever product.active says, so this brings back
// one that RemoveProduct hid. The returned copy was read before the write and is empty for a new
// product.
std::optional<Product> SqliteRepository::UpsertProduct(const Product& product, std::int64_t now) {
  return Write(Durability::Disk, [&](Database& db) {
    std::optional<Product> previous = FindProduct(db, product.appId, product.id);
    db.Prepare(
          "INSERT INTO products(app_id, product_id, name, payload, info, us_price, cn_price, app_store_id, "
          "google_play_id, sort_order, active, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 1, ?11) "
          "ON CONFLICT(app_id, product_id) DO UPDATE SET name = excluded.name, payload = excluded.payload, "
          "info = excluded.info, us_price = excluded.us_price, cn_price = excluded.cn_price, "
          "app_store_id = excluded.app_store_id, google_play_id = excluded.google_play_id, "
          "sort_order = excluded.sort_order, active = 1, updated_at = excluded.updated_at")
        .Bind(1, product.appId)
        .Bind(2, product.id)
        .Bind(3, product.name)
        .Bind(4, product.payload)
        .Bind(5, product.info)
        .Bind(6, product.usPrice)
        .Bind(7, product.cnPrice)
        .Bind(8, product.appStoreId)
        .Bind(9, product.googlePlayId)
        .Bind(10, product.order)
        .Bind(11, now)
        .Run();
    return previous;
  });
}

// Hides the product instead of deleting its row. The active = 1 condition makes a second call
// return false and leaves the first removal time in updated_at.
bool SqliteRepository::RemoveProduct(const std::string& appId, std::int64_t id, std::int64_t now) {
  return Write(Durability::Disk, [&](Database& db) {
    db.Prepare("UPDATE products SET active = 0, updated_at = ?3 WHERE app_id = ?1 AND product_id = ?2 AND active = 1")
        .Bind(1, appId)
        .Bind(2, id)
        .Bind(3, now)
        .Run();
    return db.Changes() == 1;
  });
}

// Copies name, payload and prices from the product into the order, so later changes to the product
// do not alter what was ordered. A missing or inactive product gives an empty result and no order.
std::optional<Order> SqliteRepository::CreateOrder(const NewOrder& request, std::int64_t now) {
  return Write(Durability::Disk, [&](Database& db) -> std::optional<Order> {
    const std::optional<Product> product = FindProduct(db, request.appId, request.productId);
    if (!product || !product->active) return std::nullopt;
    Order order;
    order.appId = request.appId;
    order.pkgType = request.pkgType;
    order.udid = request.udid;
    order.uid = request.uid;
    order.productId = product->id;
    order.productName = product->name;
    order.payload = product->payload;
    order.count = request.count;
    order.usPrice = product->usPrice;
    order.cnPrice = product->cnPrice;
    order.payType = request.payType;
    order.status = OrderStatus::Pending;
    order.createdAt = now;
    // 128 random bits: a clash is not expected in the life of the universe, but is still not stored.
    for (int attempt = 0;; ++attempt) {
      order.id = RandomHex(16);
      Statement insert = db.Prepare(
          "INSERT INTO orders(order_id, app_id, pkg_type, udid, uid, product_id, product_name, payload, count, "
          "us_price, cn_price, pay_type, status, created_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 'pending', ?13) "
          "ON CONFLICT(order_id) DO NOTHING");
      insert.Bind(1, order.id)
          .Bind(2, order.appId)
          .Bind(3, order.pkgType)
          .Bind(4, order.udid)
          .Bind(5, order.uid)
          .Bind(6, order.productId)
          .Bind(7, order.productName)
          .Bind(8, order.payload)
          .Bind(9, order.count)
          .Bind(10, order.usPrice)
          .Bind(11, order.cnPrice)
          .Bind(12, order.payType)
          .Bind(13, order.createdAt)
          .Run();
      if (db.Changes() == 1) return order;
      // The ids of attempts 0 to 3 were all in use, four in total; the exception makes RunBatch
      // roll this job back.
      if (attempt == 3) throw SqliteError("no free order id", SQLITE_CONSTRAINT);
    }
  });
}

// Can be repeated: the first call moves a pending order to paid, and later calls report
// AlreadyPaid or AlreadyDelivered without touching the stored time or transaction. An unknown
// order id returns the default outcome without an order.
PayOutcome SqliteRepository::MarkPaid(const std::string& orderId, const std::string& storeTransaction,
                                      std::int64_t now) {
  return Write(Durability::Disk, [&](Database& db) {
    PayOutcome outcome;
    std::optional<Order> order = FindOrder(db, orderId);
    if (!order) return outcome;
    switch (order->status) {
      case OrderStatus::Pending:
        db.Prepare(
              "UPDATE orders SET status = 'paid', paid_at = ?2, store_transaction = ?3 "
              "WHERE order_id = ?1 AND status = 'pending'")
            .Bind(1, orderId)
            .Bind(2, now)
            .Bind(3, storeTransaction)
            .Run();
        order->status = OrderStatus::Paid;
        order->paidAt = now;
        order->storeTransaction = storeTransaction;
        outcome.result = PayResult::Paid;
        break;
      case OrderStatus::Paid: outcome.result = PayResult::AlreadyPaid; break;
      case OrderStatus::Delivered: outcome.result = PayResult::AlreadyDelivered; break;
    }
    outcome.order = std::move(order);
    return outcome;
  });
}

std::vector<Order> SqliteRepository::TakePaidOrders(const std::string& appId, const std::string& udid,
                                                    const std::string& uid, std::int64_t now) {
  // Nearly every call finds nothing to hand out: answer those from a reader, beside the writer. The
  // update below checks the status again under the write lock, so nothing is handed out twice.
  {
    ReaderLease db(*this);
    // An order matches by device or by user. The test ?3 <> '' keeps an empty uid from matching
    // the orders stored without one.
    Statement query = db->Prepare(
        "SELECT EXISTS (SELECT 1 FROM orders WHERE app_id = ?1 AND status = 'paid' AND udid = ?2) "
        "OR EXISTS (SELECT 1 FROM orders WHERE app_id = ?1 AND status = 'paid' AND ?3 <> '' AND uid = ?3)");
    query.Bind(1, appId).Bind(2, udid).Bind(3, uid);
    query.Step();
    if (query.Int(0) == 0) return {};
  }
  // Marks the orders delivered and returns them in one statement. Disk has the commit synced
  // before the caller gets the list; otherwise a power cut could bring the orders back as paid,
  // and they would be handed out again.
  std::vector<Order> orders = Write(Durability::Disk, [&](Database& db) {
    Statement update = db.Prepare(
        "UPDATE orders SET status = 'delivered', delivered_at = ?4 WHERE order_id IN ("
        "SELECT order_id FROM orders WHERE app_id = ?1 AND status = 'paid' AND udid = ?2 UNION "
        "SELECT order_id FROM orders WHERE app_id = ?1 AND status = 'paid' AND ?3 <> '' AND uid = ?3) "
        "RETURNING order_id, app_id, pkg_type, udid, uid, product_id, product_name, payload, count, us_price, "
        "cn_price, pay_type, status, created_at, paid_at, delivered_at, store_transaction");
    update.Bind(1, appId).Bind(2, udid).Bind(3, uid).Bind(4, now);
    std::vector<Order> taken;
    while (update.Step()) taken.push_back(ReadOrder(update));
    return taken;
  });
  // SQLite promises no order for RETURNING rows, so they are sorted here, after the write is over:
  // oldest payment first, then by creation time and id.
  std::sort(orders.begin(), orders.end(), [](const Order& a, const Order& b) {
    return std::tie(a.paidAt, a.createdAt, a.id) < std::tie(b.paidAt, b.createdAt, b.id);
  });
  return orders;
}

std::vector<Order> SqliteRepository::ListOrders(const OrderFilter& filter) {
  ReaderLease db(*this);
  Statement query = db->Prepare(
      "SELECT order_id, app_id, pkg_type, udid, uid, product_id, product_name, payload, count, us_price, "
      "cn_price, pay_type, status, created_at, paid_at, delivered_at, store_transaction FROM orders "
      "WHERE (?1 IS NULL OR app_id = ?1) AND (?2 IS NULL OR status = ?2) AND (?3 IS NULL OR udid = ?3) "
      "ORDER BY created_at DESC, order_id LIMIT ?4");
  std::optional<std::string> status;
  // Turns the enum into its stored text; without a status the variable stays empty, is bound as
  // NULL and switches the condition off.
  if (filter.status) status = std::string(ToString(*filter.status));
  query.Bind(1, filter.appId).Bind(2, status).Bind(3, filter.udid).Bind(4, filter.limit);
  std::vector<Order> orders;
  while (query.Step()) orders.push_back(ReadOrder(query));
  return orders;
}

// A code that already exists for the app is left as it is, with its count of uses, and the result
// is false.
bool SqliteRepository::AddCode(const RedeemCode& code) {
  return Write(Durability::Disk, [&](Database& db) {
    db.Prepare(
          "INSERT INTO redeem_codes(app_id, code, rewards, max_uses, used, expires_at, created_at) "
          "VALUES (?1, ?2, ?3, ?4, 0, ?5, ?6) ON CONFLICT DO NOTHING")
        .Bind(1, code.appId)
        .Bind(2, code.code)
        .Bind(3, code.rewards)
        .Bind(4, code.maxUses)
        .Bind(5, code.expiresAt)
        .Bind(6, code.createdAt)
        .Run();
    return db.Changes() == 1;
  });
}

std::vector<RedeemCode> SqliteRepository::ListCodes(const std::optional<std::string>& appId) {
  ReaderLease db(*this);
  Statement query = db->Prepare(
      "SELECT app_id, code, rewards, max_uses, used, expires_at, created_at FROM redeem_codes "
      "WHERE (?1 IS NULL OR app_id = ?1) ORDER BY app_id, code");
  query.Bind(1, appId);
  std::vector<RedeemCode> codes;
  while (query.Step()) {
    codes.push_back({query.Text(0), query.Text(1), query.Text(2), query.Int(3), query.Int(4), query.OptInt(5),
                     query.Int(6)});
  }
  return codes;
}

// The order of the checks decides the answer: unknown, expired, used by this device or user, used
// up. Someone who took the last use and tries again before the expiry therefore gets AlreadyUsed
// and not UsedUp. All of it runs in one write job, so two devices cannot both take the last use.
RedeemOutcome SqliteRepository::Redeem(const std::string& appId, const std::string& code, const std::string& udid,
                                       const std::string& uid, std::int64_t now) {
  return Write(Durability::Disk, [&](Database& db) {
    RedeemOutcome outcome;
    Statement query =
        db.Prepare("SELECT rewards, max_uses, used, expires_at FROM redeem_codes WHERE app_id = ?1 AND code = ?2");
    query.Bind(1, appId).Bind(2, code);
    if (!query.Step()) return outcome;
    const std::string rewards = query.Text(0);
    const std::int64_t maxUses = query.Int(1);
    const std::int64_t used = query.Int(2);
    const std::optional<std::int64_t> expiresAt = query.OptInt(3);
    // The expiry second is already too late: a code with expires_at 1000 works at 999 and not at
    // 1000.
    if (expiresAt && now >= *expiresAt) {
      outcome.result = RedeemResult::Expired;
      return outcome;
    }
    // Either a known device or a known user blocks a second use. Empty values are left out, or all
    // callers without a uid would count as one.
    Statement before = db.Prepare(
        "SELECT EXISTS (SELECT 1 FROM redeem_uses WHERE app_id = ?1 AND code = ?2 AND "
        "((?3 <> '' AND udid = ?3) OR (?4 <> '' AND uid = ?4)))");
    before.Bind(1, appId).Bind(2, code).Bind(3, udid).Bind(4, uid);
    before.Step();
    if (before.Int(0) != 0) {
      outcome.result = RedeemResult::AlreadyUsed;
      return outcome;
    }
    // With max_uses 3 and used 2 the call passes and the counter becomes 3; the next caller finds
    // 3 >= 3. A maximum of 0 admits nobody.
    if (used >= maxUses) {
      outcome.result = RedeemResult::UsedUp;
      return outcome;
    }
    // The use record and the counter change in one job, so a failure of either undoes both.
    db.Prepare("INSERT INTO redeem_uses(app_id, code, udid, uid, used_at) VALUES (?1, ?2, ?3, ?4, ?5)")
        .Bind(1, appId)
        .Bind(2, code)
        .Bind(3, udid)
        .Bind(4, uid)
        .Bind(5, now)
        .Run();
    db.Prepare("UPDATE redeem_codes SET used = used + 1 WHERE app_id = ?1 AND code = ?2")
        .Bind(1, appId)
        .Bind(2, code)
        .Run();
    outcome.result = RedeemResult::Redeemed;
    outcome.rewards = rewards;
    return outcome;
  });
}

std::int64_t SqliteRepository::AddFeedback(const std::string& appId, const std::string& udid,
                                           const std::string& uid, const std::string& text, std::int64_t now) {
  return Write(Durability::Process, [&](Database& db) {
    Statement insert = db.Prepare(
        "INSERT INTO feedback(app_id, udid, uid, message, created_at) VALUES (?1, ?2, ?3, ?4, ?5) RETURNING id");
    insert.Bind(1, appId).Bind(2, udid).Bind(3, uid).Bind(4, text).Bind(5, now);
    insert.Step();
    // The id comes with the first Step and is read before Run moves past the row.
    const std::int64_t id = insert.Int(0);
    insert.Run();
    return id;
  });
}

std::vector<FeedbackMessage> SqliteRepository::FeedbackThread(const std::string& appId, const std::string& udid,
                                                              const std::string& uid, bool markRead,
                                                              std::int64_t now) {
  // One function for both paths: it runs on a pooled reader for a plain look and on the writer
  // when replies are to be marked.
  const auto read = [&](Database& db) {
    // The newest 100 messages, shown oldest first.
    Statement query = db.Prepare(
        "SELECT id, app_id, udid, uid, message, created_at FROM feedback "
        "WHERE app_id = ?1 AND (udid = ?2 OR (?3 <> '' AND uid = ?3)) ORDER BY id DESC LIMIT 100");
    query.Bind(1, appId).Bind(2, udid).Bind(3, uid);
    std::vector<FeedbackMessage> messages;
    while (query.Step()) messages.push_back(ReadFeedback(query));
    std::reverse(messages.begin(), messages.end());
    for (FeedbackMessage& message : messages) message.replies = RepliesOf(db, message.id);
    return messages;
  };
  if (!markRead) {
    ReaderLease db(*this);
    // Messages and replies come from separate queries, so a read transaction makes them show the
    // same moment. It needs no Commit, as rolling back a read loses nothing.
    Transaction snapshot(*db, Transaction::Kind::Read);
    return read(*db);
  }
  return Write(Durability::Process, [&](Database& db) {
    // Read before the update, so replies seen for the first time still have no read time in the
    // returned list.
    std::vector<FeedbackMessage> messages = read(db);
    db.Prepare(
          "UPDATE feedback_replies SET read_at = ?4 WHERE read_at IS NULL AND feedback_id IN ("
          "SELECT id FROM feedback WHERE app_id = ?1 AND (udid = ?2 OR (?3 <> '' AND uid = ?3)))")
        .Bind(1, appId)
        .Bind(2, udid)
        .Bind(3, uid)
        .Bind(4, now)
        .Run();
    return messages;
  });
}

// The device and user condition is the same as in FeedbackThread and has to stay so: otherwise a
// reply could be reported as unread that reading the thread does not mark.
bool SqliteRepository::HasUnreadReply(const std::string& appId, const std::string& udid, const std::string& uid) {
  ReaderLease db(*this);
  Statement query = db->Prepare(
      "SELECT EXISTS (SELECT 1 FROM feedback_replies r JOIN feedback f ON f.id = r.feedback_id "
      "WHERE r.read_at IS NULL AND f.app_id = ?1 AND (f.udid = ?2 OR (?3 <> '' AND f.uid = ?3)))");
  query.Bind(1, appId).Bind(2, udid).Bind(3, uid);
  query.Step();
  return query.Int(0) != 0;
}

std::optional<FeedbackMessage> SqliteRepository::Reply(std::int64_t messageId, const std::string& text,
                                                       std::int64_t now) {
  return Write(Durability::Process, [&](Database& db) -> std::optional<FeedbackMessage> {
    Statement query =
        db.Prepare("SELECT id, app_id, udid, uid, message, created_at FROM feedback WHERE id = ?1");
    query.Bind(1, messageId);
    // An unknown message ends the call before a reply is stored for it.
    if (!query.Step()) return std::nullopt;
    FeedbackMessage message = ReadFeedback(query);
    db.Prepare("INSERT INTO feedback_replies(feedback_id, message, created_at) VALUES (?1, ?2, ?3)")
        .Bind(1, messageId)
        .Bind(2, text)
        .Bind(3, now)
        .Run();
    // Read after the insert on the same connection, so the new reply is in the list.
    message.replies = RepliesOf(db, messageId);
    return message;
  });
}

std::vector<FeedbackMessage> SqliteRepository::ListFeedback(const FeedbackFilter& filter) {
  ReaderLease db(*this);
  Transaction snapshot(*db, Transaction::Kind::Read);
  Statement query = db->Prepare(
      "SELECT id, app_id, udid, uid, message, created_at FROM feedback f WHERE (?1 IS NULL OR app_id = ?1) AND "
      "(?2 = 0 OR NOT EXISTS (SELECT 1 FROM feedback_replies r WHERE r.feedback_id = f.id)) "
      "ORDER BY id DESC LIMIT ?3");
  // Binding 0 makes ?2 = 0 true, which lets answered messages through.
  query.Bind(1, filter.appId).Bind(2, filter.unansweredOnly ? 1 : 0).Bind(3, filter.limit);
  std::vector<FeedbackMessage> messages;
  while (query.Step()) messages.push_back(ReadFeedback(query));
  for (FeedbackMessage& message : messages) message.replies = RepliesOf(*db, message.id);
  return messages;
}

namespace {

std::vector<PatchEntry> EntriesOf(Database& db, std::int64_t versionCode, std::int64_t patchVersion) {
  Statement query = db.Prepare(
      "SELECT name, version, md5, content_md5, size FROM patch_entries WHERE version_code = ?1 AND "
      "patch_version = ?2 ORDER BY name");
  query.Bind(1, versionCode).Bind(2, patchVersion);
  std::vector<PatchEntry> entries;
  while (query.Step()) {
    entries.push_back({query.Text(0), query.Int(1), query.Text(2), query.Text(3), query.Int(4)});
  }
  return entries;
}

PatchLevel ReadLevel(const Statement& row) {
  PatchLevel level;
  level.versionCode = row.Int(0);
  level.patchVersion = row.Int(1);
  level.info = row.Text(2);
  level.url = row.Text(3);
  level.createdAt = row.Int(4);
  return level;
}

}  // namespace

std::optional<PatchLevel> SqliteRepository::LatestPatchLevel(std::int64_t versionCode) {
  ReaderLease db(*this);
  // The level and its entries are read by two queries; the snapshot keeps a write that commits
  // between them from showing in the second.
  Transaction snapshot(*db, Transaction::Kind::Read);
  Statement query = db->Prepare(
      "SELECT version_code, patch_version, info, url, created_at FROM patch_levels WHERE version_code = ?1 "
      "ORDER BY patch_version DESC LIMIT 1");
  query.Bind(1, versionCode);
  if (!query.Step()) return std::nullopt;
  PatchLevel level = ReadLevel(query);
  level.entries = EntriesOf(*db, level.versionCode, level.patchVersion);
  return level;
}

std::vector<PatchLevel> SqliteRepository::PatchLevels(const std::optional<std::int64_t>& versionCode) {
  ReaderLease db(*this);
  Transaction snapshot(*db, Transaction::Kind::Read);
  Statement query = db->Prepare(
      "SELECT version_code, patch_version, info, url, created_at FROM patch_levels WHERE ?1 IS NULL OR "
      "version_code = ?1 ORDER BY version_code, patch_version");
  query.Bind(1, versionCode);
  std::vector<PatchLevel> levels;
  while (query.Step()) levels.push_back(ReadLevel(query));
  for (PatchLevel& level : levels) level.entries = EntriesOf(*db, level.versionCode, level.patchVersion);
  return levels;
}

// previous is the level the caller takes to be the newest. With 4 stored and previous 4 the new
// number is 5, but with 5 stored already the call throws. A version code without levels counts as
// 0, so its first level is 1. level.patchVersion and level.createdAt are not used; the computed
// number and now take their place.
std::int64_t SqliteRepository::PublishPatchLevel(const PatchLevel& level, const std::vector<PatchUpload>& files,
                                                 std::int64_t previous, std::int64_t now) {
  return Write(Durability::Disk, [&](Database& db) {
    Statement latest = db.Prepare("SELECT COALESCE(MAX(patch_version), 0) FROM patch_levels WHERE version_code = ?1");
    latest.Bind(1, level.versionCode);
    latest.Step();
    if (latest.Int(0) != previous) {
      throw std::runtime_error("patch level " + std::to_string(latest.Int(0)) + " of version code " +
                               std::to_string(level.versionCode) + " was published meanwhile; publish again");
    }
    const std::int64_t number = previous + 1;
    db.Prepare("INSERT INTO patch_levels(version_code, patch_version, info, url, created_at) VALUES (?1, ?2, ?3, ?4, ?5)")
        .Bind(1, level.versionCode)
        .Bind(2, number)
        .Bind(3, level.info)
        .Bind(4, level.url)
        .Bind(5, now)
        .Run();
    // Files go in before the entries, because the check below looks them up. Each takes the new
    // level's number as its version.
    for (const PatchUpload& file : files) {
      db.Prepare("INSERT INTO patch_files(version_code, name, version, md5, data) VALUES (?1, ?2, ?3, ?4, ?5)")
          .Bind(1, level.versionCode)
          .Bind(2, file.name)
          .Bind(3, number)
          .Bind(4, file.md5)
          .BindBlob(5, file.data)
          .Run();
    }
    for (const PatchEntry& entry : level.entries) {
      // An entry with an md5 must point to a stored file, uploaded now or earlier, of the same
      // name, version and md5. A miss throws and undoes the whole level, files included. Entries
      // without an md5 skip this check.
      if (!entry.md5.empty()) {
        Statement stored = db.Prepare(
            "SELECT 1 FROM patch_files WHERE version_code = ?1 AND name = ?2 AND version = ?3 AND md5 = ?4");
        stored.Bind(1, level.versionCode).Bind(2, entry.name).Bind(3, entry.version).Bind(4, entry.md5);
        if (!stored.Step()) throw std::runtime_error("no stored file for the patch " + entry.name);
      }
      db.Prepare(
            "INSERT INTO patch_entries(version_code, patch_version, name, version, md5, content_md5, size) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
          .Bind(1, level.versionCode)
          .Bind(2, number)
          .Bind(3, entry.name)
          .Bind(4, entry.version)
          .Bind(5, entry.md5)
          .Bind(6, entry.contentMd5)
          .Bind(7, entry.size)
          .Run();
    }
    return number;
  });
}

std::optional<std::string> SqliteRepository::PatchFile(std::int64_t versionCode, const std::string& name,
                                                       std::int64_t version) {
  ReaderLease db(*this);
  Statement query =
      db->Prepare("SELECT data FROM patch_files WHERE version_code = ?1 AND name = ?2 AND version = ?3");
  query.Bind(1, versionCode).Bind(2, name).Bind(3, version);
  // A missing file gives no value, while a stored file of zero bytes gives an empty string.
  if (!query.Step()) return std::nullopt;
  return query.Blob(0);
}

void SqliteRepository::SetPackage(const AppPackage& package) {
  Write(Durability::Disk, [&](Database& db) {
    db.Prepare(
          "INSERT INTO app_packages(version_code, url, info, created_at) VALUES (?1, ?2, ?3, ?4) "
          "ON CONFLICT(version_code) DO UPDATE SET url = excluded.url, info = excluded.info, "
          "created_at = excluded.created_at")
        .Bind(1, package.versionCode)
        .Bind(2, package.url)
        .Bind(3, package.info)
        .Bind(4, package.createdAt)
        .Run();
  });
}

// Newest means the highest version code, not the latest created_at.
std::optional<AppPackage> SqliteRepository::NewestPackage() {
  ReaderLease db(*this);
  Statement query = db->Prepare(
      "SELECT version_code, url, info, created_at FROM app_packages ORDER BY version_code DESC LIMIT 1");
  if (!query.Step()) return std::nullopt;
  return AppPackage{query.Int(0), query.Text(1), query.Text(2), query.Int(3)};
}

std::vector<AppPackage> SqliteRepository::Packages() {
  ReaderLease db(*this);
  Statement query = db->Prepare("SELECT version_code, url, info, created_at FROM app_packages ORDER BY version_code");
  std::vector<AppPackage> packages;
  while (query.Step()) packages.push_back({query.Int(0), query.Text(1), query.Text(2), query.Int(3)});
  return packages;
}

}  // namespace server::store

namespace server::store {

// The batch row goes in first and acts as the key against repeats: a batch sent again changes no
// row, is reported as duplicate and has none of its records applied twice. Row and records belong
// to one job, so if a record fails the batch row goes too, and the same batch can be sent again.
AnalyticsOutcome SqliteRepository::SaveAnalytics(const AnalyticsBatch& batch, std::int64_t now) {
  return Write(Durability::Process, [&](Database& db) {
    AnalyticsOutcome outcome;
    db.Prepare(
          "INSERT INTO analytics_batches(app_id, device, batch_id, records, received_at) VALUES (?1, ?2, ?3, ?4, ?5) "
          "ON CONFLICT DO NOTHING")
        .Bind(1, batch.appId)
        .Bind(2, batch.device)
        .Bind(3, batch.batchId)
        .Bind(4, static_cast<std::int64_t>(batch.records.size()))
        .Bind(5, now)
        .Run();
    if (db.Changes() == 0) {
      outcome.duplicate = true;
      return outcome;
    }
    for (const AnalyticsRecord& record : batch.records) {
      // A repeated start replaces channel and start time but keeps the known account when it
      // brings none. For an end the later time wins: 500 stored and 450 arriving leaves 500.
      if (record.type == "start") {
        db.Prepare(
              "INSERT INTO analytics_sessions(app_id, device, session_id, channel, account, started_at) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT DO UPDATE SET channel = excluded.channel, "
              "started_at = excluded.started_at, "
              "account = CASE WHEN excluded.account <> '' THEN excluded.account ELSE analytics_sessions.account END")
            .Bind(1, batch.appId)
            .Bind(2, batch.device)
            .Bind(3, record.sessionId)
            .Bind(4, record.channel)
            .Bind(5, record.account)
            .Bind(6, record.time)
            .Run();
      } else if (record.type == "end") {
        // An end may come before its start was stored (a start lost with an older batch).
        db.Prepare(
              "INSERT INTO analytics_sessions(app_id, device, session_id, ended_at) VALUES (?1, ?2, ?3, ?4) "
              "ON CONFLICT DO UPDATE SET ended_at = MAX(COALESCE(analytics_sessions.ended_at, 0), excluded.ended_at)")
            .Bind(1, batch.appId)
            .Bind(2, batch.device)
            .Bind(3, record.sessionId)
            .Bind(4, record.time)
            .Run();
      } else if (record.type == "account") {
        db.Prepare(
              "INSERT INTO analytics_accounts(app_id, device, account_id, name, set_at) VALUES (?1, ?2, ?3, ?4, ?5) "
              "ON CONFLICT DO UPDATE SET name = excluded.name, set_at = MAX(analytics_accounts.set_at, "
              "excluded.set_at)")
            .Bind(1, batch.appId)
            .Bind(2, batch.device)
            .Bind(3, record.account)
            .Bind(4, record.name)
            .Bind(5, record.time)
            .Run();
        // Ties the account to a session that is already stored; without a matching session the
        // update changes nothing.
        if (!record.sessionId.empty()) {
          db.Prepare("UPDATE analytics_sessions SET account = ?4 WHERE app_id = ?1 AND device = ?2 AND session_id = ?3")
              .Bind(1, batch.appId)
              .Bind(2, batch.device)
              .Bind(3, record.sessionId)
              .Bind(4, record.account)
              .Run();
        }
      } else if (record.type == "event") {
        db.Prepare(
              "INSERT INTO analytics_events(app_id, device, session_id, event_id, time, level, params, received_at) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
            .Bind(1, batch.appId)
            .Bind(2, batch.device)
            .Bind(3, record.sessionId)
            .Bind(4, record.eventId)
            .Bind(5, record.time)
            .Bind(6, record.level)
            .Bind(7, record.params)
            .Bind(8, now)
            .Run();
      } else {
        // A record of an unknown type is skipped and not counted in stored, though the records
        // column of the batch row includes it.
        continue;
      }
      ++outcome.stored;
    }
    return outcome;
  });
}

AnalyticsStats SqliteRepository::Stats(const StatsFilter& filter) {
  ReaderLease db(*this);
  // One snapshot: the day and level tables describe the same moment.
  Transaction snapshot(*db, Transaction::Kind::Read);
  AnalyticsStats stats;
  // Integer division groups by day: 172799 / 86400 is 1 and 172800 / 86400 is 2. The range
  // includes from and excludes to, and a row whose started_at is NULL fails it. A session with no
  // end, or an end before its start, counts as a session but not in the finished count or the
  // average.
  Statement days = db->Prepare(
      "SELECT started_at / 86400 AS day, COUNT(DISTINCT device), COUNT(*), "
      "COUNT(CASE WHEN ended_at >= started_at THEN 1 END), "
      "AVG(CASE WHEN ended_at >= started_at THEN ended_at - started_at END) "
      "FROM analytics_sessions WHERE (?1 IS NULL OR app_id = ?1) AND started_at >= ?2 AND started_at < ?3 "
      "GROUP BY day ORDER BY day");
  days.Bind(1, filter.appId).Bind(2, filter.from).Bind(3, filter.to);
  while (days.Step()) {
    // AVG is NULL on a day when no session has a valid end; it is given as 0.
    stats.days.push_back({days.Int(0), days.Int(1), days.Int(2), days.Int(3), days.IsNull(4) ? 0.0 : days.Real(4)});
  }
  // A comparison gives 1 or 0, so each SUM counts one kind of event: a level with two start events
  // and one win yields 2 and 1. Events without a level are left out.
  Statement levels = db->Prepare(
      "SELECT level, SUM(event_id = ?4), SUM(event_id = ?5) FROM analytics_events "
      "WHERE (?1 IS NULL OR app_id = ?1) AND time >= ?2 AND time < ?3 AND level IS NOT NULL "
      "AND event_id IN (?4, ?5) GROUP BY level ORDER BY level");
  levels.Bind(1, filter.appId)
      .Bind(2, filter.from)
      .Bind(3, filter.to)
      .Bind(4, filter.startEvent)
      .Bind(5, filter.winEvent);
  while (levels.Step()) stats.levels.push_back({levels.Int(0), levels.Int(1), levels.Int(2)});
  return stats;
}

}  // namespace server::store
