#pragma once
// What the page around the browser build may read of the running game: a
// copy taken after each frame, never a way into it.
#include <cstdint>
#include <string>

namespace engine {
class Runtime;
}

namespace app {

struct GameStatus {
  int level = 0;                // the level count shown on the HUD; 0 before a level is set up
  std::string record;           // the level record being played
  int lettersMatched = 0;       // letters picked for a box of the shown word in this try, over every word
  int lettersTotal = 0;         // letters of every word of the level
  std::string result;           // "loading", "ready" (start not pressed), "playing", "complete" or "failed"
  std::uint64_t frames = 0;     // frames the runtime has run
  int storedLevels = 0;         // the stored level count (0 when nothing is stored)
  int storedDiamonds = 0;       // the stored diamond total
  float riderX = 0.0f;          // the rider's sideways position on the track
  bool pastFinishLine = false;  // the rider has crossed the finish line in this try
};

// The status as one JSON object on one line, keys as in the page's
// camelCase ({"level":1,"record":"...","lettersMatched":0,...}).
std::string statusJson(const GameStatus& status);

// The status now: a copy of the game's round view (game/hud/round_view.h),
// the frame count and where the rider is.
GameStatus readStatus(const engine::Runtime& runtime);

}  // namespace app
