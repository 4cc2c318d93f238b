#pragma once
// What the game's benchmarks share: a progress folder of their own, a runtime
// with the game's services on a chosen level, and frame-time counters.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/run.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/store/store.h"
#include "game/progress/store_keys.h"
#include "game/scenes/scenes.h"

namespace bench {

// The shipped level record with the most objects (2,972 under its level root
// once built, 463 colliders): the worst case for the game's benchmarks.
constexpr int kLargestRecord = 25;

// A folder of this process under the temporary folder: two bench runs at once
// never share one.
inline std::filesystem::path processFolder(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("skater-bench-" + std::to_string(getpid()) + "-" + name);
}

// A fresh, empty progress folder for one benchmark, removed afterwards; the
// debug log stays quiet meanwhile, so that it does not weigh on the timings.
class QuietProgressFolder {
 public:
  explicit QuietProgressFolder(const std::string& name) : path_(processFolder(name)) {
    engine::debug::setEcho(false);
    reset();
  }
  ~QuietProgressFolder() {
    std::filesystem::remove_all(path_);
    engine::debug::setEcho(true);
  }
  QuietProgressFolder(const QuietProgressFolder&) = delete;
  QuietProgressFolder& operator=(const QuietProgressFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void reset() const {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }

 private:
  std::filesystem::path path_;
};

// Gives the runtime the game's services with its progress in `data`, stores
// `level` as the level being played and registers the game's scenes.
inline void prepareGame(engine::Runtime& runtime, const std::filesystem::path& data, int level) {
  app::provideServices(runtime, data, SKATER_ASSETS_DIR);
  runtime.get<engine::store::KeyValueStore>().setInt(game::keys::LevelCount, level);
  game::registerScenes(runtime);
}

// The median and 99th-percentile of frame times in seconds, as millisecond counters.
inline void frameTimeCounters(benchmark::State& state, std::vector<double> seconds) {
  if (seconds.empty()) return;
  std::sort(seconds.begin(), seconds.end());
  state.counters["median_ms"] = seconds[seconds.size() / 2] * 1000.0;
  state.counters["p99_ms"] = seconds[std::min(seconds.size() - 1, seconds.size() * 99 / 100)] * 1000.0;
}

}  // namespace bench
