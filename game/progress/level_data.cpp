/*
 * Turns a loaded JSON level record into LevelData, or into an error text. readLevelData wraps the
 * document in a Field and hands its members to small readers, which pass on limits for entry
 * counts, text sizes and coordinates. A FieldError from any of them ends the whole read and
 * becomes the result's error, whereas an unregistered template name is only logged and leaves a
 * null pointer in its place. loadLevelData puts the fetch by path in front of the same steps.
 */
#include "game/progress/level_data.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/data/fields.h"

namespace game {

namespace {

using engine::data::Field;

// Room for a word of kMaxWordLetters letters of up to four bytes each.
constexpr std::size_t kMaxWordBytes = 4 * kMaxWordLetters;
constexpr std::size_t kMaxNameBytes = 256;

std::vector<std::string> readStrings(const Field& field, std::size_t maxEntries, std::size_t maxBytes) {
  std::vector<std::string> out;
  for (const Field& entry : field.entries(maxEntries)) out.push_back(entry.text(maxBytes));
  return out;
}

std::vector<std::string> readWords(const Field& field) {
  std::vector<std::string> out;
  for (const Field& entry : field.entries(kMaxWords)) {
    std::string word = entry.text(kMaxWordBytes);
    // The byte limit alone would let too many short letters through: were kMaxWordLetters 10, the
    // 40 bytes allowed could hold 40 one-byte letters. Hence the count after splitting.
    if (const std::size_t letters = engine::splitCharacters(word).size(); letters > kMaxWordLetters) {
      entry.fail("a word of " + std::to_string(letters) + " letters, more than the " + std::to_string(kMaxWordLetters) +
                 " a word may have");
    }
    out.push_back(std::move(word));
  }
  return out;
}

std::vector<engine::Vec3> readVectors(const Field& field) {
  std::vector<engine::Vec3> out;
  for (const Field& entry : field.entries(kMaxEntries)) out.push_back(entry.vec3(kMaxCoordinate));
  return out;
}

std::vector<engine::ObjectPtr> readTemplates(const Field& field, const engine::data::TemplateCatalogue& catalogue,
                                             const std::string& file) {
  std::vector<engine::ObjectPtr> out;
  for (const Field& entry : field.entries(kMaxEntries)) {
    const std::string name = entry.text(kMaxNameBytes);
    engine::ObjectPtr tmpl = catalogue.find(name);
    if (!tmpl) {
      engine::debug::error("level record " + file + ": field \"" + engine::data::fieldOf(entry.pointer()) + "\" at " +
                           entry.pointer() + " names the template \"" + name +
                           "\", which is not registered; the entry is left empty");
    }
    // An unknown template is pushed as null, so index i of the result still matches entry i of the
    // record, and users of the list must expect empty pointers.
    out.push_back(std::move(tmpl));
  }
  return out;
}

std::vector<PlacedObject> readObjects(const Field& field, const engine::data::TemplateCatalogue& catalogue,
                                      const std::string& file) {
  std::vector<PlacedObject> out;
  for (const Field& entry : field.entries(kMaxEntries)) {
    if (!entry.value().is_object()) entry.expected("an object with a name and a position");
    PlacedObject placed;
    const Field name = entry.member("name");
    if (name.absent()) entry.fail("an object without a name");
    placed.name = name.text(kMaxNameBytes);
    const Field position = entry.member("position");
    if (position.absent()) entry.fail("an object without a position");
    placed.position = position.vec3(kMaxCoordinate);
    // Unlike name and position, a path gets no absent check here, so entries() decides what a
    // missing one yields.
    for (const Field& point : entry.member("path").entries(kMaxPathPoints)) {
      placed.path.push_back(point.vec3(kMaxCoordinate));
    }
    placed.original = catalogue.find(placed.name);
    if (!placed.original) {
      engine::debug::error("level record " + file + ": the object at " + entry.pointer() + " names the template \"" +
                           placed.name + "\", which is not registered; it is left out");
    }
    // An object without a registered template is still added, with its name, position and path
    // filled and original null.
    out.push_back(std::move(placed));
  }
  return out;
}

}  // namespace

// The number is used as given, without offset or range check: 3 gives "NewLevels/Level 3".
std::string levelRecordPath(int n) { return "NewLevels/Level " + std::to_string(n); }

LevelDataResult loadLevelData(const engine::data::Records& records, const engine::data::TemplateCatalogue& catalogue,
                              std::string_view recordPath) {
  return readLevelData(records.load(recordPath), catalogue);
}

LevelDataResult readLevelData(const engine::data::RecordResult& loaded,
                              const engine::data::TemplateCatalogue& catalogue) {
  LevelDataResult result;
  if (!loaded) {
    result.error = loaded.error().describe();
    return result;
  }
  const std::string file = loaded.file().string();
  try {
    const Field doc(loaded.json());
    if (!doc.value().is_object()) doc.expected("an object at the top");
    // Filled as a local and moved into the result only at the end, so a field that fails midway
    // leaves no half-read level there.
    LevelData level;
    if (const Field name = doc.member("LevelName"); !name.absent()) level.LevelName = name.text(kMaxNameBytes);
    level.Words = readWords(doc.member("Words"));
    level.wordPos = readVectors(doc.member("wordPos"));
    level.BigDoorPos = readVectors(doc.member("BigDoorPos"));
    level.diamond = readTemplates(doc.member("diamond"), catalogue, file);
    level.Wall = readTemplates(doc.member("Wall"), catalogue, file);
    // One character per entry, however the record spells them.
    for (const std::string& entry : readStrings(doc.member("letter"), kMaxEntries, kMaxWordBytes)) {
      // The entries "AB" and "C" become A, B, C. kMaxEntries bounds the entries before splitting,
      // so the finished list can be longer than that.
      for (std::string& c : engine::splitCharacters(entry)) level.letter.push_back(std::move(c));
    }
    level.Objects = readObjects(doc.member("Objects"), catalogue, file);
    result.value = std::move(level);
  } catch (const engine::data::FieldError& bad) {
    // Only field errors are turned into a result; any other exception passes through to the
    // caller.
    result.error = bad.describe(file);
  }
  return result;
}

}  // namespace game
