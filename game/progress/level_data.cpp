#include "game/progress/level_data.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/text.h"

namespace game {

namespace {

using nlohmann::json;

// A field of the record that does not have the expected shape.
struct BadField : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string entryName(const char* field, std::size_t index) {
  return std::string(field) + "[" + std::to_string(index) + "]";
}

// The array field, or nullptr when the record does not have it.
const json* arrayField(const json& doc, const char* field) {
  auto it = doc.find(field);
  if (it == doc.end() || it->is_null()) return nullptr;
  if (!it->is_array()) throw BadField(std::string(field) + ": expected an array, found " + it->type_name());
  return &*it;
}

std::vector<std::string> readStrings(const json& doc, const char* field) {
  std::vector<std::string> out;
  if (const json* items = arrayField(doc, field)) {
    for (std::size_t i = 0; i < items->size(); ++i) {
      const json& item = (*items)[i];
      if (!item.is_string()) throw BadField(entryName(field, i) + ": expected a string, found " + item.type_name());
      out.push_back(item.get<std::string>());
    }
  }
  return out;
}

std::vector<engine::Vec3> readVectors(const json& doc, const char* field) {
  std::vector<engine::Vec3> out;
  if (const json* items = arrayField(doc, field)) {
    for (std::size_t i = 0; i < items->size(); ++i) {
      const json& item = (*items)[i];
      if (!item.is_array() || item.size() != 3 || !item[0].is_number() || !item[1].is_number() ||
          !item[2].is_number()) {
        throw BadField(entryName(field, i) + ": expected [x, y, z] numbers, found " + item.dump());
      }
      out.emplace_back(item[0].get<float>(), item[1].get<float>(), item[2].get<float>());
    }
  }
  return out;
}

std::vector<engine::ObjectPtr> readTemplates(const json& doc, const char* field,
                                             const engine::data::TemplateCatalogue& catalogue,
                                             const std::string& file) {
  std::vector<engine::ObjectPtr> out;
  for (const std::string& name : readStrings(doc, field)) {
    engine::ObjectPtr tmpl = catalogue.find(name);
    if (!tmpl) {
      engine::debug::error("level record " + file + ": " + entryName(field, out.size()) + " names the template \"" +
                           name + "\", which is not registered; the entry is left empty");
    }
    out.push_back(std::move(tmpl));
  }
  return out;
}

}  // namespace

std::string levelRecordPath(int n) { return "NewLevels/Level " + std::to_string(n); }

LevelDataResult loadLevelData(const engine::data::Records& records, const engine::data::TemplateCatalogue& catalogue,
                              std::string_view recordPath) {
  LevelDataResult result;
  const engine::data::RecordResult loaded = records.load(recordPath);
  if (!loaded) {
    result.error = loaded.error().describe();
    return result;
  }
  const std::string file = loaded.file().string();
  const json& doc = loaded.json();
  try {
    if (!doc.is_object()) throw BadField(std::string("expected an object at the top, found ") + doc.type_name());
    LevelData level;
    if (auto it = doc.find("LevelName"); it != doc.end() && !it->is_null()) {
      if (!it->is_string()) throw BadField(std::string("LevelName: expected a string, found ") + it->type_name());
      level.LevelName = it->get<std::string>();
    }
    level.Words = readStrings(doc, "Words");
    level.wordPos = readVectors(doc, "wordPos");
    level.BigDoorPos = readVectors(doc, "BigDoorPos");
    level.diamond = readTemplates(doc, "diamond", catalogue, file);
    level.Wall = readTemplates(doc, "Wall", catalogue, file);
    // One character per entry, however the record spells them.
    for (const std::string& entry : readStrings(doc, "letter")) {
      for (std::string& c : engine::splitCharacters(entry)) level.letter.push_back(std::move(c));
    }
    result.value = std::move(level);
  } catch (const BadField& bad) {
    result.error = file + ": " + bad.what();
  }
  return result;
}

}  // namespace game
