#pragma once
// The pieces the corridor is built from: its shell, the templates the track
// builder copies (letter cube, word gate, diamond groups, wall segments), the
// letter shapes, and the finish area with the multiplier row.
//
// Layout shared by every piece: the floor's top is y = 0, the side walls'
// inner faces are at x = +-kWallInnerX, the ceiling is at kCeilingHeight. A
// template's depth is the z size of its box collider, and it takes up the
// corridor from its origin toward -z.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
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
// Five looks of the corridor, each in three depths: the lockers and notice
// boards of the main hall ("Wall"), the library's shelves, the science wing's
// lab benches, the art rooms' paintings and the gym's wall bars.
inline constexpr WallKind kWallKinds[] = {
    {"Wall6", 6.0f},      {"Wall10", 10.0f},  {"Wall13", 13.0f},    {"Library6", 6.0f},   {"Library10", 10.0f},
    {"Library13", 13.0f}, {"Science6", 6.0f}, {"Science10", 10.0f}, {"Science13", 13.0f}, {"Art6", 6.0f},
    {"Art10", 10.0f},     {"Art13", 13.0f},   {"Gym6", 6.0f},       {"Gym10", 10.0f},     {"Gym13", 13.0f}};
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
// the corridor: the finish line (tagged "FinishLine"), the last wall piece
// (`lastWall`), the dancers and the Finish trigger that starts them are in
// it. `row` is the multiplier row: blocks named "1" to "9" tagged "ScoreX"
// (solid, their tops level with the floor, the lowest multiplier next to the
// line), then the finish wall tagged "Finish" named "10". The builder puts
// `row` 13.8 to the side of `area`, so its children sit 13.8 back toward the
// track; its MultiplierRow lays the blocks out for the level once it is built.
struct FinishArea {
  engine::ObjectPtr area;
  engine::ObjectPtr row;
  engine::SceneObject* finishLine = nullptr;
  engine::SceneObject* lastWall = nullptr;
  engine::SceneObject* finishWall = nullptr;
};
constexpr int kMultiplierBlocks = 9;
// Where the row starts, measured from the finish line toward +z: a rider who
// stops at the line itself (an empty bar), board and all, lies wholly over
// the first block and so lands on it.
constexpr float kRowStartBehindLine = 2.0f;
// How far the finish area reaches past the line toward -z, closing wall
// included, for every level the row is laid out for.
constexpr float kFinishAreaReach = 40.0f;
// The most letters a level may have for each of its missing letters to land
// the rider a block lower: stops of one letter apart stay 1 unit apart, and
// the full bar still reaches the wall two steps before its roll ends.
constexpr int kMostLettersForTheRow = 30;
FinishArea makeFinishArea();

// The row for a level of `letters` letters, as edges along z from the finish
// line (negative: past it): edges[0] is the near end of block "1", edges[m]
// the border of blocks m and m + 1, and edges[9] the front of the wall. A
// full bar reaches the wall; with k letters missing the rider stops over
// block 10 - k (block "1" from 9 missing on); on levels of fewer than 9
// letters each missing letter costs 9 / letters blocks.
std::array<float, kMultiplierBlocks + 1> multiplierRowEdges(int letters);

// On the multiplier row: once the track builder has built the level, lays
// the blocks and the wall out for its letters and switches itself off.
class MultiplierRow : public engine::Cloneable<MultiplierRow, engine::Behaviour> {
 public:
  void onFrame() override;
  void layOut(int letters);
};

}  // namespace game::content
