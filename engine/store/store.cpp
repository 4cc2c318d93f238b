#include "engine/store/store.h"

#include <map>
#include <variant>

#include "engine/core/log.h"

namespace engine::store {

KeyValueStore::~KeyValueStore() = default;

int KeyValueStore::getInt(std::string_view key, int fallback) { return getInt(key).value_or(fallback); }

std::string KeyValueStore::getString(std::string_view key, std::string fallback) {
  if (auto value = getString(key)) return std::move(*value);
  return fallback;
}

namespace {

class MemoryStore final : public KeyValueStore {
 public:
  using KeyValueStore::getInt;
  using KeyValueStore::getString;

  std::optional<int> getInt(std::string_view key) override {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const int* value = std::get_if<int>(&it->second)) return *value;
    debug::error("store: key \"" + std::string(key) + "\" holds a string, not an integer; read as absent");
    return std::nullopt;
  }
  void setInt(std::string_view key, int value) override { put(key, value); }

  std::optional<std::string> getString(std::string_view key) override {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const std::string* value = std::get_if<std::string>(&it->second)) return *value;
    debug::error("store: key \"" + std::string(key) + "\" holds an integer, not a string; read as absent");
    return std::nullopt;
  }
  void setString(std::string_view key, std::string_view value) override { put(key, std::string(value)); }

  bool hasKey(std::string_view key) override { return values_.find(key) != values_.end(); }

 private:
  using Value = std::variant<int, std::string>;
  void put(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
      values_.emplace(std::string(key), std::move(value));
    } else {
      it->second = std::move(value);
    }
  }
  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace

std::shared_ptr<KeyValueStore> makeMemoryStore() { return std::make_shared<MemoryStore>(); }

}  // namespace engine::store
