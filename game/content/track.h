#pragma once
// The pieces the corridor is built from: its shell, the templates the track
// builder copies (letter cube, word gate, diamond groups, wall segments), the
// letter shapes, and the finish area with the multiplier row.
//
// Layout shared by every piece: the floor's top is y = 0, the side walls'
// inner faces are at x = +-kWallInnerX, the ceiling is at kCeilingHeight. A
// template's depth is the z size of its box collider, and it takes up the
// corridor from its origin toward -z.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/data/templates.h"
#include "engine/render/mesh.h"

namespace game::content {

constexpr float kWallInnerX = 4.0f;
constexpr float kWallThickness = 0.2f;
constexpr float kCeilingHeight = 4.0f;

// The names level records give templates by, with their depths.
struct WallKind {
  const char* name;
  float depth;
};
inline constexpr WallKind kWallKinds[] = {{"Wall6", 6.0f}, {"Wall10", 10.0f}, {"Wall13", 13.0f}};
struct DiamondKind {
  const char* name;
  float depth;
};
inline constexpr DiamondKind kDiamondKinds[] = {{"Diamonds1", 10.0f}, {"Diamonds2", 12.0f}, {"Diamonds3", 14.0f}};

// Every template a level record can name, registered under its name; a name
// the catalogue already holds is left as it is.
void registerTemplates(engine::data::TemplateCatalogue& catalogue);

// The letter cube: tagged "Box", a trigger box collider of size 1 and a
// MeshRenderer whose shape the track builder replaces by the letter's.
engine::ObjectPtr makeLetterCubeTemplate();
// One letter cube shape per letter the game spells (A to Z and the Turkish
// letters), each named by its letter written twice ("AA", "ÇÇ").
std::vector<std::shared_ptr<const engine::Mesh>> makeLetterMeshes();
// The letters makeLetterMeshes covers, one UTF-8 character each.
const std::vector<std::string>& letterAlphabet();

// The word gate: tagged "ChangeWord", a trigger box across the corridor, 1 deep.
engine::ObjectPtr makeWordGate();
// A diamond group: a trigger box of the group's depth, children tagged
// "Diamond" (and a "Key" in the deepest one) with trigger colliders.
engine::ObjectPtr makeDiamondGroup(const std::string& name);
// A wall segment: a trigger box of its depth across the corridor, and solid
// side walls with lockers, doors or a notice board along both sides.
engine::ObjectPtr makeWallSegment(const std::string& name);

// The school building: one root named "School" holding the corridor's floor
// and ceiling (solid) and the walls of the start area behind z = 0, for a
// corridor `length` long.
engine::ObjectPtr makeCorridorShell(float length = 1200.0f);

// The finish area. `area` is the object the track builder moves to the end of
// the corridor: the finish line (tagged "FinishLine") and the last wall piece
// (`lastWall`) are in it. `row` is the multiplier row: blocks named "1" to
// "N" tagged "ScoreX" (solid, their tops level with the floor, the lowest
// multiplier next to the line), then the finish wall tagged "Finish" named
// N + 1. The builder puts `row` 13.8 to the side of `area`, so its children
// sit 13.8 back toward the track.
struct FinishArea {
  engine::ObjectPtr area;
  engine::ObjectPtr row;
  engine::SceneObject* finishLine = nullptr;
  engine::SceneObject* lastWall = nullptr;
  engine::SceneObject* finishWall = nullptr;
};
constexpr int kMultiplierBlocks = 9;
constexpr float kMultiplierDepth = 3.8f;
// Where the row starts, measured from the finish line toward +z: a rider who
// stops at the line itself (an empty bar), board and all, lies wholly over
// the first block and so lands on it.
constexpr float kRowStartBehindLine = 2.0f;
FinishArea makeFinishArea();

}  // namespace game::content
