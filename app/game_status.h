#pragma once
// What the page around the browser build may read of the running game: a
// copy taken after each frame, never a way into it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {
class Runtime;
}

namespace game {
class UIManager;
}

namespace app {

struct GameStatus {
  int level = 0;             // the level count shown on the HUD; 0 before a level is set up
  std::string record;        // the level record being played
  int lettersMatched = 0;    // letters picked in the right order in this try, over every word
  int lettersTotal = 0;      // letters of every word of the level
  std::string result;        // "loading", "ready" (start not pressed), "playing", "complete" or "failed"
  std::uint64_t frames = 0;  // frames the runtime has run
  int storedLevels = 0;      // the stored level count (0 when nothing is stored)
  int storedDiamonds = 0;    // the stored diamond total
  float riderX = 0.0f;       // the rider's sideways position on the track
};

// The status as one JSON object on one line, keys as in the page's
// camelCase ({"level":1,"record":"...","lettersMatched":0,...}).
std::string statusJson(const GameStatus& status);

// Reads the status from the game's live objects and its store. Letters are
// counted as their boxes turn green, so a word's letters still count after
// the next word replaces its boxes; the count starts again with each freshly
// loaded scene.
class StatusWatch {
 public:
  GameStatus read(engine::Runtime& runtime);

 private:
  const game::UIManager* manager_ = nullptr;
  std::vector<engine::Ref<engine::SceneObject>> matched_;
};

}  // namespace app
