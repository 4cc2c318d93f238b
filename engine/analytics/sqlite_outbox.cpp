// The outbox in its own SQLite file: records(seq INTEGER PRIMARY KEY, body
// TEXT) and outbox_values(k TEXT PRIMARY KEY, v TEXT). Its own file rather
// than a table of the progress store: it is never synced (progress always
// is), its appends and deletes never wait on progress writes, and a
// damaged or unwanted outbox can be moved aside or emptied without touching
// what the player has earned.
#include <sqlite3.h>

#include <climits>
#include <system_error>

#include "engine/analytics/outbox_index.h"
#include "engine/core/log.h"
#include "engine/store/sqlite_fault.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// An existing table is left as it is, whatever its columns. One of another shape gets past this
// step and shows up when the statements are prepared against it.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS records(seq INTEGER PRIMARY KEY, body TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS outbox_values(k TEXT PRIMARY KEY NOT NULL, v TEXT NOT NULL) WITHOUT ROWID;";

// These counters share outbox_values with the names callers pass to setValue(), so a caller using
// one of these names would overwrite the counter.
constexpr const char* kDropped = "dropped";
constexpr const char* kNext = "next";

// Owns one prepared statement that is run many times. ok() has to be checked before get() is used;
// finalizing the null statement of a failed prepare does nothing.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    rc_ = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return rc_ == SQLITE_OK; }
  sqlite3_stmt* get() {
    // SQLite refuses new bindings on a statement that is still part way through a run, so it is
    // rewound first.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    return stmt_;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
};

int bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  // SQLite takes the length as an int, so longer text is refused rather than wrapped. An empty
  // view may hold a null pointer, which would bind NULL and break the NOT NULL columns, hence the
  // "" below. SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive the call.
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return SQLITE_TOOBIG;
  return sqlite3_bind_text(stmt, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                           SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  // The byte count is asked for after the text, so it measures the UTF-8 form, and zero bytes
  // inside the text are kept. A NULL column gives an empty string.
  return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

// The file side of an indexed outbox: the base class gets the limits and the loaded entries, and
// the store functions overridden here write, read and delete the rows. The object owns its
// connection from construction on, even when a statement fails to prepare, so prepared() and then
// load() must both succeed before it is used.
class SqliteOutbox final : public detail::IndexedOutbox {
 public:
  SqliteOutbox(sqlite3* db, fs::path file, OutboxLimits limits)
      : IndexedOutbox(limits),
        closer_(db),
        db_(db),
        file_(std::move(file)),
        insert_(db, "INSERT INTO records(seq, body) VALUES(?1, ?2)"),
        deleteThrough_(db, "DELETE FROM records WHERE seq <= ?1"),
        select_(db, "SELECT seq, body FROM records WHERE seq BETWEEN ?1 AND ?2 ORDER BY seq"),
        getValue_(db, "SELECT v FROM outbox_values WHERE k = ?1"),
        setValue_(db, "INSERT INTO outbox_values(k, v) VALUES(?1, ?2) ON CONFLICT(k) DO UPDATE SET v = excluded.v") {}
  SqliteOutbox(const SqliteOutbox&) = delete;
  SqliteOutbox& operator=(const SqliteOutbox&) = delete;

  bool prepared() const {
    return insert_.ok() && deleteThrough_.ok() && select_.ok() && getValue_.ok() && setValue_.ok();
  }

  // Reads what the file holds; false when it cannot.
  bool load() {
    // Only sequences and sizes are held in memory; the bodies stay in the file until storeLoad()
    // asks for them.
    std::deque<Entry> entries;
    // The cast makes length() count bytes instead of characters, as the byte limit needs: a body
    // of "é" counts as 2.
    Statement scan(db_, "SELECT seq, length(CAST(body AS BLOB)) FROM records ORDER BY seq");
    if (!scan.ok()) return false;
    sqlite3_stmt* s = scan.get();
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      entries.push_back({sqlite3_column_int64(s, 0), static_cast<std::size_t>(sqlite3_column_int64(s, 1))});
    }
    // Any other end is a read error. Leaving before restore() keeps a half-read list from becoming
    // the index.
    if (rc != SQLITE_DONE) return false;
    restore(std::move(entries), storedNumber(kNext), storedNumber(kDropped));
    return true;
  }

  std::optional<std::string> value(std::string_view name) override {
    sqlite3_stmt* s = getValue_.get();
    std::optional<std::string> out;
    if (bindText(s, 1, name) == SQLITE_OK) {
      const int rc = sqlite3_step(s);
      if (rc == SQLITE_ROW) {
        out = columnText(s, 0);
      } else if (rc != SQLITE_DONE) {
        failed("read a value", rc);
      }
    }
    // Ends the read at once; a statement left standing on a row would keep its read transaction
    // open.
    sqlite3_reset(s);
    return out;
  }

  void setValue(std::string_view name, std::string_view value) override {
    if (!put(name, value)) failed("keep a value", sqlite3_errcode(db_));
  }

 private:
  bool put(std::string_view name, std::string_view value) {
    sqlite3_stmt* s = setValue_.get();
    const bool ok =
        bindText(s, 1, name) == SQLITE_OK && bindText(s, 2, value) == SQLITE_OK && sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    return ok;
  }

  bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

  bool removeThroughNow(std::int64_t sequence) {
    sqlite3_stmt* s = deleteThrough_.get();
    const bool ok = sqlite3_bind_int64(s, 1, sequence) == SQLITE_OK && sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    return ok;
  }

  bool storeAppend(std::int64_t sequence, std::optional<std::string_view> body, std::optional<std::int64_t> dropThrough,
                   std::int64_t dropped) override {
    // One transaction covers the new row, the drops and the counters, so a kill part way cannot
    // leave them disagreeing. With sequence 4, dropThrough 1 and dropped 1, row 4 goes in, row 1
    // goes out, and dropped = 1 and next = 5 are kept. IMMEDIATE takes the write lock now, so a
    // busy file fails before anything has changed.
    bool ok = exec("BEGIN IMMEDIATE");
    if (ok && body) {
      sqlite3_stmt* s = insert_.get();
      ok = sqlite3_bind_int64(s, 1, sequence) == SQLITE_OK && bindText(s, 2, *body) == SQLITE_OK &&
           sqlite3_step(s) == SQLITE_DONE;
      sqlite3_reset(s);
    }
    if (ok && dropThrough) ok = removeThroughNow(*dropThrough);
    if (ok && dropThrough) ok = put(kDropped, std::to_string(dropped));
    // The next sequence is kept so that a sequence is never reused, even once
    // every record has gone.
    if (ok) ok = put(kNext, std::to_string(sequence + 1));
    if (ok) ok = exec("COMMIT");
    if (!ok) {
      // Logged before the rollback, which would replace the connection's error. If BEGIN itself
      // failed there is nothing to roll back, and the result of that call is ignored.
      failed("append a record", sqlite3_errcode(db_));
      exec("ROLLBACK");
    }
    return ok;
  }

  // Both ends of the range are included. Rows missing from the file are skipped, so the result can
  // be shorter than the range; after a read error it holds the rows read until then.
  std::vector<OutboxRecord> storeLoad(std::int64_t first, std::int64_t last) override {
    std::vector<OutboxRecord> out;
    sqlite3_stmt* s = select_.get();
    sqlite3_bind_int64(s, 1, first);
    sqlite3_bind_int64(s, 2, last);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) out.push_back({sqlite3_column_int64(s, 0), columnText(s, 1)});
    if (rc != SQLITE_DONE) failed("read records", rc);
    sqlite3_reset(s);
    return out;
  }

  void storeRemoveThrough(std::int64_t sequence) override {
    if (!removeThroughNow(sequence)) failed("remove records", sqlite3_errcode(db_));
  }

  void storeClear() override {
    // sqlite3_exec stops at the first statement that fails, which can leave the transaction open
    // for the rollback below. Emptying outbox_values removes the counters together with the
    // install id.
    if (!exec("BEGIN IMMEDIATE; DELETE FROM records; DELETE FROM outbox_values; COMMIT")) {
      failed("empty the outbox", sqlite3_errcode(db_));
      exec("ROLLBACK");
    }
  }

  void failed(const char* what, int rc) {
    debug::error(std::string("outbox: could not ") + what + " in " + file_.string() + ": " + sqlite3_errstr(rc) + " (" +
                 sqlite3_errmsg(db_) + ")");
  }

  // Declared first, so the connection is closed after the statements.
  struct Closer {
    explicit Closer(sqlite3* d) : db(d) {}
    ~Closer() { sqlite3_close(db); }
    sqlite3* db;
  };
  // Members are destroyed in reverse order, and sqlite3_close() refuses a connection that still
  // has unfinalized statements.
  Closer closer_;
  sqlite3* db_;
  fs::path file_;
  Statement insert_, deleteThrough_, select_, getValue_, setValue_;
};

// The outbox prepares its statements against its own table from the start,
// so a statement that does not fit it is a file that is not ours.
using Fault = store::SqliteFault;

// Either `outbox` is set, or `fault` and `why` say what stopped it.
struct Attempt {
  std::unique_ptr<SqliteOutbox> outbox;
  Fault fault = Fault::None;
  std::string why;
};

Attempt tryOpen(const fs::path& file, OutboxLimits limits) {
  Attempt out;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto fail = [&](int code) {
    out.fault = store::sqliteSchemaFault(code);
    // The message belongs to the connection, so it is copied before the close. A failed open
    // usually still leaves a handle that has to be closed.
    out.why = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    sqlite3_close(db);
    return std::move(out);
  };
  if (rc != SQLITE_OK) return fail(rc);
  // A locked file never holds a frame for long.
  sqlite3_busy_timeout(db, 5);
  // SQLite opens files lazily, so a file that is no database is typically noticed here and not at
  // the open. With synchronous off, commits do not wait for the disk: they survive a killed
  // process, but a power cut can lose or damage them.
  if ((rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr)) !=
      SQLITE_OK) {
    return fail(rc);
  }
  if ((rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
  auto outbox = std::make_unique<SqliteOutbox>(db, file, limits);
  // From here the outbox owns the handle.
  if (!outbox->prepared() || !outbox->load()) {
    // fail() must not be used here, since it would close the handle a second time. The error is
    // copied out before the outbox closes the connection on return.
    out.fault = store::sqliteSchemaFault(sqlite3_errcode(db));
    out.why = sqlite3_errmsg(db);
    return out;
  }
  out.outbox = std::move(outbox);
  return out;
}

std::optional<fs::path> moveAside(const fs::path& file) {
  std::error_code ec;
  for (int n = 1; n < 1000; ++n) {
    // The first free name is taken, .corrupt-1 and then .corrupt-2, so files moved aside earlier
    // are kept.
    fs::path aside = file;
    aside += ".corrupt-" + std::to_string(n);
    if (fs::exists(aside, ec)) continue;
    fs::rename(file, aside, ec);
    if (ec) return std::nullopt;
    // The old write-ahead log and its index must not be left beside a new database of the same
    // name.
    for (const char* extra : {"-wal", "-shm"}) {
      fs::path side = file;
      side += extra;
      fs::remove(side, ec);
    }
    return aside;
  }
  return std::nullopt;
}

std::unique_ptr<Outbox> inMemory(const fs::path& file, const std::string& why, OutboxLimits limits) {
  debug::error("outbox: cannot use " + file.string() + " (" + why +
               "); reported events are kept in memory for this run only");
  return makeMemoryOutbox(limits);
}

}  // namespace

std::unique_ptr<Outbox> openSqliteOutbox(const fs::path& file, OutboxLimits limits) {
  std::error_code ec;
  if (file.has_parent_path()) {
    fs::create_directories(file.parent_path(), ec);
    if (ec) return inMemory(file, "cannot create its folder: " + ec.message(), limits);
  }
  Attempt first = tryOpen(file, limits);
  if (first.outbox) return std::move(first.outbox);
  // For this fault the file stays where it is and the run uses memory. Other faults lead to moving
  // the file aside and one more try with an empty one.
  if (first.fault == Fault::Unusable) return inMemory(file, first.why, limits);
  const std::optional<fs::path> aside = moveAside(file);
  if (!aside) return inMemory(file, "unreadable (" + first.why + ") and could not be moved aside", limits);
  debug::error("outbox: " + file.string() + " is unreadable (" + first.why + "); moved it aside to " + aside->string() +
               " and started an empty outbox");
  Attempt fresh = tryOpen(file, limits);
  if (fresh.outbox) return std::move(fresh.outbox);
  return inMemory(file, fresh.why, limits);
}

}  // namespace engine
