/*
 * Implements the shared half of the key-value store and a backend that keeps its values in a map.
 * Single sets become one-entry batches, so they all go through write(), which checks sizes, merges
 * the batch into waiting_ and hands the whole of waiting_ to the backend's save(). The map is
 * emptied only when save() reports Saved; until then its entries shadow what load() would return,
 * so readers see their own writes. state_ keeps the last outcome, and a change in it is what
 * triggers a log line.
 */
#include "engine/store/store.h"

#include "engine/core/log.h"
#include "engine/core/text.h"

namespace engine::store {

Batch& Batch::setInt(std::string_view key, int value) {
  // Replaces the type along with the value: an integer set over a string in the same batch leaves
  // just the integer.
  values_.insert_or_assign(std::string(key), value);
  return *this;
}

Batch& Batch::setString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
  return *this;
}

namespace {

std::string keyName(std::string_view key) {
  std::string out = "\"";
  out += cutText(key, 100);
  out += '"';
  return out;
}

// The value as the type asked for; a value of the other type is logged and
// reads as absent.
template <class T>
std::optional<T> as(std::string_view key, std::optional<Value> value) {
  if (!value) return std::nullopt;
  // The pointer form of get_if yields null on a type mismatch instead of throwing; the optional is
  // this function's own copy, so moving out of it is fine.
  if (T* typed = std::get_if<T>(&*value)) return std::move(*typed);
  const bool wantsInt = std::is_same_v<T, int>;
  debug::error("store: key " + keyName(key) + " holds " + (wantsInt ? "a string" : "an integer") + ", not " +
               (wantsInt ? "an integer" : "a string") + "; read as absent");
  return std::nullopt;
}

}  // namespace

KeyValueStore::~KeyValueStore() = default;

std::optional<int> KeyValueStore::getInt(std::string_view key) {
  // A waiting value wins even when it has the wrong type: the read is then absent, and the older
  // stored value is not consulted.
  auto it = waiting_.find(key);
  return as<int>(key, it != waiting_.end() ? std::optional<Value>(it->second) : load(key));
}

int KeyValueStore::getInt(std::string_view key, int fallback) { return getInt(key).value_or(fallback); }

std::optional<std::string> KeyValueStore::getString(std::string_view key) {
  auto it = waiting_.find(key);
  return as<std::string>(key, it != waiting_.end() ? std::optional<Value>(it->second) : load(key));
}

std::string KeyValueStore::getString(std::string_view key, std::string fallback) {
  if (auto value = getString(key)) return std::move(*value);
  return fallback;
}

// Skips as(), so a key of either type counts and no mismatch is logged.
bool KeyValueStore::hasKey(std::string_view key) { return waiting_.count(key) > 0 || load(key).has_value(); }

void KeyValueStore::setInt(std::string_view key, int value) { write(Batch().setInt(key, value)); }

void KeyValueStore::setString(std::string_view key, std::string_view value) { write(Batch().setString(key, value)); }

void KeyValueStore::write(const Batch& batch) {
  // The whole batch is checked before any of it is merged, since a refusal halfway through merging
  // would leave part of the batch in waiting_.
  for (const auto& [key, value] : batch.values()) {
    // The key counts towards the limit: "Name" with a string of 1048576 bytes makes 1048580 and is
    // refused. An integer adds nothing beyond its key.
    const std::size_t bytes =
        key.size() + (std::holds_alternative<std::string>(value) ? std::get<std::string>(value).size() : 0);
    if (bytes > kMaxValueBytes) {
      debug::error("store: refused to write key " + keyName(key) + ": " + std::to_string(bytes) +
                   " bytes, more than the " + std::to_string(kMaxValueBytes) + " a value may have" +
                   (batch.values().size() > 1 ? "; nothing of its batch is written" : ""));
      return;
    }
  }
  for (const auto& [key, value] : batch.values()) waiting_.insert_or_assign(key, value);
  // Runs for an empty batch too, which makes such a write another try for whatever still waits.
  commitWaiting();
}

SaveState KeyValueStore::retry() {
  // With nothing waiting the backend is not asked, and the state stays what it was.
  if (!waiting_.empty()) commitWaiting();
  return state_;
}

void KeyValueStore::readFailed(std::string_view key, const std::string& why) {
  // The first fault is kept for the rest of the run, as nothing clears readFault_; later ones are
  // logged without the notice about saving.
  const bool first = readFault_.empty();
  if (first) readFault_ = "key " + keyName(key) + " could not be read earlier in this run";
  debug::error("store: key " + keyName(key) + " could not be read from " + place() + " (" + why +
               "); it reads as absent" +
               (first ? ", and nothing more is saved in this run so that no value made from a fallback replaces "
                        "saved progress"
                      : ""));
}

void KeyValueStore::commitWaiting() {
  // Everything that waits goes in one step: it holds whole batches, so each
  // batch still lands all or none.
  SaveResult result = readFault_.empty() ? save(waiting_) : SaveResult{SaveState::CannotSave, readFault_};
  if (result.state == SaveState::Saved) {
    // The count is taken before the clear and includes the write that got through: three waiting
    // values and a new one are logged as 4.
    if (state_ != SaveState::Saved) {
      debug::log("store: " + place() + " takes writes again; " + std::to_string(waiting_.size()) +
                 " values that waited in memory are saved");
    }
    waiting_.clear();
    state_ = SaveState::Saved;
    return;
  }
  // Repeated failures of the same kind stay quiet, so a long lock gives one line, with the count
  // as it stood at the first failed write.
  if (result.state != state_) {
    const std::string waiting = std::to_string(waiting_.size()) + " values wait in memory";
    if (result.state == SaveState::Waiting) {
      debug::warning("store: " + place() + " is locked by another process (" + result.why + "); " + waiting +
                     " and are written at the next write that finds it free");
    } else {
      debug::error("store: progress cannot be saved to " + place() + " (" + result.why + "); " + waiting +
                   " and every later write tries again");
    }
  }
  state_ = result.state;
}

// Has to run while the backend is still whole, because retry() and place() reach its virtual
// methods; the base destructor would be too late.
void KeyValueStore::closing() {
  if (waiting_.empty() || retry() == SaveState::Saved) return;
  std::string keys;
  for (const auto& [key, value] : waiting_) keys += (keys.empty() ? "" : ", ") + keyName(key);
  debug::error("store: " + std::to_string(waiting_.size()) + " values could not be saved to " + place() +
               " before it closed and are lost: " + keys);
}

namespace {

class MemoryStore final : public KeyValueStore {
 public:
  explicit MemoryStore(bool lasting) : lasting_(lasting) {
    // Set up front so that the first write finds the state unchanged and logs no failure.
    if (!lasting_) setSaveState(SaveState::CannotSave);
  }

 protected:
  std::optional<Value> load(std::string_view key) override {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  SaveResult save(const Values& values) override {
    // A store with nowhere to save keeps everything waiting, where reads see it.
    if (!lasting_) return {SaveState::CannotSave, "it lives in memory only"};
    for (const auto& [key, value] : values) values_.insert_or_assign(key, value);
    return {SaveState::Saved, {}};
  }
  std::string place() const override { return "memory"; }

 private:
  bool lasting_;
  Values values_;
};

}  // namespace

std::shared_ptr<KeyValueStore> makeMemoryStore() { return std::make_shared<MemoryStore>(true); }
std::shared_ptr<KeyValueStore> makeUnsavedStore() { return std::make_shared<MemoryStore>(false); }

}  // namespace engine::store
