#pragma once
// A store in memory that keeps a journal of its saves: each entry is one
// all-or-none step, so a process killed at any moment has stored a prefix of
// the journal. Tests read it to see which values change together.
#include <map>
#include <string>
#include <vector>

#include "engine/store/store.h"

namespace game::testing {

class RecordingStore : public engine::store::KeyValueStore {
 public:
  std::vector<engine::store::Values> saves;

  // The keys of each save, in key order.
  std::vector<std::vector<std::string>> savedKeys() const {
    std::vector<std::vector<std::string>> out;
    for (const engine::store::Values& save : saves) {
      out.emplace_back();
      for (const auto& [key, value] : save) out.back().push_back(key);
    }
    return out;
  }

 protected:
  std::optional<engine::store::Value> load(std::string_view key) override {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  SaveResult save(const engine::store::Values& values) override {
    saves.push_back(values);
    for (const auto& [key, value] : values) values_[key] = value;
    return {engine::store::SaveState::Saved, ""};
  }
  std::string place() const override { return "a test's journal"; }

 private:
  engine::store::Values values_;
};

}  // namespace game::testing
