// localStorage holds UTF-16 strings. An entry is stored under
//   name + ":" + key   for a key that is UTF-8 text,
//   name + "#" + key   with one character per byte for any other key,
// and its value is "i" + decimal, "s" + text, or "b" + one character per
// byte for a string that is not UTF-8. Text through TextDecoder (fatal) and
// TextEncoder round-trips exactly, so every key and value reads back as the
// bytes that were written.
#include "engine/store/web_store.h"

#include <emscripten.h>

#include <charconv>
#include <climits>
#include <string>

#include "engine/core/log.h"
#include "engine/core/text.h"

// clang-format off
// 1: localStorage reads and writes; 2: it reads but refuses a write (full,
// or a browser setting); 0: it cannot be used at all.
EM_JS(int, skater_store_open, (), {
  let storage;
  try {
    storage = globalThis.localStorage;
    if (!storage) {
      Module.skaterStoreError = "this environment has no localStorage";
      return 0;
    }
    storage.getItem("\u0000skater-store-probe");
  } catch (e) {
    Module.skaterStoreError = String(e && e.name ? e.name + ": " + e.message : e);
    return 0;
  }
  try {
    const probe = "\u0000skater-store-probe";
    storage.setItem(probe, "1");
    storage.removeItem(probe);
    return 1;
  } catch (e) {
    Module.skaterStoreError = String(e && e.name ? e.name + ": " + e.message : e);
    return 2;
  }
});

// The localStorage key of a store's key; also the shared helpers.
EM_JS(void, skater_store_init_js, (), {
  if (Module.skaterStore) return;
  const text = (bytes) => {
    try {
      return new TextDecoder("utf-8", {fatal: true}).decode(bytes);
    } catch (e) {
      return null;
    }
  };
  const latin1 = (bytes) => {
    let out = "";
    for (let i = 0; i < bytes.length; i += 8192) out += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return out;
  };
  Module.skaterStore = {
    // Copies, since the heap may grow (and detach its views) before use.
    bytes: (ptr, len) => HEAPU8.slice(ptr, ptr + len),
    key: (name, bytes) => {
      const t = text(bytes);
      return t === null ? name + "#" + latin1(bytes) : name + ":" + t;
    },
    value: (tag, bytes) => {
      if (tag !== 115) return String.fromCharCode(tag) + latin1(bytes);
      const t = text(bytes);
      return t === null ? "b" + latin1(bytes) : "s" + t;
    },
    // The stored string as the bytes C++ reads: tag first, then the payload.
    decode: (stored) => {
      const tag = stored.charCodeAt(0);
      const body = stored.substring(1);
      if (tag === 115) {
        const encoded = new TextEncoder().encode(body);
        const out = new Uint8Array(encoded.length + 1);
        out[0] = tag;
        out.set(encoded, 1);
        return out;
      }
      const out = new Uint8Array(body.length + 1);
      out[0] = tag > 0 && tag < 128 ? tag : 0;
      for (let i = 0; i < body.length; ++i) {
        const c = body.charCodeAt(i);
        // A character beyond one byte cannot be ours: the tag says so.
        if (c > 255) { out[0] = 0; break; }
        out[i + 1] = c;
      }
      return out;
    },
    error: (e) => { Module.skaterStoreError = String(e && e.name ? e.name + ": " + e.message : e); },
    pending: null,
  };
});

// Returns the length of the entry (tag byte and payload) and keeps it for
// skater_store_take, -1 when absent, -2 on failure.
EM_JS(int, skater_store_read, (const char* name, const char* key, int keyLength), {
  const s = Module.skaterStore;
  try {
    const stored = globalThis.localStorage.getItem(s.key(UTF8ToString(name), s.bytes(key, keyLength)));
    if (stored === null) return -1;
    s.pending = s.decode(stored);
    return s.pending.length;
  } catch (e) {
    s.error(e);
    return -2;
  }
});

EM_JS(void, skater_store_take, (char* out), {
  const s = Module.skaterStore;
  HEAPU8.set(s.pending, out);
  s.pending = null;
});

// Writes the entries of a buffer of [u32 key length][key][u8 tag][u32 value
// length][value]..., all or none (see the top of the file). Returns 1 when
// localStorage took them all.
EM_JS(int, skater_store_write, (const char* name, const char* buffer, int length), {
  const s = Module.skaterStore;
  const prefix = UTF8ToString(name);
  const bytes = s.bytes(buffer, length);
  const view = new DataView(bytes.buffer);
  const entries = [];
  for (let at = 0; at < bytes.length;) {
    const keyLength = view.getUint32(at, true);
    const key = s.key(prefix, bytes.subarray(at + 4, at + 4 + keyLength));
    at += 4 + keyLength;
    const tag = bytes[at];
    const valueLength = view.getUint32(at + 1, true);
    entries.push([key, s.value(tag, bytes.subarray(at + 5, at + 5 + valueLength))]);
    at += 5 + valueLength;
  }
  const storage = globalThis.localStorage;
  try {
    if (entries.length === 1) {
      storage.setItem(entries[0][0], entries[0][1]);
      return 1;
    }
    const journal = prefix + "!batch";
    const before = entries.map((entry) => storage.getItem(entry[0]));
    storage.setItem(journal, JSON.stringify(entries));
    let written = 0;
    try {
      for (; written < entries.length; ++written) storage.setItem(entries[written][0], entries[written][1]);
    } catch (e) {
      storage.removeItem(journal);
      for (let i = 0; i < written; ++i) {
        if (before[i] === null) storage.removeItem(entries[i][0]); else storage.setItem(entries[i][0], before[i]);
      }
      throw e;
    }
    storage.removeItem(journal);
    return 1;
  } catch (e) {
    s.error(e);
    return 0;
  }
});

// Writes the entries of a batch that a page killed midway left in its
// journal. Returns the number written, -1 when none was left, -2 on failure.
EM_JS(int, skater_store_recover, (const char* name), {
  const s = Module.skaterStore;
  const prefix = UTF8ToString(name);
  const journal = prefix + "!batch";
  try {
    const storage = globalThis.localStorage;
    const text = storage.getItem(journal);
    if (text === null) return -1;
    let entries = null;
    try {
      entries = JSON.parse(text);
    } catch (e) {
      entries = null;
    }
    const ours = Array.isArray(entries) && entries.every(
        (entry) => Array.isArray(entry) && entry.length === 2 && typeof entry[0] === "string" &&
                   typeof entry[1] === "string" &&
                   (entry[0].startsWith(prefix + ":") || entry[0].startsWith(prefix + "#")));
    if (!ours) {
      Module.skaterStoreError = "the journal is not a list of entries";
      storage.removeItem(journal);
      return -2;
    }
    for (const entry of entries) storage.setItem(entry[0], entry[1]);
    storage.removeItem(journal);
    return entries.length;
  } catch (e) {
    s.error(e);
    return -2;
  }
});

// The last failure's message, in UTF-8: its length, then a copy.
EM_JS(int, skater_store_error_length, (), {
  return lengthBytesUTF8(String(Module.skaterStoreError || "unknown error"));
});

EM_JS(void, skater_store_error_copy, (char* out, int size), {
  stringToUTF8(String(Module.skaterStoreError || "unknown error"), out, size);
});
// clang-format on

namespace engine::store {

namespace {

std::string lastError() {
  std::string out(static_cast<std::size_t>(skater_store_error_length()) + 1, '\0');
  skater_store_error_copy(out.data(), static_cast<int>(out.size()));
  out.pop_back();
  return out;
}

class WebStore final : public KeyValueStore {
 public:
  explicit WebStore(std::string name) : name_(std::move(name)) {}
  ~WebStore() override { closing(); }

  using KeyValueStore::setSaveState;

 protected:
  std::optional<Value> load(std::string_view key) override {
    auto entry = read(key);
    if (!entry) return std::nullopt;
    if (entry->front() != 'i') return entry->substr(1);
    const char* first = entry->data() + 1;
    const char* last = entry->data() + entry->size();
    int value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || first == last) {
      debug::error("store: key \"" + cutText(key, 100) + "\" holds \"" + cutText(entry->substr(1), 100) +
                   "\" in localStorage, not a 32-bit integer; read as absent");
      return std::nullopt;
    }
    return value;
  }

  SaveResult save(const Values& values) override {
    std::string buffer;
    for (const auto& [key, value] : values) {
      const bool isInt = std::holds_alternative<int>(value);
      const std::string text = isInt ? std::to_string(std::get<int>(value)) : std::get<std::string>(value);
      appendLength(buffer, key.size());
      buffer += key;
      buffer += isInt ? 'i' : 's';
      appendLength(buffer, text.size());
      buffer += text;
    }
    if (buffer.size() > static_cast<std::size_t>(INT_MAX)) return {SaveState::CannotSave, "too large"};
    if (!skater_store_write(name_.c_str(), buffer.data(), static_cast<int>(buffer.size()))) {
      return {SaveState::CannotSave, lastError()};
    }
    return {SaveState::Saved, {}};
  }

  std::string place() const override { return "localStorage"; }

 private:
  static void appendLength(std::string& buffer, std::size_t length) {
    for (int i = 0; i < 4; ++i) buffer += static_cast<char>((length >> (8 * i)) & 0xff);
  }

  // The entry's tag and payload; nullopt when absent, unreadable or not ours.
  std::optional<std::string> read(std::string_view key) {
    if (key.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    const int length = skater_store_read(name_.c_str(), key.data(), static_cast<int>(key.size()));
    if (length == -1) return std::nullopt;
    if (length < 0) {
      readFailed(key, lastError());
      return std::nullopt;
    }
    std::string entry(static_cast<std::size_t>(length), '\0');
    skater_store_take(entry.data());
    const char tag = entry.empty() ? '\0' : entry.front();
    if (tag != 'i' && tag != 's' && tag != 'b') {
      debug::error("store: key \"" + cutText(key, 100) +
                   "\" holds an entry in localStorage that this store did not write; read as absent");
      return std::nullopt;
    }
    if (entry.size() - 1 > kMaxValueBytes) {
      debug::error("store: key \"" + cutText(key, 100) + "\" holds " + std::to_string(entry.size() - 1) +
                   " bytes in localStorage, more than the " + std::to_string(kMaxValueBytes) +
                   " a value may have; read as absent");
      return std::nullopt;
    }
    return entry;
  }

  std::string name_;
};

}  // namespace

std::shared_ptr<KeyValueStore> openWebStore(std::string_view name) {
  skater_store_init_js();
  const int usable = skater_store_open();
  if (usable == 0) {
    debug::error("store: the browser's localStorage cannot be used (" + lastError() +
                 "); progress is kept in memory for this run only and will not be saved");
    return makeUnsavedStore();
  }
  const std::string prefix(name);
  const int recovered = skater_store_recover(prefix.c_str());
  if (recovered >= 0) {
    debug::warning("store: a batch of " + std::to_string(recovered) +
                   " values that an earlier run left half written to localStorage is now written whole");
  } else if (recovered == -2) {
    debug::error("store: a batch that an earlier run left half written to localStorage could not be completed: " +
                 lastError());
  }
  auto store = std::make_shared<WebStore>(prefix);
  if (usable == 2) {
    debug::error("store: progress cannot be saved to the browser's localStorage (" + lastError() +
                 "); the run plays from what it holds, keeps its writes in memory and tries again at each write");
    store->setSaveState(SaveState::CannotSave);
  }
  return store;
}

}  // namespace engine::store
