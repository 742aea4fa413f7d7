/*
 * Wraps one SQLite connection, its prepared statements and its transactions, and turns SQLite
 * errors into SqliteError. Database::Prepare lends out a Statement, whose values are bound first,
 * then stepped through, with columns read after each Step that returned true. Statements are
 * cached by their SQL with an in-use flag that the Statement's destructor clears, so it must be
 * destroyed before its Database is closed. Transaction rolls back in its destructor unless Commit
 * succeeded.
 */
#include "server/store/Sqlite.h"

#include <limits>

namespace server::store {
namespace {

// The message belongs to the connection's latest call, so this must run before any other call on
// it. The mask reduces an extended code to its primary one: 517 (SQLITE_BUSY_SNAPSHOT) becomes 5
// (SQLITE_BUSY).
[[noreturn]] void Throw(sqlite3* db, int rc, std::string_view doing) {
  std::string what(doing);
  what += ": ";
  what += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  throw SqliteError(what, rc & 0xff);
}

int Length(std::string_view text) {
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw SqliteError("text too long to bind", SQLITE_TOOBIG);
  }
  return static_cast<int>(text.size());
}

}  // namespace

// A null inUse means this object owns the statement and finalizes it; otherwise it is borrowed
// from the cache.
Statement::Statement(sqlite3_stmt* stmt, sqlite3* db, bool* inUse) : stmt_(stmt), db_(db), inUse_(inUse) {}

Statement::Statement(Statement&& other) noexcept : stmt_(other.stmt_), db_(other.db_), inUse_(other.inUse_) {
  other.stmt_ = nullptr;
  other.inUse_ = nullptr;
}

Statement::~Statement() {
  if (!stmt_) return;
  if (inUse_) {
    // Reset ends a read left halfway, which would otherwise keep its transaction open. It keeps
    // the bound values, so these are cleared separately for the next user.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    *inUse_ = false;
  } else {
    sqlite3_finalize(stmt_);
  }
}

void Statement::Fail(int rc) const { Throw(db_, rc, sqlite3_sql(stmt_) ? sqlite3_sql(stmt_) : "statement"); }

Statement& Statement::Bind(int index, std::int64_t value) {
  if (const int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK) Fail(rc);
  return *this;
}

Statement& Statement::Bind(int index, double value) {
  if (const int rc = sqlite3_bind_double(stmt_, index, value); rc != SQLITE_OK) Fail(rc);
  return *this;
}

// An empty view may carry a null pointer, which SQLite would bind as NULL instead of an empty
// blob.
Statement& Statement::BindBlob(int index, std::string_view bytes) {
  const char* data = bytes.data() ? bytes.data() : "";
  if (const int rc = sqlite3_bind_blob64(stmt_, index, data, bytes.size(), SQLITE_TRANSIENT); rc != SQLITE_OK) {
    Fail(rc);
  }
  return *this;
}

Statement& Statement::Bind(int index, std::string_view value) {
  // A non-null pointer even for empty text, so "" binds as text and not as NULL.
  const char* data = value.data() ? value.data() : "";
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may go away before Step.
  if (const int rc = sqlite3_bind_text(stmt_, index, data, Length(value), SQLITE_TRANSIENT); rc != SQLITE_OK) {
    Fail(rc);
  }
  return *this;
}

Statement& Statement::Bind(int index, const std::optional<std::int64_t>& value) {
  return value ? Bind(index, *value) : BindNull(index);
}

Statement& Statement::Bind(int index, const std::optional<std::string>& value) {
  // The explicit string_view picks the overload; a plain std::string would convert equally well to
  // the optional one.
  return value ? Bind(index, std::string_view(*value)) : BindNull(index);
}

Statement& Statement::BindNull(int index) {
  if (const int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK) Fail(rc);
  return *this;
}

bool Statement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Fail(rc);
}

// Steps to the end even when the statement yields rows, since it is complete only then.
void Statement::Run() {
  while (Step()) {
  }
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::Real(int column) const { return sqlite3_column_double(stmt_, column); }

// NULL and an empty blob both come back as an empty string; IsNull tells them apart.
std::string Statement::Blob(int column) const {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
  if (!bytes) return {};
  return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string Statement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  if (!text) return {};
  // The size is asked for after the pointer, because fetching the text may convert the value and
  // change its length.
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::int64_t> Statement::OptInt(int column) const {
  if (IsNull(column)) return std::nullopt;
  return Int(column);
}

Database Database::Open(const std::string& path) {
  sqlite3* raw = nullptr;
  // NOMUTEX leaves out the connection's own lock, so two threads must not use one Database at the
  // same time.
  const int rc = sqlite3_open_v2(path.c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and must be closed, in
    // that order.
    std::string what = "cannot open database " + path + ": " + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
    sqlite3_close(raw);
    throw SqliteError(what, rc & 0xff);
  }
  Database db(raw, path);
  sqlite3_extended_result_codes(raw, 1);
  // Waits up to 5000 ms for another connection's lock before reporting busy; set first so that it
  // covers the switch to WAL too.
  sqlite3_busy_timeout(raw, 5000);
  db.Execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
  return db;
}

Database::Database(Database&& other) noexcept
    : db_(other.db_), path_(std::move(other.path_)), statements_(std::move(other.statements_)) {
  other.db_ = nullptr;
  other.statements_.clear();
}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    Close();
    db_ = other.db_;
    path_ = std::move(other.path_);
    statements_ = std::move(other.statements_);
    other.db_ = nullptr;
    other.statements_.clear();
  }
  return *this;
}

Database::~Database() { Close(); }

void Database::Close() noexcept {
  for (auto& [sql, cached] : statements_) sqlite3_finalize(cached.stmt);
  statements_.clear();
  // If an uncached statement is still alive, close_v2 puts off the real close until that one is
  // finalized.
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void Database::Execute(const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string what = std::string("SQL failed: ") + (message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    throw SqliteError(what, rc & 0xff);
  }
}

Statement Database::Prepare(const char* sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end() && !*it->second.inUse) {
    *it->second.inUse = true;
    return Statement(it->second.stmt, db_, it->second.inUse.get());
  }
  sqlite3_stmt* stmt = nullptr;
  // When the cached statement is busy, as when a loop over its rows prepares the same SQL again,
  // the caller gets a private one.
  const bool cache = it == statements_.end();
  const int rc = sqlite3_prepare_v3(db_, sql, -1, cache ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, nullptr);
  if (rc != SQLITE_OK) Throw(db_, rc, sql);
  if (!cache) return Statement(stmt, db_, nullptr);
  Cached& entry = statements_[sql];
  entry.stmt = stmt;
  entry.inUse = std::make_unique<bool>(true);
  return Statement(stmt, db_, entry.inUse.get());
}

std::int64_t Database::Changes() const { return sqlite3_changes64(db_); }

Transaction::Transaction(Database& db, Kind kind, Durability durability) : db_(db), durability_(durability) {
  // synchronous cannot change inside a transaction, so a synced commit switches it around the whole one.
  if (durability_ == Durability::Disk) db_.Execute("PRAGMA synchronous=FULL");
  try {
    // IMMEDIATE takes the write lock now, so a busy database fails here and not at a later write.
    db_.Execute(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
  } catch (...) {
    // The destructor does not run when a constructor throws, so the setting is put back here.
    RestoreDurability();
    throw;
  }
}

Transaction::~Transaction() {
  if (open_) {
    try {
      db_.Execute("ROLLBACK");
    } catch (const SqliteError&) {
      // SQLite may already have rolled back on its own (an I/O error, a full disk).
    }
  }
  RestoreDurability();
}

void Transaction::Commit() {
  // If this throws, open_ stays true and the destructor rolls back.
  db_.Execute("COMMIT");
  open_ = false;
  RestoreDurability();
  // Keeps the destructor from restoring the setting a second time.
  durability_ = Durability::Process;
}

void Transaction::RestoreDurability() noexcept {
  if (durability_ != Durability::Disk) return;
  try {
    db_.Execute("PRAGMA synchronous=NORMAL");
  } catch (const SqliteError&) {
    // Only possible inside a transaction, which both callers have ended.
  }
}

}  // namespace server::store
