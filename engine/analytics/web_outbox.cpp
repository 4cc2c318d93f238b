// The outbox in the page's localStorage: one entry per record under
// name + ":" + sequence, and one per named value under name + "#" + value
// name. The index is rebuilt from the entries at open, so localStorage alone
// is the truth, as the SQLite file is natively.
#include <emscripten.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/analytics/outbox_index.h"
#include "engine/core/log.h"

// clang-format off
// The records as a JSON array of [sequence, bytes], oldest first; null when
// localStorage cannot be used.
EM_JS(char*, skater_outbox_scan, (const char* name), {
  try {
    const storage = globalThis.localStorage;
    if (!storage) return 0;
    const prefix = UTF8ToString(name) + ":";
    const found = [];
    for (let i = 0; i < storage.length; ++i) {
      const key = storage.key(i);
      if (key === null || !key.startsWith(prefix)) continue;
      const sequence = Number(key.substring(prefix.length));
      if (!Number.isSafeInteger(sequence) || sequence < 1) continue;
      found.push([sequence, lengthBytesUTF8(storage.getItem(key) || "")]);
    }
    found.sort((a, b) => a[0] - b[0]);
    return stringToNewUTF8(JSON.stringify(found));
  } catch (e) {
    return 0;
  }
});

// The entry's text (freed by the caller), or null when absent.
EM_JS(char*, skater_outbox_get, (const char* key), {
  try {
    const value = globalThis.localStorage.getItem(UTF8ToString(key));
    return value === null ? 0 : stringToNewUTF8(value);
  } catch (e) {
    return 0;
  }
});

EM_JS(int, skater_outbox_set, (const char* key, const char* value), {
  try {
    globalThis.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
    return 1;
  } catch (e) {
    return 0;
  }
});

// Removes the records up to `through` (all the entries of the outbox with
// `all`).
EM_JS(void, skater_outbox_remove, (const char* name, double through, int all), {
  try {
    const storage = globalThis.localStorage;
    const base = UTF8ToString(name);
    const doomed = [];
    for (let i = 0; i < storage.length; ++i) {
      const key = storage.key(i);
      if (key === null) continue;
      if (all && key.startsWith(base + "#")) { doomed.push(key); continue; }
      if (!key.startsWith(base + ":")) continue;
      const sequence = Number(key.substring(base.length + 1));
      if (all || sequence <= through) doomed.push(key);
    }
    for (const key of doomed) storage.removeItem(key);
  } catch (e) {
  }
});
// clang-format on

namespace engine {

namespace {

std::string take(char* text) {
  std::string out = text ? text : "";
  free(text);
  return out;
}

class WebOutbox final : public detail::IndexedOutbox {
 public:
  WebOutbox(std::string name, OutboxLimits limits) : IndexedOutbox(limits), name_(std::move(name)) {}

  void load(const nlohmann::json& found) {
    std::deque<Entry> entries;
    for (const auto& e : found) entries.push_back({e.at(0).get<std::int64_t>(), e.at(1).get<std::size_t>()});
    restore(std::move(entries), number("next"), number("dropped"));
  }

  std::optional<std::string> value(std::string_view name) override {
    char* text = skater_outbox_get(valueKey(name).c_str());
    if (!text) return std::nullopt;
    return take(text);
  }

  void setValue(std::string_view name, std::string_view value) override {
    if (!skater_outbox_set(valueKey(name).c_str(), std::string(value).c_str())) failed("keep a value");
  }

 private:
  std::string valueKey(std::string_view name) const { return name_ + "#" + std::string(name); }
  std::string recordKey(std::int64_t sequence) const { return name_ + ":" + std::to_string(sequence); }

  std::int64_t number(const char* name) {
    const std::optional<std::string> text = value(name);
    if (!text) return 0;
    try {
      return std::stoll(*text);
    } catch (const std::exception&) {
      return 0;
    }
  }

  void failed(const char* what) {
    debug::error(std::string("outbox: could not ") + what + " in localStorage (full or blocked)");
  }

  bool storeAppend(std::int64_t sequence, std::optional<std::string_view> body, std::optional<std::int64_t> dropThrough,
                   std::int64_t dropped) override {
    // Room first: the drops free what the new record needs.
    if (dropThrough) {
      skater_outbox_remove(name_.c_str(), static_cast<double>(*dropThrough), 0);
      setValue("dropped", std::to_string(dropped));
    }
    if (body && !skater_outbox_set(recordKey(sequence).c_str(), std::string(*body).c_str())) {
      failed("append a record");
      return false;
    }
    setValue("next", std::to_string(sequence + 1));
    return true;
  }

  std::vector<OutboxRecord> storeLoad(std::int64_t first, std::int64_t last) override {
    std::vector<OutboxRecord> out;
    for (std::int64_t s = first; s <= last; ++s) {
      if (char* text = skater_outbox_get(recordKey(s).c_str())) out.push_back({s, take(text)});
    }
    return out;
  }

  void storeRemoveThrough(std::int64_t sequence) override {
    skater_outbox_remove(name_.c_str(), static_cast<double>(sequence), 0);
  }

  void storeClear() override { skater_outbox_remove(name_.c_str(), 0.0, 1); }

  std::string name_;
};

}  // namespace

std::unique_ptr<Outbox> openWebOutbox(std::string_view name, OutboxLimits limits) {
  char* scanned = skater_outbox_scan(std::string(name).c_str());
  if (!scanned) {
    debug::error(
        "outbox: the browser's localStorage cannot be used; reported events are kept in memory for this run only");
    return makeMemoryOutbox(limits);
  }
  const nlohmann::json found = nlohmann::json::parse(take(scanned), nullptr, false);
  auto outbox = std::make_unique<WebOutbox>(std::string(name), limits);
  if (found.is_array()) outbox->load(found);
  return outbox;
}

}  // namespace engine
