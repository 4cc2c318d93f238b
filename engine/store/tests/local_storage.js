// localStorage for the store's tests under node, which has none: the Web
// Storage interface on a Map, with a quota (in characters of keys and values,
// as browsers count) that tests can lower to see a write refused, and a count
// of writes after which one write is refused (refuseAfter), to refuse one in
// the middle of a batch. Plain syntax: emscripten's optimizer mangles
// destructuring.
if (typeof globalThis.localStorage === 'undefined') {
  var MemoryStorage = function() {
    this.entries = new Map();
    this.quota = Infinity;
    this.refuseAfter = Infinity;
    this.isTestDouble = true;
  };
  Object.defineProperty(MemoryStorage.prototype, 'length', {
    get: function() {
      return this.entries.size;
    }
  });
  MemoryStorage.prototype.key = function(i) {
    var keys = Array.from(this.entries.keys());
    return i < keys.length ? keys[i] : null;
  };
  MemoryStorage.prototype.getItem = function(k) {
    k = String(k);
    return this.entries.has(k) ? this.entries.get(k) : null;
  };
  MemoryStorage.prototype.setItem = function(k, v) {
    k = String(k);
    v = String(v);
    var used = 0;
    this.entries.forEach(function(value, key) {
      if (key !== k) used += key.length + value.length;
    });
    var refused = this.refuseAfter === 0;
    this.refuseAfter -= 1;
    if (refused) this.refuseAfter = Infinity;
    if (refused || used + k.length + v.length > this.quota) {
      var e = new Error('The quota has been exceeded.');
      e.name = 'QuotaExceededError';
      throw e;
    }
    this.entries.set(k, v);
  };
  MemoryStorage.prototype.removeItem = function(k) {
    this.entries.delete(String(k));
  };
  MemoryStorage.prototype.clear = function() {
    this.entries.clear();
  };
  globalThis.localStorage = new MemoryStorage();
}
