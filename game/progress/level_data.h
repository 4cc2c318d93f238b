#pragma once
// A level as data: the words of the level and where each letter cube, word
// gate, diamond group and wall segment of the corridor goes, and what else
// stands on the track (obstacles, pedestrians, props). One JSON record
// per level, "NewLevels/Level <n>" under the assets folder, with the fields
// below under the same names; vectors are [x, y, z] arrays and templates are
// names in the TemplateCatalogue.
//
// A record is read within stated bounds, and one beyond them is refused whole
// with an error naming the file, the field and its JSON pointer: at most
// kMaxWords words of at most kMaxWordLetters letters, kMaxEntries entries in
// each list, and coordinates within +-kMaxCoordinate (the shipped records
// have at most 6 words of 7 letters, about 1,000 units long).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/data/records.h"
#include "engine/data/templates.h"

namespace game {

inline constexpr std::size_t kMaxWords = 100;
inline constexpr std::size_t kMaxWordLetters = 32;
inline constexpr std::size_t kMaxEntries = 4096;  // of wordPos, BigDoorPos, diamond, Wall, letter and Objects
inline constexpr std::size_t kMaxPathPoints = 16;
inline constexpr float kMaxCoordinate = 100000.0f;

// An object a record places on the track, written
//   {"name": "Walker", "position": [x, y, z], "path": [[x, y, z], ...]}
// A template by name, copied to a world position; "path" (optional) gives
// the world positions of the points a pedestrian walks to, in order.
struct PlacedObject {
  std::string name;
  engine::ObjectPtr original;  // nullptr (logged) when the catalogue has no such template
  engine::Vec3 position{0.0f};
  std::vector<engine::Vec3> path;
};

struct LevelData {
  std::string LevelName;           // not read by any operation
  std::vector<std::string> Words;  // in corridor order; every character becomes a cube
  // Letter cube positions relative to their word's holder, one per letter of
  // all words in order.
  std::vector<engine::Vec3> wordPos;
  std::vector<engine::Vec3> BigDoorPos;    // world position of gate i, between word i and i + 1
  std::vector<engine::ObjectPtr> diamond;  // diamond group placed after the letters of word i
  std::vector<engine::ObjectPtr> Wall;     // wall segments in laying order
  std::vector<std::string> letter;         // run time: letters of the word the panel shows
  std::vector<PlacedObject> Objects;       // optional: obstacles, pedestrians and props along the track
};

// Either a record or the reason it could not be had.
struct LevelDataResult {
  std::optional<LevelData> value;
  std::string error;  // file, place and fault, for the caller's log line
  explicit operator bool() const { return value.has_value(); }
};

// "NewLevels/Level " followed by n in decimal.
std::string levelRecordPath(int n);

// Loads and reads a level record. A missing, malformed, mistyped or
// oversized record is returned as an error (not logged here). A template name
// that the catalogue lacks is logged and leaves its entry empty (nullptr), so
// a build stops at that entry (an object of Objects is only left out); fields
// that are absent stay empty.
LevelDataResult loadLevelData(const engine::data::Records& records, const engine::data::TemplateCatalogue& catalogue,
                              std::string_view recordPath);
// The reading step of loadLevelData, for a record already loaded.
LevelDataResult readLevelData(const engine::data::RecordResult& loaded,
                              const engine::data::TemplateCatalogue& catalogue);

}  // namespace game
