// The SQLite-backed store: one table kv(k TEXT PRIMARY KEY, v) whose value
// column has no declared type, so SQLite keeps each value's own type (integer
// or text) exactly as it was bound.
#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <set>
#include <system_error>

#include "engine/core/log.h"
#include "engine/store/sqlite_fault.h"
#include "engine/store/store.h"

namespace engine::store {

namespace fs = std::filesystem;

namespace {

using Fault = SqliteFault;

// How long a statement waits for a lock that another process holds. Opening
// may wait longer (no frame runs yet, and another process may be finishing a
// commit); during the run a write that finds the file locked gives up at
// once and waits in memory instead.
constexpr int kOpenWaitMs = 1000;
constexpr int kRunWaitMs = 5;
// When the store closes, values that still wait get one longer try.
constexpr int kCloseWaitMs = 1000;

struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt); }
};

// A key or value bound as text; an empty view may have no data pointer, which
// SQLite would bind as NULL.
int bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return SQLITE_TOOBIG;
  return sqlite3_bind_text(stmt, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                           SQLITE_TRANSIENT);
}

// Runs a prepared statement that returns no rows, and resets it.
int stepOnce(sqlite3_stmt* stmt) {
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool isLock(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// An open database with the statements the store runs.
struct Connection {
  sqlite3* db = nullptr;
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;

  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    for (sqlite3_stmt* s : {select, upsert, begin, commit, rollback}) sqlite3_finalize(s);
    sqlite3_close(db);
  }

  std::string error(int rc) const {
    std::string why = sqlite3_errstr(rc);
    if (db && sqlite3_errcode(db) != SQLITE_OK) why += std::string(" (") + sqlite3_errmsg(db) + ")";
    return why;
  }

  // Puts every value in one transaction; SQLITE_OK when it is committed.
  int put(const Values& values) {
    int rc = stepOnce(begin);
    if (rc != SQLITE_OK) return rc;
    for (const auto& [key, value] : values) {
      sqlite3_clear_bindings(upsert);
      rc = bindText(upsert, 1, key);
      if (rc == SQLITE_OK) {
        rc = std::holds_alternative<int>(value) ? sqlite3_bind_int64(upsert, 2, std::get<int>(value))
                                                : bindText(upsert, 2, std::get<std::string>(value));
      }
      if (rc == SQLITE_OK) rc = stepOnce(upsert);
      if (rc != SQLITE_OK) break;
    }
    if (rc == SQLITE_OK) rc = stepOnce(commit);
    if (rc != SQLITE_OK && !sqlite3_get_autocommit(db)) stepOnce(rollback);
    return rc;
  }
};

class SqliteStore final : public KeyValueStore {
 public:
  SqliteStore(std::unique_ptr<Connection> connection, fs::path file)
      : connection_(std::move(connection)), file_(std::move(file)) {}
  ~SqliteStore() override {
    sqlite3_busy_timeout(connection_->db, kCloseWaitMs);
    closing();
  }
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  using KeyValueStore::setSaveState;

 protected:
  std::optional<Value> load(std::string_view key) override {
    sqlite3_stmt* select = connection_->select;
    std::optional<Value> out;
    sqlite3_clear_bindings(select);
    int rc = bindText(select, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(select);
    if (rc == SQLITE_ROW) {
      out = column(key, select);
    } else if (rc != SQLITE_DONE) {
      readFailed(key, connection_->error(rc));
    }
    sqlite3_reset(select);
    return out;
  }

  SaveResult save(const Values& values) override {
    if (sqlite3_db_readonly(connection_->db, "main") == 1 && !reconnect()) {
      return {SaveState::CannotSave, "the file is read-only"};
    }
    const int rc = connection_->put(values);
    if (rc == SQLITE_OK) return {SaveState::Saved, {}};
    return {isLock(rc) ? SaveState::Waiting : SaveState::CannotSave, connection_->error(rc)};
  }

  std::string place() const override { return file_.string(); }

 private:
  std::optional<Value> column(std::string_view key, sqlite3_stmt* row) {
    switch (sqlite3_column_type(row, 0)) {
      case SQLITE_INTEGER: {
        const sqlite3_int64 value = sqlite3_column_int64(row, 0);
        if (value >= INT_MIN && value <= INT_MAX) return static_cast<int>(value);
        debug::error("store: key \"" + std::string(key) + "\" holds " + std::to_string(value) +
                     ", beyond a 32-bit integer; read as absent");
        return std::nullopt;
      }
      case SQLITE_TEXT: {
        const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(row, 0));
        if (bytes > kMaxValueBytes) {
          debug::error("store: key \"" + std::string(key) + "\" holds a string of " + std::to_string(bytes) +
                       " bytes, more than the " + std::to_string(kMaxValueBytes) + " a value may have; read as absent");
          return std::nullopt;
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
        return std::string(text ? text : "", bytes);
      }
      default: {
        static const char* const kinds[] = {"?", "an integer", "a real number", "a string", "a blob", "null"};
        const int type = sqlite3_column_type(row, 0);
        debug::error("store: key \"" + std::string(key) + "\" holds " + kinds[type >= 1 && type <= 5 ? type : 0] +
                     ", neither an integer nor a string; read as absent");
        return std::nullopt;
      }
    }
  }

  // A file that was read-only when it was opened stays so for its
  // connection: when it has become writable, a new connection takes over.
  bool reconnect();

  std::unique_ptr<Connection> connection_;
  fs::path file_;
};

struct Attempt {
  std::unique_ptr<Connection> connection;
  Fault fault = Fault::None;
  std::string why;
  KeyValueStore::SaveResult probe;  // whether the file takes a write
};

// Runs one statement to completion, collecting the first column of each row.
int run(sqlite3* db, const char* sql, std::vector<std::string>* rows = nullptr) {
  Statement s;
  int rc = sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    if (rows) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
      rows->emplace_back(text ? text : "");
    }
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Whether the file takes a write: a row written in a transaction that is
// rolled back, so the file is left as it was.
KeyValueStore::SaveResult probeWrite(Connection& c) {
  int rc = stepOnce(c.begin);
  if (rc == SQLITE_OK) {
    sqlite3_clear_bindings(c.upsert);
    rc = bindText(c.upsert, 1, "\x01store-probe");
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(c.upsert, 2, 0);
    if (rc == SQLITE_OK) rc = stepOnce(c.upsert);
    const std::string why = rc == SQLITE_OK ? std::string() : c.error(rc);
    if (!sqlite3_get_autocommit(c.db)) stepOnce(c.rollback);
    if (rc == SQLITE_OK) return {SaveState::Saved, {}};
    return {isLock(rc) ? SaveState::Waiting : SaveState::CannotSave, why};
  }
  return {isLock(rc) ? SaveState::Waiting : SaveState::CannotSave, c.error(rc)};
}

fs::path sibling(const fs::path& file, const std::string& suffix) {
  fs::path p = file;
  p += suffix;
  return p;
}

// SQLite makes the write-ahead log and its index with the mode the store file
// has at that moment: opened while read-only, they stay read-only, and the
// file cannot be written through them even once it may be again. Theirs is
// the file's mode, so they get it back.
void matchSidecarModes(const fs::path& file) {
  if (::access(file.c_str(), W_OK) != 0) return;
  std::error_code ec;
  const fs::perms mode = fs::status(file, ec).permissions();
  if (ec) return;
  for (const char* suffix : {"-wal", "-shm"}) {
    const fs::path sidecar = sibling(file, suffix);
    if (fs::exists(sidecar, ec) && ::access(sidecar.c_str(), W_OK) != 0) fs::permissions(sidecar, mode, ec);
  }
}

Attempt tryOpen(const fs::path& file) {
  matchSidecarModes(file);
  Attempt out;
  auto connection = std::make_unique<Connection>();
  auto fail = [&](Fault fault, std::string why) {
    out.fault = fault;
    out.why = std::move(why);
    return std::move(out);
  };
  auto sqliteFail = [&](int rc) {
    std::string why = connection->db ? sqlite3_errmsg(connection->db) : sqlite3_errstr(rc);
    return fail(sqliteFault(rc), std::move(why));
  };

  int rc = sqlite3_open_v2(file.c_str(), &connection->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return sqliteFail(rc);
  sqlite3* db = connection->db;
  sqlite3_busy_timeout(db, kOpenWaitMs);

  std::vector<std::string> rows;
  // Checked before anything is written, so a file that is not ours is moved
  // aside exactly as it was found.
  if ((rc = run(db, "PRAGMA quick_check", &rows)) != SQLITE_OK) return sqliteFail(rc);
  if (rows.size() != 1 || rows.front() != "ok") {
    return fail(Fault::Corrupt, "integrity check failed: " + (rows.empty() ? std::string("no result") : rows.front()));
  }

  rows.clear();
  if ((rc = run(db, "SELECT name FROM sqlite_master WHERE type = 'table'", &rows)) != SQLITE_OK) {
    return sqliteFail(rc);
  }
  const std::set<std::string> tables(rows.begin(), rows.end());
  if (!tables.empty() && !tables.count("kv")) {
    return fail(Fault::Corrupt, "a database without the store's table \"kv\"");
  }
  if (!tables.empty()) {
    rows.clear();
    if ((rc = run(db, "SELECT name FROM pragma_table_info('kv') ORDER BY name", &rows)) != SQLITE_OK) {
      return sqliteFail(rc);
    }
    if (rows != std::vector<std::string>{"k", "v"}) {
      return fail(Fault::Corrupt, "table \"kv\" does not have exactly the columns k and v");
    }
  }

  auto useWal = [&] {
    std::vector<std::string> mode;
    int result = run(db, "PRAGMA journal_mode=WAL", &mode);
    if (result != SQLITE_OK) return result;
    if (mode.empty() || mode.front() != "wal") {
      debug::warning("store: " + file.string() + " cannot use a write-ahead log here; using journal mode \"" +
                     (mode.empty() ? std::string("?") : mode.front()) + "\"");
    }
    return run(db, "PRAGMA synchronous=FULL");
  };
  if (tables.empty()) {
    if ((rc = useWal()) != SQLITE_OK) return sqliteFail(rc);
    if ((rc = run(db, "CREATE TABLE kv(k TEXT PRIMARY KEY NOT NULL, v) WITHOUT ROWID")) != SQLITE_OK) {
      return sqliteFail(rc);
    }
  }

  auto prepare = [&](const char* sql, sqlite3_stmt** stmt) {
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
  };
  rc = prepare("SELECT v FROM kv WHERE k = ?1", &connection->select);
  // Fails to prepare unless k is the table's key, which the upsert needs.
  if (rc == SQLITE_OK) {
    rc =
        prepare("INSERT INTO kv(k, v) VALUES(?1, ?2) ON CONFLICT(k) DO UPDATE SET v = excluded.v", &connection->upsert);
  }
  // IMMEDIATE: the write lock is taken at the start, or not at all.
  if (rc == SQLITE_OK) rc = prepare("BEGIN IMMEDIATE", &connection->begin);
  if (rc == SQLITE_OK) rc = prepare("COMMIT", &connection->commit);
  if (rc == SQLITE_OK) rc = prepare("ROLLBACK", &connection->rollback);
  if (rc == SQLITE_OK && !tables.empty()) rc = useWal();
  if (rc != SQLITE_OK) {
    const Fault fault = sqliteSchemaFault(rc);
    return fail(fault,
                std::string(fault == Fault::Corrupt ? "table \"kv\" is not the store's: " : "") + sqlite3_errmsg(db));
  }
  sqlite3_busy_timeout(db, kRunWaitMs);
  out.probe = probeWrite(*connection);
  out.connection = std::move(connection);
  return out;
}

bool SqliteStore::reconnect() {
  if (::access(file_.c_str(), W_OK) != 0) return false;
  Attempt fresh = tryOpen(file_);
  if (!fresh.connection || sqlite3_db_readonly(fresh.connection->db, "main") == 1) return false;
  connection_ = std::move(fresh.connection);
  return true;
}

// Moves the file (and its write-ahead log, which belongs to it) to the first
// free "<file>.corrupt-<n>"; the shared-memory index is derived and dropped.
std::optional<fs::path> moveAside(const fs::path& file, std::string& why) {
  std::error_code ec;
  for (int n = 1; n < 10000; ++n) {
    const fs::path aside = sibling(file, ".corrupt-" + std::to_string(n));
    if (fs::exists(aside, ec) || fs::exists(sibling(aside, "-wal"), ec)) continue;
    fs::rename(file, aside, ec);
    if (ec) {
      why = ec.message();
      return std::nullopt;
    }
    for (const char* extra : {"-wal", "-journal"}) {
      if (fs::exists(sibling(file, extra), ec)) fs::rename(sibling(file, extra), sibling(aside, extra), ec);
    }
    fs::remove(sibling(file, "-shm"), ec);
    return aside;
  }
  why = "no free name beside it";
  return std::nullopt;
}

std::shared_ptr<KeyValueStore> inMemory(const fs::path& file, const std::string& why) {
  debug::error("store: cannot use " + file.string() + " (" + why +
               "); progress is kept in memory for this run only and will not be saved");
  return makeUnsavedStore();
}

// The store over an opened file, with what its probe write found.
std::shared_ptr<KeyValueStore> storeOver(Attempt& opened, const fs::path& file) {
  auto store = std::make_shared<SqliteStore>(std::move(opened.connection), file);
  if (opened.probe.state == SaveState::CannotSave) {
    debug::error("store: progress cannot be saved to " + file.string() + " (" + opened.probe.why +
                 "); the run plays from what it holds, keeps its writes in memory and tries again at each write");
    store->setSaveState(SaveState::CannotSave);
  } else if (opened.probe.state == SaveState::Waiting) {
    debug::warning("store: " + file.string() + " is locked by another process (" + opened.probe.why +
                   "); writes wait in memory until it is free");
  }
  return store;
}

}  // namespace

std::shared_ptr<KeyValueStore> openSqliteStore(const fs::path& file) {
  std::error_code ec;
  if (file.has_parent_path()) {
    fs::create_directories(file.parent_path(), ec);
    if (ec) return inMemory(file, "cannot create its folder: " + ec.message());
  }

  Attempt first = tryOpen(file);
  if (first.connection) return storeOver(first, file);
  if (first.fault == Fault::Unusable) return inMemory(file, first.why);

  std::string why;
  const std::optional<fs::path> aside = moveAside(file, why);
  if (!aside) return inMemory(file, "it is unreadable (" + first.why + ") and could not be moved aside: " + why);
  debug::error("store: " + file.string() + " is unreadable (" + first.why + "); moved it aside to " + aside->string() +
               " and started a fresh store");

  Attempt fresh = tryOpen(file);
  if (fresh.connection) return storeOver(fresh, file);
  return inMemory(file, "a fresh store could not be made: " + fresh.why);
}

}  // namespace engine::store
