#include "game/autoplay/track_view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "game/characters/stickman.h"
#include "game/rider/reach.h"
#include "game/rider/skate_board.h"

namespace game {

namespace {

using engine::SceneObject;
using engine::Vec3;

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
// Room kept past the thing he goes for: an obstacle just beyond a letter in
// its lane would hit him as he takes it.
constexpr float kPastTarget = 3.0f;
// Obstacles this close behind the nearest one are passed with it, as one row.
constexpr float kRowSpan = 4.0f;
// An obstacle alongside or this little ahead is too close to get round: the
// rider stays on the side of it he is on.
constexpr float kSideLock = 3.0f;
// A pedestrian's walk strays this far past its path points as he turns.
constexpr float kWalkOvershoot = 1.5f;

// Half the x and z extents of an object's collider; a box of 1 without one.
engine::Vec2 halfExtentsOf(const SceneObject& object) {
  if (const auto* box = object.getComponent<engine::BoxCollider>()) {
    const Vec3 size = box->size() * object.lossyScale();
    return 0.5f * engine::Vec2(std::abs(size.x), std::abs(size.z));
  }
  if (const auto* capsule = object.getComponent<engine::CapsuleCollider>()) return engine::Vec2(capsule->radius());
  return engine::Vec2(0.5f);
}

Sighting sight(const SceneObject& o) {
  const Vec3 p = o.position();
  const engine::Vec2 half = halfExtentsOf(o);
  return Sighting{p.x, p.z, half.x, half.y};
}

// A pedestrian's walk as his animator and path step carry him, frame by
// frame: the animation moves him along his heading, then the path step
// takes the next point or starts a turn toward this one. A turn started in
// one frame first moves him in the next, from where he faced when it was
// made; so his heading in a frame follows from the one two frames before.
struct Walk {
  const Stickman& who;
  Vec3 at;
  float heading, before;  // radians about y (0 faces +z), now and a frame ago
  int index;
  float speed;

  explicit Walk(const Stickman& pedestrian) : who(pedestrian), at(pedestrian.object().position()) {
    const Vec3 f = pedestrian.object().forward();
    heading = before = engine::portable::atan2(f.x, f.z);
    index = pedestrian.PathPointIndex;
    speed = 0.0f;
    const engine::Animator* anim = pedestrian.anim.get();
    if (anim && anim->enabled() && anim->applyRootMotion && anim->currentState()) {
      speed = anim->currentState()->rootMotionSpeed * std::max(anim->speed, 0.0f);
    }
  }
  bool walks() const { return speed > 0.0f && !who.Dance && !who.PathPoint.empty(); }

  void step(float dt) {
    at += Vec3(engine::portable::sin(heading), 0.0f, engine::portable::cos(heading)) * (speed * dt);
    const int count = static_cast<int>(who.PathPoint.size());
    const SceneObject* point =
        index >= 0 && index < count ? who.PathPoint[static_cast<std::size_t>(index)].get() : nullptr;
    if (!point) return;
    const Vec3 to = point->position() - at;
    if (glm::length(to) < Stickman::kReachedPoint) {
      index = (index + 1) % count;
      before = heading;
      return;
    }
    // The look-at's ease-out over kTurnSeconds, one frame into it.
    const float u = std::clamp(dt / Stickman::kTurnSeconds, 0.0f, 1.0f);
    const float share = 1.0f - (1.0f - u) * (1.0f - u);
    float turn = engine::portable::atan2(to.x, to.z) - before;
    while (turn > 3.14159265f) turn -= 6.2831853f;
    while (turn < -3.14159265f) turn += 6.2831853f;
    const float next = before + turn * share;
    before = heading;
    heading = next;
  }
};

}  // namespace

engine::Vec3 predictWalk(const Stickman& pedestrian, float seconds, float step) {
  Walk walk(pedestrian);
  if (!walk.walks() || !(step > 0.0f)) return walk.at;
  for (float t = 0.0f; t < seconds; t += step) walk.step(std::min(step, seconds - t));
  return walk.at;
}

float steeringGoal(const TrackView& view) {
  auto distance = [&](const Sighting& s) { return view.riderZ - s.z; };  // the track runs toward -z
  auto nearest = [&](const std::vector<Sighting>& list, float range) -> const Sighting* {
    const Sighting* best = nullptr;
    for (const Sighting& s : list) {
      const float d = distance(s);
      if (d <= -kBehindSlack || d >= range) continue;
      if (!best || s.z > best->z) best = &s;
    }
    return best;
  };
  const Sighting* letter = nearest(view.letters, kLetterRange);
  const Sighting* target = letter;

  // The obstacles that matter now: from those alongside to just past the
  // target, the nearest row of them only.
  std::vector<const Sighting*> row;
  auto gatherRow = [&](float horizon) {
    row.clear();
    float first = std::numeric_limits<float>::infinity();
    for (const Sighting& o : view.obstacles) {
      const float d = distance(o);
      if (d > -(o.halfDepth + kClearance) && d - o.halfDepth < horizon) first = std::min(first, d);
    }
    for (const Sighting& o : view.obstacles) {
      const float d = distance(o);
      if (d > -(o.halfDepth + kClearance) && d - o.halfDepth < horizon && d <= first + kRowSpan) row.push_back(&o);
    }
  };
  auto blocked = [&](float x) {
    for (const Sighting* o : row) {
      if (std::abs(x - o->x) < o->halfWidth + kClearance) return true;
    }
    return false;
  };

  if (const Sighting* pickup = nearest(view.pickups, kPickupRange)) {
    gatherRow(distance(*pickup) + kPastTarget);
    const bool wellBefore = !letter || distance(*pickup) + kPickupDetour < distance(*letter);
    if (wellBefore && !blocked(pickup->x)) target = pickup;
  }
  gatherRow(target ? std::min(distance(*target) + kPastTarget, kObstacleRange) : kObstacleRange);
  float goal = std::clamp(target ? target->x : view.riderX, kLeftmost, kRightmost);
  if (blocked(goal)) {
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
      for (const Sighting* o : row) room = std::min(room, std::abs(x - o->x) - o->halfWidth);
      if (room > bestRoom) {
        bestRoom = room;
        bestClear = x;
      }
    }
    goal = bestClear;
  }
  // Never across an obstacle he is about to pass: he keeps to his side of it.
  for (const Sighting& o : view.obstacles) {
    const float d = distance(o);
    if (d <= -(o.halfDepth + kClearance) || d - o.halfDepth > kSideLock) continue;
    const float side = o.halfWidth + kClearance;
    goal = view.riderX <= o.x ? std::min(goal, o.x - side) : std::max(goal, o.x + side);
  }
  return std::clamp(goal, kLeftmost, kRightmost);
}

void TrackWatch::watch(const engine::Runtime& runtime) {
  if (watched_) return;
  const engine::Scene* scene = runtime.activeScene();
  if (!scene) return;
  watched_ = true;
  scene->forEachObject([&](SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    const Sighting s = sight(o);
    const float farZ = s.z - s.halfDepth;
    if (o.compareTag("Box")) {
      letters_.push_back({engine::Ref<SceneObject>(o), farZ});
    } else if (o.compareTag("Diamond") || o.compareTag("Key")) {
      pickups_.push_back({engine::Ref<SceneObject>(o), farZ});
    } else if (o.compareTag("Engel")) {
      if (Stickman* pedestrian = o.getComponent<Stickman>()) {
        float nearZ = o.position().z, far = nearZ;
        for (const auto& point : pedestrian->PathPoint) {
          if (const SceneObject* p = point.get()) {
            nearZ = std::max(nearZ, p->position().z);
            far = std::min(far, p->position().z);
          }
        }
        walkers_.push_back({engine::Ref<Stickman>(*pedestrian), nearZ + kWalkOvershoot, far - kWalkOvershoot});
      } else {
        obstacles_.push_back({engine::Ref<SceneObject>(o), farZ});
      }
    }
  });
  auto alongTheTrack = [](const auto& a, const auto& b) { return a.z > b.z; };
  // Stable: things level with each other keep the scene's order, whatever the
  // standard library.
  std::stable_sort(letters_.begin(), letters_.end(), alongTheTrack);
  std::stable_sort(pickups_.begin(), pickups_.end(), alongTheTrack);
  std::stable_sort(obstacles_.begin(), obstacles_.end(), alongTheTrack);
  std::stable_sort(walkers_.begin(), walkers_.end(), [](const Walker& a, const Walker& b) { return a.farZ > b.farZ; });
  float nearest = -std::numeric_limits<float>::infinity();
  for (auto w = walkers_.rbegin(); w != walkers_.rend(); ++w)
    w->nearestFromHere = nearest = std::max(nearest, w->nearZ);
}

template <class List>
std::size_t TrackWatch::skipPassed(const List& list, std::size_t cursor, float riderZ) {
  auto farZ = [](const auto& item) {
    if constexpr (std::is_same_v<std::decay_t<decltype(item)>, Walker>) {
      return item.farZ;
    } else {
      return item.z;
    }
  };
  while (cursor < list.size() && farZ(list[cursor]) > riderZ + 1.0f) ++cursor;
  return cursor;
}

TrackView TrackWatch::look(const std::vector<std::string>& awaited, float frameTime) {
  TrackView view;
  const SkateBoard* rider = SkateBoard::instante;
  if (!rider) return view;
  const Vec3 at = rider->object().position();
  view.riderX = at.x;
  view.riderZ = at.z;
  letterAt_ = skipPassed(letters_, letterAt_, at.z);
  pickupAt_ = skipPassed(pickups_, pickupAt_, at.z);
  obstacleAt_ = skipPassed(obstacles_, obstacleAt_, at.z);
  walkerAt_ = skipPassed(walkers_, walkerAt_, at.z);

  auto within = [&](const std::vector<Seen>& list, std::size_t from, float range, auto&& take) {
    for (std::size_t i = from; i < list.size() && list[i].z > at.z - range; ++i) {
      const SceneObject* o = list[i].object.get();
      if (o && o->activeInHierarchy()) take(*o);
    }
  };
  within(letters_, letterAt_, kLetterRange + 2.0f, [&](const SceneObject& cube) {
    if (std::find(awaited.begin(), awaited.end(), cube.name()) != awaited.end()) view.letters.push_back(sight(cube));
  });
  within(pickups_, pickupAt_, kPickupRange + 2.0f, [&](const SceneObject& p) { view.pickups.push_back(sight(p)); });
  within(obstacles_, obstacleAt_, kObstacleRange + 3.0f,
         [&](const SceneObject& o) { view.obstacles.push_back(sight(o)); });

  // Pedestrians where the rider will meet them: his walk and the rider's ride
  // played forward together, the meeting spread over the x he may be at.
  const float speed = std::max(rider->Speed, 0.1f);
  const float horizon = (kObstacleRange + 2.0f) / speed;
  const float walkSight = at.z - kObstacleRange - 2.0f;
  for (std::size_t i = walkerAt_; i < walkers_.size() && walkers_[i].nearestFromHere >= walkSight; ++i) {
    const Stickman* pedestrian = walkers_[i].pedestrian.get();
    if (walkers_[i].nearZ < walkSight) continue;
    if (!pedestrian || !pedestrian->object().activeInHierarchy()) continue;
    const SceneObject& body = pedestrian->object();
    const float radius = halfExtentsOf(body).x;
    Walk walk(*pedestrian);
    if (!walk.walks()) {
      view.obstacles.push_back(sight(body));
      continue;
    }
    float low = std::numeric_limits<float>::infinity(), high = -low, meetZ = 0.0f;
    int met = 0;
    const float step = std::max(frameTime, 1.0f / 240.0f);
    for (float t = 0.0f; t < horizon; t += step) {
      const float riderZ = at.z - speed * t;
      if (std::abs(walk.at.z - riderZ) < radius + kClearance) {
        low = std::min(low, walk.at.x);
        high = std::max(high, walk.at.x);
        meetZ += walk.at.z;
        ++met;
      }
      walk.step(step);
    }
    if (met > 0) view.obstacles.push_back({0.5f * (low + high), meetZ / met, 0.5f * (high - low) + radius, radius});
  }
  return view;
}

}  // namespace game
