/*
 * Checks how PlayerPrefsData maps its key strings to values in a key-value store, and what its
 * static read and write functions do with absent, broken or wrongly typed data. The fixture keeps
 * its own handle on the in-memory store, so a test can write through the component and inspect the
 * raw value, or plant raw text and read it through the component. Reads that cannot succeed return
 * the caller's fallback and leave the store as it was. Without a store in the runtime, the
 * operations throw.
 */
#include "game/progress/player_prefs_data.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/store/store.h"

using engine::store::KeyValueStore;
using game::PlayerPrefsData;

namespace {

// A gameplay-like scene holding the key strings, over an in-memory store.
class PrefsTest : public testing::Test {
 protected:
  void SetUp() override {
    runtime_.provide<KeyValueStore>(store_);
    runtime_.registerScene("School", [](engine::Scene& s) { s.createObject("Prefs").addComponent<PlayerPrefsData>(); });
    ASSERT_TRUE(runtime_.loadScene("School"));
    // prefs() dereferences this pointer, and a fatal failure in SetUp keeps the test body from
    // running at all.
    ASSERT_NE(PlayerPrefsData::instante, nullptr);
  }
  PlayerPrefsData& prefs() { return *PlayerPrefsData::instante; }

  std::shared_ptr<KeyValueStore> store_ = engine::store::makeMemoryStore();
  engine::Runtime runtime_;
};

// The spellings are a contract with data already saved: a value is found only under its exact key,
// so changing even "TotalDiamon" or "FillAmound" would leave stored values unread.
TEST_F(PrefsTest, KeyStringsAreTheStoredOnes) {
  const PlayerPrefsData& p = prefs();
  const std::vector<std::pair<std::string, std::string>> keys = {{p._TotalDiamond, "TotalDiamon"},
                                                                 {p._LevelIndex, "LevelIndex"},
                                                                 {p._LevelCount, "LevelCount"},
                                                                 {p._KeyCount, "Key"},
                                                                 {p._SkateboardIndex, "SkateBoard"},
                                                                 {p._SkateBoardValue, "FillAmound"},
                                                                 {p._ShopSkateBoard, "ShopSkateBoard"},
                                                                 {p._ShopBagIndex, "ShopBagIndex"},
                                                                 {p._BagIndex, "BagIndex"},
                                                                 {p._AdsCount, "Ads"},
                                                                 {p._Sound, "Sound"},
                                                                 {p._Music, "Music"},
                                                                 {p._Vibrate, "Vibrate"}};
  for (auto& [field, expected] : keys) EXPECT_EQ(field, expected);
}

TEST_F(PrefsTest, FreshInstallationReadsTheAbsentValuesAndCreatesNothing) {
  const PlayerPrefsData& p = prefs();
  EXPECT_EQ(PlayerPrefsData::readInt(p._TotalDiamond), 0);
  // The fallback belongs to the call, not to the key: the same absent LevelCount reads as 1 here
  // and as 0 on the next line.
  EXPECT_EQ(PlayerPrefsData::readInt(p._LevelCount, 1), 1);  // the level to play and show
  EXPECT_EQ(PlayerPrefsData::readInt(p._LevelCount), 0);     // the analytics label
  for (const std::string* key :
       {&p._LevelIndex, &p._KeyCount, &p._SkateboardIndex, &p._BagIndex, &p._Sound, &p._Music, &p._Vibrate}) {
    EXPECT_EQ(PlayerPrefsData::readInt(*key), 0) << *key;
  }
  EXPECT_TRUE(PlayerPrefsData::readList(p._ShopSkateBoard, {}).empty());
  EXPECT_TRUE(PlayerPrefsData::readList(p._ShopBagIndex, {}).empty());

  // Reading never writes; and the keys no operation uses stay absent after
  // the others are written.
  for (const char* key : {"TotalDiamon", "LevelIndex", "LevelCount", "Key", "SkateBoard", "ShopSkateBoard",
                          "ShopBagIndex", "BagIndex", "Sound", "Music", "Vibrate"}) {
    EXPECT_FALSE(store_->hasKey(key)) << key;
  }
  PlayerPrefsData::writeInt(p._LevelIndex, 1);
  PlayerPrefsData::writeInt(p._LevelCount, 2);
  PlayerPrefsData::writeList(p._ShopBagIndex, {1});
  EXPECT_EQ(store_->getInt("LevelIndex"), 1);
  EXPECT_EQ(store_->getInt("LevelCount"), 2);
  EXPECT_FALSE(store_->hasKey("FillAmound"));
  EXPECT_FALSE(store_->hasKey("Ads"));
}

TEST_F(PrefsTest, ListsAreStoredAsCompactHolderRecords) {
  const std::string& key = prefs()._ShopSkateBoard;
  PlayerPrefsData::writeList(key, {4, 2, 5});
  // The exact text is compared, so the member name, the lack of spaces and the unsorted order 4,
  // 2, 5 are all part of the format.
  EXPECT_EQ(store_->getString(key), R"({"list":[4,2,5]})");
  EXPECT_EQ(PlayerPrefsData::readList(key, {}), (std::vector<int>{4, 2, 5}));

  PlayerPrefsData::writeList(key, {});
  EXPECT_EQ(store_->getString(key), R"({"list":[]})");
  // A stored empty list is a value in its own right, so the fallback {9} must not replace it.
  EXPECT_TRUE(PlayerPrefsData::readList(key, {9}).empty());

  // Text written by any JSON writer of the same record reads the same.
  store_->setString(key, R"( { "list" : [3, 1, -2147483648, 2147483647] } )");
  // Both ends of the 32-bit range are still accepted; the cases in the next test go one step
  // beyond each of them.
  EXPECT_EQ(PlayerPrefsData::readList(key, {}), (std::vector<int>{3, 1, INT_MIN, INT_MAX}));
}

TEST_F(PrefsTest, BrokenStoredListReadsAsTheFallbackAndIsLeftUntilTheNextWrite) {
  const std::string& key = prefs()._ShopBagIndex;
  // Ten thousand nested arrays must be refused by the depth limit, not followed to the bottom.
  const std::string deep = R"({"list":[)" + std::string(10'000, '[') + std::string(10'000, ']') + "]}";
  // Apart from its length this is a valid empty list, so only the size limit of 65536 can reject
  // it.
  const std::string huge = R"({"list":[)" + std::string(1'000'000, ' ') + "]}";
  struct Case {
    std::string text;
    const char* why;
  };
  // Each text is paired with a part of the reason that must be logged. Some boundaries are easy to
  // miss: a null list counts as a missing member, 3.0 is refused although its value is whole,
  // 2147483648 is one above the largest 32-bit integer, and a bad byte in the unrelated member "x"
  // rejects the record even though its list is fine.
  const Case cases[] = {
      {"", "unexpected end of input"},
      {"3,1", "syntax error"},
      {R"({"list":[3,1])", "syntax error"},
      {"[3,1]", "expected an object, found an array of 2"},
      {R"({"items":[3,1]})", "no member \"list\""},
      {R"({"list":null})", "no member \"list\""},
      {R"({"list":"3,1"})", "field \"list\" at /list: expected an array, found a string \"3,1\""},
      {R"({"list":[3,"1"]})", "at /list/1: expected a whole number, found a string \"1\""},
      {R"({"list":[1.5]})", "expected a whole number, found a number 1.5"},
      {R"({"list":[3.0]})", "expected a whole number, found a number 3.0"},
      {R"({"list":[[1]]})", "expected a whole number, found an array of 1"},
      {R"({"list":[2147483648]})", "a number 2147483648, beyond a 32-bit integer"},
      {R"({"list":[-2147483649]})", "beyond a 32-bit integer"},
      {R"({"list":[18446744073709551615]})", "beyond a 32-bit integer"},
      {R"({"list":[1e999]})", "number overflow"},
      {"{\"list\":[1],\"x\":\"\xff\"}", "ill-formed UTF-8"},
      {deep, "nested more than 4 deep"},
      {huge, "more than the 65536 allowed"},
  };
  for (const Case& c : cases) {
    store_->setString(key, c.text);
    // A new capture for each case, so the first line checked below belongs to this read and not to
    // an earlier one.
    engine::debug::Capture log;
    // None of the cases holds the list {7}, so getting it back can only mean that the fallback was
    // used.
    EXPECT_EQ(PlayerPrefsData::readList(key, {7}), (std::vector<int>{7})) << c.text.substr(0, 40);
    EXPECT_TRUE(log.contains("stored list \"ShopBagIndex\" cannot be read")) << c.text.substr(0, 40);
    EXPECT_TRUE(log.contains(c.why)) << (log.lines().empty() ? "" : log.lines()[0].text);
    ASSERT_FALSE(log.lines().empty());
    // The message may quote the stored text, but must stay short even for the case of a million
    // spaces.
    EXPECT_LE(log.lines()[0].text.size(), 600u);
    EXPECT_EQ(store_->getString(key), c.text);
  }
  // A value of the wrong type takes the same path as broken text: fallback and log line, no
  // exception.
  store_->setInt(key, 3);
  {
    engine::debug::Capture log;
    EXPECT_EQ(PlayerPrefsData::readList(key, {7}), (std::vector<int>{7}));
    EXPECT_TRUE(log.contains("holds an integer, not a string"));
  }
  // A write replaces whatever was there, here an integer, and the key reads normally again.
  PlayerPrefsData::writeList(key, {2});
  EXPECT_EQ(PlayerPrefsData::readList(key, {7}), (std::vector<int>{2}));
}

// One instance follows another under the same static pointer. The School instance going away must
// not clear the pointer set for Shop, and once no instance is left the pointer must be null.
TEST_F(PrefsTest, InstanceIsTheLiveOneAcrossSceneSwitches) {
  runtime_.registerScene("Shop", [](engine::Scene& s) { s.createObject("Prefs").addComponent<PlayerPrefsData>(); });
  runtime_.registerScene("Empty", [](engine::Scene&) {});
  ASSERT_TRUE(runtime_.loadScene("Shop"));
  ASSERT_NE(PlayerPrefsData::instante, nullptr);
  EXPECT_EQ(PlayerPrefsData::instante, runtime_.findFirst<PlayerPrefsData>());
  ASSERT_TRUE(runtime_.loadScene("Empty"));
  EXPECT_EQ(PlayerPrefsData::instante, nullptr);
}

// Runs outside the fixture because that one provides a store. A missing store must throw even for
// a read, which would otherwise look like an absent value and quietly give the fallback.
TEST(PrefsWithoutStore, OperationsFailAsAMissingReference) {
  engine::Runtime runtime;
  EXPECT_THROW(PlayerPrefsData::readInt("Key"), engine::MissingReference);
  EXPECT_THROW(PlayerPrefsData::writeList("ShopBagIndex", {1}), engine::MissingReference);
}

}  // namespace
