/*
 * Gives the game typed access to the key-value store: integers go through directly, and lists of
 * integers are kept as JSON text under one key. The reading and writing functions find the store
 * through the running Runtime at each call, so they need a Runtime but no live PlayerPrefsData.
 */
#include "game/progress/player_prefs_data.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/data/fields.h"
#include "engine/data/records.h"
#include "engine/store/store.h"

namespace game {

namespace {

// The record a list key holds. It is only written this way; reading checks
// each value (see decodeList).
struct ListHolder {
  std::vector<int> list;
};
// nlohmann::json finds this function by argument-dependent lookup, so it has to stay in the
// namespace of ListHolder. A list of 0 and 3 becomes {"list":[0,3]}.
void to_json(nlohmann::json& j, const ListHolder& holder) { j = nlohmann::json{{"list", holder.list}}; }

// A list holds shop positions: a few dozen at most. Far more, or deeper
// nesting than the holder's, is not a list of ours.
constexpr engine::data::JsonLimits kStoredListLimits{64 * 1024, 4};
constexpr std::size_t kMaxStoredListEntries = 4096;

}  // namespace

void PlayerPrefsData::onCreated() { instante.claim(*this); }

void PlayerPrefsData::onDestroy() { instante.release(*this); }

engine::store::KeyValueStore& PlayerPrefsData::store() {
  engine::Runtime& runtime = engine::require(engine::Runtime::current(), "running Runtime");
  return runtime.get<engine::store::KeyValueStore>();
}

int PlayerPrefsData::readInt(std::string_view key, int fallback) { return store().getInt(key, fallback); }

void PlayerPrefsData::writeInt(std::string_view key, int value) { store().setInt(key, value); }

void PlayerPrefsData::write(const engine::store::Batch& batch) { store().write(batch); }

std::string PlayerPrefsData::encodeList(const std::vector<int>& list) {
  return nlohmann::json(ListHolder{list}).dump();
}

// Fails as a whole on the first bad entry, so a partial list is never returned. {"list":[]} is a
// valid empty list, distinct from nullopt. `why` may be null and is written only on failure.
std::optional<std::vector<int>> PlayerPrefsData::decodeList(std::string_view text, std::string* why) {
  auto fail = [&](std::string reason) -> std::optional<std::vector<int>> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  const engine::data::ParsedJson parsed = engine::data::parseJson(text, kStoredListLimits);
  if (!parsed.ok()) return fail(parsed.message);
  try {
    const engine::data::Field doc(*parsed.value);
    const engine::data::Field list = doc.member("list");
    if (list.absent()) return fail("no member \"list\"");
    std::vector<int> out;
    for (const engine::data::Field& entry : list.entries(kMaxStoredListEntries)) out.push_back(entry.int32());
    return out;
  } catch (const engine::data::FieldError& bad) {
    return fail(bad.describe("the stored text"));
  }
}

std::vector<int> PlayerPrefsData::readList(std::string_view key, std::vector<int> fallback) {
  const std::optional<std::string> text = store().getString(key);
  // A key never written is the normal first start and gives the fallback without a log line; only
  // text that cannot be decoded is reported.
  if (!text) return fallback;
  std::string why;
  if (std::optional<std::vector<int>> list = decodeList(*text, &why)) return std::move(*list);
  engine::debug::error("PlayerPrefsData: stored list \"" + std::string(key) + "\" cannot be read (" + why +
                       "): " + engine::cutText(*text, 200) +
                       "; using the fallback and leaving the stored text until the next write");
  return fallback;
}

void PlayerPrefsData::writeList(std::string_view key, const std::vector<int>& list) {
  store().setString(key, encodeList(list));
}

}  // namespace game
