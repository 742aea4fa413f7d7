#pragma once
// A thin RAII layer over one SQLite connection.
//
//   Database db = Database::Open("game.db");
//   Transaction txn(db, Transaction::Kind::Write);
//   Statement insert = db.Prepare("INSERT INTO t(a, b) VALUES (?1, ?2)");
//   insert.Bind(1, appId).Bind(2, std::int64_t{5}).Run();
//   txn.Commit();
//
// SQL text is always a constant of the program; every outside value goes in through Bind. Statements are
// prepared once per connection and reused: a Statement is a lease that resets the prepared statement and
// clears its bindings when it goes. A connection is used by one thread at a time (the caller's lock or
// pool decides which); nothing here locks.
//
// Every failure throws SqliteError with SQLite's message and primary result code.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server::store {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
  // SQLite's primary result code (SQLITE_BUSY, SQLITE_CONSTRAINT, ...).
  int Code() const { return code_; }

 private:
  int code_;
};

class Database;

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1, as in "?1". Text is copied by SQLite.
  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
  Statement& Bind(int index, double value);
  Statement& Bind(int index, std::string_view value);
  Statement& Bind(int index, const std::string& value) { return Bind(index, std::string_view(value)); }
  Statement& Bind(int index, const char* value) { return Bind(index, std::string_view(value)); }
  Statement& Bind(int index, const std::optional<std::int64_t>& value);
  Statement& Bind(int index, const std::optional<std::string>& value);
  Statement& BindNull(int index);
  // Bytes that are not text (a patch file).
  Statement& BindBlob(int index, std::string_view bytes);

  // Advances to the next row: true when a row is ready, false when the statement is done.
  bool Step();
  // Steps to the end, for statements that return no rows.
  void Run();

  // Columns of the current row, numbered from 0. Text of a NULL column is "".
  bool IsNull(int column) const;
  std::int64_t Int(int column) const;
  double Real(int column) const;
  std::string Text(int column) const;
  // The column's bytes as they are (a BLOB).
  std::string Blob(int column) const;
  std::optional<std::int64_t> OptInt(int column) const;

 private:
  friend class Database;
  Statement(sqlite3_stmt* stmt, sqlite3* db, bool* inUse);
  [[noreturn]] void Fail(int rc) const;

  sqlite3_stmt* stmt_;
  sqlite3* db_;
  // The cache's busy flag when the statement is cached; nullptr when this lease owns its statement.
  bool* inUse_;
};

class Database {
 public:
  // Opens (and creates when missing) the database file in WAL mode with foreign keys on, a 5 s busy
  // time-out and synchronous=NORMAL: every commit survives a crash of the process; Transaction can ask
  // for FULL (synced to the disk) where losing the last commits to a power cut would cost money.
  static Database Open(const std::string& path);

  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  ~Database();

  // Runs constant SQL (one or more statements) that returns no rows.
  void Execute(const char* sql);
  // A lease of the prepared statement for `sql` (a constant of the program). When the cached statement
  // is already leased (a nested query of the same text), a fresh one is prepared for this lease.
  Statement Prepare(const char* sql);

  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t Changes() const;
  const std::string& Path() const { return path_; }

 private:
  struct Cached {
    sqlite3_stmt* stmt = nullptr;
    std::unique_ptr<bool> inUse;
  };

  explicit Database(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  void Close() noexcept;

  sqlite3* db_ = nullptr;
  std::string path_;
  std::unordered_map<std::string, Cached> statements_;
};

// Durability of one write transaction's commit.
enum class Durability {
  // Survives a crash of the process (the WAL is written, not synced).
  Process,
  // Also survives a power cut: the WAL is synced before Commit returns.
  Disk,
};

// One transaction; rolled back when it goes without Commit.
class Transaction {
 public:
  enum class Kind {
    // BEGIN DEFERRED: a consistent snapshot for several reads.
    Read,
    // BEGIN IMMEDIATE: takes the write lock at once, so a read-then-write cannot be overtaken.
    Write,
  };

  Transaction(Database& db, Kind kind, Durability durability = Durability::Process);
  Transaction(const Transaction&) = delete;
  ~Transaction();

  void Commit();

 private:
  void RestoreDurability() noexcept;

  Database& db_;
  Durability durability_;
  bool open_ = true;
};

}  // namespace server::store
