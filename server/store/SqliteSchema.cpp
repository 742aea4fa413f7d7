/*
 * Brings a server database from whatever schema version it has to the one this program needs, one
 * numbered SQL script at a time. Migrate asks SchemaVersion where the database stands, refuses one
 * that is ahead of the list, then walks kMigrations from the start and skips what is already in.
 * The database itself holds the state: CurrentVersion reads the highest recorded row, and each
 * script commits together with its own row. The list must ascend by version, because the last
 * entry counts as the newest and the walk stops at the first above the limit.
 */
#include "server/store/SqliteSchema.h"

#include <ctime>
#include <string>

namespace server::store {
namespace {

struct Migration {
  // Must be higher than every version before it in the list. Only the highest applied number is
  // compared, so an entry slipped in as 3 would be skipped by a database already at 4.
  int version;
  // Stored beside the version for a person reading schema_migrations; no decision here depends on
  // it.
  const char* name;
  // One or more statements, run as a whole inside a transaction that Migrate has already opened,
  // so the script must not begin or commit one itself. The CREATE statements have no IF NOT
  // EXISTS: running a script twice fails instead of passing unnoticed.
  const char* sql;
};

// Never edit a migration that has shipped: add a new one.
constexpr Migration kMigrations[] = {
    {1, "sessions, configuration, products and orders", R"sql(
CREATE TABLE sessions (
  session_id  TEXT PRIMARY KEY,
  app_id      TEXT,
  udid        TEXT,
  pkg_type    TEXT,
  pkg_version TEXT,
  info        TEXT,
  uid         TEXT,
  opened_at   INTEGER,
  closed_at   INTEGER,
  first_seen  INTEGER NOT NULL,
  last_alive  INTEGER,
  beats       INTEGER NOT NULL DEFAULT 0
) STRICT;
CREATE INDEX sessions_by_device ON sessions(app_id, udid);

CREATE TABLE session_logs (
  id          INTEGER PRIMARY KEY,
  session_id  TEXT NOT NULL,
  app_id      TEXT,
  udid        TEXT,
  type        TEXT NOT NULL,
  time        INTEGER NOT NULL,
  uid         TEXT NOT NULL DEFAULT '',
  name        TEXT NOT NULL DEFAULT '',
  entry       TEXT NOT NULL,
  report_time INTEGER NOT NULL,
  received_at INTEGER NOT NULL,
  -- What an entry of the game says; a batch delivered twice (its answer lost) is stored once.
  UNIQUE (session_id, type, time, uid, name)
) STRICT;

CREATE TABLE app_config (
  app_id     TEXT NOT NULL,
  key        TEXT NOT NULL,
  value      TEXT NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (app_id, key)
) STRICT;

CREATE TABLE products (
  app_id         TEXT NOT NULL,
  product_id     INTEGER NOT NULL,
  name           TEXT NOT NULL,
  payload        TEXT NOT NULL,
  info           TEXT NOT NULL,
  us_price       REAL NOT NULL,
  cn_price       REAL NOT NULL,
  app_store_id   TEXT NOT NULL DEFAULT '',
  google_play_id TEXT NOT NULL DEFAULT '',
  sort_order     INTEGER NOT NULL DEFAULT 0,
  active         INTEGER NOT NULL DEFAULT 1,
  updated_at     INTEGER NOT NULL,
  PRIMARY KEY (app_id, product_id)
) STRICT;

CREATE TABLE orders (
  order_id          TEXT PRIMARY KEY,
  app_id            TEXT NOT NULL,
  pkg_type          TEXT NOT NULL,
  udid              TEXT NOT NULL,
  uid               TEXT NOT NULL,
  product_id        INTEGER NOT NULL,
  product_name      TEXT NOT NULL,
  payload           TEXT NOT NULL,
  count             INTEGER NOT NULL CHECK (count > 0),
  us_price          REAL NOT NULL,
  cn_price          REAL NOT NULL,
  pay_type          TEXT NOT NULL,
  status            TEXT NOT NULL CHECK (status IN ('pending', 'paid', 'delivered')),
  created_at        INTEGER NOT NULL,
  paid_at           INTEGER,
  delivered_at      INTEGER,
  store_transaction TEXT NOT NULL DEFAULT ''
) STRICT;
-- Asked at every start of the game: small indexes of only what waits to be handed out.
CREATE INDEX orders_paid_by_device ON orders(app_id, udid) WHERE status = 'paid';
CREATE INDEX orders_paid_by_account ON orders(app_id, uid) WHERE status = 'paid';
CREATE INDEX orders_by_time ON orders(created_at);
)sql"},
    {2, "redeem codes", R"sql(
CREATE TABLE redeem_codes (
  app_id     TEXT NOT NULL,
  code       TEXT NOT NULL,
  rewards    TEXT NOT NULL,
  max_uses   INTEGER NOT NULL CHECK (max_uses > 0),
  used       INTEGER NOT NULL DEFAULT 0 CHECK (used >= 0 AND used <= max_uses),
  expires_at INTEGER,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (app_id, code)
) STRICT;

CREATE TABLE redeem_uses (
  id      INTEGER PRIMARY KEY,
  app_id  TEXT NOT NULL,
  code    TEXT NOT NULL,
  udid    TEXT NOT NULL,
  uid     TEXT NOT NULL,
  used_at INTEGER NOT NULL,
  FOREIGN KEY (app_id, code) REFERENCES redeem_codes(app_id, code)
) STRICT;
-- Once per device and once per account, whatever the code above does.
CREATE UNIQUE INDEX redeem_uses_once_per_device ON redeem_uses(app_id, code, udid) WHERE udid <> '';
CREATE UNIQUE INDEX redeem_uses_once_per_account ON redeem_uses(app_id, code, uid) WHERE uid <> '';
)sql"},
    {3, "feedback", R"sql(
CREATE TABLE feedback (
  id         INTEGER PRIMARY KEY,
  app_id     TEXT NOT NULL,
  udid       TEXT NOT NULL,
  uid        TEXT NOT NULL,
  message    TEXT NOT NULL,
  created_at INTEGER NOT NULL
) STRICT;
CREATE INDEX feedback_by_device ON feedback(app_id, udid);
CREATE INDEX feedback_by_account ON feedback(app_id, uid) WHERE uid <> '';

CREATE TABLE feedback_replies (
  id          INTEGER PRIMARY KEY,
  feedback_id INTEGER NOT NULL REFERENCES feedback(id),
  message     TEXT NOT NULL,
  created_at  INTEGER NOT NULL,
  read_at     INTEGER
) STRICT;
CREATE INDEX feedback_replies_by_feedback ON feedback_replies(feedback_id);
)sql"},
    {4, "accounts, sessions and login attempts", R"sql(
CREATE TABLE accounts (
  id            INTEGER PRIMARY KEY,
  -- Kept as given; unique without regard to ASCII letter case.
  username      TEXT NOT NULL UNIQUE COLLATE NOCASE,
  open_id       TEXT NOT NULL UNIQUE,
  -- An Argon2id hash string (libsodium's crypto_pwhash_str); never the password.
  password_hash TEXT NOT NULL,
  app_id        TEXT NOT NULL,
  device        TEXT NOT NULL,
  visitor       INTEGER NOT NULL CHECK (visitor IN (0, 1)),
  created_at    INTEGER NOT NULL,
  last_login_at INTEGER
) STRICT;

CREATE TABLE account_tokens (
  id         INTEGER PRIMARY KEY,
  -- The BLAKE2b hash of the token; the token itself is only ever in the player's hands.
  token_hash TEXT NOT NULL UNIQUE,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  app_id     TEXT NOT NULL,
  device     TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  revoked_at INTEGER
) STRICT;
CREATE INDEX account_tokens_by_account ON account_tokens(account_id, created_at);
CREATE INDEX account_tokens_by_expiry ON account_tokens(expires_at);

-- What the rate limits count; shared by every server process on this database.
CREATE TABLE auth_attempts (
  id      INTEGER PRIMARY KEY,
  scope   TEXT NOT NULL,
  subject TEXT NOT NULL,
  at      INTEGER NOT NULL
) STRICT;
CREATE INDEX auth_attempts_by_subject ON auth_attempts(scope, subject, at);
CREATE INDEX auth_attempts_by_time ON auth_attempts(at);

CREATE TABLE account_settings (
  key        TEXT PRIMARY KEY,
  value      TEXT NOT NULL,
  updated_at INTEGER NOT NULL
) STRICT;
)sql"},
    {5, "analytics", R"sql(
-- One row per batch taken: a batch sent again after its answer was lost is stored once.
CREATE TABLE analytics_batches (
  app_id      TEXT NOT NULL,
  device      TEXT NOT NULL,
  batch_id    TEXT NOT NULL,
  records     INTEGER NOT NULL,
  received_at INTEGER NOT NULL,
  PRIMARY KEY (app_id, device, batch_id)
) STRICT;

CREATE TABLE analytics_sessions (
  app_id     TEXT NOT NULL,
  device     TEXT NOT NULL,
  session_id TEXT NOT NULL,
  channel    TEXT NOT NULL DEFAULT '',
  account    TEXT NOT NULL DEFAULT '',
  started_at INTEGER,
  ended_at   INTEGER,
  PRIMARY KEY (app_id, device, session_id)
) STRICT;
CREATE INDEX analytics_sessions_by_start ON analytics_sessions(app_id, started_at);

CREATE TABLE analytics_accounts (
  app_id     TEXT NOT NULL,
  device     TEXT NOT NULL,
  account_id TEXT NOT NULL,
  name       TEXT NOT NULL,
  set_at     INTEGER NOT NULL,
  PRIMARY KEY (app_id, device, account_id)
) STRICT;

CREATE TABLE analytics_events (
  id          INTEGER PRIMARY KEY,
  app_id      TEXT NOT NULL,
  device      TEXT NOT NULL,
  session_id  TEXT NOT NULL,
  event_id    TEXT NOT NULL,
  time        INTEGER NOT NULL,
  level       INTEGER,
  params      TEXT NOT NULL,
  received_at INTEGER NOT NULL
) STRICT;
CREATE INDEX analytics_events_by_time ON analytics_events(app_id, time);
)sql"},
    {6, "hot update", R"sql(
CREATE TABLE patch_levels (
  version_code  INTEGER NOT NULL,
  patch_version INTEGER NOT NULL CHECK (patch_version > 0),
  info          TEXT NOT NULL,
  url           TEXT NOT NULL,
  created_at    INTEGER NOT NULL,
  PRIMARY KEY (version_code, patch_version)
) STRICT;

-- Each level's whole index: what a device of that level holds.
CREATE TABLE patch_entries (
  version_code  INTEGER NOT NULL,
  patch_version INTEGER NOT NULL,
  name          TEXT NOT NULL,
  version       INTEGER NOT NULL,
  md5           TEXT NOT NULL,
  content_md5   TEXT NOT NULL,
  size          INTEGER NOT NULL,
  PRIMARY KEY (version_code, patch_version, name),
  FOREIGN KEY (version_code, patch_version) REFERENCES patch_levels(version_code, patch_version)
) STRICT;

CREATE TABLE patch_files (
  version_code INTEGER NOT NULL,
  name         TEXT NOT NULL,
  version      INTEGER NOT NULL,
  md5          TEXT NOT NULL,
  data         BLOB NOT NULL,
  PRIMARY KEY (version_code, name, version)
) STRICT;

CREATE TABLE app_packages (
  version_code INTEGER PRIMARY KEY,
  url          TEXT NOT NULL,
  info         TEXT NOT NULL,
  created_at   INTEGER NOT NULL
) STRICT;
)sql"},
};

// Needs schema_migrations to exist, so SchemaVersion has to run first on a new database. Migrate
// calls it again for each entry to see rows committed since the first look.
int CurrentVersion(Database& db) {
  // MAX over an empty table still yields one row, holding NULL; COALESCE turns that into 0. The
  // single Step below therefore has a row to read even before the first migration.
  Statement query = db.Prepare("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
  query.Step();
  return static_cast<int>(query.Int(0));
}

}  // namespace

// Reads the last entry rather than searching for the largest number, so a new migration goes at
// the end. With the six entries above the answer is 6.
int LatestSchemaVersion() { return kMigrations[std::size(kMigrations) - 1].version; }

int SchemaVersion(Database& db) {
  // Asking for the version can write: a new database gets its bookkeeping table here, outside the
  // numbered migrations, since the first of them already needs a place to be recorded. On later
  // calls the statement does nothing.
  db.Execute(
      "CREATE TABLE IF NOT EXISTS schema_migrations ("
      "version INTEGER PRIMARY KEY, name TEXT NOT NULL, applied_at INTEGER NOT NULL) STRICT");
  return CurrentVersion(db);
}

// With upTo at 3, a new database gets migrations 1, 2 and 3 and stops there. With upTo at 0 only
// the bookkeeping table is created. An upTo below the database's version undoes nothing, as there
// is no way down.
void Migrate(Database& db, int upTo) {
  const int known = SchemaVersion(db);
  // Checked before any migration runs and whatever upTo says: a database at 7 is refused when the
  // list ends at 6. An equal version passes, and the loop then finds nothing to apply.
  if (known > LatestSchemaVersion()) {
    throw SqliteError("database " + db.Path() + " has schema version " + std::to_string(known) +
                          ", newer than this program knows (" + std::to_string(LatestSchemaVersion()) + ")",
                      SQLITE_ERROR);
  }
  for (const Migration& migration : kMigrations) {
    // Leaves before the write transaction is opened, so entries beyond the limit take no lock.
    // Breaking instead of skipping is right only because the list ascends.
    if (migration.version > upTo) break;
    // Re-read inside the write lock: another process (the admin command) may have migrated meanwhile.
    Transaction txn(db, Transaction::Kind::Write, Durability::Disk);
    // The version read at the top may be stale by now, so this one decides. A database at 4 passes
    // over entries 1 to 4 here and applies 5 and 6. Leaving without Commit loses nothing, because
    // this transaction has not written yet.
    if (CurrentVersion(db) >= migration.version) continue;
    // SQLite's table and index creation is transactional, so the script and the row below take
    // effect together. Recorded separately, a crash between the two would leave tables that no row
    // mentions, and the next start would fail on creating them again.
    db.Execute(migration.sql);
    // The version is the table's primary key, so a second row for the same migration is rejected.
    // Parameters are numbered from 1, while the result column in CurrentVersion is numbered from
    // 0.
    db.Prepare("INSERT INTO schema_migrations(version, name, applied_at) VALUES (?1, ?2, ?3)")
        .Bind(1, migration.version)
        .Bind(2, migration.name)
        .Bind(3, static_cast<std::int64_t>(std::time(nullptr)))
        .Run();
    // Commits once per entry, not once for the whole walk: if 5 throws, 1 to 4 stay applied and
    // the next start resumes at 5.
    txn.Commit();
  }
}

}  // namespace server::store
