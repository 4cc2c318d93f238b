// The progress store: one committed write (WAL, synchronous=FULL), one read,
// opening, and a write that finds the file locked.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/store/store.h"

namespace {

namespace fs = std::filesystem;

fs::path benchFolder() { return fs::temp_directory_path() / ("skater-store-bench-" + std::to_string(getpid())); }

void BM_SqliteSetInt(benchmark::State& state) {
  const fs::path folder = benchFolder();
  {
    auto store = engine::store::openSqliteStore(folder / "progress.sqlite");
    int i = 0;
    for (auto _ : state) store->setInt("TotalDiamon", ++i);
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_SqliteSetInt)->Unit(benchmark::kMicrosecond);

void BM_SqliteGetInt(benchmark::State& state) {
  const fs::path folder = benchFolder();
  {
    auto store = engine::store::openSqliteStore(folder / "progress.sqlite");
    store->setInt("TotalDiamon", 120);
    for (auto _ : state) benchmark::DoNotOptimize(store->getInt("TotalDiamon", 0));
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_SqliteGetInt);

void BM_SqliteOpen(benchmark::State& state) {
  const fs::path folder = benchFolder();
  {
    auto store = engine::store::openSqliteStore(folder / "progress.sqlite");
    for (int i = 0; i < 20; ++i) store->setInt("key" + std::to_string(i), i);
  }
  for (auto _ : state) benchmark::DoNotOptimize(engine::store::openSqliteStore(folder / "progress.sqlite"));
  fs::remove_all(folder);
}
BENCHMARK(BM_SqliteOpen)->Unit(benchmark::kMicrosecond);

}  // namespace

// A write while another connection holds the write lock: it gives up within
// the store's short wait and keeps the value in memory, so a frame is held
// for a few milliseconds at most (it was the 2 s busy timeout).
void BM_SqliteSetIntWhileLocked(benchmark::State& state) {
  const fs::path folder = benchFolder();
  engine::debug::setEcho(false);
  {
    auto store = engine::store::openSqliteStore(folder / "progress.sqlite");
    sqlite3* other = nullptr;
    sqlite3_open((folder / "progress.sqlite").c_str(), &other);
    sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT OR REPLACE INTO kv VALUES('other', 1);", nullptr, nullptr, nullptr);
    int i = 0;
    for (auto _ : state) store->setInt("TotalDiamon", ++i);
    state.counters["waiting"] = static_cast<double>(store->waitingValues());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  }
  engine::debug::setEcho(true);
  fs::remove_all(folder);
}
BENCHMARK(BM_SqliteSetIntWhileLocked)->Unit(benchmark::kMillisecond);
