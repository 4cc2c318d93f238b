// The progress store: one committed write (WAL, synchronous=FULL) and one read.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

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
