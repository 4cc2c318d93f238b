/*
 * Puts the in-memory and the SQLite store through one set of typed reads and writes, then checks
 * what only a file can show: values and types after reopening, survival of a kill, damaged files
 * moved aside and the fallback to memory. Tests work inside a TempDir and inspect the file with
 * raw helpers rather than through the store under test. A store is therefore closed, by leaving an
 * inner scope, before its file is read raw. The parameterized suites get their variants as
 * functions, which open a store or produce a bad file.
 */
#include "engine/store/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <random>

#include "engine/core/log.h"
#include "engine/store/tests/store_test_support.h"

using namespace engine::store;
using namespace engine::store::testing_support;
namespace fs = std::filesystem;

namespace {

// One store implementation to test. The folder is the test's own, and an implementation without a
// file ignores it.
struct StoreKind {
  const char* name;
  std::function<std::shared_ptr<KeyValueStore>(const fs::path& folder)> open;
};

class EveryStore : public testing::TestWithParam<StoreKind> {};

TEST_P(EveryStore, RoundTripsIntegersAndStringsAndKeepsTypesApart) {
  TempDir dir;
  auto store = GetParam().open(dir.path());
  ASSERT_TRUE(store);

  // An absent key gives nullopt when no fallback is passed, and the fallback when one is.
  EXPECT_FALSE(store->hasKey("TotalDiamon"));
  EXPECT_EQ(store->getInt("TotalDiamon"), std::nullopt);
  EXPECT_EQ(store->getInt("TotalDiamon", 7), 7);
  EXPECT_EQ(store->getString("ShopBagIndex", "fallback"), "fallback");

  // Both ends of the int range, an empty key and a key holding SQL, which would damage the table
  // if keys were pasted into statements instead of bound.
  const std::vector<std::pair<std::string, int>> ints = {{"zero", 0},      {"minus", -1}, {"max", INT_MAX},
                                                         {"min", INT_MIN}, {"", 42},      {"k'); DROP TABLE kv;--", 5}};
  for (auto& [k, v] : ints) store->setInt(k, v);
  // The string with a NUL is built with its length, 3. From the literal alone it would end at the
  // NUL and hold just "a".
  const std::vector<std::pair<std::string, std::string>> strings = {{"list", "{\"list\":[3,1]}"},
                                                                    {"empty", ""},
                                                                    {"turkish", "KAYKAY ÇARPTI, KUTU SİLİNDİ"},
                                                                    {"nul", std::string("a\0b", 3)},
                                                                    {"quote'\"", "'; DELETE FROM kv; --"}};
  for (auto& [k, v] : strings) store->setString(k, v);

  // Reading starts after the last write, so a write that disturbed another key would show here.
  for (auto& [k, v] : ints) {
    EXPECT_TRUE(store->hasKey(k)) << k;
    EXPECT_EQ(store->getInt(k), v) << k;
  }
  for (auto& [k, v] : strings) EXPECT_EQ(store->getString(k), v) << k;

  store->setInt("zero", 3);
  store->setString("empty", "now set");
  EXPECT_EQ(store->getInt("zero"), 3);
  EXPECT_EQ(store->getString("empty"), "now set");

  // A key read with the other type is logged and reads as absent.
  engine::debug::Capture log;
  EXPECT_EQ(store->getString("max"), std::nullopt);
  // The fallback also covers a value of the other type, so -5 comes back instead of nullopt.
  EXPECT_EQ(store->getInt("list", -5), -5);
  EXPECT_TRUE(log.contains("key \"max\" holds an integer, not a string"));
  EXPECT_TRUE(log.contains("key \"list\" holds a string, not an integer"));

  // Writing the other type replaces the value and its type.
  store->setString("minus", "text");
  EXPECT_EQ(store->getString("minus"), "text");
  // The -1 written at the start must not linger beside the new text.
  EXPECT_EQ(store->getInt("minus"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryStore,
                         testing::Values(StoreKind{"memory", [](const fs::path&) { return makeMemoryStore(); }},
                                         StoreKind{"sqlite",
                                                   [](const fs::path& folder) {
                                                     return openSqliteStore(folder / "progress.sqlite");
                                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteStore, ReopenedStoreKeepsValuesWithTheirTypesAndMakesItsFolder) {
  TempDir dir;
  // Neither folder exists yet, so opening has to create both levels.
  const fs::path file = dir.path() / "nested" / "deeper" / "progress.sqlite";
  {
    engine::debug::Capture log;
    auto store = openSqliteStore(file);
    store->setInt("Key", 3);
    store->setString("ShopSkateBoard", "{\"list\":[4,2,5]}");
    store->setInt("Sound", 1);
    store->setInt("Sound", 0);
    // The message is evaluated on failure alone, when there is at least one line, so front() is
    // never called on an empty list.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
  }
  // Stops the test if there is no file: readBytes would then return an empty string, with no byte
  // 18 to look at.
  ASSERT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(storedType(file, "Key"), "integer");
  EXPECT_EQ(storedType(file, "ShopSkateBoard"), "text");
  // The write-ahead log is a property of the file: bytes 18 and 19 of the header are 2.
  const std::string header = readBytes(file).substr(0, 20);
  EXPECT_EQ(header[18], 2);
  EXPECT_EQ(header[19], 2);

  auto store = openSqliteStore(file);
  EXPECT_EQ(store->getInt("Key"), 3);
  EXPECT_EQ(store->getInt("Sound"), 0);
  EXPECT_EQ(store->getString("ShopSkateBoard"), "{\"list\":[4,2,5]}");
}

// Every write that has returned is on disk: a process killed with SIGKILL in
// the middle of a stream of writes loses none that it reported done.
TEST(SqliteStore, WritesCommittedBeforeSigkillSurviveIt) {
  // append, not "n" + std::to_string(i), which g++ 12 at -O2 wrongly warns of (-Wrestrict)
  const auto numbered = [](const char* prefix, int i) { return std::string(prefix).append(std::to_string(i)); };
  TempDir dir;
  const fs::path file = dir.path() / "progress.sqlite";
  int fds[2];
  // Carries the number of each finished round from the child to the parent.
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    engine::debug::setEcho(false);
    auto store = openSqliteStore(file);
    // Far more rounds than the 100 the parent waits for, so the kill lands while writes are still
    // going on.
    for (int i = 0; i < 1000000; ++i) {
      store->setInt(numbered("n", i), i);
      store->setString(numbered("s", i), numbered("value ", i));
      store->setInt("last", i);
      // Sent after all three writes have returned, so a received i vouches for "n" and "s" of that
      // round and for "last". A failed or short write ends the loop.
      if (write(fds[1], &i, sizeof i) != sizeof i) break;
    }
    // Returning instead would run the child's copy of TempDir and delete the folder the parent is
    // about to read.
    _exit(0);
  }
  // As long as the parent held a write end of its own, the draining loop below would never see the
  // end of the pipe and would hang.
  close(fds[1]);

  int reported = -1;
  int value = 0;
  while (reported < 100 && read(fds[0], &value, sizeof value) == sizeof value) reported = value;
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  // Waits until the child is really gone before its file is opened again.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended before it was killed";
  // Reports still in the pipe were written after their commits too.
  while (read(fds[0], &value, sizeof value) == sizeof value) reported = value;
  close(fds[0]);
  ASSERT_GE(reported, 100);

  engine::debug::Capture log;
  auto store = openSqliteStore(file);
  EXPECT_FALSE(log.contains("moved it aside"));
  // The child may die between a commit and its report, so "last" can be ahead: with 100 reported,
  // 101 may be stored. The fallback -1 makes a missing key fail.
  EXPECT_GE(store->getInt("last", -1), reported);
  for (int i = 0; i <= reported; ++i) {
    ASSERT_EQ(store->getInt(numbered("n", i)), i) << i;
    ASSERT_EQ(store->getString(numbered("s", i)), numbered("value ", i)) << i;
  }
}

// Bytes of a real store holding a few values, for the corruption cases.
std::string healthyStoreBytes(const fs::path& folder) {
  const fs::path file = folder / "healthy.sqlite";
  {
    // The scope closes the store before the bytes are read, as recent writes may otherwise still
    // sit in the write-ahead log beside the file.
    auto store = openSqliteStore(file);
    // The values alone take 200 * 40 = 8000 bytes and the keys 1090 more, which passes the 8192
    // the caller requires.
    for (int i = 0; i < 200; ++i) store->setString("key" + std::to_string(i), std::string(40, 'x'));
  }
  return readBytes(file);
}

// One way to spoil a store file. The function must leave its result at the given path, replacing
// what is there, since the test calls it twice; healthy is a good store's content to cut pieces
// from.
struct BadFile {
  const char* name;
  std::function<void(const fs::path& file, const std::string& healthy)> make;
};

class BadStoreFile : public testing::TestWithParam<BadFile> {};

TEST_P(BadStoreFile, IsMovedAsideAndAFreshStoreIsUsed) {
  TempDir dir;
  const std::string healthy = healthyStoreBytes(dir.path());
  // More than two 4096-byte pages, so that cutting to the first page loses data and cutting at
  // half the size plus 100 falls beyond it.
  ASSERT_GT(healthy.size(), 8192u);
  const fs::path file = dir.path() / "progress.sqlite";
  GetParam().make(file, healthy);
  const std::string bad = readBytes(file);

  engine::debug::Capture log;
  {
    auto store = openSqliteStore(file);
    ASSERT_TRUE(store);
    // The healthy bytes and two of the foreign tables hold "key1", so finding it would mean old
    // content had leaked into the fresh store.
    EXPECT_FALSE(store->hasKey("key1"));
    store->setInt("LevelCount", 2);
  }
  EXPECT_TRUE(log.contains("is unreadable")) << (log.lines().empty() ? "" : log.lines().front().text);
  EXPECT_TRUE(log.contains("moved it aside to " + (dir.path() / "progress.sqlite.corrupt-1").string()));
  // Compared inside EXPECT_TRUE so that a mismatch does not print the binary content.
  EXPECT_TRUE(readBytes(dir.path() / "progress.sqlite.corrupt-1") == bad) << "the bad file was not kept as it was";

  // The fresh store is a real file again.
  EXPECT_EQ(openSqliteStore(file)->getInt("LevelCount"), 2);

  // A second bad file goes beside the first, which is kept.
  GetParam().make(file, healthy);
  // The returned store is dropped at once; the move made while opening is what counts.
  openSqliteStore(file);
  EXPECT_TRUE(readBytes(dir.path() / "progress.sqlite.corrupt-1") == bad);
  EXPECT_TRUE(fs::exists(dir.path() / "progress.sqlite.corrupt-2"));
}

// A fixed seed gives the same bytes in every run, so a failing case can be repeated.
std::string randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xff);
  return out;
}

// The cases run from cut files through noise and plain text to valid databases with the wrong
// tables. The noise behind the valid header is 12188 bytes, which with the 100 of the header makes
// 12288, exactly three 4096-byte pages, so the length alone does not give it away.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadStoreFile,
    testing::Values(
        BadFile{"TruncatedInTheHeader",
                [](const fs::path& f, const std::string& h) { writeBytes(f, h.substr(0, 50)); }},
        BadFile{"TruncatedToTheFirstPage",
                [](const fs::path& f, const std::string& h) { writeBytes(f, h.substr(0, 4096)); }},
        BadFile{"TruncatedMidPage",
                [](const fs::path& f, const std::string& h) { writeBytes(f, h.substr(0, h.size() / 2 + 100)); }},
        BadFile{"Garbage", [](const fs::path& f, const std::string&) { writeBytes(f, randomBytes(10000, 7)); }},
        BadFile{
            "GarbageAfterAValidHeader",
            [](const fs::path& f, const std::string& h) { writeBytes(f, h.substr(0, 100) + randomBytes(12188, 3)); }},
        BadFile{"Text", [](const fs::path& f, const std::string&) { writeBytes(f, "TotalDiamon=120\nKey=2\n"); }},
        BadFile{"AnotherDatabase",
                [](const fs::path& f, const std::string&) {
                  // On the second call the fresh store is at this path, and the table would merely
                  // be added to it.
                  fs::remove(f);
                  execSql(f, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1);");
                }},
        BadFile{"TableWithoutAKey",
                [](const fs::path& f, const std::string&) {
                  // The fresh store's own kv table would make this CREATE TABLE fail on the second
                  // call.
                  fs::remove(f);
                  // Names and columns look right, but k is not unique, so one key could have
                  // several rows.
                  execSql(f, "CREATE TABLE kv(k TEXT, v); INSERT INTO kv VALUES('key1', 1);");
                }},
        BadFile{"TableWithOtherColumns",
                [](const fs::path& f, const std::string&) {
                  fs::remove(f);
                  // The extra column has no default, so an insert that gives just k and v would be
                  // refused.
                  execSql(f,
                          "CREATE TABLE kv(k TEXT PRIMARY KEY, v, w NOT NULL); INSERT INTO kv VALUES('key1', 1, 2);");
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be used (rather than one that is broken) is left alone;
// the run goes on with a store in memory.
TEST(SqliteStore, UnusablePlaceFallsBackToMemoryAndTouchesNothing) {
  TempDir dir;
  writeBytes(dir.path() / "file", "not a folder");
  fs::create_directories(dir.path() / "folder.sqlite");
  // The first path leads through a plain file, so its folder cannot be created; the second is
  // itself a folder.
  for (const fs::path& file : {dir.path() / "file" / "progress.sqlite", dir.path() / "folder.sqlite"}) {
    engine::debug::Capture log;
    auto store = openSqliteStore(file);
    ASSERT_TRUE(store);
    store->setInt("Key", 2);
    EXPECT_EQ(store->getInt("Key"), 2);
    EXPECT_TRUE(log.contains("kept in memory for this run only")) << file;
  }
  EXPECT_EQ(readBytes(dir.path() / "file"), "not a folder");
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder.sqlite"));
  EXPECT_FALSE(fs::exists(dir.path() / "folder.sqlite.corrupt-1"));
}

}  // namespace
