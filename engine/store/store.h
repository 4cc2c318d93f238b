#pragma once
// The persistent key-value store of integers and strings: everything the game
// remembers between launches.
//
// Each key holds one value of one type. Reading a key with the other type
// logs the mismatch and reads as absent, so a reader gets its fallback.
// Every write is committed before it returns.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine::store {

class KeyValueStore {
 public:
  virtual ~KeyValueStore();

  virtual std::optional<int> getInt(std::string_view key) = 0;
  int getInt(std::string_view key, int fallback);
  virtual void setInt(std::string_view key, int value) = 0;

  virtual std::optional<std::string> getString(std::string_view key) = 0;
  std::string getString(std::string_view key, std::string fallback);
  virtual void setString(std::string_view key, std::string_view value) = 0;

  // Whether the key holds a value of either type.
  virtual bool hasKey(std::string_view key) = 0;
};

// A store in one SQLite file (WAL journal, synchronous=FULL: a write that has
// returned survives the process being killed and the machine losing power).
// The parent folder is created when missing. A file that is not a readable
// store of ours (truncated, garbage, another database) is moved aside to
// "<file>.corrupt-<n>" and a fresh store is started in its place. When the
// file cannot be used at all (no permission, locked by another process, a
// folder that cannot be made) the failure is logged and the store lives in
// memory for this run only, leaving the file untouched. Never null.
std::shared_ptr<KeyValueStore> openSqliteStore(const std::filesystem::path& file);

// A store that lives only as long as the object; for tests and fallbacks.
std::shared_ptr<KeyValueStore> makeMemoryStore();

}  // namespace engine::store
