#pragma once
// The progress store of the browser build, in the page's localStorage.
#include <memory>
#include <string_view>

#include "engine/store/store.h"

namespace engine::store {

// A store kept in localStorage under keys that begin with `name`. Each write
// is handed to localStorage before it returns, and localStorage keeps it
// across reloads with nothing left to flush when the page goes away. Text
// keys and values are stored as text (readable in the browser's tools);
// bytes that are not UTF-8 are kept exactly too. A stored entry that is not
// ours to read (edited by hand, another version) logs and reads as absent;
// a write the browser refuses (quota, storage blocked) logs and is lost, as
// the native store's failed writes are. When localStorage cannot be used at
// all (blocked by the browser's settings, or no browser, as under node) the
// failure is logged and the store lives in memory for this run only. Never
// null.
std::shared_ptr<KeyValueStore> openWebStore(std::string_view name);

}  // namespace engine::store
