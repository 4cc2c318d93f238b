// The SQLite-backed store: one table kv(k TEXT PRIMARY KEY, v) whose value
// column has no declared type, so SQLite keeps each value's own type (integer
// or text) exactly as it was bound.
#include <sqlite3.h>

#include <climits>
#include <set>
#include <system_error>

#include "engine/core/log.h"
#include "engine/store/store.h"

namespace engine::store {

namespace fs = std::filesystem;

namespace {

// Why a file could not be opened as a store. A corrupt file is ours to move
// aside; an unusable one (permissions, a lock held by another process, a full
// disk) may hold good data, so it is left alone.
enum class Fault { None, Corrupt, Unusable };

Fault classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
      return Fault::Corrupt;
    default:
      return Fault::Unusable;
  }
}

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

class SqliteStore final : public KeyValueStore {
 public:
  using KeyValueStore::getInt;
  using KeyValueStore::getString;

  SqliteStore(sqlite3* db, sqlite3_stmt* select, sqlite3_stmt* upsert, fs::path file)
      : db_(db), select_(select), upsert_(upsert), file_(std::move(file)) {}
  ~SqliteStore() override {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    sqlite3_close(db_);
  }
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  std::optional<int> getInt(std::string_view key) override {
    std::optional<int> out;
    read(key, [&](sqlite3_stmt* row) {
      if (sqlite3_column_type(row, 0) != SQLITE_INTEGER) {
        mismatch(key, "an integer", row);
        return;
      }
      const sqlite3_int64 value = sqlite3_column_int64(row, 0);
      if (value < INT_MIN || value > INT_MAX) {
        debug::error("store: key \"" + std::string(key) + "\" holds " + std::to_string(value) +
                     ", beyond a 32-bit integer; read as absent");
        return;
      }
      out = static_cast<int>(value);
    });
    return out;
  }

  void setInt(std::string_view key, int value) override {
    write(key, [&](sqlite3_stmt* stmt) { return sqlite3_bind_int64(stmt, 2, value); });
  }

  std::optional<std::string> getString(std::string_view key) override {
    std::optional<std::string> out;
    read(key, [&](sqlite3_stmt* row) {
      if (sqlite3_column_type(row, 0) != SQLITE_TEXT) {
        mismatch(key, "a string", row);
        return;
      }
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
      out = std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(row, 0)));
    });
    return out;
  }

  void setString(std::string_view key, std::string_view value) override {
    write(key, [&](sqlite3_stmt* stmt) { return bindText(stmt, 2, value); });
  }

  bool hasKey(std::string_view key) override {
    bool found = false;
    read(key, [&](sqlite3_stmt*) { found = true; });
    return found;
  }

 private:
  template <class OnRow>
  void read(std::string_view key, OnRow&& onRow) {
    sqlite3_reset(select_);
    sqlite3_clear_bindings(select_);
    int rc = bindText(select_, 1, key);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(select_);
      if (rc == SQLITE_ROW) {
        onRow(select_);
      } else if (rc != SQLITE_DONE) {
        failed("read", key, rc);
      }
    } else {
      failed("read", key, rc);
    }
    sqlite3_reset(select_);
  }

  template <class BindValue>
  void write(std::string_view key, BindValue&& bindValue) {
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    int rc = bindText(upsert_, 1, key);
    if (rc == SQLITE_OK) rc = bindValue(upsert_);
    if (rc == SQLITE_OK) rc = sqlite3_step(upsert_);
    if (rc != SQLITE_DONE) failed("write", key, rc);
    sqlite3_reset(upsert_);
  }

  void mismatch(std::string_view key, const char* wanted, sqlite3_stmt* row) {
    static const char* const kinds[] = {"?", "an integer", "a real number", "a string", "a blob", "null"};
    const int type = sqlite3_column_type(row, 0);
    debug::error("store: key \"" + std::string(key) + "\" holds " + kinds[type >= 1 && type <= 5 ? type : 0] +
                 ", not " + wanted + "; read as absent");
  }

  void failed(const char* what, std::string_view key, int rc) {
    debug::error(std::string("store: could not ") + what + " key \"" + std::string(key) + "\" in " + file_.string() +
                 ": " + sqlite3_errstr(rc) + " (" + sqlite3_errmsg(db_) + ")");
  }

  sqlite3* db_;
  sqlite3_stmt* select_;
  sqlite3_stmt* upsert_;
  fs::path file_;
};

struct Attempt {
  std::shared_ptr<KeyValueStore> store;
  Fault fault = Fault::None;
  std::string why;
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

Attempt tryOpen(const fs::path& file) {
  Attempt out;
  sqlite3* db = nullptr;
  auto fail = [&](Fault fault, std::string why) {
    sqlite3_close(db);
    out.fault = fault;
    out.why = std::move(why);
    return std::move(out);
  };
  auto sqliteFail = [&](int rc) {
    std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return fail(classify(rc), std::move(why));
  };

  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return sqliteFail(rc);
  sqlite3_busy_timeout(db, 2000);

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

  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* upsert = nullptr;
  rc = sqlite3_prepare_v3(db, "SELECT v FROM kv WHERE k = ?1", -1, SQLITE_PREPARE_PERSISTENT, &select, nullptr);
  if (rc == SQLITE_OK) {
    // Fails to prepare unless k is the table's key, which the upsert needs.
    rc = sqlite3_prepare_v3(db, "INSERT INTO kv(k, v) VALUES(?1, ?2) ON CONFLICT(k) DO UPDATE SET v = excluded.v", -1,
                            SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
  }
  if (rc == SQLITE_OK && !tables.empty()) rc = useWal();
  if (rc != SQLITE_OK) {
    // A statement that does not fit the table (SQLITE_ERROR) means the schema is not ours.
    const Fault fault = (rc & 0xff) == SQLITE_ERROR ? Fault::Corrupt : classify(rc);
    std::string why =
        std::string(fault == Fault::Corrupt ? "table \"kv\" is not the store's: " : "") + sqlite3_errmsg(db);
    sqlite3_finalize(select);
    sqlite3_finalize(upsert);
    return fail(fault, std::move(why));
  }
  out.store = std::make_shared<SqliteStore>(db, select, upsert, file);
  return out;
}

fs::path sibling(const fs::path& file, const std::string& suffix) {
  fs::path p = file;
  p += suffix;
  return p;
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
  return makeMemoryStore();
}

}  // namespace

std::shared_ptr<KeyValueStore> openSqliteStore(const fs::path& file) {
  std::error_code ec;
  if (file.has_parent_path()) {
    fs::create_directories(file.parent_path(), ec);
    if (ec) return inMemory(file, "cannot create its folder: " + ec.message());
  }

  Attempt first = tryOpen(file);
  if (first.store) return first.store;
  if (first.fault == Fault::Unusable) return inMemory(file, first.why);

  std::string why;
  const std::optional<fs::path> aside = moveAside(file, why);
  if (!aside) return inMemory(file, "it is unreadable (" + first.why + ") and could not be moved aside: " + why);
  debug::error("store: " + file.string() + " is unreadable (" + first.why + "); moved it aside to " + aside->string() +
               " and started a fresh store");

  Attempt fresh = tryOpen(file);
  if (fresh.store) return fresh.store;
  return inMemory(file, "a fresh store could not be made: " + fresh.why);
}

}  // namespace engine::store
