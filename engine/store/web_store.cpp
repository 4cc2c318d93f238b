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

// clang-format off
EM_JS(int, skater_store_open, (), {
  try {
    const storage = globalThis.localStorage;
    if (!storage) {
      Module.skaterStoreError = "this environment has no localStorage";
      return 0;
    }
    const probe = "\u0000skater-store-probe";
    storage.setItem(probe, "1");
    storage.removeItem(probe);
    return 1;
  } catch (e) {
    Module.skaterStoreError = String(e && e.name ? e.name + ": " + e.message : e);
    return 0;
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

// Returns 1 when localStorage took the entry.
EM_JS(int, skater_store_write, (const char* name, const char* key, int keyLength, int tag, const char* value,
                                int valueLength), {
  const s = Module.skaterStore;
  try {
    const storageKey = s.key(UTF8ToString(name), s.bytes(key, keyLength));
    globalThis.localStorage.setItem(storageKey, s.value(tag, s.bytes(value, valueLength)));
    return 1;
  } catch (e) {
    s.error(e);
    return 0;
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

bool fitsInt(std::string_view text) { return text.size() <= static_cast<std::size_t>(INT_MAX); }

class WebStore final : public KeyValueStore {
 public:
  using KeyValueStore::getInt;
  using KeyValueStore::getString;

  explicit WebStore(std::string name) : name_(std::move(name)) {}

  std::optional<int> getInt(std::string_view key) override {
    auto entry = read(key);
    if (!entry) return std::nullopt;
    if (entry->front() != 'i') {
      mismatch(key, *entry, "an integer");
      return std::nullopt;
    }
    const char* first = entry->data() + 1;
    const char* last = entry->data() + entry->size();
    int value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || first == last) {
      debug::error("store: key \"" + std::string(key) + "\" holds \"" + entry->substr(1) +
                   "\" in localStorage, not a 32-bit integer; read as absent");
      return std::nullopt;
    }
    return value;
  }

  void setInt(std::string_view key, int value) override { write(key, 'i', std::to_string(value)); }

  std::optional<std::string> getString(std::string_view key) override {
    auto entry = read(key);
    if (!entry) return std::nullopt;
    if (entry->front() != 's' && entry->front() != 'b') {
      mismatch(key, *entry, "a string");
      return std::nullopt;
    }
    return entry->substr(1);
  }

  void setString(std::string_view key, std::string_view value) override { write(key, 's', value); }

  bool hasKey(std::string_view key) override { return read(key).has_value(); }

 private:
  // The entry's tag and payload; nullopt when absent, unreadable or not ours.
  std::optional<std::string> read(std::string_view key) {
    if (!fitsInt(key)) return std::nullopt;
    const int length = skater_store_read(name_.c_str(), key.data(), static_cast<int>(key.size()));
    if (length == -1) return std::nullopt;
    if (length < 0) {
      debug::error("store: could not read key \"" + std::string(key) + "\" from localStorage: " + lastError());
      return std::nullopt;
    }
    std::string entry(static_cast<std::size_t>(length), '\0');
    skater_store_take(entry.data());
    const char tag = entry.empty() ? '\0' : entry.front();
    if (tag != 'i' && tag != 's' && tag != 'b') {
      debug::error("store: key \"" + std::string(key) +
                   "\" holds an entry in localStorage that this store did not write; read as absent");
      return std::nullopt;
    }
    return entry;
  }

  void write(std::string_view key, char tag, std::string_view value) {
    if (!fitsInt(key) || !fitsInt(value)) {
      debug::error("store: could not write key \"" + std::string(key).substr(0, 64) + "\": too large");
      return;
    }
    if (!skater_store_write(name_.c_str(), key.data(), static_cast<int>(key.size()), tag, value.data(),
                            static_cast<int>(value.size()))) {
      debug::error("store: could not write key \"" + std::string(key) + "\" to localStorage: " + lastError());
    }
  }

  void mismatch(std::string_view key, const std::string& entry, const char* wanted) {
    debug::error("store: key \"" + std::string(key) + "\" holds " + (entry.front() == 'i' ? "an integer" : "a string") +
                 ", not " + wanted + "; read as absent");
  }

  std::string name_;
};

}  // namespace

std::shared_ptr<KeyValueStore> openWebStore(std::string_view name) {
  skater_store_init_js();
  if (!skater_store_open()) {
    debug::error("store: the browser's localStorage cannot be used (" + lastError() +
                 "); progress lives in memory for this run only");
    return makeMemoryStore();
  }
  return std::make_shared<WebStore>(std::string(name));
}

}  // namespace engine::store
