// The outbox in the page's localStorage: one entry per record under
// name + ":" + sequence, and one per named value under name + "#" + value
// name. The index is rebuilt from the entries at open, so localStorage alone
// is the truth, as the SQLite file is natively.
#include <emscripten.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/analytics/outbox_index.h"
#include "engine/core/log.h"

// clang-format off
// Texts go from JavaScript to C++ in two steps, with no allocation on the
// JavaScript side (a link has stringToNewUTF8 only when a library asks for
// it): a call leaves its text in Module.skaterOutboxText and says how many
// bytes it has, then skater_outbox_take copies it into the caller's buffer.
EM_JS(void, skater_outbox_take, (char* out, int size), {
  stringToUTF8(Module.skaterOutboxText, out, size);
  Module.skaterOutboxText = null;
});

// Leaves the records as a JSON array of [sequence, bytes], oldest first;
// -1 when localStorage cannot be used: there is none (node), or it refuses
// a write (storage blocked, or a quota of nothing).
EM_JS(int, skater_outbox_scan, (const char* name), {
  try {
    const storage = globalThis.localStorage;
    if (!storage) return -1;
    const probe = UTF8ToString(name) + "#probe";
    storage.setItem(probe, "1");
    storage.removeItem(probe);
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
    Module.skaterOutboxText = JSON.stringify(found);
    return lengthBytesUTF8(Module.skaterOutboxText);
  } catch (e) {
    return -1;
  }
});

// Leaves the entry's text; -1 when there is none.
EM_JS(int, skater_outbox_get, (const char* key), {
  try {
    const value = globalThis.localStorage.getItem(UTF8ToString(key));
    if (value === null) return -1;
    Module.skaterOutboxText = value;
    return lengthBytesUTF8(value);
  } catch (e) {
    return -1;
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

// Removes the records from `first` to `last`, by their keys: a full outbox
// drops its oldest record with every append, and a look through every key
// of the page each time would cost the frame a few milliseconds.
EM_JS(void, skater_outbox_remove_range, (const char* name, double first, double last), {
  try {
    const storage = globalThis.localStorage;
    const prefix = UTF8ToString(name) + ":";
    for (let s = first; s <= last; ++s) storage.removeItem(prefix + s);
  } catch (e) {
  }
});

// Removes every entry of the outbox, records and values.
EM_JS(void, skater_outbox_remove_all, (const char* name), {
  try {
    const storage = globalThis.localStorage;
    const base = UTF8ToString(name);
    const doomed = [];
    for (let i = 0; i < storage.length; ++i) {
      const key = storage.key(i);
      if (key !== null && (key.startsWith(base + ":") || key.startsWith(base + "#"))) doomed.push(key);
    }
    for (const key of doomed) storage.removeItem(key);
  } catch (e) {
  }
});
// clang-format on

namespace engine {

namespace {

// The text a call left, given the length it returned.
std::optional<std::string> take(int length) {
  if (length < 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(length) + 1, '\0');
  skater_outbox_take(out.data(), length + 1);
  out.pop_back();
  return out;
}

class WebOutbox final : public detail::IndexedOutbox {
 public:
  WebOutbox(std::string name, OutboxLimits limits) : IndexedOutbox(limits), name_(std::move(name)) {}

  void load(const nlohmann::json& found) {
    std::deque<Entry> entries;
    for (const auto& e : found) entries.push_back({e.at(0).get<std::int64_t>(), e.at(1).get<std::size_t>()});
    const std::int64_t next = storedNumber("next");
    firstKept_ = entries.empty() ? std::max<std::int64_t>(next, 1) : entries.front().sequence;
    restore(std::move(entries), next, storedNumber("dropped"));
  }

  std::optional<std::string> value(std::string_view name) override {
    return take(skater_outbox_get(valueKey(name).c_str()));
  }

  void setValue(std::string_view name, std::string_view value) override {
    if (!skater_outbox_set(valueKey(name).c_str(), std::string(value).c_str())) failed("keep a value");
  }

 private:
  std::string valueKey(std::string_view name) const { return name_ + "#" + std::string(name); }
  std::string recordKey(std::int64_t sequence) const { return name_ + ":" + std::to_string(sequence); }

  void failed(const char* what) {
    debug::error(std::string("outbox: could not ") + what + " in localStorage (full or blocked)");
  }

  bool storeAppend(std::int64_t sequence, std::optional<std::string_view> body, std::optional<std::int64_t> dropThrough,
                   std::int64_t dropped) override {
    // Room first: the drops free what the new record needs.
    if (dropThrough) {
      storeRemoveThrough(*dropThrough);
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
      if (std::optional<std::string> text = take(skater_outbox_get(recordKey(s).c_str()))) {
        out.push_back({s, std::move(*text)});
      }
    }
    return out;
  }

  void storeRemoveThrough(std::int64_t sequence) override {
    if (sequence < firstKept_) return;
    skater_outbox_remove_range(name_.c_str(), static_cast<double>(firstKept_), static_cast<double>(sequence));
    firstKept_ = sequence + 1;
  }

  void storeClear() override {
    skater_outbox_remove_all(name_.c_str());
    // Sequences go on from where they were (the index keeps its next one).
  }

  std::string name_;
  // No record older than this is left in localStorage.
  std::int64_t firstKept_ = 1;
};

}  // namespace

std::unique_ptr<Outbox> openWebOutbox(std::string_view name, OutboxLimits limits) {
  const std::optional<std::string> scanned = take(skater_outbox_scan(std::string(name).c_str()));
  if (!scanned) {
    debug::error(
        "outbox: the browser's localStorage cannot be used; reported events are kept in memory for this run only");
    return makeMemoryOutbox(limits);
  }
  const nlohmann::json found = nlohmann::json::parse(*scanned, nullptr, false);
  auto outbox = std::make_unique<WebOutbox>(std::string(name), limits);
  if (found.is_array()) outbox->load(found);
  return outbox;
}

}  // namespace engine
