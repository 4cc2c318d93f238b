#pragma once
// The part every outbox shares: which records it holds (sequence and size,
// oldest first), the limits and the drop count. Each kind of storage only
// keeps the records and values themselves.
#include <deque>
#include <optional>
#include <utility>

#include "engine/analytics/outbox.h"

namespace engine::detail {

class IndexedOutbox : public Outbox {
 public:
  void append(std::string_view body) final;
  std::vector<OutboxRecord> oldest(std::size_t maxRecords, std::size_t maxBytes) final;
  void removeThrough(std::int64_t sequence) final;
  void clear() final;

  std::size_t count() const final { return entries_.size(); }
  std::size_t bytes() const final { return bytes_; }
  std::int64_t dropped() const final { return dropped_; }

 protected:
  struct Entry {
    std::int64_t sequence;
    std::size_t size;
  };
  explicit IndexedOutbox(OutboxLimits limits) : Outbox(limits) {}

  // What the storage holds at open; entries oldest first. Limits that have
  // shrunk since are applied at once.
  void restore(std::deque<Entry> entries, std::int64_t nextSequence, std::int64_t dropped);
  // A named value kept as a number; 0 when there is none or it is not one
  // (logged).
  std::int64_t storedNumber(std::string_view name);

  // Keeps the record (when there is one) and, in the same step, drops every
  // record up to `dropThrough` and keeps the new drop count. False (logged)
  // when it could not: then nothing changed.
  virtual bool storeAppend(std::int64_t sequence, std::optional<std::string_view> body,
                           std::optional<std::int64_t> dropThrough, std::int64_t dropped) = 0;
  // The records from `first` to `last` that are still there, oldest first.
  virtual std::vector<OutboxRecord> storeLoad(std::int64_t first, std::int64_t last) = 0;
  virtual void storeRemoveThrough(std::int64_t sequence) = 0;
  virtual void storeClear() = 0;

 private:
  // Drops from the index the first `taken` entries that storeLoad did not
  // find (`found`, oldest first).
  void forgetMissing(std::size_t taken, const std::vector<OutboxRecord>& found);

  std::deque<Entry> entries_;
  std::size_t bytes_ = 0;
  std::int64_t next_ = 1;
  std::int64_t dropped_ = 0;
};

}  // namespace engine::detail
