#include "game/autoplay/track_view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "game/rider/reach.h"
#include "game/rider/skate_board.h"

namespace game {

namespace {

using engine::SceneObject;

// The bot aims a little inside the rider's reach.
constexpr float kLeftmost = -2.6f;
constexpr float kRightmost = 2.2f;
static_assert(kLeftmost > reach::kMinX && kRightmost < reach::kMaxX);
// Distance ahead the bot looks for letters, for pickups and for obstacles.
constexpr float kLetterRange = 45.0f;
constexpr float kPickupRange = 14.0f;
constexpr float kObstacleRange = 14.0f;
// A pickup is taken on the way only when it comes this much before the letter.
constexpr float kPickupDetour = 6.0f;
// Something a little behind the rider's centre is still within his reach.
constexpr float kBehindSlack = 0.3f;
// Half the rider's width and a margin, kept between him and an obstacle's side.
constexpr float kClearance = 0.75f;
// Frames between two scans of the scene for the objects on the track.
constexpr std::uint64_t kScanEvery = 15;

// Half the x and z extents of an object's box collider; a box of 1 without one.
engine::Vec2 halfExtentsOf(const SceneObject& object) {
  if (const auto* box = object.getComponent<engine::BoxCollider>()) {
    const engine::Vec3 size = box->size() * object.lossyScale();
    return 0.5f * engine::Vec2(std::abs(size.x), std::abs(size.z));
  }
  return engine::Vec2(0.5f);
}

}  // namespace

float steeringGoal(const TrackView& view) {
  auto ahead = [&](const Sighting& s, float range) {
    const float d = view.riderZ - s.z;  // the track runs toward -z
    return d > -kBehindSlack && d < range;
  };
  // An obstacle matters until the rider is clear of its far side.
  auto threat = [&](const Sighting& o) {
    const float d = view.riderZ - o.z;
    return d > -(o.halfDepth + kClearance) && d < kObstacleRange;
  };
  auto blocked = [&](float x) {
    for (const Sighting& o : view.obstacles) {
      if (threat(o) && std::abs(x - o.x) < o.halfWidth + kClearance) return true;
    }
    return false;
  };
  auto nearest = [&](const std::vector<Sighting>& list, float range) -> const Sighting* {
    const Sighting* best = nullptr;
    for (const Sighting& s : list) {
      if (!ahead(s, range) || blocked(s.x)) continue;
      if (!best || s.z > best->z) best = &s;
    }
    return best;
  };

  float goal = view.riderX;
  const Sighting* letter = nearest(view.letters, kLetterRange);
  const Sighting* pickup = nearest(view.pickups, kPickupRange);
  if (letter) goal = letter->x;
  if (pickup && (!letter || (view.riderZ - pickup->z) + kPickupDetour < (view.riderZ - letter->z))) goal = pickup->x;
  goal = std::clamp(goal, kLeftmost, kRightmost);
  if (!blocked(goal)) return goal;

  // The clear x nearest the goal; with none clear, the one farthest from
  // every obstacle's side.
  constexpr int kSteps = 96;
  float bestClear = goal, bestRoom = -std::numeric_limits<float>::infinity();
  bool foundClear = false;
  for (int i = 0; i <= kSteps; ++i) {
    const float x = kLeftmost + (kRightmost - kLeftmost) * static_cast<float>(i) / kSteps;
    if (!blocked(x)) {
      if (!foundClear || std::abs(x - goal) < std::abs(bestClear - goal)) bestClear = x;
      foundClear = true;
      continue;
    }
    if (foundClear) continue;
    float room = std::numeric_limits<float>::infinity();
    for (const Sighting& o : view.obstacles) {
      if (threat(o)) room = std::min(room, std::abs(x - o.x) - o.halfWidth);
    }
    if (room > bestRoom) {
      bestRoom = room;
      bestClear = x;
    }
  }
  return bestClear;
}

void TrackWatch::scan(const engine::Runtime& runtime, std::uint64_t frame) {
  if (lastScan_ != 0 && frame - lastScan_ < kScanEvery) return;
  lastScan_ = frame;
  letters_.clear();
  pickups_.clear();
  obstacles_.clear();
  const engine::Scene* scene = runtime.activeScene();
  if (!scene) return;
  scene->forEachObject([&](SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    if (o.compareTag("Box")) {
      letters_.emplace_back(o);
    } else if (o.compareTag("Diamond") || o.compareTag("Key")) {
      pickups_.emplace_back(o);
    } else if (o.compareTag("Engel")) {
      obstacles_.emplace_back(o);
    }
  });
}

TrackView TrackWatch::look(const std::vector<std::string>& awaited) const {
  TrackView view;
  const SkateBoard* rider = SkateBoard::instante;
  if (!rider) return view;
  const engine::Vec3 at = rider->object().position();
  view.riderX = at.x;
  view.riderZ = at.z;

  auto sight = [](const SceneObject& o) {
    const engine::Vec3 p = o.position();
    const engine::Vec2 half = halfExtentsOf(o);
    return Sighting{p.x, p.z, half.x, half.y};
  };
  for (const auto& ref : letters_) {
    const SceneObject* cube = ref.get();
    if (!cube || !cube->activeInHierarchy()) continue;
    if (std::find(awaited.begin(), awaited.end(), cube->name()) != awaited.end()) view.letters.push_back(sight(*cube));
  }
  for (const auto& ref : pickups_) {
    if (const SceneObject* p = ref.get(); p && p->activeInHierarchy()) view.pickups.push_back(sight(*p));
  }
  for (const auto& ref : obstacles_) {
    if (const SceneObject* o = ref.get(); o && o->activeInHierarchy()) view.obstacles.push_back(sight(*o));
  }
  return view;
}

}  // namespace game
