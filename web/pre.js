// Runs before the program, in the page and under node alike. The program
// lives at /skater in emscripten's file system, so the assets preloaded to
// /assets are the ones "beside the executable".
Module["thisProgram"] = "/skater";

// Node has no localStorage: there progress lasts for the run, as it does in a
// fresh data folder natively, and the runs under node play as the native ones.
if (typeof process === "object" && typeof process.versions === "object" && process.versions.node &&
    typeof globalThis.localStorage === "undefined") {
  var runStorage = new Map();
  globalThis.localStorage = {
    get length() { return runStorage.size; },
    key: function(i) { var keys = Array.from(runStorage.keys()); return i < keys.length ? keys[i] : null; },
    getItem: function(k) { k = String(k); return runStorage.has(k) ? runStorage.get(k) : null; },
    setItem: function(k, v) { runStorage.set(String(k), String(v)); },
    removeItem: function(k) { runStorage.delete(String(k)); },
    clear: function() { runStorage.clear(); },
  };
}
