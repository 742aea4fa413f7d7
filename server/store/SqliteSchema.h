#pragma once
// The SQLite schema as a numbered list of migrations. The table schema_migrations records which have
// been applied; opening a database applies the missing ones in order, each in its own transaction, so
// running it again changes nothing and a database of an older program is brought forward in place.

#include "server/store/Sqlite.h"

namespace server::store {

// The newest schema version this program knows.
int LatestSchemaVersion();

// The highest applied migration, 0 for a new database.
int SchemaVersion(Database& db);

// Applies every migration above the database's version, up to `upTo` (tests stop early to build an old
// database). Throws SqliteError when the database comes from a newer program: its data may not mean
// what this program thinks.
void Migrate(Database& db, int upTo = LatestSchemaVersion());

}  // namespace server::store
