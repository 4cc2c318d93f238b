#pragma once
// The track builder of the gameplay scene: on its first frame it loads the
// level record for the stored level count and lays the corridor out from
// z = 0 toward negative z, places the record's objects, then hands over to
// the HUD set-up and tells the track ahead (LevelLaidOut).
//
// It can also build a corridor from the plain word list `word`, choosing the
// rest at random (SpawnWord, bound by that name for tools), and remove a
// built corridor again (DeleteLevel). Nothing in the game calls them.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/live_instance.h"
#include "engine/core/runtime.h"
#include "engine/render/mesh.h"
#include "game/progress/level_data.h"

namespace game {

// Where the track builder hands over once the corridor is built: the HUD's
// set-up of the level. The HUD manager implements it and claims `current`
// while it lives, so the builder never includes the HUD.
class LevelSetUp {
 public:
  inline static engine::LiveInstance<LevelSetUp> current;

  virtual ~LevelSetUp() = default;
  virtual void LetterBox() = 0;
};

// Told each time the track builder has laid a level out, before any physics
// step meets it: the track ahead of the rider (rider/followers.h) implements
// it and claims `current` while it lives, so that what lies far ahead leaves
// the world before it is ever in it, and the builder never includes the rider.
class LevelLaidOut {
 public:
  inline static engine::LiveInstance<LevelLaidOut> current;

  virtual ~LevelLaidOut() = default;
  virtual void levelLaidOut() = 0;
};

// The level records the game ships: "NewLevels/Level 1" to this one.
inline constexpr int kShippedLevelRecords = 25;

class LevelGenerate : public engine::Cloneable<LevelGenerate, engine::Behaviour> {
 public:
  inline static engine::LiveInstance<LevelGenerate> instante;

  // Scene-set values.
  std::vector<std::shared_ptr<const engine::Mesh>> Letters;  // each named by its letter written twice
  engine::ObjectPtr letter;                                  // the letter cube template
  engine::ObjectPtr BigDoor;                                 // the word gate template
  engine::Ref<engine::SceneObject> ScoreXpos;                // the finish area
  engine::Ref<engine::SceneObject> ScoreX;                   // the multiplier row
  engine::Ref<engine::SceneObject> LastWall;
  std::vector<engine::ObjectPtr> Window;
  float WindowSize = 0.0f;  // the wall cursor
  float WindowSpawnAmount = 0.0f;
  std::vector<engine::ObjectPtr> Diamonds;
  std::vector<std::string> word;
  std::vector<std::string> letterChar;
  engine::Vec3 wordpos{0.0f};  // x: the word holders' x; z: the build cursor
  float WordPosValue = 15.0f;
  std::string LevelName = "Level";

  // Built.
  engine::Ref<engine::SceneObject> Level;
  engine::Ref<engine::SceneObject> WindowParent, DiamondParent, LampParent;
  LevelData levelData;
  std::string recordPath;  // the record being played, for log lines

  LevelGenerate();
  LevelGenerate(const LevelGenerate&) = default;

  void onCreated() override;
  void onDestroy() override;
  void onFirstFrame() override;
  void remapRefs(const engine::RefRemap& remap) override;

  // The number of the level being played for a stored level count: the count
  // itself, and 1 for a count below 1, which the game never stores (a damaged
  // or edited store; the stored value is left as it is).
  static int levelNumberFor(int storedLevelCount);
  // The record number for a level number: the number itself up to the
  // shipped records' number, beyond it a draw from them.
  static int recordNumberFor(int levelCount, engine::Random& random);
  // What makes a record unusable for the build, the first fault found; empty
  // for a record that builds: at least one word, a wordPos entry for every
  // letter, a diamond group for every word, a gate position between every two
  // words, and every diamond and wall template present with a box collider.
  static std::string faultOf(const LevelData& level);

  // The build of levelData, ending with the HUD's set-up; false when it
  // stopped on a missing scene part (logged; what was laid stays).
  bool importLevel();
  void ParentObjectCreat();
  void importDiamond(int DiamondIndex);
  void importWall();
  void ScoreXPosition();
  // Copies the record's Objects under a group "Objects" of the level root,
  // each with the path points of its entry handed to what walks it.
  void placeObjects();

  // The corridor of `word`: letters at random x, named by the letter written
  // twice, a random diamond group after each word, random wall segments and a
  // gate between words; it does not hand over to the HUD.
  void SpawnWord();
  // Both cursors to 0 and the level root (if any) destroyed at once.
  void DeleteLevel();

  // The z size of a template's box collider: the corridor length it takes up.
  static float depthOf(const engine::SceneObject& object);

 private:
  void Diamond();
  // Wall segments drawn at random up to the built length; two in a row never
  // come from the same template, unless there is only one.
  void SpawnWindow();
  engine::SceneObject& copy(const engine::SceneObject& original, engine::SceneObject* parent,
                            const engine::Vec3& position);
  // Loads, checks and builds record n; false (logged) when it cannot be
  // played.
  bool buildRecord(int n);
};

}  // namespace game
