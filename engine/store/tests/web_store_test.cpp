/*
 * Runs the web store over localStorage and checks reopening, the text form of entries, refused
 * writes, batches cut short and storage that is blocked. Small JavaScript functions go around the
 * store to plant entries, read them raw, and make storage fail. The fixture empties storage before
 * each of its tests and captures the log from its construction on. Tests that need a quota or a
 * refusal on demand skip themselves unless localStorage is the test double. The two reload tests
 * stand outside the fixture because its clearing would erase what the first leaves for the second.
 */
#include "engine/store/web_store.h"

#include <emscripten.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/core/log.h"

using namespace engine::store;

namespace {

// clang-format off
// Under node the storage is tests/local_storage.js; in a browser, its own.
EM_JS(int, is_test_double, (), { return globalThis.localStorage.isTestDouble === true ? 1 : 0; });
EM_JS(void, clear_storage, (), {
  globalThis.localStorage.clear();
  if (globalThis.localStorage.isTestDouble) {
    // The limits are lifted too, so one test's quota or pending refusal cannot reach the next.
    globalThis.localStorage.quota = Infinity;
    globalThis.localStorage.refuseAfter = Infinity;
  }
});
// A negative number lifts the limit.
EM_JS(void, set_quota, (int characters), { globalThis.localStorage.quota = characters < 0 ? Infinity : characters; });
// The write after `writes` more is refused, once.
EM_JS(void, refuse_after, (int writes), { globalThis.localStorage.refuseAfter = writes; });
// Both texts end at their first NUL, so an entry containing one cannot be planted this way.
EM_JS(void, plant, (const char* key, const char* value), {
  globalThis.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
});
// Counts UTF-8 bytes without a terminator. A missing entry gives -1, which keeps it apart from an
// empty one, 0.
EM_JS(int, stored_length, (const char* key), {
  const v = globalThis.localStorage.getItem(UTF8ToString(key));
  return v === null ? -1 : lengthBytesUTF8(v);
});
// The entry must exist, and size has to include room for the closing NUL; a smaller buffer would
// cut the text.
EM_JS(void, stored_copy, (const char* key, char* out, int size), {
  stringToUTF8(globalThis.localStorage.getItem(UTF8ToString(key)), out, size);
});
EM_JS(int, storage_size, (), { return globalThis.localStorage.length; });
// Makes every access to localStorage throw, as a browser does when it denies storage. The real
// object is kept in Module, and the property stays configurable so that it can be put back.
EM_JS(void, hide_storage, (), {
  Module.hiddenStorage = globalThis.localStorage;
  Object.defineProperty(globalThis, "localStorage", {
    configurable: true, get() { throw new DOMException("access denied", "SecurityError"); }
  });
});
// Valid only after hide_storage, whose saved object it reinstates.
EM_JS(void, restore_storage, (), {
  Object.defineProperty(globalThis, "localStorage", {configurable: true, writable: true, value: Module.hiddenStorage});
});
// clang-format on

// The raw localStorage entry, as UTF-8; nullopt when there is none.
std::optional<std::string> stored(const std::string& key) {
  const int length = stored_length(key.c_str());
  if (length < 0) return std::nullopt;
  // One byte more than the text, for the NUL that stringToUTF8 writes; pop_back removes it again.
  std::string out(static_cast<std::size_t>(length) + 1, '\0');
  stored_copy(key.c_str(), out.data(), static_cast<int>(out.size()));
  out.pop_back();
  return out;
}

// The log capture is a member, so it also sees what is logged while a test opens its store.
class WebStoreTest : public testing::Test {
 protected:
  void SetUp() override { clear_storage(); }
  engine::debug::Capture log_;
};

TEST_F(WebStoreTest, ValuesSurviveReopeningExactly) {
  // Invalid as UTF-8 and with a NUL inside. localStorage holds text, so such bytes survive only if
  // the store encodes them, and they are used as a key as well as a value.
  const std::string notUtf8 = std::string("\xff\xfe", 2) + "x" + std::string("\0\x80", 2);
  const std::vector<std::pair<std::string, int>> ints = {{"LevelCount", 2}, {"Zero", 0}, {"Min", INT_MIN},
                                                         {"Max", INT_MAX},  {"", -7},    {notUtf8, 42}};
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"Name", "Ali"},
      {"Empty", ""},
      {"Turkish", "\xc4\x9f\xc3\xbc\xc5\x9f\xc4\xb1\xc3\xb6\xc3\xa7 \xc4\xb0\xc5\x9e"},
      {"Bytes", notUtf8},
      {"Nul", std::string("a\0b", 3)},
      {std::string("\xc5\x9f", 2), "key in Turkish"},
      {notUtf8 + "s", "a key that is not UTF-8"}};
  {
    // This store is gone before the next one opens, so the values below can come only from
    // localStorage.
    auto store = openWebStore("skater.progress");
    for (const auto& [key, value] : ints) store->setInt(key, value);
    for (const auto& [key, value] : strings) store->setString(key, value);
  }
  // A reload: a new store over the same localStorage.
  auto store = openWebStore("skater.progress");
  for (const auto& [key, value] : ints) {
    EXPECT_TRUE(store->hasKey(key));
    EXPECT_EQ(store->getInt(key), value) << key;
  }
  for (const auto& [key, value] : strings) EXPECT_EQ(store->getString(key), value) << key;
  EXPECT_FALSE(store->hasKey("Missing"));
  EXPECT_EQ(store->getInt("Missing", 5), 5);
  // Looking up a missing key is normal and must not log anything.
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(WebStoreTest, TextIsStoredAsTextUnderTheStoresName) {
  auto store = openWebStore("skater.progress");
  store->setInt("LevelCount", -12);
  // Split in two because a hex escape takes every hex digit that follows: the "a" of "apka" would
  // become part of \x9f.
  store->setString("Word",
                   "\xc5\x9f"
                   "apka");
  store->setString("LevelCount2", std::string("\xff", 1));
  // The first character tells the type: i for an integer, s for text, b for bytes that are not
  // UTF-8.
  EXPECT_EQ(stored("skater.progress:LevelCount"), "i-12");
  EXPECT_EQ(stored("skater.progress:Word"),
            "s\xc5\x9f"
            "apka");
  // The byte 0xff is stored as the character U+00FF, whose UTF-8 form is c3 bf.
  EXPECT_EQ(stored("skater.progress:LevelCount2"), "b\xc3\xbf");

  // Another name is another store.
  auto other = openWebStore("other");
  // The store's name is part of each entry's key, so "other:LevelCount" and
  // "skater.progress:LevelCount" never meet.
  EXPECT_FALSE(other->hasKey("LevelCount"));
  other->setInt("LevelCount", 9);
  EXPECT_EQ(store->getInt("LevelCount"), -12);
}

TEST_F(WebStoreTest, TheOtherTypeReadsAsAbsentAndCanBeOverwritten) {
  auto store = openWebStore("s");
  store->setInt("k", 3);
  EXPECT_EQ(store->getString("k"), std::nullopt);
  EXPECT_TRUE(log_.contains("key \"k\" holds an integer, not a string; read as absent"));
  store->setString("k", "three");
  EXPECT_EQ(store->getInt("k"), std::nullopt);
  EXPECT_TRUE(log_.contains("key \"k\" holds a string, not an integer; read as absent"));
  EXPECT_EQ(store->getString("k"), "three");
  EXPECT_TRUE(store->hasKey("k"));
}

TEST_F(WebStoreTest, EntriesNotWrittenByTheStoreReadAsAbsent) {
  // Empty, an unknown type letter, trailing text, a number beyond int, no digits, a space before
  // the digit, and no type letter at all. "b" followed by U+011F is no byte, as that is above
  // 0xff. U+0169 has the low byte 0x69, the code of "i", so a reader that cut characters down to
  // bytes would take it for an integer.
  const std::vector<std::pair<const char*, const char*>> entries = {
      {"s:a", ""},  {"s:b", "x12"}, {"s:c", "i12abc"},    {"s:d", "i99999999999"},
      {"s:e", "i"}, {"s:f", "i 1"}, {"s:g", "b\xc4\x9f"}, {"s:h", "\xc5\xa9"},
      {"s:i", "12"}};
  for (const auto& [key, value] : entries) plant(key, value);
  auto store = openWebStore("s");
  for (const auto& [key, value] : entries) {
    // Drops the "s:" prefix, which the store adds itself.
    const std::string name = std::string(key).substr(2);
    EXPECT_EQ(store->getInt(name), std::nullopt) << value;
    EXPECT_EQ(store->getString(name), std::nullopt) << value;
  }
  EXPECT_FALSE(log_.lines().empty());
  for (const auto& line : log_.lines()) EXPECT_EQ(line.level, engine::debug::Level::Error) << line.text;
  // Writing over one makes it ours again.
  store->setInt("b", 4);
  EXPECT_EQ(store->getInt("b"), 4);
}

TEST_F(WebStoreTest, ARefusedWriteWaitsInMemoryAndIsSavedOnceStorageTakesIt) {
  if (!is_test_double()) GTEST_SKIP() << "needs the test double's quota";
  auto store = openWebStore("s");
  store->setString("Words", "short");
  // "s:Words" and "sshort" take 7 + 6 = 13 characters, so the 100-letter replacement cannot fit in
  // 30.
  set_quota(30);
  store->setString("Words", std::string(100, 'a'));
  store->setInt("Level", 3);
  EXPECT_EQ(store->saveState(), SaveState::CannotSave);
  // Logged once, at the first refusal, when one value was waiting; the failed write of Level adds
  // no second line.
  EXPECT_EQ(log_.count("store: progress cannot be saved to localStorage (QuotaExceededError: The quota has been "
                       "exceeded.); 1 values wait in memory and every later write tries again"),
            1);
  // The run goes on with what it wrote; localStorage still has what it took.
  EXPECT_EQ(store->getString("Words"), std::string(100, 'a'));
  EXPECT_EQ(store->getInt("Level"), 3);
  EXPECT_EQ(stored("s:Words"), "sshort");
  // Its own 9 characters would fit beside the 13 in use, yet Level waits as well and does not
  // overtake the refused value.
  EXPECT_EQ(stored("s:Level"), std::nullopt);

  set_quota(-1);
  // Saves everything that waits without needing a new write.
  EXPECT_EQ(store->retry(), SaveState::Saved);
  EXPECT_EQ(store->waitingValues(), 0u);
  EXPECT_EQ(stored("s:Words"), "s" + std::string(100, 'a'));
  EXPECT_EQ(stored("s:Level"), "i3");
}

TEST_F(WebStoreTest, ABatchRefusedMidwayLeavesLocalStorageAsItWas) {
  if (!is_test_double()) GTEST_SKIP() << "needs the test double's failing writes";
  auto store = openWebStore("s");
  store->setInt("Key", 2);
  // The journal and the first entry go in; the second is refused.
  refuse_after(2);
  store->write(Batch().setInt("Key", 0).setInt("LevelCount", 7).setInt("LevelIndex", 6));
  EXPECT_EQ(store->saveState(), SaveState::CannotSave);
  // Whatever the batch had already put in is taken back, so localStorage never shows half of it.
  EXPECT_EQ(stored("s:Key"), "i2");
  EXPECT_EQ(stored("s:LevelCount"), std::nullopt);
  EXPECT_EQ(stored("s:LevelIndex"), std::nullopt);
  // A journal left here would make the next open finish a batch that was undone.
  EXPECT_EQ(stored("s!batch"), std::nullopt);
  EXPECT_EQ(store->getInt("LevelCount"), 7);

  // The refusal was for one write, so this attempt goes through with the whole batch.
  EXPECT_EQ(store->retry(), SaveState::Saved);
  EXPECT_EQ(stored("s:Key"), "i0");
  EXPECT_EQ(stored("s:LevelCount"), "i7");
  EXPECT_EQ(stored("s:LevelIndex"), "i6");
  EXPECT_EQ(stored("s!batch"), std::nullopt);
}

// A page killed inside a batch leaves the journal behind: the next open
// finishes the batch before anything is read.
TEST_F(WebStoreTest, ABatchCutShortByAKillIsCompletedAtTheNextOpen) {
  plant("s:Key", "i1");
  plant("s:LevelCount", "i3");
  // The journal lists full entry keys with their encoded values. Its own key has "!" where values
  // have ":", so no value's key can collide with it.
  plant("s!batch", R"([["s:Key","i0"],["s:LevelCount","i4"],["s:LevelIndex","i3"]])");
  auto store = openWebStore("s");
  // The planted entries still hold 1 and 3 and LevelIndex is missing, as after a kill before the
  // first entry. All three must now come from the journal.
  EXPECT_EQ(store->getInt("Key"), 0);
  EXPECT_EQ(store->getInt("LevelCount"), 4);
  EXPECT_EQ(store->getInt("LevelIndex"), 3);
  EXPECT_EQ(stored("s!batch"), std::nullopt);
  EXPECT_TRUE(log_.contains("a batch of 3 values that an earlier run left half written"));

  // A journal that is not one is dropped, and the store works.
  clear_storage();
  plant("s:Key", "i1");
  // Well-formed JSON, but the key lacks the "s:" prefix, so completing it would write outside this
  // store.
  plant("s!batch", R"([["elsewhere","i0"]])");
  log_.clear();
  auto again = openWebStore("s");
  EXPECT_EQ(again->getInt("Key"), 1);
  EXPECT_EQ(stored("s!batch"), std::nullopt);
  EXPECT_TRUE(log_.contains("could not be completed: the journal is not a list of entries"));
}

TEST_F(WebStoreTest, StorageThatReadsButRefusesWritesAtOpenIsPlayedFrom) {
  if (!is_test_double()) GTEST_SKIP() << "needs the test double's quota";
  plant("s:LevelCount", "i5");
  // "s:LevelCount" has 12 characters and "i5" has 2.
  set_quota(14);  // full: what it holds, and not a character more
  auto store = openWebStore("s");
  // Known from opening alone, before the game has written anything.
  EXPECT_EQ(store->saveState(), SaveState::CannotSave);
  EXPECT_TRUE(log_.contains("progress cannot be saved to the browser's localStorage (QuotaExceededError"));
  EXPECT_EQ(store->getInt("LevelCount"), 5);
  store->setInt("Key", 1);
  EXPECT_EQ(store->getInt("Key"), 1);
  EXPECT_EQ(stored("s:Key"), std::nullopt);
  set_quota(-1);
  // Now that there is room, this write also takes along Key, which was waiting.
  store->setInt("LevelCount", 6);
  EXPECT_EQ(store->saveState(), SaveState::Saved);
  EXPECT_EQ(stored("s:LevelCount"), "i6");
  EXPECT_EQ(stored("s:Key"), "i1");
}

TEST_F(WebStoreTest, BlockedStorageFallsBackToMemoryForTheRun) {
  hide_storage();
  auto store = openWebStore("s");
  // Storage is back before the checks, so the size of 0 below shows that the store stays in memory
  // for the run even when localStorage works again.
  restore_storage();
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(log_.contains("localStorage cannot be used (SecurityError: access denied)"));
  EXPECT_EQ(store->saveState(), SaveState::CannotSave);
  store->setInt("Level", 2);
  EXPECT_EQ(store->getInt("Level"), 2);
  EXPECT_EQ(storage_size(), 0);
}

// A value that could not be read may have been replaced by a fallback in the
// game: from then on the run writes nothing more, and what was saved stays.
TEST_F(WebStoreTest, AFailedReadStopsTheRunsWritesSoSavedProgressStays) {
  auto store = openWebStore("s");
  store->setInt("Level", 2);
  hide_storage();
  // The stored 2 is there but out of reach, so the read gives nullopt like an absent key.
  EXPECT_EQ(store->getInt("Level"), std::nullopt);
  // Restored before the write, so that it is the store holding back and not the storage refusing.
  restore_storage();
  store->setInt("Level", 1);
  EXPECT_TRUE(log_.contains("key \"Level\" could not be read from localStorage (SecurityError: access denied)"));
  EXPECT_EQ(store->saveState(), SaveState::CannotSave);
  // The run sees its own value from memory while the saved 2 stays in localStorage.
  EXPECT_EQ(store->getInt("Level"), 1);
  EXPECT_EQ(stored("s:Level"), "i2");
}

TEST_F(WebStoreTest, AnOversizedEntryReadsAsAbsent) {
  // One byte over the limit: the leading "s" is the type letter and not part of the value.
  plant("s:Words", ("s" + std::string(KeyValueStore::kMaxValueBytes + 1, 'a')).c_str());
  auto store = openWebStore("s");
  EXPECT_EQ(store->getString("Words"), std::nullopt);
  EXPECT_TRUE(log_.contains("more than the 1048576 a value may have; read as absent"));
}

// The browser test runs these two in two page loads against the browser's own
// localStorage; elsewhere they are skipped.
const std::string kBytes = std::string("\xff\0", 2);

// The DISABLED_ prefix keeps it out of ordinary runs; it has to be asked for explicitly.
TEST(BrowserReload, DISABLED_WriteBeforeReload) {
  auto store = openWebStore("skater.reload-test");
  store->setInt("Level", 7);
  store->setString("Word",
                   "\xc5\x9f"
                   "apka");
  store->setString("Bytes", kBytes);
}

// Needs the same store name as the writing test and must run after it, in a later page load.
TEST(BrowserReload, DISABLED_ReadAfterReload) {
  engine::debug::Capture log;
  auto store = openWebStore("skater.reload-test");
  EXPECT_EQ(store->getInt("Level"), 7);
  EXPECT_EQ(store->getString("Word"),
            "\xc5\x9f"
            "apka");
  EXPECT_EQ(store->getString("Bytes"), kBytes);
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
