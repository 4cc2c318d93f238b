#pragma once
// The rules every shipped level record keeps, in one place: `skater
// --check-levels` checks the records with them, and scripts/make-level runs
// that check on every record it writes.
//
// A record is built in the School scene (the build must reach the HUD's
// set-up without an error) and what it laid is measured: the invariants of a
// usable record, letters that spell words of the game's letters, every letter
// cube and pickup within the rider's reach and off the obstacles, and a lane
// through every row of obstacles that the rider can steer into at his speed.
// Then it is played: the letters bot completes it with every letter and lands
// on the wall (10X), the half bot completes it below 10X, and from level
// kStraightFailsFrom on a bot that never steers fails it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "game/autoplay/autoplay.h"
#include "game/autoplay/track_view.h"
#include "game/progress/level_data.h"

namespace game::levels {

// Consecutive cubes of a word: far enough apart along the corridor, and close
// enough sideways, for a rider at full speed to steer from one to the next.
inline constexpr float kMinLetterGap = 8.0f;
inline constexpr float kMaxSideways = 3.5f;
// Letters a level has: enough for the multiplier row to give each missing
// letter its block, and few enough for a missing one to move the rider a
// block (game/content/track.h).
inline constexpr int kFewestLetters = 9;
// The rider's half width and a margin, kept clear beside an obstacle, and how
// fast he is taken to steer across the corridor.
inline constexpr float kRiderClearance = 0.5f;
inline constexpr float kLateralSpeed = 5.0f;
// From this level on the corridor's middle lane is blocked somewhere.
inline constexpr int kStraightFailsFrom = 4;
// Game time a played level may take.
inline constexpr double kLevelSeconds = 300.0;

// The faults of a record's own entries (no build needed), with `letters` its
// letter count: too few wordPos, diamond or BigDoorPos entries, templates
// without a box collider, letters without a shape, too few or too many
// letters.
std::vector<std::string> entryFaults(const LevelData& level);

// The faults of the lanes through the obstacles (x, z and half extents, world
// units), met in corridor order by a rider starting anywhere within his reach
// at z = 0 and riding at `speed`: a row (obstacles that overlap along z) with
// no gap he fits through, or none he can steer into from the gaps before.
std::vector<std::string> laneFaults(std::vector<Sighting> obstacles, float speed);

struct LevelCheck {
  int level = 0;
  std::vector<std::string> faults;  // empty: the record passes
  LevelReport letters, half, straight;
};

// Makes a runtime with the game's services for one play: data records of the
// assets folder, a template catalogue, input, UI, tweens, physics, silent
// audio and a fresh, empty progress store.
using RuntimeFactory = std::function<std::unique_ptr<engine::Runtime>()>;

// Checks record `level` as the game plays it at that stored level count.
LevelCheck checkLevel(int level, const RuntimeFactory& makeRuntime);

}  // namespace game::levels
