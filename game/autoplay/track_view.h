#pragma once
// What the bot sees of the track ahead, and where the letters bot steers for
// it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {
class Runtime;
}

namespace game {

// What the steering sees of one object on the track.
struct Sighting {
  float x = 0.0f;
  float z = 0.0f;
  float halfWidth = 0.5f;  // half its extent across the track
  float halfDepth = 0.5f;  // and along it
};

struct TrackView {
  float riderX = 0.0f;
  float riderZ = 0.0f;
  std::vector<Sighting> letters;    // cubes of letters the shown word still waits for
  std::vector<Sighting> pickups;    // diamonds and keys
  std::vector<Sighting> obstacles;  // objects tagged "Engel"
};

// The x the letters bot wants the rider at: the nearest awaited letter ahead
// (a diamond or key when it comes well before that letter), moved aside to
// the nearest clear x when an obstacle ahead covers it.
float steeringGoal(const TrackView& view);

// The objects on the track of the open scene, found again every few frames,
// and the view of them from where the rider is now.
class TrackWatch {
 public:
  // Looks for letter cubes, pickups and obstacles when the last look is old.
  void scan(const engine::Runtime& runtime, std::uint64_t frame);
  // The view from the live rider, with the cubes of the `awaited` letters; an
  // empty view without a rider.
  TrackView look(const std::vector<std::string>& awaited) const;

 private:
  std::vector<engine::Ref<engine::SceneObject>> letters_, pickups_, obstacles_;
  std::uint64_t lastScan_ = 0;
};

}  // namespace game
