// The store when its file cannot take writes: read-only, locked by another
// process, killed in the middle of a batch, holding values of the wrong kind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

#include "engine/core/log.h"
#include "engine/store/store.h"
#include "engine/store/tests/store_test_support.h"

using namespace engine::store;
using namespace engine::store::testing_support;
namespace fs = std::filesystem;

namespace {

// Another process that holds a lock on a store file from the moment it is
// made until it is released. It is this test program started anew (a forked
// copy would share SQLite's bookkeeping of open files with this process),
// which takes the lock before any test runs and then waits.
class LockHolder {
 public:
  LockHolder(const fs::path& file, const char* sql) {
    int ready[2];
    int release[2];
    // Close-on-exec: the copy must hold only its own ends, or it never sees the release.
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    child_ = fork();
    if (child_ == 0) {
      dup2(ready[1], kReadyFd);
      dup2(release[0], kReleaseFd);
      setenv("SKATER_TEST_LOCK_FILE", file.c_str(), 1);
      setenv("SKATER_TEST_LOCK_SQL", sql, 1);
      execl("/proc/self/exe", "lock-holder", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    close(release[0]);
    toChild_ = release[1];
    char ok = 0;
    locked_ = read(ready[0], &ok, 1) == 1 && ok == 1;
    close(ready[0]);
  }
  ~LockHolder() { release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool locked() const { return locked_; }
  void release() {
    if (child_ <= 0) return;
    close(toChild_);
    waitpid(child_, nullptr, 0);
    child_ = -1;
  }

  static constexpr int kReadyFd = 100;
  static constexpr int kReleaseFd = 101;

  // In the started copy: takes the lock, says so, holds it until released.
  static void holdIfAsked() {
    const char* file = std::getenv("SKATER_TEST_LOCK_FILE");
    if (!file) return;
    sqlite3* db = nullptr;
    const char* sql = std::getenv("SKATER_TEST_LOCK_SQL");
    char ok = sqlite3_open(file, &db) == SQLITE_OK && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "lock holder: %s\n", sqlite3_errmsg(db));
    if (write(kReadyFd, &ok, 1) != 1) _exit(1);
    char byte = 0;
    while (read(kReleaseFd, &byte, 1) > 0) {
    }
    sqlite3_close(db);
    _exit(0);
  }

 private:
  pid_t child_ = -1;
  int toChild_ = -1;
  bool locked_ = false;
};

const bool kHolderStarted = (LockHolder::holdIfAsked(), true);

constexpr const char* kWriteLock = "BEGIN IMMEDIATE; INSERT OR REPLACE INTO kv VALUES('other', 1);";

fs::path storeWith(const fs::path& dir, int levelCount) {
  const fs::path file = dir / "progress.sqlite";
  openSqliteStore(file)->setInt("LevelCount", levelCount);
  return file;
}

TEST(SqliteStoreLocked, WritesWaitInMemoryWhileAnotherProcessHoldsTheLockAndLandWhenItIsFree) {
  TempDir dir;
  const fs::path file = storeWith(dir.path(), 5);
  engine::debug::Capture log;
  auto store = openSqliteStore(file);
  LockHolder other(file, kWriteLock);
  ASSERT_TRUE(other.locked());

  store->write(Batch().setInt("LevelCount", 6).setInt("LevelIndex", 5));
  store->setInt("Key", 1);
  EXPECT_EQ(store->saveState(), SaveState::Waiting);
  EXPECT_EQ(store->waitingValues(), 3u);
  EXPECT_EQ(log.count("store: " + file.string() +
                      " is locked by another process (database is locked (database is locked)); 2 values wait in "
                      "memory and are written at the next write that finds it free"),
            1)
      << (log.lines().empty() ? "" : log.lines().back().text);
  EXPECT_EQ(store->getInt("LevelCount"), 6);
  EXPECT_EQ(store->getInt("Key"), 1);
  EXPECT_EQ(rawInt(file, "LevelCount"), 5);

  other.release();
  store->setInt("TotalDiamon", 40);
  EXPECT_EQ(store->saveState(), SaveState::Saved);
  EXPECT_EQ(store->waitingValues(), 0u);
  EXPECT_TRUE(log.contains("takes writes again; 4 values that waited in memory are saved"));
  for (auto [key, value] : {std::pair{"LevelCount", 6}, {"LevelIndex", 5}, {"Key", 1}, {"TotalDiamon", 40}}) {
    EXPECT_EQ(rawInt(file, key), value) << key;
  }
}

TEST(SqliteStoreLocked, AStoreOpenedWhileLockedPlaysAndWritesOnceFree) {
  TempDir dir;
  const fs::path file = storeWith(dir.path(), 5);
  LockHolder other(file, kWriteLock);
  ASSERT_TRUE(other.locked());
  engine::debug::Capture log;
  auto store = openSqliteStore(file);
  EXPECT_TRUE(log.contains("is locked by another process"));
  EXPECT_EQ(store->getInt("LevelCount"), 5);
  store->setInt("LevelCount", 6);
  EXPECT_EQ(store->saveState(), SaveState::Waiting);
  other.release();
  EXPECT_EQ(store->retry(), SaveState::Saved);
  EXPECT_EQ(rawInt(file, "LevelCount"), 6);
}

TEST(SqliteStoreLocked, ValuesStillWaitingWhenTheStoreClosesAreNamedInTheLog) {
  TempDir dir;
  const fs::path file = storeWith(dir.path(), 5);
  engine::debug::Capture log;
  {
    auto store = openSqliteStore(file);
    LockHolder other(file, kWriteLock);
    ASSERT_TRUE(other.locked());
    store->setInt("LevelCount", 6);
    store.reset();
  }
  EXPECT_TRUE(log.contains("1 values could not be saved to " + file.string() +
                           " before it closed and are lost: \"LevelCount\""));
  EXPECT_EQ(rawInt(file, "LevelCount"), 5);
}

// A value that cannot be read may have been replaced by the reader's
// fallback, and a write made from it would overwrite saved progress: after a
// failed read the run writes no more. (In WAL mode another process cannot
// lock readers out of an open store; a file damaged while it is open can
// still fail a read.)
TEST(SqliteStoreDamaged, AFailedReadStopsTheRunsWritesSoSavedProgressStays) {
  TempDir dir;
  const fs::path file = dir.path() / "progress.sqlite";
  {
    auto store = openSqliteStore(file);
    for (int i = 0; i < 400; ++i) store->setString("key" + std::to_string(i), std::string(100, 'x'));
    store->setInt("LevelCount", 17);
  }
  auto store = openSqliteStore(file);
  // Every page but the header and the table's root turns to garbage; another
  // connection's commit makes the store read pages from the file again.
  std::string bytes = readBytes(file);
  ASSERT_GT(bytes.size(), 4u * 4096u);
  for (std::size_t i = 2 * 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131);
  {
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  execSql(file, "CREATE TABLE other(x)");

  engine::debug::Capture log;
  EXPECT_EQ(store->getInt("LevelCount", 1), 1);
  EXPECT_TRUE(log.contains("key \"LevelCount\" could not be read from " + file.string()))
      << (log.lines().empty() ? "" : log.lines().front().text);
  const std::string wal = readBytes(fs::path(file.string() + "-wal"));
  store->setInt("LevelCount", 2);
  EXPECT_EQ(store->saveState(), SaveState::CannotSave);
  EXPECT_TRUE(log.contains("progress cannot be saved to " + file.string() +
                           " (key \"LevelCount\" could not be read earlier in this run)"));
  EXPECT_EQ(store->getInt("LevelCount"), 2);
  EXPECT_EQ(readBytes(file), bytes);
  EXPECT_EQ(readBytes(fs::path(file.string() + "-wal")), wal);
}

// File permissions do not bind root, as whom CI runs: there the scenario runs
// in a child process that has given root up. It returns what went wrong.
std::string asUnprivileged(const fs::path& dir, const std::function<std::string()>& scenario) {
  if (geteuid() != 0) return scenario();
  fs::permissions(dir, fs::perms::all);
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    std::string failures = setgid(65534) == 0 && setuid(65534) == 0 ? scenario() : "could not give up root";
    const bool sent = write(fds[1], failures.data(), failures.size()) == static_cast<ssize_t>(failures.size());
    _exit(sent ? 0 : 1);
  }
  close(fds[1]);
  std::string failures;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) failures.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failures += "\nthe scenario's process ended abnormally";
  return failures;
}

TEST(SqliteStoreReadOnly, IsFoundAtOpenPlayedFromAndSavedOnceTheFileTakesWritesAgain) {
  TempDir dir;
  const std::string failures = asUnprivileged(dir.path(), [&] {
    std::string out;
    auto expect = [&](bool ok, const std::string& what) {
      if (!ok) out += what + "\n";
    };
    const fs::path file = storeWith(dir.path(), 5);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    engine::debug::Capture log;
    {
      auto store = openSqliteStore(file);
      expect(store->saveState() == SaveState::CannotSave, "the probe write at open finds the file read-only");
      expect(log.count("store: progress cannot be saved to " + file.string() +
                       " (attempt to write a readonly database (attempt to write a readonly database)); the run plays "
                       "from what it holds, keeps its writes in memory and tries again at each write") == 1,
             "one line says so: " + (log.lines().empty() ? std::string() : log.lines().front().text));
      expect(store->getInt("LevelCount") == 5, "the run plays from what the file holds");
      store->write(Batch().setInt("LevelCount", 6).setInt("Key", 1));
      expect(store->getInt("LevelCount") == 6 && store->getInt("Key") == 1, "reads see the writes");
      expect(store->waitingValues() == 2, "the writes wait in memory");
      expect(log.lines().size() == 1, "the writes log nothing more");
      expect(rawInt(file, "LevelCount") == 5, "the file is left as it was");

      fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
      store->setInt("TotalDiamon", 10);
      expect(
          store->saveState() == SaveState::Saved,
          "the next write finds the file writable: " + (log.lines().empty() ? std::string() : log.lines().back().text));
    }
    expect(rawInt(file, "LevelCount") == 6 && rawInt(file, "Key") == 1 && rawInt(file, "TotalDiamon") == 10,
           "every value that waited is in the file");
    return out;
  });
  EXPECT_TRUE(failures.empty()) << failures;
}

// All or none: a process killed at any moment of a stream of batches leaves
// each batch whole or absent, and every batch it reported done is there.
TEST(SqliteStoreBatch, ABatchKilledAtAnyMomentLandsWholeOrNotAtAll) {
  TempDir dir;
  const fs::path file = dir.path() / "progress.sqlite";
  std::mt19937 random(17);
  int last = -1;
  for (int round = 0; round < 8; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      engine::debug::setEcho(false);
      auto store = openSqliteStore(file);
      for (int i = store->getInt("LevelIndex", 0) + 1;; ++i) {
        store->write(Batch()
                         .setInt("Key", i % 3)
                         .setInt("LevelIndex", i)
                         .setInt("LevelCount", i + 1)
                         .setString("ShopSkateBoard", "{\"list\":[" + std::to_string(i) + "]}"));
        if (write(fds[1], &i, sizeof i) != sizeof i) break;
      }
      _exit(0);
    }
    close(fds[1]);
    const int wanted = last + 5 + static_cast<int>(random() % 40);
    int reported = last;
    int value = 0;
    while (reported < wanted && read(fds[0], &value, sizeof value) == sizeof value) reported = value;
    // Somewhere inside the next batches.
    usleep(static_cast<useconds_t>(random() % 2000));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended before it was killed";
    while (read(fds[0], &value, sizeof value) == sizeof value) reported = value;
    close(fds[0]);

    auto store = openSqliteStore(file);
    const int index = store->getInt("LevelIndex", -1);
    ASSERT_GE(index, reported) << "round " << round << ": a batch reported done is lost";
    EXPECT_EQ(store->getInt("Key", -1), index % 3) << round;
    EXPECT_EQ(store->getInt("LevelCount", -1), index + 1) << round;
    EXPECT_EQ(store->getString("ShopSkateBoard"), "{\"list\":[" + std::to_string(index) + "]}") << round;
    last = index;
  }
}

TEST(StoreBatch, WritesTogetherAndARefusedValueRefusesItsWholeBatch) {
  TempDir dir;
  for (auto store : {makeMemoryStore(), openSqliteStore(dir.path() / "progress.sqlite")}) {
    store->write(Batch().setInt("Key", 1).setInt("Key", 2).setString("Name", "Ali"));
    EXPECT_EQ(store->getInt("Key"), 2);
    EXPECT_EQ(store->getString("Name"), "Ali");
    EXPECT_EQ(store->saveState(), SaveState::Saved);

    engine::debug::Capture log;
    store->write(Batch().setInt("Key", 3).setString("Name", std::string(KeyValueStore::kMaxValueBytes, 'a')));
    EXPECT_TRUE(
        log.contains("refused to write key \"Name\": 1048580 bytes, more than the 1048576 a value may have; "
                     "nothing of its batch is written"));
    EXPECT_EQ(store->getInt("Key"), 2);
    store->write(Batch());
    EXPECT_EQ(store->getInt("Key"), 2);
  }
}

// Whatever a stored value holds, an integer read and a string read give a
// value of their type or nothing (with a line in the log), never more.
TEST(SqliteStoreValues, EveryKindOfStoredValueReadsAsItsTypeOrAbsent) {
  TempDir dir;
  const fs::path file = dir.path() / "progress.sqlite";
  openSqliteStore(file);
  struct Case {
    const char* sql;  // the stored value
    std::optional<int> asInt;
    std::optional<std::string> asString;
    const char* logged;  // by the read that reads as absent
  };
  const std::string huge = "(SELECT printf('%.*c', " + std::to_string(KeyValueStore::kMaxValueBytes + 1) + ", 'x'))";
  const Case cases[] = {
      {"-1", -1, std::nullopt, "holds an integer, not a string"},
      {"0", 0, std::nullopt, "holds an integer, not a string"},
      {"2147483647", INT_MAX, std::nullopt, ""},
      {"-2147483648", INT_MIN, std::nullopt, ""},
      {"2147483648", std::nullopt, std::nullopt, "holds 2147483648, beyond a 32-bit integer"},
      {"-2147483649", std::nullopt, std::nullopt, "holds -2147483649, beyond a 32-bit integer"},
      {"9223372036854775807", std::nullopt, std::nullopt, "beyond a 32-bit integer"},
      {"'12'", std::nullopt, "12", "holds a string, not an integer"},
      {"''", std::nullopt, "", "holds a string, not an integer"},
      {"3.0", std::nullopt, std::nullopt, "holds a real number, neither an integer nor a string"},
      {"-1.5e300", std::nullopt, std::nullopt, "holds a real number"},
      {"NULL", std::nullopt, std::nullopt, "holds null, neither an integer nor a string"},
      {"x'0102'", std::nullopt, std::nullopt, "holds a blob, neither an integer nor a string"},
      {huge.c_str(), std::nullopt, std::nullopt, "holds a string of 1048577 bytes, more than the 1048576"},
  };
  for (const Case& c : cases) {
    execSql(file, ("INSERT OR REPLACE INTO kv VALUES('k', " + std::string(c.sql) + ")").c_str());
    auto store = openSqliteStore(file);
    engine::debug::Capture log;
    EXPECT_EQ(store->getInt("k"), c.asInt) << c.sql;
    EXPECT_EQ(store->getString("k"), c.asString) << c.sql;
    EXPECT_TRUE(log.contains(c.logged)) << c.sql;
    EXPECT_EQ(store->getInt("k", 7), c.asInt.value_or(7)) << c.sql;
    // Writing heals it.
    store->setInt("k", 4);
    EXPECT_EQ(store->getInt("k"), 4) << c.sql;
  }
}

}  // namespace
