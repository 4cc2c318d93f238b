/*
 * Builds corridors in a real runtime and measures where the pieces end up. Track writes level
 * records to a temporary directory, provides the store, records and templates as services and
 * loads a scene holding the builder; the first frame then makes the corridor from the record that
 * the stored level count selects. Procedural starts from that finished track, deletes it and
 * builds again from a word list. Positions follow from running cursors that go down in z, so a
 * change to one depth or step moves the expected numbers of everything laid after it.
 */
#include "game/progress/level_generate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>

#include "engine/core/log.h"
#include "engine/data/records.h"
#include "engine/data/templates.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/store/store.h"
#include "game/hud/ui_manager.h"
#include "game/progress/player_prefs_data.h"

using namespace engine;
using game::LevelGenerate;

namespace {

// The builder moves its cursors on by the collider's size along z, so depth is the number the
// position sums in these tests are made of.
ObjectPtr boxTemplate(const std::string& name, float depth, Vec3 position = Vec3(0.0f)) {
  ObjectPtr t = SceneObject::create(name);
  t->addComponent<BoxCollider>().setSize({1.0f, 1.0f, depth});
  t->setPosition(position);
  return t;
}

// Two words of 3 and 4 letters, diamond groups of depth 5 and 7, a gate of
// depth 2, and three wall segments of depth 25 each.
const char* kTwoWords = R"({
  "LevelName": "Fixture",
  "Words": ["ANA", "NANE"],
  "wordPos": [[0,0,0],[1,0,-3],[-1,0,-6],[0,0,0],[1,0,-3],[-1,0,-6],[2,0,-9]],
  "BigDoorPos": [[0,0.4,-80]],
  "diamond": ["D5", "D7"],
  "Wall": ["W25", "W25", "W25"]
})";

// The raw pointers lead into the scene that rt owns and are filled while that scene is loaded, so
// they are of use only as long as the Track lives.
struct Track {
  std::filesystem::path assets;
  std::shared_ptr<store::KeyValueStore> prefs = store::makeMemoryStore();
  Runtime rt;
  LevelGenerate* builder = nullptr;
  game::UIManager* hud = nullptr;
  SceneObject* lastWall = nullptr;

  // The record is filed under the level count itself: Track(kTwoWords, 7) writes "Level 7.json"
  // and no record 1.
  explicit Track(const std::string& record, int levelCount = 1) : Track({{levelCount, record}}, levelCount) {}
  // The records by number; the stored level count when it is not 1.
  Track(const std::map<int, std::string>& records, int levelCount) {
    assets = std::filesystem::temp_directory_path() /
             ("level_generate_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(assets / "NewLevels");
    for (const auto& [n, text] : records) {
      std::ofstream(assets / "NewLevels" / ("Level " + std::to_string(n) + ".json")) << text;
    }
    // A count of 1 is left unstored, so the default Track also covers the start of a player with
    // no progress. The key is spelled out here, which makes a changed key string show up as a
    // failure.
    if (levelCount != 1) prefs->setInt("LevelCount", levelCount);
    rt.provide<store::KeyValueStore>(prefs);
    rt.provide(std::make_shared<data::Records>(assets));
    auto catalogue = std::make_shared<data::TemplateCatalogue>();
    catalogue->add("D5", boxTemplate("D5", 5));
    catalogue->add("D7", boxTemplate("D7", 7));
    // The x and y are not zero so that the tests can see them carried over to the walls; z comes
    // from the wall cursor.
    catalogue->add("W25", boxTemplate("W25", 25, {3.5f, 1.5f, 0.0f}));
    catalogue->add("NoBox", SceneObject::create("NoBox"));
    rt.provide(catalogue);
    rt.registerScene("School", [this](Scene& s) {
      s.createObject("prefs").addComponent<game::PlayerPrefsData>();
      hud = &s.createObject("hud").addComponent<game::UIManager>();
      auto& track = s.createObject("track").addComponent<LevelGenerate>();
      builder = &track;
      track.letter = boxTemplate("Letter", 1);
      track.letter->setTag("Box");
      track.letter->addComponent<MeshRenderer>(makeBox(), Material{});
      track.BigDoor = boxTemplate("Gate", 2);
      // A copy is renamed, leaving the mesh that makeBox() returned with its own name. An "A" cube
      // looks for the doubled name "AA".
      auto a = std::make_shared<Mesh>(*makeBox());
      a->name = "AA";
      auto nn = std::make_shared<Mesh>(*makeBox());
      nn->name = "N";  // not a doubled name: no N cube takes it
      track.Letters = {nn, a};
      track.ScoreXpos = &s.createObject("ScoreXpos");
      track.ScoreX = &s.createObject("ScoreX");
      track.ScoreX->setPosition({0.0f, -1.0f, 0.0f});
      lastWall = &s.createObject("LastWall");
      lastWall->setPosition({0.0f, 0.0f, -10.0f});
      track.LastWall = lastWall;
    });
    rt.loadScene("School");
  }
  ~Track() { std::filesystem::remove_all(assets); }

  // Gives the direct children of the first group with this name, in the order they were laid, or
  // an empty list when there is no such group. The pointers do not outlive DeleteLevel().
  std::vector<SceneObject*> childrenOf(const std::string& name) {
    std::vector<SceneObject*> out;
    SceneObject* group = builder->Level->findChild(name);
    if (!group) return out;
    for (auto& c : group->children()) out.push_back(c.get());
    return out;
  }
};

TEST(TrackBuilder, LaysTheTwoWordCorridorByItsCursors) {
  debug::Capture log;
  Track track(kTwoWords);
  track.rt.frame(1 / 60.f);
  LevelGenerate& b = *track.builder;
  // -(4 x 15 + 5 + 15 + 2 + 5 x 15 + 7) before the finish step, 13 less after it.
  EXPECT_FLOAT_EQ(b.wordpos.z, -164.0f - 13.0f);
  EXPECT_FLOAT_EQ(b.ScoreXpos->position().z, -177.0f);
  EXPECT_FLOAT_EQ(b.ScoreXpos->position().y, 0.45f);
  EXPECT_FLOAT_EQ(b.ScoreX->position().x, 13.8f);
  EXPECT_FLOAT_EQ(b.ScoreX->position().y, -1.0f);

  // Holders at y 0.8 with their cubes named by their letter, placed by wordPos.
  SceneObject& root = *b.Level;
  EXPECT_EQ(root.name(), "Level");
  SceneObject* ana = root.findChild("ANA");
  SceneObject* nane = root.findChild("NANE");
  ASSERT_TRUE(ana && nane);
  // A word starts one step of 15 past the cursor, so ANA stands at -15. The gate's far side is at
  // -80 - 2 = -82, which puts NANE at -97.
  EXPECT_FLOAT_EQ(ana->position().z, -15.0f);
  EXPECT_FLOAT_EQ(nane->position().z, -97.0f);
  EXPECT_FLOAT_EQ(nane->position().y, 0.8f);
  ASSERT_EQ(nane->childCount(), 4u);
  EXPECT_EQ(nane->child(3).name(), "E");
  EXPECT_FLOAT_EQ(nane->child(3).position().x, 2.0f);
  // The last of the seven wordPos entries, (2, 0, -9), is relative to its holder: -97 - 9 = -106.
  // The first three entries went to ANA.
  EXPECT_FLOAT_EQ(nane->child(3).position().z, -106.0f);
  EXPECT_EQ(nane->child(3).tag(), "Box");

  // Letter shapes by the doubled name; no match keeps the template's shape.
  EXPECT_EQ(ana->child(0).getComponent<MeshRenderer>()->mesh->name, "AA");
  EXPECT_EQ(ana->child(0).getComponent<MeshRenderer>()->glyph, "A");
  EXPECT_EQ(ana->child(1).getComponent<MeshRenderer>()->mesh, b.letter->getComponent<MeshRenderer>()->mesh);
  EXPECT_EQ(ana->child(1).getComponent<MeshRenderer>()->glyph, "");
  EXPECT_EQ(ana->child(1).name(), "N");

  // Diamond groups after each word, the gate at its record position.
  auto diamonds = track.childrenOf("Diamonds");
  ASSERT_EQ(diamonds.size(), 2u);
  // ANA takes four steps of 15, one more than it has letters, so its group is at -60. NANE takes
  // five steps from -82, which gives -157.
  EXPECT_FLOAT_EQ(diamonds[0]->position().z, -60.0f);
  EXPECT_FLOAT_EQ(diamonds[1]->position().z, -157.0f);
  EXPECT_FLOAT_EQ(diamonds[0]->position().y, 1.0f);
  SceneObject* gate = root.findChild("Gate");
  ASSERT_NE(gate, nullptr);
  EXPECT_FLOAT_EQ(gate->position().z, -80.0f);

  // Walls: the first pass stops at equality (-50 is not above -65 + 15), so
  // two segments; the second pass lays three more; each at the template's x, y.
  auto walls = track.childrenOf("Window");
  ASSERT_EQ(walls.size(), 5u);
  const float zs[] = {0, -25, -50, -75, -100};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(walls[i]->position().z, zs[i]);
    EXPECT_FLOAT_EQ(walls[i]->position().x, 3.5f);
    EXPECT_FLOAT_EQ(walls[i]->position().y, 1.5f);
  }
  // Five segments of 25, the first at 0, leave the wall cursor where a sixth would begin.
  EXPECT_FLOAT_EQ(b.WindowSize, -125.0f);
  // The last wall stretched to meet the wall run.
  EXPECT_FLOAT_EQ(track.lastWall->localScale().x, 0.82f);
  // The wall stands at z -10, so the stretch covers -125 + 10 = -115; the scale is negative
  // because the corridor runs down in z.
  EXPECT_FLOAT_EQ(track.lastWall->localScale().z, (-125.0f + 10.0f) / 6.5f);

  EXPECT_EQ(log.count("Metoda girdi"), 2);
  EXPECT_EQ(track.hud->setUpCount(), 1);
}

// A missing fragment fails the test and returns the record unchanged, since calling replace with
// npos would throw.
std::string edited(std::string record, const std::string& from, const std::string& to) {
  const std::size_t at = record.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? record : record.replace(at, from.size(), to);
}

TEST(TrackBuilder, ARecordThatCannotBePlayedIsLoggedAndRecordOnePlaysInstead) {
  struct Case {
    const char* what;
    std::string record;
    const char* logged;
  };
  // The two wordings mark two stages. "could not be loaded" is a record the loader refuses;
  // "cannot be played" is one that loads, but whose lists do not fit each other or whose templates
  // cannot be measured. Removing the last wordPos entry, for example, leaves 6 for the 3 + 4
  // letters.
  const Case cases[] = {
      {"a letter without its wordPos", edited(kTwoWords, ",[2,0,-9]", ""),
       "cannot be played: wordPos has 6 entries for 7 letters"},
      {"no gate position", edited(kTwoWords, "[[0,0.4,-80]]", "[]"),
       "cannot be played: BigDoorPos has 0 entries for the gates between 2 words"},
      {"no diamond group for a word", edited(kTwoWords, "\"D5\", \"D7\"", "\"D5\""),
       "cannot be played: diamond has 1 entries for 2 words"},
      {"an unknown template", edited(kTwoWords, "\"D7\"", "\"Nope\""),
       "cannot be played: diamond entry 1 names no registered template"},
      {"a template without a box collider", edited(kTwoWords, "\"W25\", \"W25\"", "\"W25\", \"NoBox\""),
       "cannot be played: Wall entry 1 (\"NoBox\") has no box collider"},
      {"no words", edited(kTwoWords, "[\"ANA\", \"NANE\"]", "[]"), "cannot be played: it has no words"},
      {"a word that is not text", edited(kTwoWords, "\"NANE\"", "7"), "could not be loaded"},
      {"a syntax error", "{ not json", "could not be loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Opened before the Track, so that lines written while the scene loads are caught as well.
    debug::Capture log;
    // Record 2 is the faulty one and the stored count selects it; record 1 beside it is sound and
    // can take over.
    Track track({{1, kTwoWords}, {2, c.record}}, 2);
    track.rt.frame(1 / 60.f);
    EXPECT_TRUE(log.contains(std::string("Level record \"NewLevels/Level 2\" ") + c.logged));
    EXPECT_TRUE(log.contains("playing record 1 instead of record 2; the stored progress is left as it is"));
    EXPECT_EQ(track.builder->recordPath, "NewLevels/Level 1");
    EXPECT_EQ(track.hud->setUpCount(), 1);
    // The fallback of 0 differs from the stored 2, so a deleted key would be noticed too.
    EXPECT_EQ(track.prefs->getInt("LevelCount", 0), 2);
    // One corridor: nothing of the record refused is left in the scene.
    int roots = 0;
    // The builder's root objects are named "Level", so a second one would be a half-built corridor
    // from the refused record.
    for (const auto& object : track.rt.activeScene()->roots()) roots += object->name() == "Level" ? 1 : 0;
    EXPECT_EQ(roots, 1);
  }
  // A stored level whose record is missing.
  {
    debug::Capture log;
    Track track({{1, kTwoWords}}, 9);
    track.rt.frame(1 / 60.f);
    EXPECT_TRUE(log.contains("Level record \"NewLevels/Level 9\" could not be loaded"));
    EXPECT_EQ(track.builder->recordPath, "NewLevels/Level 1");
    EXPECT_EQ(track.hud->setUpCount(), 1);
  }
  // With record 1 itself broken there is nothing to fall back on.
  debug::Capture log;
  // Here the faulty text is record 1 itself, as the level count defaults to 1.
  Track broken(edited(kTwoWords, ",[2,0,-9]", ""));
  broken.rt.frame(1 / 60.f);
  EXPECT_TRUE(log.contains("no level can be played"));
  EXPECT_EQ(broken.hud->setUpCount(), 0);
}

TEST(TrackBuilder, AStoredLevelCountBelowOnePlaysLevelOneAndIsLeftAsItIs) {
  for (int stored : {0, -1, std::numeric_limits<int>::min()}) {
    SCOPED_TRACE(stored);
    debug::Capture log;
    Track track({{1, kTwoWords}}, 1);
    // Storing the count after construction still takes effect, because the builder reads it in the
    // first frame and not while the scene loads.
    track.prefs->setInt("LevelCount", stored);
    track.rt.frame(1 / 60.f);
    EXPECT_TRUE(log.contains("the stored level count " + std::to_string(stored) + " is below 1; playing level 1"));
    EXPECT_EQ(track.builder->recordPath, "NewLevels/Level 1");
    EXPECT_EQ(track.hud->levelCount, 1);
    EXPECT_EQ(track.prefs->getInt("LevelCount", 0), stored);
  }
}

// Counts from 1 to 25 name their own record; from 26 on a record from 1 to 25 is drawn at random.
TEST(TrackBuilder, ChoosesTheRecordForTheStoredLevelCount) {
  Random random(3);
  EXPECT_EQ(LevelGenerate::recordNumberFor(1, random), 1);
  EXPECT_EQ(LevelGenerate::recordNumberFor(25, random), 25);
  bool sawRange[26] = {};
  // The counts tried are 26 to 30. The bounds are asserted before n is used as an index, because
  // the array ends at 25.
  for (int i = 0; i < 500; ++i) {
    const int n = LevelGenerate::recordNumberFor(26 + i % 5, random);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 25);
    sawRange[n] = true;
  }
  EXPECT_TRUE(sawRange[1] && sawRange[25]);
  // The stored count picks the file; no stored count loads record 1.
  Track seven(kTwoWords, 7);
  seven.rt.frame(1 / 60.f);
  EXPECT_EQ(seven.builder->recordPath, "NewLevels/Level 7");
  EXPECT_EQ(seven.hud->setUpCount(), 1);
}

// The procedural build on the same track: `word`, diamond groups D5 and
// three wall segments of depth 10 (named A, B, C), after the record's build.
struct Procedural : Track {
  Procedural() : Track(kTwoWords) {
    // Lets the record's build finish first; otherwise it would still be due and would run in a
    // later frame on top of the procedural one.
    rt.frame(1 / 60.f);
    builder->Diamonds = {boxTemplate("D5", 5)};
    for (const char* name : {"A", "B", "C"}) builder->Window.push_back(boxTemplate(name, 10, {3.5f, 1.5f, 0.0f}));
  }
  void spawn(std::vector<std::string> words) {
    builder->word = std::move(words);
    // Takes away the old corridor and sets both cursors back to zero. Without it the new words
    // would start where the last build ended.
    builder->DeleteLevel();
    // Called by its bound name, so this also fails if the binding is lost.
    EXPECT_TRUE(builder->call("SpawnWord"));
  }
  std::vector<std::string> wallNames() {
    std::vector<std::string> out;
    for (SceneObject* w : childrenOf("Window")) out.push_back(w->name());
    return out;
  }
};

TEST(ProceduralBuilder, DeleteLevelThenSpawnWordStartsAgainAtZeroWithLettersNamedTwice) {
  Procedural track;
  // Opened after the track's own build, so the search for errors at the end covers the procedural
  // build alone.
  debug::Capture log;
  // A reference that turns false once its object is destroyed, which a raw pointer could not show.
  const Ref<SceneObject> recordRoot = track.builder->Level;
  track.builder->DeleteLevel();
  EXPECT_FALSE(recordRoot) << "destroyed at once, within the call";
  EXPECT_EQ(track.builder->wordpos.z, 0.0f);
  EXPECT_EQ(track.builder->WindowSize, 0.0f);

  // Deletes again although the level is already gone, so a second DeleteLevel() in a row has to be
  // harmless.
  track.spawn({"ANA", "NANE"});
  LevelGenerate& b = *track.builder;
  SceneObject* ana = b.Level->findChild("ANA");
  SceneObject* nane = b.Level->findChild("NANE");
  ASSERT_TRUE(ana && nane);
  EXPECT_FLOAT_EQ(ana->position().z, -15.0f);
  EXPECT_FLOAT_EQ(ana->position().y, 0.8f);
  // A word of n letters: local z 0, -15, ..., each at its own x within 1.5.
  for (SceneObject* holder : {ana, nane}) {
    for (std::size_t j = 0; j < holder->childCount(); ++j) {
      const SceneObject& cube = holder->child(static_cast<long long>(j));
      EXPECT_FLOAT_EQ(cube.localPosition().z, -15.0f * static_cast<float>(j));
      EXPECT_LE(std::abs(cube.localPosition().x), 1.5f);
      EXPECT_EQ(cube.localPosition().y, 0.0f);
    }
  }
  std::vector<std::string> names;
  for (const auto& cube : nane->children()) names.push_back(cube->name());
  EXPECT_EQ(names, (std::vector<std::string>{"NN", "AA", "NN", "EE"}));
  // The mesh named by the cube's (doubled) name; none matching keeps the template's.
  EXPECT_EQ(ana->child(0).getComponent<MeshRenderer>()->mesh->name, "AA");
  EXPECT_EQ(ana->child(1).getComponent<MeshRenderer>()->mesh, b.letter->getComponent<MeshRenderer>()->mesh);
  // Both cubes are an A of the same word, so an x worked out from the letter or the word would
  // come out equal.
  EXPECT_NE(ana->child(0).localPosition().x, ana->child(2).localPosition().x) << "each letter draws its own x";

  // The first wall at z = 0; the gate at the wall cursor, 0.4 up.
  auto walls = track.childrenOf("Window");
  ASSERT_FALSE(walls.empty());
  EXPECT_FLOAT_EQ(walls[0]->position().z, 0.0f);
  SceneObject* gate = b.Level->findChild("Gate");
  ASSERT_NE(gate, nullptr);
  EXPECT_FLOAT_EQ(gate->position().y, 0.4f);
  EXPECT_FLOAT_EQ(gate->position().x, 0.0f);
  // ANA: 15 x 4 + 5 = 65 of corridor, walled by segments of 10 to -60 (the
  // first pass of the step only counts): the gate stands at the wall cursor.
  EXPECT_FLOAT_EQ(gate->position().z, -60.0f);
  EXPECT_FLOAT_EQ(b.ScoreXpos->position().z, b.wordpos.z);
  EXPECT_FLOAT_EQ(track.lastWall->localScale().x, 0.89284f);
  EXPECT_FLOAT_EQ(track.lastWall->localScale().z, (b.WindowSize + 10.0f) / 6.5f);
  // The one set-up was made by the record's build in the constructor.
  EXPECT_EQ(track.hud->setUpCount(), 1) << "no hand-over to the HUD";
  for (const debug::Line& line : log.lines()) EXPECT_NE(line.level, debug::Level::Error) << line.text;
}

TEST(ProceduralBuilder, TwoWallSegmentsInARowOfOneStepNeverComeFromTheSameTemplate) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Procedural track;
    // Seeded after the record's build, so draws made there cannot shift the sequence under test.
    track.rt.random().seed(seed);
    track.spawn({"NANENANE"});  // one word: one wall step over 15 x 9 + 5
    const auto walls = track.wallNames();
    // The word takes 15 x 9 + 5 = 140 of corridor, and the thirteen segments of 10 wall 130 of it.
    // Staying within one step matters, as the rule against repeats is tested inside a step and not
    // across two.
    ASSERT_EQ(walls.size(), 13u);
    for (std::size_t i = 1; i < walls.size(); ++i)
      EXPECT_NE(walls[i], walls[i - 1]) << "segments " << i - 1 << ", " << i;
  }
}

TEST(ProceduralBuilder, ASingleWallTemplateRepeatsInsteadOfDrawingForEver) {
  Procedural track;
  // Leaves only "A". Drawing again until the name differs would never end here, so the rule has to
  // give way.
  track.builder->Window.resize(1);
  track.spawn({"ANA", "NANE"});
  const auto walls = track.wallNames();
  // Keeps the loop over the names from passing on an almost empty list.
  ASSERT_GE(walls.size(), 10u);
  for (const std::string& name : walls) EXPECT_EQ(name, "A");
  // Both cursors are negative, so less means further along: the walls must come within 60 of the
  // finish.
  EXPECT_LT(track.builder->WindowSize, track.builder->wordpos.z + 60.0f) << "the walls reach the finish";
}

}  // namespace
