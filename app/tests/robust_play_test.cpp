// The game in the real "School" scene, played by the letters bot, whatever
// the store, the level records and the frame time hold: it starts, plays a
// level, stores sane values, and the next start plays again.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/run.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/saturating.h"
#include "engine/store/store.h"
#include "engine/store/tests/store_test_support.h"
#include "game/autoplay/autoplay.h"
#include "game/hud/chest_panel.h"
#include "game/hud/round_view.h"
#include "game/hud/ui_manager.h"
#include "game/progress/level_generate.h"
#include "game/progress/store_keys.h"
#include "game/progress/tests/recording_store.h"
#include "game/scenes/school.h"

namespace {

namespace fs = std::filesystem;
namespace keys = game::keys;
using engine::saturatingAdd;
using engine::store::testing_support::execSql;
using engine::store::testing_support::rawInt;

const fs::path kShippedAssets = fs::path(SKATER_SOURCE_DIR) / "assets";
constexpr float kDt = 1.0f / 60.0f;

fs::path freshFolder(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("skater-robust-play-" + std::to_string(getpid())) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

class RobustPlay : public ::testing::Test {
 protected:
  void SetUp() override { engine::debug::setEcho(false); }
  void TearDown() override {
    engine::debug::setEcho(true);
    fs::remove_all(fs::temp_directory_path() / ("skater-robust-play-" + std::to_string(getpid())));
  }
};

// What one start of the game came to.
struct Start {
  std::vector<game::LevelReport> reports;  // levels the bot led on from
  std::string failure;                     // the bot's, when it gave up
  std::optional<game::RoundView> ended;    // the last round, as it completed or failed
  bool chestPanel = false;                 // the next control opened the chest panel
  bool completed() const { return ended && ended->result == game::RoundResult::Complete; }
};

// One start on the data folder: the letters bot plays until it has led on
// from `levels` levels or the next control has opened the chest panel (the
// level's progress is stored by then; the chests are not the point here).
Start play(const fs::path& data, float dt = kDt, const fs::path& assets = kShippedAssets, int levels = 1,
           std::shared_ptr<engine::store::KeyValueStore> store = nullptr) {
  Start out;
  engine::Runtime runtime;
  app::provideServices(runtime, data, assets);
  if (store) runtime.provide<engine::store::KeyValueStore>(store);
  runtime.registerScene("School", game::buildSchool);
  EXPECT_TRUE(runtime.loadScene("School"));
  game::AutoplaySettings settings;
  settings.levels = levels;
  auto bot = game::Autoplay::attach(runtime, settings);
  const auto frames = static_cast<std::uint64_t>(levels * 700.0 / dt);
  for (std::uint64_t i = 0; i < frames && !bot->finished(); ++i) {
    runtime.frame(dt);
    const game::RoundResult result = game::currentResult();
    const bool over = result == game::RoundResult::Complete || result == game::RoundResult::Failed;
    if (over && (!out.ended || out.ended->result != result)) out.ended = game::currentRound(runtime);
    if (game::ChestPanel::instante && game::ChestPanel::instante->hasStarted()) {
      out.chestPanel = true;
      break;
    }
  }
  bot->detach();
  out.reports = bot->reports();
  out.failure = bot->failure();
  EXPECT_TRUE(bot->finished() || out.chestPanel) << "the bot neither finished nor reached the chest panel";
  return out;
}

// ------------------------------------------------------------ frame times

TEST_F(RobustPlay, EveryFrameTimeTheEngineTakesCompletesALevel) {
  struct Case {
    float dt;
    int record;
  };
  // From the shortest frame to the engine's clamp; the longest corridor at
  // both ends. At the clamp's three frames a second the rider moves more
  // than an obstacle's depth between two looks of the bot, which then cannot
  // keep clear of record 25's rows: it rides record 25 at four a second.
  const Case cases[] = {{1.0f / 240.0f, 1},  {1.0f / 120.0f, 1}, {1.0f / 60.0f, 1}, {1.0f / 45.0f, 1},
                        {1.0f / 30.0f, 1},   {0.05f, 1},         {0.1f, 1},         {0.15f, 1},
                        {0.2f, 1},           {0.25f, 1},         {0.3f, 1},         {1.0f / 3.0f, 1},
                        {1.0f / 240.0f, 25}, {0.25f, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE("frames of " + std::to_string(c.dt) + " s, record " + std::to_string(c.record));
    const fs::path data = freshFolder("frames");
    { engine::store::openSqliteStore(data / "progress.sqlite")->setInt(keys::LevelCount, c.record); }
    const Start start = play(data, c.dt);
    EXPECT_EQ(start.failure, "");
    ASSERT_EQ(start.reports.size(), 1u);
    const game::LevelReport& r = start.reports.front();
    EXPECT_EQ(r.record, "NewLevels/Level " + std::to_string(c.record));
    EXPECT_TRUE(r.complete);
    EXPECT_GE(r.multiplier, 1);
    EXPECT_GT(r.lettersMatched, 0);
  }
}

// ---------------------------------------------------------- stored values

// What a key holds in the file, read without the store.
std::string rawValue(const fs::path& file, const std::string& key) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT typeof(v) || ' ' || ifnull(length(CAST(v AS BLOB)), 0) || ' ' || substr(quote(v), 1, 40) "
                     "FROM kv WHERE k = ?1",
                     -1, &s, nullptr);
  sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  std::string value = sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "";
  sqlite3_finalize(s);
  sqlite3_close(db);
  return value;
}

TEST_F(RobustPlay, EveryStoredKeyWithEveryKindOfBadValueStartsPlaysAndStoresSaneValues) {
  struct Bad {
    const char* kind;
    const char* sql;
    std::optional<int> reads;  // what the store gives back; nullopt: absent
  };
  const Bad bads[] = {
      {"negative", "-5", -5},
      {"zero", "0", 0},
      {"the lowest", "-2147483648", INT_MIN},
      {"the highest", "2147483647", INT_MAX},
      {"beyond 32 bits", "4294967296", std::nullopt},
      {"text", "'seven'", std::nullopt},
      {"real", "2.5", std::nullopt},
      {"null", "NULL", std::nullopt},
      {"blob", "X'00FF10'", std::nullopt},
      {"huge text", "replace(hex(zeroblob(600000)), '0', 'x')", std::nullopt},
  };
  const char* const everyKey[] = {
      keys::TotalDiamond,    keys::LevelIndex,     keys::LevelCount,   keys::KeyCount, keys::SkateboardIndex,
      keys::SkateBoardValue, keys::ShopSkateBoard, keys::ShopBagIndex, keys::BagIndex, keys::AdsCount,
      keys::Sound,           keys::Music,          keys::Vibrate,      keys::ShopGift};
  // Written by a level's end and its next control; the others are left alone.
  const std::vector<std::string> written = {keys::TotalDiamond, keys::LevelIndex, keys::LevelCount, keys::KeyCount};

  for (const Bad& bad : bads) {
    SCOPED_TRACE(std::string("every key holds ") + bad.kind);
    const fs::path data = freshFolder(bad.kind);
    const fs::path file = data / "progress.sqlite";
    { engine::store::openSqliteStore(file); }
    std::map<std::string, std::string> before;
    for (const char* key : everyKey) {
      execSql(file, ("INSERT INTO kv VALUES('" + std::string(key) + "', " + bad.sql + ")").c_str());
      before[key] = rawValue(file, key);
    }

    const Start first = play(data);
    ASSERT_TRUE(first.completed()) << first.failure;
    const int base = bad.reads.value_or(0);
    const int won = engine::saturatingMultiply(first.ended->diamonds, first.ended->multiplier);
    EXPECT_EQ(first.ended->level, game::LevelGenerate::levelNumberFor(bad.reads.value_or(1)));
    EXPECT_EQ(rawInt(file, keys::LevelCount), saturatingAdd(first.ended->level, 1));
    EXPECT_EQ(rawInt(file, keys::LevelIndex), saturatingAdd(base, 1));
    EXPECT_EQ(rawInt(file, keys::TotalDiamond), saturatingAdd(base, won));
    const std::optional<long long> held = rawInt(file, keys::KeyCount);
    ASSERT_TRUE(held.has_value());
    EXPECT_GE(*held, base);
    EXPECT_LE(*held, saturatingAdd(base, 3));
    for (const char* key : everyKey) {
      if (std::find(written.begin(), written.end(), key) == written.end()) {
        EXPECT_EQ(rawValue(file, key), before[key]) << key;
      }
    }

    const Start next = play(data);
    EXPECT_TRUE(next.completed()) << "the next start: " << next.failure;
  }
}

TEST_F(RobustPlay, AStoredLevelCountAtEitherLimitPlaysStoresItSaturatedAndTheNextStartPlays) {
  struct Case {
    int stored;
    int storedAfter;
    const char* record;  // nullptr: one drawn from 1 to 25
  };
  const Case cases[] = {
      {INT_MAX, INT_MAX, nullptr},  {INT_MAX - 1, INT_MAX, nullptr},   {0, 2, "NewLevels/Level 1"},
      {-1, 2, "NewLevels/Level 1"}, {INT_MIN, 2, "NewLevels/Level 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("stored level count " + std::to_string(c.stored));
    const fs::path data = freshFolder("limits");
    const fs::path file = data / "progress.sqlite";
    {
      auto store = engine::store::openSqliteStore(file);
      store->write(engine::store::Batch()
                       .setInt(keys::LevelCount, c.stored)
                       .setInt(keys::LevelIndex, c.stored)
                       .setInt(keys::TotalDiamond, INT_MAX));
    }
    const Start first = play(data);
    ASSERT_TRUE(first.completed()) << first.failure;
    if (c.record) {
      EXPECT_EQ(first.ended->record, c.record);
    }
    EXPECT_EQ(first.ended->level, game::LevelGenerate::levelNumberFor(c.stored));
    EXPECT_EQ(rawInt(file, keys::LevelCount), c.storedAfter);
    EXPECT_EQ(rawInt(file, keys::LevelIndex), saturatingAdd(c.stored, 1));
    EXPECT_EQ(rawInt(file, keys::TotalDiamond), INT_MAX);

    const Start next = play(data);
    ASSERT_TRUE(next.completed()) << next.failure;
    EXPECT_EQ(next.ended->level, game::LevelGenerate::levelNumberFor(c.storedAfter));
  }
}

// --------------------------------------------------------- level records

using Json = nlohmann::json;

TEST_F(RobustPlay, ARecordThatCannotBePlayedGivesWayToRecordOneAndTheStoredProgressGoesOn) {
  std::ifstream in(kShippedAssets / "NewLevels" / "Level 2.json");
  const Json shipped = Json::parse(in);
  const std::string text = shipped.dump();
  auto with = [&](const std::function<void(Json&)>& change) {
    Json j = shipped;
    change(j);
    return j.dump();
  };
  std::string deep = "0";
  for (int i = 0; i < 40; ++i) deep = "[" + deep + "]";
  Json manyWords = Json::array();
  for (int i = 0; i < 101; ++i) manyWords.push_back("AB");
  std::string notUtf8 = with([](Json& j) { j["Words"][0] = "QQQ"; });
  notUtf8.replace(notUtf8.find("QQQ"), 3, "\xC3\x28Q");
  struct Mutation {
    const char* what;
    std::optional<std::string> record;  // nullopt: no file at all
    bool folder = false;                // a folder where the file should be
  };
  const Mutation mutations[] = {
      {"missing", std::nullopt},
      {"unreadable", std::nullopt, true},
      {"a syntax error", text.substr(0, text.size() / 2)},
      {"not UTF-8", notUtf8},
      {"no Words", with([](Json& j) { j.erase("Words"); })},
      {"empty Words", with([](Json& j) { j["Words"] = Json::array(); })},
      {"Words of the wrong type", with([](Json& j) { j["Words"] = "CAT"; })},
      {"a word that is a number", with([](Json& j) { j["Words"][0] = 7; })},
      {"too many words", with([&](Json& j) { j["Words"] = manyWords; })},
      {"a wordPos entry short", with([](Json& j) { j["wordPos"].erase(j["wordPos"].size() - 1); })},
      {"a vector of two", with([](Json& j) {
         j["wordPos"][0] = Json::array({1, 2});
       })},
      {"a vector of text", with([](Json& j) {
         j["wordPos"][0] = Json::array({"a", 0, 0});
       })},
      {"no diamond groups", with([](Json& j) { j["diamond"] = Json::array(); })},
      {"no BigDoorPos", with([](Json& j) { j.erase("BigDoorPos"); })},
      {"an unknown template", with([](Json& j) { j["Wall"][0] = "NoSuchWall"; })},
      {"a number beyond a double", "{\"Words\": [\"AB\"], \"wordPos\": [[1e999, 0, 0]]}"},
      {"nesting too deep", "{\"Words\": [\"AB\"], \"wordPos\": " + deep + "}"},
  };
  for (const Mutation& m : mutations) {
    SCOPED_TRACE(std::string("record 2: ") + m.what);
    const fs::path dir = freshFolder("records");
    const fs::path assets = dir / "assets";
    fs::copy(kShippedAssets, assets, fs::copy_options::recursive);
    const fs::path record = assets / "NewLevels" / "Level 2.json";
    fs::remove(record);
    if (m.folder) fs::create_directories(record);
    if (m.record) {
      std::ofstream(record, std::ios::binary) << *m.record;
    }
    const fs::path data = dir / "data";
    const fs::path file = data / "progress.sqlite";
    {
      engine::store::openSqliteStore(file)->write(
          engine::store::Batch().setInt(keys::LevelCount, 2).setInt(keys::LevelIndex, 1));
    }

    engine::debug::Capture log;
    const Start first = play(data, kDt, assets);
    ASSERT_EQ(first.reports.size(), 1u) << first.failure;
    EXPECT_TRUE(first.reports[0].complete);
    EXPECT_EQ(first.reports[0].record, "NewLevels/Level 1");
    EXPECT_EQ(first.reports[0].level, 2);
    EXPECT_TRUE(log.contains("Level record \"NewLevels/Level 2\""));
    EXPECT_TRUE(log.contains("playing record 1 instead of record 2"));
    EXPECT_EQ(rawInt(file, keys::LevelCount), 3);
    EXPECT_EQ(rawInt(file, keys::LevelIndex), 2);

    // Record 1's keys and record 3's would open the chest panel before the
    // bot reports; the chests are not the point here.
    { engine::store::openSqliteStore(file)->setInt(keys::KeyCount, 0); }
    const Start next = play(data, kDt, assets);
    ASSERT_EQ(next.reports.size(), 1u) << next.failure;
    EXPECT_EQ(next.reports[0].record, "NewLevels/Level 3");
  }
}

// ------------------------------------------------- a store that cannot save

// Refuses every write until the test lets it take them; the journal holds
// the saves it took.
class RefusingStore final : public game::testing::RecordingStore {
 public:
  bool takesWrites = false;
  RefusingStore() { setSaveState(engine::store::SaveState::CannotSave); }
  // The value of `key` in the last save that held it; 0 when none did.
  int saved(const std::string& key) const {
    for (auto save = saves.rbegin(); save != saves.rend(); ++save) {
      if (auto it = save->find(key); it != save->end()) return std::get<int>(it->second);
    }
    return 0;
  }

 protected:
  SaveResult save(const engine::store::Values& values) override {
    if (!takesWrites) return {engine::store::SaveState::CannotSave, "refused by the test"};
    return RecordingStore::save(values);
  }
};

bool noticeShown() {
  const game::UIManager* ui = game::UIManager::instante;
  return ui && ui->SaveNotice && ui->SaveNotice->activeInHierarchy();
}

TEST_F(RobustPlay, AStoreThatCannotSaveIsShownOnceAndThePlayGoesOnFromWhatItRead) {
  auto store = std::make_shared<RefusingStore>();
  const fs::path data = freshFolder("refusing");
  engine::debug::Capture log;
  engine::Runtime runtime;
  app::provideServices(runtime, data, kShippedAssets);
  runtime.provide<engine::store::KeyValueStore>(store);
  runtime.registerScene("School", game::buildSchool);
  ASSERT_TRUE(runtime.loadScene("School"));
  runtime.frame(kDt);
  EXPECT_TRUE(noticeShown());

  game::AutoplaySettings settings;
  settings.levels = 2;
  bool takes = false;
  bool shownAfterSaving = false;
  auto bot = game::Autoplay::attach(runtime, settings, [&](const game::LevelReport& r) {
    if (r.level != 1) return;
    // The first level's progress waits in memory, where the next one reads
    // it; the second level's end finds the store taking writes again.
    EXPECT_EQ(store->getInt(keys::LevelCount, 0), 2);
    EXPECT_GT(store->waitingValues(), 0u);
    EXPECT_TRUE(noticeShown());
    store->takesWrites = takes = true;
  });
  for (int i = 0; i < 2 * 120 * 60 && !bot->finished(); ++i) {
    runtime.frame(kDt);
    if (takes && store->saveState() == engine::store::SaveState::Saved) shownAfterSaving = noticeShown();
  }
  bot->detach();
  ASSERT_EQ(bot->reports().size(), 2u) << bot->failure();
  EXPECT_TRUE(bot->reports()[1].complete);
  EXPECT_EQ(bot->reports()[1].level, 2);
  EXPECT_FALSE(shownAfterSaving);
  EXPECT_EQ(store->saved(keys::LevelCount), 3);
  EXPECT_EQ(store->saved(keys::TotalDiamond), bot->reports()[1].totalDiamonds);
  int told = 0;
  for (const auto& line : log.lines()) told += line.text.rfind("UIManager: progress cannot be saved", 0) == 0 ? 1 : 0;
  EXPECT_EQ(told, 1);
}

}  // namespace
