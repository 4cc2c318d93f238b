/*
 * Keeps a bounded queue of records in two layers. An index of sequence numbers and sizes decides
 * what is dropped, handed out or removed, and the store calls of a derived class hold the bodies.
 * A storage with earlier contents passes them to restore() first; after that append() adds at the
 * back, oldest() reads from the front without removing, and removeThrough() takes off what is done
 * with. The index stays in ascending sequence order and bytes_ equals the sum of its sizes, which
 * the loops here rely on. The class at the end keeps the bodies in memory.
 */
#include <algorithm>
#include <charconv>
#include <map>

#include "engine/analytics/outbox_index.h"
#include "engine/core/log.h"

namespace engine {

namespace detail {

void IndexedOutbox::append(std::string_view body) {
  // The number is used up even when the record is dropped or the storage fails, so sequences can
  // have gaps.
  const std::int64_t sequence = next_++;
  if (body.size() > limits_.maxBytes) {
    // Alone over the limit: kept, it would push out everything else.
    debug::warning("outbox: a record of " + std::to_string(body.size()) + " bytes is over the limit of " +
                   std::to_string(limits_.maxBytes) + "; dropped");
    // Raised before the call because the storage is given the new total, and taken back if it
    // could not keep it.
    ++dropped_;
    if (!storeAppend(sequence, std::nullopt, std::nullopt, dropped_)) --dropped_;
    return;
  }
  std::deque<Entry> popped;
  std::size_t bytes = bytes_ + body.size();
  // With limits of 3 records and 100 bytes, entries of 40, 30 and 20 and a new body of 50, bytes
  // starts at 140. Dropping the 40 leaves 100 bytes and room for a third record, so the loop
  // stops.
  while (!entries_.empty() && (entries_.size() + 1 > limits_.maxRecords || bytes > limits_.maxBytes)) {
    bytes -= entries_.front().size;
    popped.push_back(entries_.front());
    entries_.pop_front();
  }
  std::optional<std::int64_t> dropThrough;
  if (!popped.empty()) dropThrough = popped.back().sequence;
  const std::int64_t dropped = dropped_ + static_cast<std::int64_t>(popped.size());
  if (!storeAppend(sequence, body, dropThrough, dropped)) {
    // bytes_ and dropped_ have not been touched yet, so putting the popped entries back restores
    // the whole index.
    entries_.insert(entries_.begin(), popped.begin(), popped.end());
    return;
  }
  // Only while nothing has been dropped before, so a queue that stays full does not log at each
  // append.
  if (!popped.empty() && dropped_ == 0) {
    debug::warning("outbox: full (" + std::to_string(limits_.maxRecords) + " records or " +
                   std::to_string(limits_.maxBytes) + " bytes); the oldest records are being dropped");
  }
  dropped_ = dropped;
  entries_.push_back({sequence, body.size()});
  bytes_ = bytes;
}

std::vector<OutboxRecord> IndexedOutbox::oldest(std::size_t maxRecords, std::size_t maxBytes) {
  if (entries_.empty() || maxRecords == 0) return {};
  std::size_t taken = 0;
  std::size_t bytes = 0;
  while (taken < entries_.size() && taken < maxRecords) {
    const std::size_t size = entries_[taken].size;
    // The first record passes whatever its size, or a large one would block the queue. For sizes
    // 40, 30 and 50 with maxBytes 80, two are taken.
    if (taken > 0 && bytes + size > maxBytes) break;
    bytes += size;
    ++taken;
  }
  std::vector<OutboxRecord> records = storeLoad(entries_.front().sequence, entries_[taken - 1].sequence);
  // The result may then be shorter than the limits allow, or even empty while later records wait;
  // the next call starts from the corrected index.
  if (records.size() < taken) forgetMissing(taken, records);
  return records;
}

void IndexedOutbox::forgetMissing(std::size_t taken, const std::vector<OutboxRecord>& found) {
  // Something else took them from the storage (the page's data cleared, a
  // write that failed half-way): the index follows, or the queue would wait
  // for them for ever.
  std::deque<Entry> kept;
  // Both lists ascend, so one pass matches them. For entries 5, 6, 7 and found 5, 7, the 6 is
  // skipped over and its size leaves bytes_.
  std::size_t next = 0;
  for (std::size_t i = 0; i < taken; ++i) {
    while (next < found.size() && found[next].sequence < entries_[i].sequence) ++next;
    if (next < found.size() && found[next].sequence == entries_[i].sequence) {
      kept.push_back(entries_[i]);
    } else {
      bytes_ -= entries_[i].size;
    }
  }
  debug::warning("outbox: " + std::to_string(taken - kept.size()) + " records have gone from its storage");
  // Replaces the checked front part with its survivors; entries behind it keep their place.
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(taken));
  entries_.insert(entries_.begin(), kept.begin(), kept.end());
}

void IndexedOutbox::removeThrough(std::int64_t sequence) {
  std::optional<std::int64_t> last;
  // For entries 3, 4, 7 and sequence 5, this pops 3 and 4 and the storage is told 4. When nothing
  // is that old, the storage is not called.
  while (!entries_.empty() && entries_.front().sequence <= sequence) {
    bytes_ -= entries_.front().size;
    last = entries_.front().sequence;
    entries_.pop_front();
  }
  // Through the last record there was, so that the storage never looks
  // beyond what it holds.
  if (last) storeRemoveThrough(*last);
}

// next_ is left alone, so numbers given out before are not used again by this object.
void IndexedOutbox::clear() {
  entries_.clear();
  bytes_ = 0;
  dropped_ = 0;
  storeClear();
}

void IndexedOutbox::restore(std::deque<Entry> entries, std::int64_t nextSequence, std::int64_t dropped) {
  entries_ = std::move(entries);
  bytes_ = 0;
  for (const Entry& e : entries_) bytes_ += e.size;
  // Guards against a stored number that lags behind the records: 5 with a last entry of 9 gives
  // 10. Numbering starts at 1 or later when there are no entries.
  next_ = std::max(nextSequence, entries_.empty() ? std::int64_t{1} : entries_.back().sequence + 1);
  dropped_ = dropped;
  std::optional<std::int64_t> dropThrough;
  while (!entries_.empty() && (entries_.size() > limits_.maxRecords || bytes_ > limits_.maxBytes)) {
    bytes_ -= entries_.front().size;
    dropThrough = entries_.front().sequence;
    entries_.pop_front();
    ++dropped_;
  }
  if (dropThrough) storeRemoveThrough(*dropThrough);
}

std::int64_t IndexedOutbox::storedNumber(std::string_view name) {
  const std::optional<std::string> text = value(name);
  if (!text) return 0;
  std::int64_t number = 0;
  const char* end = text->data() + text->size();
  const auto [at, ec] = std::from_chars(text->data(), end, number);
  // The whole text must be the number: "12x", an empty text and a value too large for 64 bits all
  // read as 0.
  if (ec != std::errc() || at != end) {
    debug::warning("outbox: its value \"" + std::string(name) + "\" is not a number; read as 0");
    return 0;
  }
  return number;
}

}  // namespace detail

namespace {

class MemoryOutbox final : public detail::IndexedOutbox {
 public:
  explicit MemoryOutbox(OutboxLimits limits) : IndexedOutbox(limits) {}

  std::optional<std::string> value(std::string_view name) override {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  void setValue(std::string_view name, std::string_view value) override { values_[std::string(name)] = value; }

 private:
  // The drop count is ignored, since the base class already holds it for as long as this object
  // lives.
  bool storeAppend(std::int64_t sequence, std::optional<std::string_view> body, std::optional<std::int64_t> dropThrough,
                   std::int64_t) override {
    if (dropThrough) storeRemoveThrough(*dropThrough);
    if (body) records_.emplace(sequence, std::string(*body));
    return true;
  }
  std::vector<OutboxRecord> storeLoad(std::int64_t first, std::int64_t last) override {
    std::vector<OutboxRecord> out;
    // lower_bound copes with gaps in the numbering, as `first` itself need not be present.
    for (auto it = records_.lower_bound(first); it != records_.end() && it->first <= last; ++it) {
      out.push_back({it->first, it->second});
    }
    return out;
  }
  void storeRemoveThrough(std::int64_t sequence) override {
    // upper_bound points past `sequence`, so that record is erased too.
    records_.erase(records_.begin(), records_.upper_bound(sequence));
  }
  void storeClear() override {
    records_.clear();
    values_.clear();
  }

  std::map<std::int64_t, std::string> records_;
  // std::less<> lets find() take a string_view without building a string.
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace

std::unique_ptr<Outbox> makeMemoryOutbox(OutboxLimits limits) { return std::make_unique<MemoryOutbox>(limits); }

}  // namespace engine
