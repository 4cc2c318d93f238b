#pragma once
// What the bot sees of the track ahead, and where it steers for it.
//
// The objects of the track are gathered once per level, sorted along it, and
// a cursor for each list keeps pace with the rider, so a frame's look costs
// only what lies within sight ahead. Pedestrians who walk are seen where they
// will be when the rider reaches them: their walk is played forward as their
// animation and path step would carry them.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace engine {
class Runtime;
}

namespace game {

class Stickman;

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
  std::vector<Sighting> letters;    // cubes of letters the shown word still waits for (that the bot goes for)
  std::vector<Sighting> pickups;    // diamonds and keys
  std::vector<Sighting> obstacles;  // objects tagged "Engel", pedestrians where the rider will meet them
};

// The x the bot wants the rider at: the nearest letter ahead (or a diamond
// or key when it comes well before that letter), moved aside to the nearest
// clear x while an obstacle ahead of it, or just past it, covers it.
float steeringGoal(const TrackView& view);

// Where a walking pedestrian will be `seconds` from now, played forward in
// frames of `step` seconds; his own position for one who does not walk.
engine::Vec3 predictWalk(const Stickman& pedestrian, float seconds, float step);

// The objects on the track of the level being played, and the view of them
// from where the rider is now.
class TrackWatch {
 public:
  // Gathers the track's objects the first time (once the level is built).
  void watch(const engine::Runtime& runtime);
  // The view from the live rider: the cubes of the `awaited` letters,
  // pickups and obstacles within sight, the walks played forward in frames
  // of `frameTime`; an empty view without a rider.
  TrackView look(const std::vector<std::string>& awaited, float frameTime);

 private:
  struct Seen {
    engine::Ref<engine::SceneObject> object;
    float z = 0.0f;  // the nearest z it can have, toward +z (where the rider comes from)
  };
  struct Walker {
    engine::Ref<Stickman> pedestrian;
    float nearZ = 0.0f, farZ = 0.0f;  // the z its walk spans
    float nearestFromHere = 0.0f;     // the largest nearZ of this walker and those after it
  };
  // Moves a cursor past what lies behind the rider.
  template <class List>
  static std::size_t skipPassed(const List& list, std::size_t cursor, float riderZ);

  bool watched_ = false;
  std::vector<Seen> letters_, pickups_, obstacles_;
  std::vector<Walker> walkers_;
  std::size_t letterAt_ = 0, pickupAt_ = 0, obstacleAt_ = 0, walkerAt_ = 0;
};

}  // namespace game
