/*
 * Builds the things standing or hanging in the corridor from a name. makeObstacle searches the
 * solid kinds first and then the soft ones; the entry found gives the width and depth of a single
 * box collider on the tagged root, and a builder for that kind hangs meshes under it. Those meshes
 * have no colliders of their own, so the rider meets just the root's box, whatever shape he sees.
 * A name in neither table is logged and gives null.
 */
#include "game/content/obstacles.h"

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "game/content/materials.h"
#include "game/content/parts.h"

namespace game::content {

using engine::SceneObject;
using engine::Vec3;
namespace m = materials;

namespace {

Vec3 colliderSize(const PlacedKind& kind, float height) { return {kind.width, height, kind.depth}; }

// The tagged root with its collider, standing on the floor.
engine::ObjectPtr placed(const PlacedKind& kind, const char* tag, float height, float baseY, bool trigger) {
  engine::ObjectPtr root = SceneObject::create(kind.name, tag);
  auto& box = root->addComponent<engine::BoxCollider>();
  box.setSize(colliderSize(kind, height));
  // The centre is half a height above baseY, so the box's bottom lies at baseY: the balloons' 1.3
  // high box on baseY 1.4 reaches from 1.4 to 2.7.
  box.setCenter({0.0f, baseY + height * 0.5f, 0.0f});
  box.setTrigger(trigger);
  return root;
}

void bin(SceneObject& o) {
  parts::visual(o, "Body", parts::cylinder(0.33f, 0.9f), m::binBody(), {0.0f, 0.45f, 0.0f});
  parts::visual(o, "Lid", parts::cylinder(0.36f, 0.08f), m::binLid(), {0.0f, 0.94f, 0.0f});
  parts::visual(o, "Band", parts::cylinder(0.335f, 0.06f), m::warningYellow(), {0.0f, 0.6f, 0.0f});
}

void wetFloorSign(SceneObject& o) {
  // An A-frame: two boards leaning together.
  for (float side : {-1.0f, 1.0f}) {
    const engine::Quat lean = engine::portable::angleAxis(glm::radians(side * 14.0f), Vec3(1.0f, 0.0f, 0.0f));
    SceneObject& board = parts::visual(o, "Board", parts::box({0.55f, 0.85f, 0.03f}), m::warningYellow(),
                                       {0.0f, 0.42f, side * 0.11f}, lean);
    // Hung under the board so that it takes the lean; 0.005 thicker than the board, it shows on
    // both faces.
    parts::visual(board, "Mark", parts::box({0.3f, 0.3f, 0.035f}), m::warningInk(), {0.0f, 0.08f, 0.0f});
  }
}

void lockerDoor(SceneObject& o) {
  // Fallen flat across the floor, a little propped up at one end.
  const engine::Quat tilt = engine::portable::angleAxis(glm::radians(4.0f), Vec3(0.0f, 0.0f, 1.0f));
  // At 4 degrees the half length of 1.0 rises or drops by 0.07; with the centre at 0.1 and half
  // the thickness, 0.03, the low end just meets the floor and the high end reaches 0.2, the
  // collider's height.
  SceneObject& door =
      parts::visual(o, "Door", parts::box({2.0f, 0.06f, 0.85f}), m::locker(2), {0.0f, 0.1f, 0.0f}, tilt);
  for (int i = 0; i < 4; ++i) {
    parts::visual(door, "Vent", parts::box({0.3f, 0.065f, 0.04f}), m::metal(),
                  {0.6f, 0.0f, -0.24f + 0.16f * static_cast<float>(i)});
  }
  parts::visual(door, "Handle", parts::box({0.04f, 0.08f, 0.18f}), m::metal(), {-0.7f, 0.04f, 0.0f});
}

void chairRow(SceneObject& o) {
  for (int i = 0; i < 3; ++i) {
    const float x = -0.82f + 0.82f * static_cast<float>(i);
    parts::visual(o, "Seat", parts::box({0.5f, 0.05f, 0.45f}), m::chairSeat(), {x, 0.45f, 0.0f});
    parts::visual(o, "Back", parts::box({0.5f, 0.45f, 0.05f}), m::chairSeat(), {x, 0.72f, -0.2f});
    for (float dx : {-0.21f, 0.21f}) {
      for (float dz : {-0.18f, 0.18f}) {
        parts::visual(o, "Leg", parts::box({0.04f, 0.45f, 0.04f}), m::metal(), {x + dx, 0.225f, dz});
      }
    }
  }
}

void boxStack(SceneObject& o) {
  parts::visual(o, "Box", parts::box({1.0f, 0.6f, 0.9f}), m::cardboard(), {0.0f, 0.3f, 0.0f});
  parts::visual(o, "Box", parts::box({0.7f, 0.5f, 0.65f}), m::cardboard(), {0.1f, 0.85f, 0.05f},
                engine::portable::angleAxis(glm::radians(12.0f), Vec3(0.0f, 1.0f, 0.0f)));
  parts::visual(o, "Tape", parts::box({1.01f, 0.08f, 0.2f}), m::tableTop(), {0.0f, 0.45f, 0.0f});
}

void balloons(SceneObject& o) {
  const Vec3 spots[] = {{-0.35f, 1.9f, 0.0f}, {0.3f, 2.05f, 0.1f}, {0.0f, 2.35f, -0.1f}, {0.4f, 2.5f, 0.0f}};
  int i = 0;
  for (const Vec3& at : spots) {
    parts::visual(o, "Balloon", parts::sphere(0.24f), m::balloon(i++), at);
    // Each string ends level with its balloon's underside: for the first, length 0.9 and centre
    // 1.21 give 0.76 up to 1.66, which is 1.9 less the radius 0.24.
    parts::visual(o, "String", parts::box({0.01f, at.y - 1.0f, 0.01f}), m::finishLight(),
                  {at.x * 0.5f, 1.0f + (at.y - 1.0f) * 0.5f - 0.24f, at.z * 0.5f});
  }
  parts::visual(o, "Weight", parts::box({0.15f, 0.1f, 0.15f}), m::metal(), {0.0f, 0.05f, 0.0f});
}

void streamers(SceneObject& o) {
  for (int i = 0; i < 9; ++i) {
    const float x = -1.2f + 0.3f * static_cast<float>(i);
    // (i * 5) % 3 runs 0, 2, 1 and repeats, so the lengths go 1.6, 2.1, 1.85; the centre below
    // drops with the length and keeps every top at 4.0.
    const float length = 1.6f + 0.5f * static_cast<float>((i * 5) % 3) * 0.5f;
    parts::visual(o, "Streamer", parts::box({0.12f, length, 0.01f}), m::streamer(i), {x, 4.0f - length * 0.5f, 0.0f});
  }
}

const PlacedKind* find(const PlacedKind* begin, const PlacedKind* end, const std::string& name) {
  for (const PlacedKind* k = begin; k != end; ++k) {
    if (name == k->name) return k;
  }
  return nullptr;
}

}  // namespace

engine::ObjectPtr makeObstacle(const std::string& name) {
  if (const PlacedKind* k = find(std::begin(kObstacleKinds), std::end(kObstacleKinds), name)) {
    const std::string n = k->name;
    // Bin and ChairRow take the last value. A kind added to the table needs a height here and a
    // builder call below, or it would be an invisible box 0.95 high.
    const float height = n == "LockerDoor" ? 0.2f : n == "BoxStack" ? 1.15f : n == "WetFloorSign" ? 0.85f : 0.95f;
    engine::ObjectPtr o = placed(*k, "Engel", height, 0.0f, false);
    if (n == "Bin") bin(*o);
    if (n == "WetFloorSign") wetFloorSign(*o);
    if (n == "LockerDoor") lockerDoor(*o);
    if (n == "ChairRow") chairRow(*o);
    if (n == "BoxStack") boxStack(*o);
    return o;
  }
  if (const PlacedKind* k = find(std::begin(kSoftKinds), std::end(kSoftKinds), name)) {
    const std::string n = k->name;
    // Hanging or floating where the rider's body passes through.
    engine::ObjectPtr o = n == "Balloons" ? placed(*k, "Boy", 1.3f, 1.4f, true) : placed(*k, "Boy", 2.4f, 1.6f, true);
    if (n == "Balloons") balloons(*o);
    if (n == "Streamers") streamers(*o);
    return o;
  }
  engine::debug::error("makeObstacle: nothing on the track is called \"" + name + "\"");
  return nullptr;
}

}  // namespace game::content
