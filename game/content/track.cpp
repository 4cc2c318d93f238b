#include "game/content/track.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "game/content/materials.h"
#include "game/content/models.h"
#include "game/content/obstacles.h"
#include "game/content/parts.h"
#include "game/content/people.h"
#include "game/progress/level_generate.h"
#include "game/progress/tavan_lamp_spawn.h"
#include "game/rider/finish_roll.h"
#include "game/rider/followers.h"

namespace game::content {

using engine::Quat;
using engine::SceneObject;
using engine::Vec3;
namespace m = materials;

namespace {

constexpr float kWallCentreX = kWallInnerX + kWallThickness * 0.5f;
constexpr float kCorridorWidth = 2.0f * kWallInnerX;
// Solid floor, ceiling and walls are this thick, whatever they show.
constexpr float kSolidThickness = 1.0f;
constexpr float kFloorPiece = 20.0f;
// The finish wall's depth, and where the row's children stand across: 13.8
// back toward the track from the row, which the builder puts 13.8 aside.
constexpr float kFinishWallDepth = 1.0f;
constexpr float kRowBack = -13.8f;

Quat aboutX(float degrees) { return engine::portable::angleAxis(glm::radians(degrees), Vec3(1.0f, 0.0f, 0.0f)); }

// A side wall: its collider reaches well outside the thin visible wall so
// that a flying body part cannot pass through it in one step, and down
// through the solid floor, so that a part pressed into the floor cannot
// slide out under it.
SceneObject& sideWall(SceneObject& parent, std::string name, float side, float depth, const Vec3& at,
                      const engine::Material& look = m::wall()) {
  SceneObject& wall =
      parts::visual(parent, std::move(name), parts::box({kWallThickness, kCeilingHeight, depth}), look, at);
  auto& collider = wall.addComponent<engine::BoxCollider>();
  collider.setSize({kSolidThickness, kCeilingHeight + kSolidThickness, depth});
  collider.setCenter({side * (kSolidThickness - kWallThickness) * 0.5f, -kSolidThickness * 0.5f, 0.0f});
  return wall;
}

// A lamp panel, lying flat once its ceiling piece is laid along the ceiling.
engine::ObjectPtr lampTemplate() {
  engine::ObjectPtr lamp = SceneObject::create("Lamp");
  // A fitting with a rim round its light, long along the corridor: the
  // ceiling only ever shows behind the HUD's top rows, and there a lamp
  // lying across would read as one more flat bar of the HUD, where one
  // along the corridor narrows toward the far end as the walls do.
  SceneObject& fitting =
      parts::visual(*lamp, "Fitting", parts::box({0.66f, 0.12f, 1.6f}), m::ceiling(), Vec3(0.0f), aboutX(-90.0f));
  parts::visual(fitting, "Light", parts::box({0.4f, 0.02f, 1.3f}), m::lamp(), {0.0f, -0.06f, 0.0f});
  return lamp;
}

// The ceiling piece of a segment with its lamps, one every kLampSpacing and
// centred: filled by TavanLampSpawn standing upright at the origin (its y
// scale says how far down the lamps go), then laid along the ceiling, its
// y axis turned to +z, so that the lamp made at height p lies p along z.
void ceilingLamps(SceneObject& segment, float depth) {
  constexpr float kLampSpacing = 5.0f;
  const int lamps = std::max(1, static_cast<int>(std::lround(depth / kLampSpacing)));
  engine::ObjectPtr tavan = SceneObject::create("Tavan");
  // Lamps at p = F, 0, -F, ... while p > F (1.5 - lamps): `lamps` of them.
  tavan->setLocalScale({1.0f, kLampSpacing * (1.5f - static_cast<float>(lamps)), 1.0f});
  auto& spawner = tavan->addComponent<TavanLampSpawn>();
  static const engine::ObjectPtr lamp = lampTemplate();
  spawner.Lamp = lamp;
  spawner.FirstSpawnPos = kLampSpacing;
  spawner.LampSpawn();
  const float first = -0.5f * (depth - kLampSpacing * static_cast<float>(lamps - 1));
  tavan->setParent(&segment, false);
  tavan->setLocalPosition({0.0f, kCeilingHeight - 0.06f, first - kLampSpacing});
  tavan->setLocalRotation(aboutX(90.0f));
}

// A look of the corridor: the walls' colour, and a floor of its own laid
// over the corridor's (none: the hall's own floor shows).
struct Look {
  engine::Material wall;
  bool ownFloor = false;
  engine::Material floor;
};

Look lookOf(const std::string& name) {
  if (name.rfind("Library", 0) == 0) return {m::libraryWall(), true, m::carpet()};
  if (name.rfind("Science", 0) == 0) return {m::scienceWall(), false, {}};
  if (name.rfind("Art", 0) == 0) return {m::artWall(), true, m::artFloor()};
  if (name.rfind("Gym", 0) == 0) return {m::gymWall(), true, m::gymFloor()};
  return {m::wall(), false, {}};
}

// What every wall segment has: the solid side walls, skirting, floor joints
// (or a floor of its look) and the ceiling lamps.
void wallShell(SceneObject& segment, float depth, const Look& look = {m::wall(), false, {}}) {
  for (float side : {-1.0f, 1.0f}) {
    const char* suffix = side < 0 ? "L" : "R";
    sideWall(segment, std::string("Wall") + suffix, side, depth,
             {side * kWallCentreX, kCeilingHeight * 0.5f, -depth * 0.5f}, look.wall);
    parts::visual(segment, std::string("Skirting") + suffix, parts::box({0.04f, 0.25f, depth}), m::skirting(),
                  {side * (kWallInnerX - 0.02f), 0.125f, -depth * 0.5f});
  }
  if (look.ownFloor) {
    parts::visual(segment, "Floor", parts::box({kCorridorWidth, 0.01f, depth}), look.floor,
                  {0.0f, 0.005f, -depth * 0.5f});
  } else {
    for (float z = 1.0f; z < depth; z += 2.0f) {
      parts::visual(segment, "FloorJoint", parts::box({kCorridorWidth, 0.01f, 0.06f}), m::floorLine(),
                    {0.0f, 0.005f, -z});
    }
  }
  ceilingLamps(segment, depth);
}

void doors(SceneObject& segment, float z) {
  for (float side : {-1.0f, 1.0f}) {
    parts::visual(segment, "DoorFrame", parts::box({0.1f, 2.6f, 1.6f}), m::doorFrame(),
                  {side * (kWallInnerX - 0.05f), 1.3f, z});
    parts::visual(segment, "Door", parts::box({0.12f, 2.4f, 1.3f}), m::door(), {side * (kWallInnerX - 0.07f), 1.2f, z});
    parts::visual(segment, "DoorWindow", parts::box({0.13f, 0.5f, 0.4f}), m::window(),
                  {side * (kWallInnerX - 0.075f), 1.8f, z});
    parts::visual(segment, "Handle", parts::sphere(0.06f), m::metal(), {side * (kWallInnerX - 0.15f), 1.1f, z + 0.45f});
  }
}

void lockers(SceneObject& segment, float firstZ, int count) {
  constexpr float kDepth = 0.45f;
  for (float side : {-1.0f, 1.0f}) {
    for (int i = 0; i < count; ++i) {
      const float z = firstZ - static_cast<float>(i);
      const int variant = (side < 0 && i == count / 2) ? 2 : (i % 2 == 0 ? 0 : (side < 0 ? 1 : 3));
      parts::visual(segment, "Locker", parts::box({kDepth, 2.0f, 0.96f}), m::locker(variant),
                    {side * (kWallInnerX - kDepth * 0.5f), 1.0f, z});
      parts::visual(segment, "LockerHandle", parts::box({0.04f, 0.18f, 0.04f}), m::metal(),
                    {side * (kWallInnerX - kDepth - 0.02f), 1.05f, z + 0.3f});
    }
  }
}

void noticeBoardAndWindow(SceneObject& segment) {
  for (float side : {-1.0f, 1.0f}) {
    parts::visual(segment, "NoticeBoard", parts::box({0.06f, 1.2f, 3.0f}), m::noticeBoard(),
                  {side * (kWallInnerX - 0.03f), 1.7f, -4.0f});
    for (int i = 0; i < 4; ++i) {
      const float dz = -1.0f + 0.7f * static_cast<float>(i);
      const float dy = (i % 2 == 0) ? 0.2f : -0.15f;
      parts::visual(segment, "Paper", parts::box({0.07f, 0.36f, 0.28f}), m::paper(i + (side < 0 ? 0 : 1)),
                    {side * (kWallInnerX - 0.04f), 1.7f + dy, -4.0f + dz});
    }
    parts::visual(segment, "Window", parts::box({0.05f, 1.6f, 3.2f}), m::window(),
                  {side * (kWallInnerX - 0.02f), 2.3f, -9.5f});
    parts::visual(segment, "WindowBar", parts::box({0.07f, 1.6f, 0.08f}), m::doorFrame(),
                  {side * (kWallInnerX - 0.03f), 2.3f, -9.5f});
    parts::visual(segment, "Bench", parts::box({0.45f, 0.45f, 2.6f}), m::bench(),
                  {side * (kWallInnerX - 0.3f), 0.225f, -9.5f});
  }
}

// Along both walls: `place(side, x at the wall's face)` for each side.
template <class Place>
void alongBothWalls(Place place) {
  for (float side : {-1.0f, 1.0f}) place(side, side * kWallInnerX);
}

void bookshelves(SceneObject& segment, float depth) {
  alongBothWalls([&](float side, float wallX) {
    for (float z = -1.0f; z > -depth + 0.5f; z -= 2.2f) {
      SceneObject& unit = parts::visual(segment, "Shelf", parts::box({0.4f, 2.4f, 2.0f}), m::shelf(),
                                        {wallX - side * 0.2f, 1.2f, z - 1.0f});
      for (int row = 0; row < 4; ++row) {
        parts::visual(unit, "Books", parts::box({0.3f, 0.38f, 1.8f}),
                      m::book(row + static_cast<int>(-z) + (side < 0 ? 0 : 2)),
                      {-side * 0.06f, -0.85f + 0.56f * static_cast<float>(row), 0.0f});
      }
    }
  });
}

void libraryCorner(SceneObject& segment) {
  alongBothWalls([&](float side, float wallX) {
    parts::visual(segment, "Window", parts::box({0.05f, 1.6f, 3.2f}), m::window(), {wallX - side * 0.02f, 2.3f, -4.0f});
    parts::visual(segment, "ReadingTable", parts::box({0.7f, 0.05f, 1.6f}), m::shelf(),
                  {wallX - side * 0.45f, 0.75f, -9.0f});
    parts::visual(segment, "TableFoot", parts::box({0.1f, 0.75f, 0.1f}), m::metal(),
                  {wallX - side * 0.45f, 0.37f, -9.0f});
  });
  parts::visual(segment, "Globe", parts::sphere(0.3f), m::diamond(), {-(kWallInnerX - 0.45f), 1.15f, -9.0f});
}

void labBenches(SceneObject& segment, float depth) {
  alongBothWalls([&](float side, float wallX) {
    parts::visual(segment, "Bench", parts::box({0.7f, 0.9f, depth - 1.0f}), m::labBench(),
                  {wallX - side * 0.35f, 0.45f, -depth * 0.5f});
    for (int i = 0; i < 4; ++i) {
      const float z = -1.5f - (depth - 3.0f) * static_cast<float>(i) / 3.0f;
      parts::visual(segment, "Flask", parts::cylinder(0.09f, 0.3f), m::flask(i + (side < 0 ? 0 : 2)),
                    {wallX - side * 0.35f, 1.05f, z});
    }
  });
}

void periodicTable(SceneObject& segment) {
  alongBothWalls([&](float side, float wallX) {
    SceneObject& board = parts::visual(segment, "Chart", parts::box({0.04f, 1.3f, 3.2f}), m::finishLight(),
                                       {wallX - side * 0.02f, 1.9f, -4.5f});
    for (int i = 0; i < 12; ++i) {
      parts::visual(board, "Element", parts::box({0.05f, 0.3f, 0.42f}), m::tile(i),
                    {0.0f, -0.4f + 0.4f * static_cast<float>(i / 6), -1.25f + 0.5f * static_cast<float>(i % 6)});
    }
    parts::visual(segment, "Window", parts::box({0.05f, 1.6f, 2.6f}), m::window(),
                  {wallX - side * 0.02f, 2.3f, -10.0f});
  });
}

void paintings(SceneObject& segment, float depth) {
  alongBothWalls([&](float side, float wallX) {
    int i = side < 0 ? 0 : 3;
    for (float z = -1.5f; z > -depth + 1.0f; z -= 2.5f, ++i) {
      const float tall = (i % 2 == 0) ? 1.1f : 0.8f;
      SceneObject& f = parts::visual(segment, "Frame", parts::box({0.05f, tall + 0.12f, 1.5f}), m::frame(),
                                     {wallX - side * 0.03f, 1.8f, z});
      parts::visual(f, "Canvas", parts::box({0.06f, tall, 1.36f}), m::painting(i), Vec3(0.0f));
    }
  });
}

void artStudio(SceneObject& segment) {
  alongBothWalls([&](float side, float wallX) {
    for (int i = 0; i < 5; ++i) {
      parts::visual(segment, "Mural", parts::box({0.04f, 2.6f, 1.2f}), m::painting(i * 2 + (side < 0 ? 0 : 1)),
                    {wallX - side * 0.02f, 1.6f, -1.5f - 1.25f * static_cast<float>(i)});
    }
  });
  SceneObject& easel =
      parts::visual(segment, "Easel", parts::box({0.05f, 1.6f, 0.05f}), m::frame(), {kWallInnerX - 0.5f, 0.8f, -10.0f});
  parts::visual(easel, "Canvas", parts::box({0.04f, 0.7f, 0.9f}), m::painting(4), {-0.05f, 0.35f, 0.0f});
}

void wallBars(SceneObject& segment, float depth) {
  alongBothWalls([&](float side, float wallX) {
    for (float z = -1.0f; z > -depth + 1.0f; z -= 3.0f) {
      for (float dz : {0.0f, -1.4f}) {
        parts::visual(segment, "BarPost", parts::box({0.08f, 2.8f, 0.08f}), m::wallBar(),
                      {wallX - side * 0.12f, 1.4f, z + dz});
      }
      for (int rung = 0; rung < 8; ++rung) {
        parts::visual(segment, "Rung", parts::cylinder(0.025f, 1.4f), m::wallBar(),
                      {wallX - side * 0.12f, 0.3f + 0.33f * static_cast<float>(rung), z - 0.7f}, aboutX(90.0f));
      }
    }
  });
}

void gymCourt(SceneObject& segment) {
  alongBothWalls([&](float side, float wallX) {
    parts::visual(segment, "Mat", parts::box({1.0f, 0.15f, 2.4f}), m::gymMat(), {wallX - side * 0.55f, 0.075f, -2.5f});
    parts::visual(segment, "Backboard", parts::box({0.06f, 1.0f, 1.6f}), m::finishLight(),
                  {wallX - side * 0.05f, 3.0f, -8.0f});
    parts::visual(segment, "Hoop", parts::cylinder(0.25f, 0.03f), m::chairSeat(), {wallX - side * 0.4f, 2.6f, -8.0f});
  });
}

// A pickup's collider stays still and only what it shows spins: a collider
// that turns is moved in the physics world every frame.
SceneObject& addDiamond(SceneObject& group, const Vec3& at) {
  SceneObject& d = parts::child(group, "Diamond", at, "Diamond");
  auto& collider = d.addComponent<engine::SphereCollider>();
  collider.setRadius(0.4f);
  collider.setTrigger(true);
  parts::visual(d, "Gem", parts::diamond({0.45f, 0.7f, 0.45f}), m::diamond(), Vec3(0.0f))
      .addComponent<WheelRotate>()
      .RotateSpeed = 3.0f;
  return d;
}

SceneObject& addKey(SceneObject& group, const Vec3& at) {
  SceneObject& key = parts::child(group, "Key", at, "Key");
  auto& collider = key.addComponent<engine::SphereCollider>();
  collider.setRadius(0.5f);
  collider.setTrigger(true);
  SceneObject& spin = parts::child(key, "Spin", Vec3(0.0f));
  spin.addComponent<WheelRotate>().RotateSpeed = 2.0f;
  parts::visual(spin, "Ring", parts::cylinder(0.18f, 0.06f), m::key(), {0.0f, 0.2f, 0.0f}, aboutX(90.0f));
  parts::visual(spin, "Shaft", parts::box({0.08f, 0.45f, 0.06f}), m::key(), {0.0f, -0.15f, 0.0f});
  parts::visual(spin, "Tooth", parts::box({0.16f, 0.06f, 0.06f}), m::key(), {0.08f, -0.32f, 0.0f});
  return key;
}

// The body of a letter cube, without its letter.
engine::MeshPtr letterCubeBody() { return parts::roundedBox(Vec3(1.0f), 0.08f); }

}  // namespace

engine::ObjectPtr makeLetterCubeTemplate() {
  engine::ObjectPtr cube = engine::SceneObject::create("Letter", "Box");
  auto& collider = cube->addComponent<engine::BoxCollider>();
  collider.setSize(Vec3(1.0f));
  collider.setTrigger(true);
  auto& renderer = cube->addComponent<engine::MeshRenderer>(letterCubeBody(), m::letterCube());
  renderer.glyphColour = {1.0f, 1.0f, 1.0f, 1.0f};
  return cube;
}

const std::vector<std::string>& letterAlphabet() {
  static const std::vector<std::string> letters = [] {
    std::vector<std::string> out;
    for (char c = 'A'; c <= 'Z'; ++c) out.emplace_back(1, c);
    for (const char* turkish : {"Ç", "Ğ", "İ", "Ö", "Ş", "Ü"}) out.emplace_back(turkish);
    return out;
  }();
  return letters;
}

std::vector<std::shared_ptr<const engine::Mesh>> makeLetterMeshes() {
  // Made once: every load of the scene shows the same shapes.
  static const std::vector<std::shared_ptr<const engine::Mesh>> meshes = [] {
    std::vector<std::shared_ptr<const engine::Mesh>> out;
    for (const std::string& letter : letterAlphabet()) {
      auto mesh = std::make_shared<engine::Mesh>(*letterCubeBody());
      mesh->name = letter + letter;
      out.push_back(std::move(mesh));
    }
    return out;
  }();
  return meshes;
}

// Signs are plates this thin, so that the stamps on their edges do not show.
constexpr float kSignThickness = 0.004f;

engine::ObjectPtr makeWordGate() {
  engine::ObjectPtr gate = engine::SceneObject::create("BigDoor", "ChangeWord");
  auto& collider = gate->addComponent<engine::BoxCollider>();
  collider.setSize({kCorridorWidth, kCeilingHeight, 1.0f});
  collider.setCenter({0.0f, kCeilingHeight * 0.5f, 0.0f});
  collider.setTrigger(true);
  // Low enough for the camera, 3.3 up behind the rider, to pass over it: it
  // never fills the view or tints it. Its sign says what it does.
  for (float side : {-1.0f, 1.0f}) {
    parts::visual(*gate, "Post", parts::box({0.35f, 2.7f, 0.35f}), m::gateFrame(), {side * 3.6f, 1.35f, 0.0f});
  }
  // A thin board over his head: seen from above as the camera passes, a strip.
  parts::visual(*gate, "Lintel", parts::box({7.55f, 0.56f, 0.12f}), m::gateFrame(), {0.0f, 2.42f, 0.0f});
  parts::signText(*gate, "SKIP WORD", 0.42f, kSignThickness, m::gateFrame(), {0.12f, 0.12f, 0.16f, 1.0f},
                  {0.0f, 2.42f, 0.062f});
  parts::visual(*gate, "Panel", parts::box({6.85f, 2.1f, 0.04f}), m::gatePanel(), {0.0f, 1.05f, 0.0f});
  return gate;
}

engine::ObjectPtr makeDiamondGroup(const std::string& name) {
  float depth = 0.0f;
  for (const DiamondKind& kind : kDiamondKinds) {
    if (name == kind.name) depth = kind.depth;
  }
  if (depth <= 0.0f) {
    engine::debug::error("makeDiamondGroup: no diamond group is called \"" + name + "\"");
    return nullptr;
  }
  engine::ObjectPtr group = engine::SceneObject::create(name);
  parts::depthTrigger(*group, {5.6f, 2.0f, depth}, -1.0f);
  if (name == "Diamonds1") {
    for (int i = 0; i < 5; ++i) addDiamond(*group, {0.0f, 0.0f, -1.0f - 2.0f * static_cast<float>(i)});
  } else if (name == "Diamonds2") {
    const float xs[] = {-1.5f, -0.5f, 0.5f, 1.5f, 0.5f, -0.5f};
    for (int i = 0; i < 6; ++i) addDiamond(*group, {xs[i], 0.0f, -1.0f - 2.0f * static_cast<float>(i)});
  } else {
    for (int i = 0; i < 4; ++i) {
      const float z = -1.0f - 2.5f * static_cast<float>(i);
      addDiamond(*group, {-1.8f, 0.0f, z});
      addDiamond(*group, {1.6f, 0.0f, z});
    }
    addKey(*group, {0.0f, 0.2f, -12.0f});
  }
  return group;
}

engine::ObjectPtr makeWallSegment(const std::string& name) {
  float depth = 0.0f;
  for (const WallKind& kind : kWallKinds) {
    if (name == kind.name) depth = kind.depth;
  }
  if (depth <= 0.0f) {
    engine::debug::error("makeWallSegment: no wall segment is called \"" + name + "\"");
    return nullptr;
  }
  engine::ObjectPtr segment = engine::SceneObject::create(name);
  parts::depthTrigger(*segment, {kCorridorWidth, kCeilingHeight, depth});
  wallShell(*segment, depth, lookOf(name));
  const bool shallow = depth < 8.0f, middle = depth < 12.0f;
  if (shallow) {
    doors(*segment, -depth * 0.5f);
  } else if (name.rfind("Library", 0) == 0) {
    middle ? bookshelves(*segment, depth) : libraryCorner(*segment);
  } else if (name.rfind("Science", 0) == 0) {
    middle ? labBenches(*segment, depth) : periodicTable(*segment);
  } else if (name.rfind("Art", 0) == 0) {
    middle ? paintings(*segment, depth) : artStudio(*segment);
  } else if (name.rfind("Gym", 0) == 0) {
    middle ? wallBars(*segment, depth) : gymCourt(*segment);
  } else {
    middle ? lockers(*segment, -1.0f, 9) : noticeBoardAndWindow(*segment);
  }
  return segment;
}

void registerTemplates(engine::data::TemplateCatalogue& catalogue) {
  // Every load of the scene calls this; templates already there stay.
  auto add = [&](const char* name, auto make) {
    if (!catalogue.contains(name)) catalogue.add(name, make(name));
  };
  for (const WallKind& kind : kWallKinds) add(kind.name, makeWallSegment);
  for (const DiamondKind& kind : kDiamondKinds) add(kind.name, makeDiamondGroup);
  for (const PlacedKind& kind : kObstacleKinds) add(kind.name, makeObstacle);
  for (const PlacedKind& kind : kSoftKinds) add(kind.name, makeObstacle);
  for (const char* name : kPedestrianKinds) add(name, makePedestrian);
}

engine::ObjectPtr makeCorridorShell(float length) {
  constexpr float kStart = 60.0f;  // the start area behind z = 0
  engine::ObjectPtr shell = engine::SceneObject::create("School");
  const float centreZ = (kStart - length) * 0.5f;
  const float width = kCorridorWidth + 2.0f * kWallThickness;
  parts::visual(*shell, "Floor", parts::box({width, kSolidThickness, length + kStart}), m::floor(),
                {0.0f, -kSolidThickness * 0.5f, centreZ});
  parts::visual(*shell, "Ceiling", parts::box({width, kSolidThickness, length + kStart}), m::ceiling(),
                {0.0f, kCeilingHeight + kSolidThickness * 0.5f, centreZ});
  // The solid floor and ceiling come in short pieces: contacts of small body
  // parts against one box hundreds of units long come out too deep. Each
  // piece overlaps the next, so that no seam lets a thin limb slip through.
  constexpr float kOverlap = 1.0f;
  for (float z = kStart; z > -length; z -= kFloorPiece) {
    SceneObject& piece = parts::child(*shell, "FloorPiece", {0.0f, -kSolidThickness * 0.5f, z - kFloorPiece * 0.5f});
    piece.addComponent<engine::BoxCollider>().setSize({width, kSolidThickness, kFloorPiece + kOverlap});
    SceneObject& top =
        parts::child(*shell, "CeilingPiece", {0.0f, kCeilingHeight + kSolidThickness * 0.5f, z - kFloorPiece * 0.5f});
    top.addComponent<engine::BoxCollider>().setSize({width, kSolidThickness, kFloorPiece + kOverlap});
  }
  SceneObject& start = parts::child(*shell, "StartArea", {0.0f, 0.0f, kStart});
  wallShell(start, kStart);
  lockers(start, -kStart + 12.0f, 8);
  parts::solidBox(start, "BackWall", {width, kCeilingHeight, kWallThickness}, m::wall(),
                  {0.0f, kCeilingHeight * 0.5f, 0.0f});
  return shell;
}

// A sign turned to lie on the floor, its +z face up and its top toward -z,
// down the track.
const engine::Quat kLyingFlat = glm::angleAxis(glm::radians(-90.0f), engine::Vec3(1.0f, 0.0f, 0.0f));

FinishArea makeFinishArea() {
  FinishArea out;
  out.area = engine::SceneObject::create("ScoreXpos");
  // The builder puts the area at y 0.45; its children stand on the floor.
  constexpr float kFloor = -0.45f;

  SceneObject& line = parts::child(*out.area, "FinishLine", {0.0f, kFloor, 0.0f}, "FinishLine");
  auto& lineTrigger = line.addComponent<engine::BoxCollider>();
  lineTrigger.setSize({kCorridorWidth, 3.0f, 0.6f});
  lineTrigger.setCenter({0.0f, 1.5f, 0.0f});
  lineTrigger.setTrigger(true);
  for (int i = 0; i < 16; ++i) {
    for (int row = 0; row < 2; ++row) {
      const bool light = (i + row) % 2 == 0;
      parts::visual(line, "Check", parts::box({0.5f, 0.012f, 0.3f}), light ? m::finishLight() : m::finishDark(),
                    {-3.75f + 0.5f * static_cast<float>(i), 0.006f, row == 0 ? 0.15f : -0.15f});
    }
  }
  // The arch stays under the camera's height, as the word gate does.
  for (float side : {-1.0f, 1.0f}) {
    parts::visual(line, "ArchPost", parts::box({0.3f, 2.9f, 0.3f}), m::finishLight(), {side * 3.7f, 1.45f, 0.0f});
  }
  // Light, so that passing close under the camera it flashes by rather than
  // blacking out a band of the view.
  parts::visual(line, "Banner", parts::box({7.7f, 0.62f, 0.15f}), m::finishLight(), {0.0f, 2.6f, 0.0f});
  parts::signText(line, "FINISH", 0.5f, kSignThickness, m::finishLight(), {0.08f, 0.08f, 0.08f, 1.0f},
                  {0.0f, 2.6f, 0.077f});
  out.finishLine = &line;

  constexpr float closingZ = -kFinishAreaReach;
  // The last wall piece spans 6.5 along +z from its origin; the builder
  // scales it in z to reach back to the end of the wall run and to 0.82 in x,
  // which the side offsets make up for.
  SceneObject& lastWall = parts::child(*out.area, "LastWall", {0.0f, kFloor, closingZ});
  for (float side : {-1.0f, 1.0f}) {
    sideWall(lastWall, side < 0 ? "LastWallL" : "LastWallR", side, 6.5f,
             {side * kWallCentreX / 0.82f, kCeilingHeight * 0.5f, 3.25f});
  }
  out.lastWall = &lastWall;
  SceneObject& endWall =
      parts::visual(*out.area, "EndWall", parts::box({kCorridorWidth, kCeilingHeight, kWallThickness}), m::wall(),
                    {0.0f, kFloor + kCeilingHeight * 0.5f, closingZ});
  // Thick behind its face, so that what flies into it stays in the corridor.
  auto& endCollider = endWall.addComponent<engine::BoxCollider>();
  endCollider.setSize({kCorridorWidth, kCeilingHeight, kSolidThickness});
  endCollider.setCenter({0.0f, 0.0f, -(kSolidThickness - kWallThickness) * 0.5f});

  // The dancers along the sides of the row, out of the rider's reach, started
  // a little before the line so that they are dancing as he arrives.
  std::vector<Vec3> spots;
  for (float z : {-3.0f, -13.0f, -23.0f, -33.0f}) {
    for (float side : {-1.0f, 1.0f}) spots.push_back({side * 3.45f, kFloor, z + (side < 0 ? 0.0f : -5.0f)});
  }
  Dancers dancers = makeDancers(spots);
  dancers.group->setParent(out.area.get(), false);
  dancers.trigger->setParent(out.area.get(), false);
  dancers.trigger->setLocalPosition({0.0f, kFloor, 12.0f});

  out.row = engine::SceneObject::create("ScoreX");
  out.row->setPosition({13.8f, 0.0f, 0.0f});
  for (int i = 1; i <= kMultiplierBlocks; ++i) {
    SceneObject& block = parts::child(*out.row, std::to_string(i), {kRowBack, -0.09f, 0.0f}, "ScoreX");
    block.addComponent<engine::BoxCollider>();
    block.addComponent<engine::MeshRenderer>(nullptr, m::multiplier(i, kMultiplierBlocks + 1));
    // Its multiplier lies on it, upright for the rider coming from +z and
    // in the middle of the lane.
    parts::signText(block, std::to_string(i) + "X", 1.3f, kSignThickness, m::multiplier(i, kMultiplierBlocks + 1),
                    {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.102f, 0.0f}, kLyingFlat);
  }
  SceneObject& wall = parts::child(*out.row, std::to_string(kMultiplierBlocks + 1), {kRowBack, 0.0f, 0.0f}, "Finish");
  auto& wallTrigger = wall.addComponent<engine::BoxCollider>();
  wallTrigger.setSize({kCorridorWidth, kCeilingHeight, kFinishWallDepth});
  wallTrigger.setCenter({0.0f, kCeilingHeight * 0.5f, 0.0f});
  wallTrigger.setTrigger(true);
  const engine::Material face = m::multiplier(kMultiplierBlocks + 1, kMultiplierBlocks + 1);
  parts::visual(wall, "Face", parts::box({kCorridorWidth - 0.2f, kCeilingHeight, kFinishWallDepth}), face,
                {0.0f, kCeilingHeight * 0.5f, 0.0f});
  parts::signText(wall, std::to_string(kMultiplierBlocks + 1) + "X", 1.4f, kSignThickness, face,
                  {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 1.7f, kFinishWallDepth * 0.5f + 0.002f});
  out.finishWall = &wall;
  MultiplierRow& layout = out.row->addComponent<MultiplierRow>();
  layout.layOut(kMultiplierBlocks);
  return out;
}

std::array<float, kMultiplierBlocks + 1> multiplierRowEdges(int letters) {
  constexpr int kWall = kMultiplierBlocks + 1;
  const int n = std::max(letters, 1);
  // Where the rider's centre is when the line notices him: its trigger
  // reaches 0.3 toward him and his cube as far ahead of him, and the physics
  // step that sees them meet comes up to a third of a unit later.
  constexpr float kAtTheLine = 0.3f + kRiderReachAhead - 0.16f;
  // Where a rider with k letters missing stops, and the block he is to stop on.
  auto stop = [&](int missing) {
    const int steps = finish::rollSteps(finish::energyAfter(n, n - missing));
    return kAtTheLine - static_cast<float>(steps) * finish::kRollPerStep;
  };
  auto block = [&](int missing) {
    if (missing == 0) return kWall;
    const int cost = n >= kMultiplierBlocks ? missing : (kMultiplierBlocks * missing + n - 1) / n;
    return std::max(kWall - cost, 1);
  };
  // The nearest and farthest stop over each block that has one.
  std::array<float, kWall + 1> nearest, farthest;
  std::array<bool, kWall + 1> has{};
  for (int missing = 1; missing <= n; ++missing) {
    const int m = block(missing);
    const float z = stop(missing);
    nearest[m] = has[m] ? std::max(nearest[m], z) : z;
    farthest[m] = has[m] ? std::min(farthest[m], z) : z;
    has[m] = true;
  }
  // The wall's front: beyond the reach of a rider one letter short, and met
  // by a full bar at least two steps before its roll ends (a frame may have
  // no physics step to notice him in).
  const float reach = kRiderReachAhead;
  const float fullAlmostDone =
      kAtTheLine - static_cast<float>(finish::rollSteps(finish::kEnergyMaximum) - 2) * finish::kRollPerStep;
  const float oneShort = has[kWall - 1] ? farthest[kWall - 1] : stop(1);
  nearest[kWall] = farthest[kWall] = 0.5f * ((oneShort - reach) + (fullAlmostDone - reach));
  has[kWall] = true;
  nearest[0] = farthest[0] = kRowStartBehindLine;
  has[0] = true;
  // Blocks without a stop (levels of fewer than 9 letters) share the room
  // between their neighbours evenly.
  for (int m = 1; m < kWall; ++m) {
    if (has[m]) continue;
    int next = m + 1;
    while (!has[next]) ++next;
    const float from = farthest[m - 1], to = nearest[next];
    const float t = 1.0f / static_cast<float>(next - m + 1);
    nearest[m] = farthest[m] = from + (to - from) * t;
    has[m] = true;
  }
  std::array<float, kMultiplierBlocks + 1> edges{};
  edges[0] = kRowStartBehindLine;
  for (int m = 1; m < kWall; ++m) {
    edges[m] = m + 1 == kWall ? nearest[kWall] : 0.5f * (farthest[m] + nearest[m + 1]);
    // Never thinner than a tenth, whatever the letters.
    edges[m] = std::min(edges[m], edges[m - 1] - 0.1f);
  }
  return edges;
}

void MultiplierRow::onFrame() {
  const LevelGenerate* builder = LevelGenerate::instante;
  if (!builder || !builder->Level || builder->levelData.Words.empty()) return;
  int letters = 0;
  for (const std::string& word : builder->levelData.Words)
    letters += static_cast<int>(engine::splitCharacters(word).size());
  layOut(letters);
  setEnabled(false);
}

void MultiplierRow::layOut(int letters) {
  const auto edges = multiplierRowEdges(letters);
  SceneObject& row = object();
  for (int m = 1; m <= kMultiplierBlocks; ++m) {
    SceneObject& block = engine::require(row.findChild(std::to_string(m)), "multiplier block " + std::to_string(m));
    const float depth = edges[m - 1] - edges[m];
    engine::Vec3 at = block.localPosition();
    at.z = 0.5f * (edges[m - 1] + edges[m]);
    block.setLocalPosition(at);
    engine::require(block.getComponent<engine::BoxCollider>(), "collider of block " + std::to_string(m))
        .setSize({kCorridorWidth - 0.4f, 0.2f, depth});
    engine::require(block.getComponent<engine::MeshRenderer>(), "look of block " + std::to_string(m)).mesh =
        parts::box({kCorridorWidth - 0.4f, 0.2f, std::max(depth - 0.04f, 0.02f)});
  }
  SceneObject& wall = engine::require(row.findChild(std::to_string(kMultiplierBlocks + 1)), "finish wall");
  engine::Vec3 at = wall.localPosition();
  at.z = edges[kMultiplierBlocks] - kFinishWallDepth * 0.5f;
  wall.setLocalPosition(at);
}

}  // namespace game::content
