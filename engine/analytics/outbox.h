#pragma once
// The outbox: reported events waiting to be sent, oldest first, kept where
// they survive the process (a SQLite file natively, the page's localStorage
// in the browser).
//
// It is bounded: when an append takes it past its limits (a count of records
// and a total of bytes), the oldest records are dropped until it fits, and
// every drop is counted. A record is removed only when the caller says so
// (after a collector accepted it), so records that were being sent when the
// process died are still there at the next start.
//
// Beside the records it keeps a few named values of its own (the install id,
// the drop count), which go away with clear().
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct OutboxLimits {
  std::size_t maxRecords = 10000;
  std::size_t maxBytes = std::size_t{4} << 20;
};

struct OutboxRecord {
  std::int64_t sequence = 0;  // grows with every append, never reused
  std::string body;
};

class Outbox {
 public:
  virtual ~Outbox() = default;

  // Appends a record; then drops the oldest while over a limit (a record
  // larger than maxBytes on its own is dropped at once).
  virtual void append(std::string_view body) = 0;
  // The oldest records: at most maxRecords of them, and no more than
  // maxBytes in all except that the first is always given.
  virtual std::vector<OutboxRecord> oldest(std::size_t maxRecords, std::size_t maxBytes) = 0;
  // Removes every record up to and including `sequence`.
  virtual void removeThrough(std::int64_t sequence) = 0;
  // Removes every record and every named value.
  virtual void clear() = 0;

  virtual std::size_t count() const = 0;
  virtual std::size_t bytes() const = 0;
  // Records dropped to keep within the limits since the outbox was cleared.
  virtual std::int64_t dropped() const = 0;

  virtual std::optional<std::string> value(std::string_view name) = 0;
  virtual void setValue(std::string_view name, std::string_view value) = 0;

  const OutboxLimits& limits() const { return limits_; }

 protected:
  explicit Outbox(OutboxLimits limits) : limits_(limits) {}
  OutboxLimits limits_;
};

// Lives as long as the object; for tests and when no file can be used.
std::unique_ptr<Outbox> makeMemoryOutbox(OutboxLimits limits = {});

// An outbox in its own SQLite file (WAL journal, synchronous=OFF: an append
// that has returned is with the OS and survives the process being killed; a
// power loss may take the last ones, or spoil the file). Never syncing keeps
// SQLite's checkpoints off the frame: with synchronous=NORMAL, about four
// appends in a thousand took over a millisecond, up to 14 ms (bench
// BM_OutboxAppend). The folder is made when missing. A file that is not a
// readable outbox is moved aside to "<file>.corrupt-<n>" and a fresh one is
// started; one that cannot be used at all is logged and the outbox lives in
// memory for this run. Never null.
std::unique_ptr<Outbox> openSqliteOutbox(const std::filesystem::path& file, OutboxLimits limits = {});

// The browser's outbox, in localStorage under keys that begin with `name`;
// in memory (logged) when localStorage cannot be used. Never null.
std::unique_ptr<Outbox> openWebOutbox(std::string_view name, OutboxLimits limits = {});

}  // namespace engine
