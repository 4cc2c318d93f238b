// What one reported event costs the frame that reports it: an append to the
// outbox's SQLite file, empty and full (at its limit of 10,000 records or
// 4 MiB, where every append also drops the oldest), and the whole report (the event made
// an OTLP log record with its random id, then appended) on a full outbox.
// Each append is timed on its own, so that the WAL checkpoints SQLite runs
// every thousand pages or so show in the p99 and the maximum.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/analytics/otlp.h"
#include "engine/analytics/outbox.h"
#include "engine/analytics/reporting.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A level's completion as the round flow reports it.
engine::ReportEvent levelEvent() {
  engine::ReportEvent e;
  e.kind = "progression";
  e.text = "Level 12";
  e.attributes = {{"progression.status", "complete"}, {"progression.first", "Level 12"}};
  return e;
}

std::string levelRecord() {
  return engine::otlp::logRecord(levelEvent(), "0123456789abcdef0123456789abcdef", 1767225600000000000, 42.5);
}

// An outbox file at its limits, made once and copied for every run; its folder
// goes when the process ends.
const fs::path& fullOutboxFile() {
  struct Template {
    fs::path folder = bench::processFolder("full-outbox");
    fs::path file = folder / "outbox.sqlite";
    Template() {
      fs::remove_all(folder);
      fs::create_directories(folder);
      auto outbox = engine::openSqliteOutbox(file);
      const std::string record = levelRecord();
      // Full by whichever limit comes first: the first drop says so.
      while (outbox->dropped() == 0) outbox->append(record);
    }
    ~Template() {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
  };
  static const Template full;
  return full.file;
}

std::unique_ptr<engine::Outbox> openOutbox(const bench::QuietProgressFolder& data, bool full) {
  const fs::path file = data.path() / "outbox.sqlite";
  if (full) fs::copy_file(fullOutboxFile(), file, fs::copy_options::overwrite_existing);
  return engine::openSqliteOutbox(file);
}

// Microsecond counters of the times, one per call.
void callTimeCounters(benchmark::State& state, std::vector<double> seconds) {
  if (seconds.empty()) return;
  std::sort(seconds.begin(), seconds.end());
  state.counters["median_us"] = seconds[seconds.size() / 2] * 1e6;
  state.counters["p99_us"] = seconds[std::min(seconds.size() - 1, seconds.size() * 99 / 100)] * 1e6;
  state.counters["max_us"] = seconds.back() * 1e6;
  const auto slow = std::count_if(seconds.begin(), seconds.end(), [](double s) { return s > 1e-3; });
  state.counters["over_1ms_per_1000"] = 1000.0 * static_cast<double>(slow) / static_cast<double>(seconds.size());
}

template <class Call>
void timeEach(benchmark::State& state, Call&& call) {
  std::vector<double> seconds;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    call();
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  callTimeCounters(state, std::move(seconds));
}

void BM_OutboxAppend(benchmark::State& state) {
  const bool full = state.range(0) != 0;
  bench::QuietProgressFolder data(full ? "outbox-full" : "outbox-empty");
  {
    auto outbox = openOutbox(data, full);
    const std::string record = levelRecord();
    const std::int64_t droppedBefore = outbox->dropped();
    timeEach(state, [&] { outbox->append(record); });
    if (full && outbox->dropped() - droppedBefore < static_cast<std::int64_t>(state.iterations())) {
      state.SkipWithError("the full outbox did not drop a record with every append");
    }
    state.counters["records"] = static_cast<double>(outbox->count());
  }
}
BENCHMARK(BM_OutboxAppend)->ArgName("full")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ReportOnAFullOutbox(benchmark::State& state) {
  bench::QuietProgressFolder data("outbox-report");
  engine::Reporting reporting(openOutbox(data, true), [] { return 42.5; }, {});
  reporting.setConsent(true);
  const engine::ReportEvent event = levelEvent();
  timeEach(state, [&] { reporting.report(event); });
}
BENCHMARK(BM_ReportOnAFullOutbox)->Unit(benchmark::kMicrosecond);

}  // namespace
