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
    out.push_back(std::move(tmpl));
  }
  return out;
}

}  // namespace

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
    LevelData level;
    if (const Field name = doc.member("LevelName"); !name.absent()) level.LevelName = name.text(kMaxNameBytes);
    level.Words = readWords(doc.member("Words"));
    level.wordPos = readVectors(doc.member("wordPos"));
    level.BigDoorPos = readVectors(doc.member("BigDoorPos"));
    level.diamond = readTemplates(doc.member("diamond"), catalogue, file);
    level.Wall = readTemplates(doc.member("Wall"), catalogue, file);
    // One character per entry, however the record spells them.
    for (const std::string& entry : readStrings(doc.member("letter"), kMaxEntries, kMaxWordBytes)) {
      for (std::string& c : engine::splitCharacters(entry)) level.letter.push_back(std::move(c));
    }
    result.value = std::move(level);
  } catch (const engine::data::FieldError& bad) {
    result.error = bad.describe(file);
  }
  return result;
}

}  // namespace game
