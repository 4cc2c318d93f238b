/*
 * Lays out a level's corridor toward negative z, either from a stored record or at random from the
 * builder's own lists. Two cursors, both zeroed when the level's root object is made, drive the
 * layout: wordpos.z is how far letters, diamonds and gates have got, WindowSize how far the walls
 * have. On the first frame the stored level count picks a record, which is loaded, checked and
 * built word by word, with record 1 standing in when another fails. The HUD is told to set itself
 * up only after a record's build has finished. Missing pieces found while building throw
 * BuildStopped, which both build routines catch and log.
 */
#include "game/progress/level_generate.h"

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/data/records.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "game/progress/player_prefs_data.h"
#include "game/progress/walks_path.h"

namespace game {

namespace {
// A record that lacks what the build needs: the build stops where it is.
struct BuildStopped : std::runtime_error {
  using std::runtime_error::runtime_error;
};
}  // namespace

// Both operations are reached by these names, and nothing else here calls them, so a scene control
// bound to one depends on the string staying the same.
LevelGenerate::LevelGenerate() {
  bind("SpawnWord", &LevelGenerate::SpawnWord);
  bind("DeleteLevel", &LevelGenerate::DeleteLevel);
}

void LevelGenerate::onCreated() { instante.claim(*this); }

// Gives up the live slot, so that a later builder that has already claimed it keeps it.
void LevelGenerate::onDestroy() { instante.release(*this); }

// A clone must point at its own copies of these scene objects, so a new reference field has to be
// added here as well. The templates that get copied, such as letter and BigDoor, are not passed.
void LevelGenerate::remapRefs(const engine::RefRemap& remap) {
  remap(ScoreXpos);
  remap(ScoreX);
  remap(LastWall);
  remap(Level);
  remap(WindowParent);
  remap(DiamondParent);
  remap(LampParent);
}

int LevelGenerate::levelNumberFor(int storedLevelCount) { return storedLevelCount < 1 ? 1 : storedLevelCount; }

// Up to the number of shipped records the level number is the record number; beyond it a record is
// drawn at random, so late levels repeat shipped ones. The upper bound of range is exclusive,
// hence the + 1 that keeps the last record in the draw.
int LevelGenerate::recordNumberFor(int levelCount, engine::Random& random) {
  return levelCount > kShippedLevelRecords ? random.range(1, kShippedLevelRecords + 1) : levelCount;
}

// The length an object takes up along the corridor, read from its box collider; no scale of the
// object is applied here. Both cursors advance by this value, so a template without a collider
// stops the build.
float LevelGenerate::depthOf(const engine::SceneObject& object) {
  auto* box = object.getComponent<engine::BoxCollider>();
  if (!box) throw BuildStopped("\"" + object.name() + "\" has no box collider");
  return box->size().z;
}

void LevelGenerate::onFirstFrame() {
  auto& prefs = engine::require(PlayerPrefsData::instante, "PlayerPrefsData");
  const int stored = prefs.readInt(prefs._LevelCount, 1);
  if (stored < 1) {
    engine::debug::warning("LevelGenerate: the stored level count " + std::to_string(stored) +
                           " is below 1; playing level 1 (the stored value is left as it is)");
  }
  // The count is raised to at least 1 before a record is chosen, so a stored 0 or -3 both load
  // record 1.
  const int n = recordNumberFor(levelNumberFor(stored), runtime().random());
  if (buildRecord(n)) return;
  if (n == 1) {
    engine::debug::error("LevelGenerate: no level can be played: record 1 is the one to fall back on");
    return;
  }
  // A broken or missing record must not end every start in an empty
  // corridor: the first record stands in. The stored progress stays as it
  // is, so that a later install with a good record plays it again.
  engine::debug::warning("LevelGenerate: playing record 1 instead of record " + std::to_string(n) +
                         "; the stored progress is left as it is");
  // A build that stopped midway leaves its root and everything made under it, which would
  // otherwise stand inside record 1's corridor. Level is still empty when the record failed before
  // any building began, hence the test.
  if (Level) Level->destroyImmediate();
  if (!buildRecord(1)) engine::debug::error("LevelGenerate: no level can be played: record 1 cannot be played either");
}

bool LevelGenerate::buildRecord(int n) {
  recordPath = levelRecordPath(n);
  auto& records = runtime().get<engine::data::Records>();
  auto& catalogue = runtime().get<engine::data::TemplateCatalogue>();
  LevelDataResult loaded = loadLevelData(records, catalogue, recordPath);
  if (!loaded) {
    engine::debug::error("Level record \"" + recordPath + "\" could not be loaded: " + loaded.error);
    return false;
  }
  // Checked before anything is created, so a record with short lists leaves no half-built corridor
  // and the previous levelData stays in place.
  if (const std::string fault = faultOf(*loaded.value); !fault.empty()) {
    engine::debug::error("Level record \"" + recordPath + "\" cannot be played: " + fault);
    return false;
  }
  levelData = std::move(*loaded.value);
  return importLevel();
}

// Returns the first fault found as text for the log, or an empty string when the record can be
// built.
std::string LevelGenerate::faultOf(const LevelData& level) {
  if (level.Words.empty()) return "it has no words";
  std::size_t letters = 0;
  for (const std::string& word : level.Words) letters += engine::splitCharacters(word).size();
  const std::size_t words = level.Words.size();
  auto count = [](std::size_t n, const char* what) { return std::to_string(n) + " " + what; };
  if (level.wordPos.size() < letters) {
    return "wordPos has " + count(level.wordPos.size(), "entries") + " for " + count(letters, "letters");
  }
  if (level.diamond.size() < words) {
    return "diamond has " + count(level.diamond.size(), "entries") + " for " + count(words, "words");
  }
  // Gates stand only between words, so three words need two entries. Adding 1 on the left avoids
  // subtracting from an unsigned size.
  if (level.BigDoorPos.size() + 1 < words) {
    return "BigDoorPos has " + count(level.BigDoorPos.size(), "entries") + " for the gates between " +
           count(words, "words");
  }
  auto templateFault = [](const std::vector<engine::ObjectPtr>& list, const char* field) -> std::string {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string entry = std::string(field) + " entry " + std::to_string(i);
      if (!list[i]) return entry + " names no registered template";
      if (!list[i]->getComponent<engine::BoxCollider>()) {
        return entry + " (\"" + list[i]->name() + "\") has no box collider to measure its depth";
      }
    }
    return {};
  };
  if (std::string fault = templateFault(level.diamond, "diamond"); !fault.empty()) return fault;
  return templateFault(level.Wall, "Wall");
}

// Every copy gets the identity rotation, so a template's own rotation is not carried over.
engine::SceneObject& LevelGenerate::copy(const engine::SceneObject& original, engine::SceneObject* parent,
                                         const engine::Vec3& position) {
  return runtime().instantiate(original, parent, position, engine::identityRotation());
}

// Starts a new root and zeroes both cursors, but leaves an earlier root standing: a caller that
// rebuilds has to destroy the old one first. wordpos.x is kept.
void LevelGenerate::ParentObjectCreat() {
  engine::Scene& scene = engine::require(object().scene(), "scene of the track builder");
  engine::SceneObject& root = scene.createObject(LevelName);
  Level = &root;
  WindowParent = &scene.createObject("Window", "Untagged", &root);
  DiamondParent = &scene.createObject("Diamonds", "Untagged", &root);
  LampParent = &scene.createObject("Lamp", "Untagged", &root);
  wordpos.z = 0.0f;
  WindowSize = 0.0f;
}

bool LevelGenerate::importLevel() {
  try {
    ParentObjectCreat();
    engine::Scene& scene = *object().scene();
    // Runs on across all words, because wordPos is one flat list: after a first word of four
    // letters, the second word starts at entry 4.
    std::size_t k = 0;
    for (std::size_t w = 0; w < levelData.Words.size(); ++w) {
      letterChar = engine::splitCharacters(levelData.Words[w]);
      // The cursor moves one step before the holder and one more per letter. With a step of 4 and
      // a three-letter word from z 0, the holder stands at -4 and the cursor ends at -16, where
      // the diamond group goes.
      wordpos.z -= WordPosValue;
      engine::SceneObject& holder = scene.createObject(levelData.Words[w]);
      holder.setPosition({wordpos.x, 0.8f, wordpos.z});
      holder.setParent(&*Level, true);
      for (std::size_t i = 0; i < letterChar.size(); ++i) {
        if (!letter) throw BuildStopped("the letter cube template is missing");
        engine::SceneObject& cube = copy(*letter, &holder, holder.position());
        if (k >= levelData.wordPos.size()) {
          throw BuildStopped("no wordPos entry " + std::to_string(k) + " for letter " + std::to_string(i) + " of \"" +
                             levelData.Words[w] + "\"");
        }
        cube.setLocalPosition(levelData.wordPos[k]);
        cube.setName(letterChar[i]);
        wordpos.z -= WordPosValue;
        // Letter meshes are named by the doubled character, so "A" looks for "AA". The cube itself
        // keeps the single letter as its name, which is what the HUD takes a picked cube's letter
        // from.
        const std::string doubled = letterChar[i] + letterChar[i];
        for (auto& mesh : Letters) {
          if (mesh && mesh->name == doubled) {
            if (auto* renderer = cube.getComponent<engine::MeshRenderer>()) {
              renderer->mesh = mesh;
              renderer->glyph = letterChar[i];
            }
            break;
          }
        }
        ++k;
      }
      importDiamond(static_cast<int>(w));
      importWall();
      if (w + 1 < levelData.Words.size()) {
        wordpos.z -= WordPosValue;
        if (!BigDoor) throw BuildStopped("the word gate template is missing");
        if (w >= levelData.BigDoorPos.size()) throw BuildStopped("no BigDoorPos entry " + std::to_string(w));
        engine::SceneObject& gate = copy(*BigDoor, &*Level, levelData.BigDoorPos[w]);
        gate.setPosition(levelData.BigDoorPos[w]);
        // The gate stands where the record puts it; its depth only pushes the next word further
        // on. WindowSize is not moved, so the walls run on past the gate.
        wordpos.z -= depthOf(gate);
      }
    }
    placeObjects();
    ScoreXPosition();
    engine::SceneObject& lastWall = *LastWall;
    // Stretches the last wall by the gap between the end of the walls and its own position, one
    // unit of scale per 6.5 units: walls ending at -100 and a last wall at -165 give 10.
    lastWall.setLocalScale({0.82f, 1.0f, (WindowSize - lastWall.position().z) / 6.5f});
  } catch (const BuildStopped& stop) {
    // What was built so far stays under Level; the caller removes it before trying record 1.
    engine::debug::error("Level record \"" + recordPath + "\": " + stop.what() + "; the build stops here");
    return false;
  }
  // The HUD is required and runs first, while the LevelLaidOut listener is optional.
  engine::require(LevelSetUp::current, "LevelSetUp::current (the HUD)").LetterBox();
  if (LevelLaidOut* ahead = LevelLaidOut::current) ahead->levelLaidOut();
  return true;
}

// Places the group at the cursor, then moves the cursor past it, so the walls and the gate step
// that follow allow for its depth.
void LevelGenerate::importDiamond(int DiamondIndex) {
  const auto index = static_cast<std::size_t>(DiamondIndex);
  if (index >= levelData.diamond.size() || !levelData.diamond[index]) {
    throw BuildStopped("no diamond entry " + std::to_string(DiamondIndex));
  }
  engine::SceneObject& group = copy(*levelData.diamond[index], &*DiamondParent, {0.0f, 1.0f, wordpos.z});
  wordpos.z -= depthOf(group);
}

void LevelGenerate::importWall() {
  engine::debug::log("Metoda girdi");
  for (std::size_t i = 0; i < levelData.Wall.size(); ++i) {
    const engine::ObjectPtr& segment = levelData.Wall[i];
    if (!segment) throw BuildStopped("no Wall entry " + std::to_string(i));
    // Lays segments until the walls are within one step of the cursor or the list ends; each call
    // starts again at entry 0. With the cursor at -40, a step of 4 and segments 15 deep, they go
    // at 0, -15 and -30, and the fourth is skipped because -45 is past -36.
    if (WindowSize > wordpos.z + WordPosValue) {
      const engine::Vec3 own = segment->position();
      copy(*segment, &*WindowParent, {own.x, own.y, WindowSize});
      WindowSize -= depthOf(*segment);
    }
  }
}

// Moves the cursor on once more, so it must run after the last word. The row takes its depth from
// the area but keeps its own height.
void LevelGenerate::ScoreXPosition() {
  wordpos.z -= 13.0f;
  engine::SceneObject& area = *ScoreXpos;
  area.setPosition({0.0f, 0.45f, wordpos.z});
  engine::SceneObject& row = *ScoreX;
  row.setPosition({area.position().x + 13.8f, row.position().y, area.position().z});
}

void LevelGenerate::placeObjects() {
  if (levelData.Objects.empty()) return;
  engine::Scene& scene = *object().scene();
  engine::SceneObject& group = scene.createObject("Objects", "Untagged", &*Level);
  for (const PlacedObject& placed : levelData.Objects) {
    if (!placed.original) continue;  // the reader said so
    engine::SceneObject& made = copy(*placed.original, &group, placed.position);
    if (placed.path.empty()) continue;
    std::vector<engine::Ref<engine::SceneObject>> points;
    for (const engine::Vec3& at : placed.path) {
      // Points are siblings of the pedestrian, not children, so they stay put while it walks, and
      // they go when the level's root is destroyed.
      engine::SceneObject& point = scene.createObject("PathPoint", "Untagged", &group);
      point.setPosition(at);
      points.emplace_back(point);
    }
    bool walked = false;
    // Walkers are behaviours (walks_path.h): the parts' renderers and
    // colliders, most of a pedestrian, need no cast.
    for (engine::Behaviour* b : made.getComponentsInChildren<engine::Behaviour>()) {
      if (auto* walker = dynamic_cast<WalksPath*>(b)) {
        walker->takePath(points);
        walked = true;
      }
    }
    if (!walked) {
      engine::debug::warning("Level record \"" + recordPath + "\": \"" + placed.name +
                             "\" has a path, but nothing on it walks one");
    }
  }
}

// The random counterpart of importLevel: words come from the word list, and diamonds and walls are
// drawn from the builder's templates. It does not call the HUD's LetterBox.
void LevelGenerate::SpawnWord() {
  try {
    ParentObjectCreat();
    engine::Scene& scene = *object().scene();
    engine::Random& random = runtime().random();
    for (std::size_t i = 0; i < word.size(); ++i) {
      letterChar = engine::splitCharacters(word[i]);
      wordpos.z -= WordPosValue;
      engine::SceneObject& holder = scene.createObject(word[i]);
      holder.setPosition({wordpos.x, 0.8f, wordpos.z});
      holder.setParent(&*Level, true);
      for (std::size_t j = 0; j < letterChar.size(); ++j) {
        if (!letter) throw BuildStopped("the letter cube template is missing");
        engine::SceneObject& cube = copy(*letter, &holder, holder.position());
        cube.setLocalPosition({random.range(-1.5f, 1.5f), 0.0f, -(WordPosValue * static_cast<float>(j))});
        // Here the cube's name is the doubled letter, unlike in importLevel, and serves directly
        // as the mesh name to look for.
        cube.setName(letterChar[j] + letterChar[j]);
        wordpos.z -= WordPosValue;
        for (auto& mesh : Letters) {
          if (mesh && mesh->name == cube.name()) {
            if (auto* renderer = cube.getComponent<engine::MeshRenderer>()) {
              renderer->mesh = mesh;
              renderer->glyph = letterChar[j];
            }
            break;
          }
        }
      }
      Diamond();
      WindowSpawnAmount = -wordpos.z;
      SpawnWindow();
      if (i + 1 < word.size()) {
        wordpos.z -= WordPosValue;
        if (!BigDoor) throw BuildStopped("the word gate template is missing");
        engine::SceneObject& gate = copy(*BigDoor, &*Level, BigDoor->position());
        // The gate goes at the end of the walls rather than at the cursor, and both cursors then
        // skip its depth so that no wall is laid through it.
        gate.setPosition({0.0f, 0.4f, WindowSize});
        const float depth = depthOf(gate);
        wordpos.z -= depth;
        WindowSize -= depth;
      }
    }
    ScoreXPosition();
    engine::SceneObject& lastWall = *LastWall;
    lastWall.setLocalScale({0.89284f, 1.0f, (WindowSize - lastWall.position().z) / 6.5f});
  } catch (const BuildStopped& stop) {
    engine::debug::error("SpawnWord: " + std::string(stop.what()) + "; the build stops here");
    return;
  }
  if (LevelLaidOut* ahead = LevelLaidOut::current) ahead->levelLaidOut();
}

void LevelGenerate::Diamond() {
  const int a = runtime().random().range(0, static_cast<int>(Diamonds.size()));
  const engine::ObjectPtr& group = engine::at(Diamonds, a, "LevelGenerate.Diamonds");
  if (!group) throw BuildStopped("Diamonds[" + std::to_string(a) + "] is empty");
  engine::SceneObject& made = copy(*group, &*DiamondParent, {0.0f, 1.0f, wordpos.z});
  wordpos.z -= depthOf(made);
}

// Walks s from 0 over the whole corridor on each call and lays a segment only once s is past the
// existing walls. With segments 10 deep, no walls yet and an amount of 35, s = 0 lays nothing,
// then 10, 20 and 30 lay at 0, -10 and -20, and 40 ends the loop.
void LevelGenerate::SpawnWindow() {
  engine::Random& random = runtime().random();
  const int count = static_cast<int>(Window.size());
  auto segment = [&](int index) -> const engine::SceneObject& {
    const engine::ObjectPtr& t = engine::at(Window, index, "LevelGenerate.Window");
    if (!t) throw BuildStopped("Window[" + std::to_string(index) + "] is empty");
    // A segment without depth would never take the walls any further.
    if (!(depthOf(*t) > 0.0f)) throw BuildStopped("Window[" + std::to_string(index) + "] has no depth");
    return *t;
  };
  int a = random.range(0, count);
  float s = 0.0f;
  while (s < WindowSpawnAmount) {
    if (s > -WindowSize) {
      const engine::SceneObject& t = segment(a);
      const engine::Vec3 own = t.position();
      copy(t, &*WindowParent, {own.x, own.y, WindowSize});
      WindowSize -= depthOf(t);
      // A different one next; with a single template the only one repeats.
      if (count > 1) {
        const int previous = a;
        while (a == previous) a = random.range(0, count);
      }
    }
    // Steps by the segment picked for the next turn, not by the one just laid.
    s += depthOf(segment(a));
  }
}

// The root takes its words, gates, walls and diamonds with it. ScoreXpos, ScoreX and LastWall are
// only moved or scaled by a build, never made by it, and are not reset here.
void LevelGenerate::DeleteLevel() {
  wordpos.z = 0.0f;
  WindowSize = 0.0f;
  if (engine::SceneObject* root = Level.get()) root->destroyImmediate();
}

}  // namespace game
