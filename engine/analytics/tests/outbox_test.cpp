/*
 * Checks the outbox's promises on the memory and SQLite kinds alike, then what only a file can
 * show. The EveryOutbox cases run once for each Kind and open their outbox through its function.
 * The SqliteOutbox cases work on real files: they reopen them, change them through a second
 * connection, damage them or make their folder impossible to create.
 */
#include "engine/analytics/outbox.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/log.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

fs::path freshFolder(const std::string& name) {
  // The process id keeps test runs going on at the same time apart. Anything left from before is
  // deleted, since an old database would bring its records along.
  fs::path dir = fs::temp_directory_path() / ("skater-outbox-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::vector<std::string> bodies(Outbox& outbox) {
  std::vector<std::string> out;
  // Both limits lie far above what these tests store, so this returns the whole queue.
  for (const OutboxRecord& r : outbox.oldest(1000, 1u << 30)) out.push_back(r.body);
  return out;
}

struct Kind {
  const char* name;
  std::function<std::unique_ptr<Outbox>(const fs::path&, OutboxLimits)> open;
};

class EveryOutbox : public ::testing::TestWithParam<Kind> {
 protected:
  std::unique_ptr<Outbox> open(OutboxLimits limits = {}) { return GetParam().open(dir_ / "outbox.sqlite", limits); }
  fs::path dir_ = freshFolder(GetParam().name);
};

TEST_P(EveryOutbox, KeepsRecordsInOrderAndRemovesThroughASequence) {
  auto outbox = open();
  for (const char* b : {"a", "bb", "ccc"}) outbox->append(b);
  EXPECT_EQ(outbox->count(), 3u);
  // 1 + 2 + 3 bytes.
  EXPECT_EQ(outbox->bytes(), 6u);
  const std::vector<OutboxRecord> two = outbox->oldest(2, 100);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].body, "a");
  EXPECT_LT(two[0].sequence, two[1].sequence);
  // The byte budget stops a batch, but never before its first record.
  EXPECT_EQ(outbox->oldest(10, 2).size(), 1u);
  EXPECT_EQ(outbox->oldest(10, 0).size(), 1u);
  outbox->removeThrough(two[1].sequence);
  EXPECT_EQ(bodies(*outbox), std::vector<std::string>{"ccc"});
  EXPECT_EQ(outbox->bytes(), 3u);
}

TEST_P(EveryOutbox, DropsTheOldestPastEitherLimitAndCountsTheDrops) {
  debug::Capture log;
  // At most 3 records and 10 bytes, so the fourth record pushes out "1".
  auto outbox = open({3, 10});
  for (const char* b : {"1", "2", "3", "4"}) outbox->append(b);
  EXPECT_EQ(bodies(*outbox), (std::vector<std::string>{"2", "3", "4"}));
  EXPECT_EQ(outbox->dropped(), 1);
  outbox->append("1234567890");  // 10 bytes: only room for itself
  EXPECT_EQ(bodies(*outbox), std::vector<std::string>{"1234567890"});
  // The new record makes 13 bytes, and dropping two leaves 11, still over 10, so all three older
  // ones go: 1 + 3 = 4 drops.
  EXPECT_EQ(outbox->dropped(), 4);
  outbox->append("12345678901");  // over the byte limit alone: dropped, the rest stays
  EXPECT_EQ(bodies(*outbox), std::vector<std::string>{"1234567890"});
  // 11 bytes can never fit, so only the count rises and the stored record is not sacrificed.
  EXPECT_EQ(outbox->dropped(), 5);
  EXPECT_TRUE(log.contains("the oldest records are being dropped"));
}

TEST_P(EveryOutbox, ClearForgetsRecordsValuesAndDrops) {
  // Room for a single record, so "y" pushes out "x" and clear() has a drop count to reset.
  auto outbox = open({1, 100});
  outbox->append("x");
  outbox->append("y");
  outbox->setValue("install_id", "abc");
  EXPECT_EQ(outbox->value("install_id"), "abc");
  outbox->clear();
  EXPECT_EQ(outbox->count(), 0u);
  EXPECT_EQ(outbox->dropped(), 0);
  EXPECT_EQ(outbox->value("install_id"), std::nullopt);
}

// The memory kind ignores the path. The last function puts each kind's name into the test names.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EveryOutbox,
    ::testing::Values(Kind{"memory", [](const fs::path&, OutboxLimits l) { return makeMemoryOutbox(l); }},
                      Kind{"sqlite", [](const fs::path& f, OutboxLimits l) { return openSqliteOutbox(f, l); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteOutbox, RecordsValuesAndDropsSurviveReopeningAndSequencesAreNeverReused) {
  const fs::path file = freshFolder("reopen") / "outbox.sqlite";
  std::int64_t last = 0;
  {
    // With room for two, "c" pushes out "a", which is the one drop expected after reopening. The
    // inner scope closes the file before it is opened again.
    auto outbox = openSqliteOutbox(file, {2, 1000});
    for (const char* b : {"a", "b", "c"}) outbox->append(b);
    outbox->setValue("install_id", "id-1");
    last = outbox->oldest(10, 1000).back().sequence;
    outbox->removeThrough(last);
  }
  auto outbox = openSqliteOutbox(file, {2, 1000});
  EXPECT_EQ(outbox->count(), 0u);
  EXPECT_EQ(outbox->dropped(), 1);
  EXPECT_EQ(outbox->value("install_id"), "id-1");
  outbox->append("d");
  // The queue was empty when the file was closed, so only the stored next sequence can keep the
  // new one above `last`.
  EXPECT_GT(outbox->oldest(1, 10).front().sequence, last);

  // Smaller limits at the next start apply at once.
  outbox->append("e");
  // Closes the old connection first. The queue holds "d" and "e", and a limit of one record leaves
  // the newer.
  outbox.reset();
  outbox = openSqliteOutbox(file, {1, 1000});
  EXPECT_EQ(bodies(*outbox), std::vector<std::string>{"e"});

  // A damaged count reads as none, and says so.
  debug::Capture log;
  // Overwrites the outbox's own drop counter through the ordinary value call; the damage must cost
  // the count but not the records.
  outbox->setValue("dropped", "many");
  outbox.reset();
  outbox = openSqliteOutbox(file, {1, 1000});
  EXPECT_EQ(outbox->dropped(), 0);
  EXPECT_EQ(bodies(*outbox), std::vector<std::string>{"e"});
  EXPECT_TRUE(log.contains("its value \"dropped\" is not a number"));
}

TEST(SqliteOutbox, RecordsThatLeaveTheFileBehindItsBackDoNotHoldUpTheQueue) {
  debug::Capture log;
  const fs::path file = freshFolder("behind") / "outbox.sqlite";
  auto outbox = openSqliteOutbox(file);
  for (const char* b : {"a", "bb", "ccc"}) outbox->append(b);
  // Deletes rows through a second connection, so the open outbox still counts them in its index.
  // ASSERT_EQ returns from the lambda on failure, which needs it to return void.
  auto removeFromFile = [&](const char* where) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, (std::string("DELETE FROM records WHERE ") + where).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  };
  removeFromFile("body = 'bb'");
  // Reading the batch is what reveals the gap; the count and the bytes, now 1 + 3, are corrected
  // after it.
  EXPECT_EQ(bodies(*outbox), (std::vector<std::string>{"a", "ccc"}));
  EXPECT_EQ(outbox->count(), 2u);
  EXPECT_EQ(outbox->bytes(), 4u);
  EXPECT_TRUE(log.contains("1 records have gone from its storage"));
  // All of them: a batch then finds nothing, and the outbox is empty.
  removeFromFile("1");
  EXPECT_TRUE(outbox->oldest(10, 100).empty());
  EXPECT_EQ(outbox->count(), 0u);
}

TEST(SqliteOutbox, AFileThatIsNotAnOutboxIsMovedAsideAndAFreshOneStarted) {
  debug::Capture log;
  const fs::path dir = freshFolder("corrupt");
  const fs::path file = dir / "outbox.sqlite";
  // The temporary stream closes at the end of the statement, so the text is on file before the
  // outbox opens it.
  std::ofstream(file) << "this is not a database, just some text that is long enough to matter";
  auto outbox = openSqliteOutbox(file);
  outbox->append("fresh");
  EXPECT_EQ(outbox->count(), 1u);
  EXPECT_TRUE(fs::exists(dir / "outbox.sqlite.corrupt-1"));
  EXPECT_TRUE(log.contains("moved it aside"));
}

TEST(SqliteOutbox, AFolderThatCannotBeMadeLeavesAnOutboxInMemory) {
  debug::Capture log;
  const fs::path dir = freshFolder("blocked");
  // A plain file stands where the folder should be, so creating the folder fails whatever rights
  // the test runs with.
  std::ofstream(dir / "file") << "x";
  auto outbox = openSqliteOutbox(dir / "file" / "outbox.sqlite");
  outbox->append("kept for this run");
  EXPECT_EQ(outbox->count(), 1u);
  EXPECT_TRUE(log.contains("kept in memory for this run only"));
}

}  // namespace
