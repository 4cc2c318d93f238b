#pragma once
// The persistent key-value store of integers and strings: everything the game
// remembers between launches.
//
// Each key holds one value of one type. Reading a key with the other type
// logs the mismatch and reads as absent, so a reader gets its fallback. A
// string holds at most kMaxValueBytes bytes: a longer one is refused when it
// is written and read as absent (logged) when it is found.
//
// Writes. A write is committed to lasting storage before it returns, unless
// that storage cannot take it now. Then the value waits in memory, where
// reads see it, and the store tries again at every later write and once more
// when it closes: a waiting value is not dropped while the process lives.
// saveState() says which it is, so that the game can tell the player once
// that progress cannot be saved. A write never waits for a lock held by
// another process for more than a few milliseconds.
//
// A Batch writes several values together: all of them reach lasting storage,
// or none do, also when the process is killed in the middle.
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine::store {

using Value = std::variant<int, std::string>;
using Values = std::map<std::string, Value, std::less<>>;

class Batch {
 public:
  Batch& setInt(std::string_view key, int value);
  Batch& setString(std::string_view key, std::string_view value);
  bool empty() const { return values_.empty(); }
  // In key order; a key set twice holds its last value.
  const Values& values() const { return values_; }

 private:
  Values values_;
};

enum class SaveState {
  Saved,       // every write so far is in lasting storage
  Waiting,     // writes wait in memory for a lock that another process holds
  CannotSave,  // lasting storage refuses writes (a read-only file, storage blocked or full), or there is none
};

class KeyValueStore {
 public:
  static constexpr std::size_t kMaxValueBytes = std::size_t{1} << 20;

  virtual ~KeyValueStore();

  std::optional<int> getInt(std::string_view key);
  int getInt(std::string_view key, int fallback);
  std::optional<std::string> getString(std::string_view key);
  std::string getString(std::string_view key, std::string fallback);
  // Whether the key holds a value of either type.
  bool hasKey(std::string_view key);

  void setInt(std::string_view key, int value);
  void setString(std::string_view key, std::string_view value);
  void write(const Batch& batch);

  SaveState saveState() const { return state_; }
  // Where the values are kept (a file, "localStorage", "memory"), for log
  // lines.
  virtual std::string place() const = 0;
  // Values that wait in memory for lasting storage.
  std::size_t waitingValues() const { return waiting_.size(); }
  // Tries the waiting values again now.
  SaveState retry();

  // What a backend's save came to.
  struct SaveResult {
    SaveState state;  // Saved, or why not
    std::string why;  // for the log, when not saved
  };

 protected:
  // The stored value; nullopt when absent, and when it cannot be read (the
  // backend logs why).
  virtual std::optional<Value> load(std::string_view key) = 0;
  // Puts every value into lasting storage in one all-or-none step.
  virtual SaveResult save(const Values& values) = 0;
  // For a backend that finds at open that it cannot save (it logs why).
  void setSaveState(SaveState state) { state_ = state; }
  // For a backend whose lasting storage failed to give a value back (not
  // absent, not of another type: unreadable). The value reads as absent, and
  // from then on nothing more is saved in this run, so that no value made
  // from a reader's fallback replaces saved progress. Logged once.
  void readFailed(std::string_view key, const std::string& why);
  // For a backend's destructor: a last try, and an error naming what is lost.
  void closing();

 private:
  void commitWaiting();

  Values waiting_;
  SaveState state_ = SaveState::Saved;
  std::string readFault_;  // set by the first failed read
};

// A store in one SQLite file (WAL journal, synchronous=FULL: a write that has
// returned survives the process being killed and the machine losing power).
// The parent folder is created when missing. A file that is not a readable
// store of ours (truncated, garbage, another database) is moved aside to
// "<file>.corrupt-<n>" and a fresh store is started in its place.
//
// A file that can be read but not written (read-only, found at open by a
// probe write that is rolled back) is played from, with CannotSave; a file
// locked by another process is played from, and writes wait for it. A value
// that cannot be read during the run (the file locked against readers,
// damaged since it was opened) reads as absent, and the file gets no more
// writes in this run (see readFailed).
//
// When the file cannot be used at all (no permission to read, locked
// against readers by another process, a folder that cannot be made) the failure is
// logged and the store lives in memory for this run only (CannotSave),
// leaving the file untouched. Never null.
std::shared_ptr<KeyValueStore> openSqliteStore(const std::filesystem::path& file);

// A store that lives only as long as the object; for tests. Saved.
std::shared_ptr<KeyValueStore> makeMemoryStore();
// A store for a run that has nowhere to save: it keeps every value in memory
// and reports CannotSave.
std::shared_ptr<KeyValueStore> makeUnsavedStore();

}  // namespace engine::store
