#include "game/content/track.h"

#include <string>

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "game/content/materials.h"
#include "game/content/parts.h"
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

Quat aboutX(float degrees) { return glm::angleAxis(glm::radians(degrees), Vec3(1.0f, 0.0f, 0.0f)); }

// A side wall: its collider reaches well outside the thin visible wall so
// that a flying body part cannot pass through it in one step, and down
// through the solid floor, so that a part pressed into the floor cannot
// slide out under it.
SceneObject& sideWall(SceneObject& parent, std::string name, float side, float depth, const Vec3& at) {
  SceneObject& wall =
      parts::visual(parent, std::move(name), parts::box({kWallThickness, kCeilingHeight, depth}), m::wall(), at);
  auto& collider = wall.addComponent<engine::BoxCollider>();
  collider.setSize({kSolidThickness, kCeilingHeight + kSolidThickness, depth});
  collider.setCenter({side * (kSolidThickness - kWallThickness) * 0.5f, -kSolidThickness * 0.5f, 0.0f});
  return wall;
}

// What every wall segment has: the solid side walls, skirting, floor joints
// and a ceiling lamp.
void wallShell(SceneObject& segment, float depth) {
  for (float side : {-1.0f, 1.0f}) {
    const char* suffix = side < 0 ? "L" : "R";
    sideWall(segment, std::string("Wall") + suffix, side, depth,
             {side * kWallCentreX, kCeilingHeight * 0.5f, -depth * 0.5f});
    parts::visual(segment, std::string("Skirting") + suffix, parts::box({0.04f, 0.25f, depth}), m::skirting(),
                  {side * (kWallInnerX - 0.02f), 0.125f, -depth * 0.5f});
  }
  for (float z = 1.0f; z < depth; z += 2.0f) {
    parts::visual(segment, "FloorJoint", parts::box({kCorridorWidth, 0.01f, 0.06f}), m::floorLine(),
                  {0.0f, 0.005f, -z});
  }
  // A fitting with a metal rim round its light, so that from below it reads
  // as a lamp on the ceiling and not as a flat bright patch beside the HUD.
  SceneObject& lamp = parts::visual(segment, "Lamp", parts::box({1.6f, 0.12f, 0.66f}), m::metal(),
                                    {0.0f, kCeilingHeight - 0.06f, -depth * 0.5f});
  parts::visual(lamp, "Light", parts::box({1.3f, 0.02f, 0.4f}), m::lamp(), {0.0f, -0.06f, 0.0f});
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
  wallShell(*segment, depth);
  if (name == "Wall6") {
    doors(*segment, -3.0f);
  } else if (name == "Wall10") {
    lockers(*segment, -1.0f, 9);
  } else {
    noticeBoardAndWindow(*segment);
  }
  return segment;
}

void registerTemplates(engine::data::TemplateCatalogue& catalogue) {
  // Every load of the scene calls this; templates already there stay.
  for (const WallKind& kind : kWallKinds) {
    if (!catalogue.contains(kind.name)) catalogue.add(kind.name, makeWallSegment(kind.name));
  }
  for (const DiamondKind& kind : kDiamondKinds) {
    if (!catalogue.contains(kind.name)) catalogue.add(kind.name, makeDiamondGroup(kind.name));
  }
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
  // parts against one box hundreds of units long come out too deep.
  for (float z = kStart; z > -length; z -= kFloorPiece) {
    SceneObject& piece = parts::child(*shell, "FloorPiece", {0.0f, -kSolidThickness * 0.5f, z - kFloorPiece * 0.5f});
    piece.addComponent<engine::BoxCollider>().setSize({width, kSolidThickness, kFloorPiece});
    SceneObject& top =
        parts::child(*shell, "CeilingPiece", {0.0f, kCeilingHeight + kSolidThickness * 0.5f, z - kFloorPiece * 0.5f});
    top.addComponent<engine::BoxCollider>().setSize({width, kSolidThickness, kFloorPiece});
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
  parts::visual(line, "Banner", parts::box({7.7f, 0.62f, 0.15f}), m::finishDark(), {0.0f, 2.6f, 0.0f});
  parts::signText(line, "FINISH", 0.5f, kSignThickness, m::finishDark(), {1.0f, 1.0f, 1.0f, 1.0f},
                  {0.0f, 2.6f, 0.077f});
  out.finishLine = &line;

  const float rowEnd = kRowStartBehindLine - kMultiplierDepth * static_cast<float>(kMultiplierBlocks);
  constexpr float kWallDepth = 1.0f;
  const float closingZ = rowEnd - kWallDepth - 3.8f;

  // The last wall piece spans 6.5 along +z from its origin; the builder
  // scales it in z to reach back to the end of the wall run and to 0.82 in x,
  // which the side offsets make up for.
  SceneObject& lastWall = parts::child(*out.area, "LastWall", {0.0f, kFloor, closingZ});
  for (float side : {-1.0f, 1.0f}) {
    sideWall(lastWall, side < 0 ? "LastWallL" : "LastWallR", side, 6.5f,
             {side * kWallCentreX / 0.82f, kCeilingHeight * 0.5f, 3.25f});
  }
  out.lastWall = &lastWall;
  parts::solidBox(*out.area, "EndWall", {kCorridorWidth, kCeilingHeight, kWallThickness}, m::wall(),
                  {0.0f, kFloor + kCeilingHeight * 0.5f, closingZ});

  out.row = engine::SceneObject::create("ScoreX");
  out.row->setPosition({13.8f, 0.0f, 0.0f});
  constexpr float kBack = -13.8f;
  for (int i = 1; i <= kMultiplierBlocks; ++i) {
    const float z = kRowStartBehindLine - kMultiplierDepth * (static_cast<float>(i) - 0.5f);
    SceneObject& block =
        parts::visual(*out.row, std::to_string(i), parts::box({kCorridorWidth - 0.4f, 0.2f, kMultiplierDepth - 0.04f}),
                      m::multiplier(i, kMultiplierBlocks + 1), {kBack, -0.09f, z});
    block.setTag("ScoreX");
    block.addComponent<engine::BoxCollider>().setSize({kCorridorWidth - 0.4f, 0.2f, kMultiplierDepth});
    // Its multiplier lies on it, upright for the rider coming from +z and
    // in the middle of the lane.
    parts::signText(block, std::to_string(i) + "X", 1.3f, kSignThickness, m::multiplier(i, kMultiplierBlocks + 1),
                    {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.102f, 0.0f}, kLyingFlat);
  }
  SceneObject& wall = parts::child(*out.row, std::to_string(kMultiplierBlocks + 1),
                                   {kBack, 0.0f, rowEnd - kWallDepth * 0.5f}, "Finish");
  auto& wallTrigger = wall.addComponent<engine::BoxCollider>();
  wallTrigger.setSize({kCorridorWidth, kCeilingHeight, kWallDepth});
  wallTrigger.setCenter({0.0f, kCeilingHeight * 0.5f, 0.0f});
  wallTrigger.setTrigger(true);
  const engine::Material face = m::multiplier(kMultiplierBlocks + 1, kMultiplierBlocks + 1);
  parts::visual(wall, "Face", parts::box({kCorridorWidth - 0.2f, kCeilingHeight, kWallDepth}), face,
                {0.0f, kCeilingHeight * 0.5f, 0.0f});
  parts::signText(wall, std::to_string(kMultiplierBlocks + 1) + "X", 1.4f, kSignThickness, face,
                  {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 1.7f, kWallDepth * 0.5f + 0.002f});
  out.finishWall = &wall;
  return out;
}

}  // namespace game::content
