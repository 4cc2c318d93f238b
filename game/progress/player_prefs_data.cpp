#include "game/progress/player_prefs_data.h"

#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/store/store.h"

namespace game {

namespace {

// The record a list key holds.
struct ListHolder {
  std::vector<int> list;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(ListHolder, list)

}  // namespace

void PlayerPrefsData::onCreated() { instante.claim(*this); }

void PlayerPrefsData::onDestroy() { instante.release(*this); }

engine::store::KeyValueStore& PlayerPrefsData::store() {
  engine::Runtime& runtime = engine::require(engine::Runtime::current(), "running Runtime");
  return runtime.get<engine::store::KeyValueStore>();
}

int PlayerPrefsData::readInt(std::string_view key, int fallback) { return store().getInt(key, fallback); }

void PlayerPrefsData::writeInt(std::string_view key, int value) { store().setInt(key, value); }

std::string PlayerPrefsData::encodeList(const std::vector<int>& list) {
  return nlohmann::json(ListHolder{list}).dump();
}

std::optional<std::vector<int>> PlayerPrefsData::decodeList(std::string_view text, std::string* why) {
  auto fail = [&](std::string reason) -> std::optional<std::vector<int>> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  const nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded()) return fail("not valid JSON");
  if (!doc.is_object()) return fail("not a JSON object");
  auto it = doc.find("list");
  if (it == doc.end()) return fail("no member \"list\"");
  if (!it->is_array()) return fail("\"list\" is not an array");
  for (const auto& value : *it) {
    // The holder's conversion would silently truncate reals and wrap large numbers.
    bool fits = false;
    if (value.is_number_unsigned()) {
      fits = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX);
    } else if (value.is_number_integer()) {
      const auto v = value.get<std::int64_t>();
      fits = v >= INT_MIN && v <= INT_MAX;
    }
    if (!fits) return fail("\"list\" holds " + value.dump() + ", not a 32-bit integer");
  }
  return doc.get<ListHolder>().list;
}

std::vector<int> PlayerPrefsData::readList(std::string_view key, std::vector<int> fallback) {
  const std::optional<std::string> text = store().getString(key);
  if (!text) return fallback;
  std::string why;
  if (std::optional<std::vector<int>> list = decodeList(*text, &why)) return std::move(*list);
  constexpr std::size_t shown = 200;
  engine::debug::error("PlayerPrefsData: stored list \"" + std::string(key) + "\" cannot be read (" + why +
                       "): " + text->substr(0, shown) + (text->size() > shown ? "..." : "") +
                       "; using the fallback and leaving the stored text until the next write");
  return fallback;
}

void PlayerPrefsData::writeList(std::string_view key, const std::vector<int>& list) {
  store().setString(key, encodeList(list));
}

}  // namespace game
