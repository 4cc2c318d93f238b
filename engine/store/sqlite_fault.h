#pragma once
// Why a SQLite file could not be opened or used, as the progress store and
// the analytics outbox both decide it. A corrupt file is the owner's to move
// aside; an unusable one (permissions, a lock held by another process, a full
// disk) may hold good data, so it is left alone.
#include <sqlite3.h>

namespace engine::store {

enum class SqliteFault { None, Corrupt, Unusable };

// `rc` is the failing call's result code (extended codes are read by their
// primary code).
inline SqliteFault sqliteFault(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
      return SqliteFault::Corrupt;
    default:
      return SqliteFault::Unusable;
  }
}

// The same for a statement prepared against the owner's own tables: one that
// does not fit them (SQLITE_ERROR) means the file's schema is not the owner's.
inline SqliteFault sqliteSchemaFault(int rc) {
  return (rc & 0xff) == SQLITE_ERROR ? SqliteFault::Corrupt : sqliteFault(rc);
}

}  // namespace engine::store
