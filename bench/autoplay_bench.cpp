// A whole level played by the autoplay at the fixed frame time, from the
// scene load to its outcome's control: how many game seconds are simulated
// per wall second on one core.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/autoplay.h"
#include "app/run.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/store/store.h"
#include "game/progress/player_prefs_data.h"
#include "game/scenes/scenes.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

void BM_AutoplayWholeLevel(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  engine::debug::setEcho(false);
  const std::filesystem::path data = std::filesystem::temp_directory_path() / "skater-bench-autoplay";
  double gameSeconds = 0.0;
  bool complete = true;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    {
      engine::Runtime runtime;
      app::provideServices(runtime, data, SKATER_ASSETS_DIR);
      runtime.get<engine::store::KeyValueStore>().setInt(game::PlayerPrefsData()._LevelCount, level);
      game::registerScenes(runtime);
      auto bot = app::Autoplay::attach(runtime, app::AutoplaySettings{});
      state.ResumeTiming();

      runtime.loadScene("School");
      const double before = runtime.time();
      // Ten game minutes bound the level; the bot gives up beyond them.
      while (!bot->finished()) runtime.frame(kDt);
      gameSeconds += runtime.time() - before;
      complete = complete && bot->failure().empty() && !bot->reports().empty() && bot->reports().back().complete;

      state.PauseTiming();
      bot->detach();
    }
    state.ResumeTiming();
  }
  std::filesystem::remove_all(data);
  engine::debug::setEcho(true);
  if (!complete) state.SkipWithError("the autoplay did not complete the level");
  state.counters["game_seconds_per_second"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
  state.counters["game_seconds"] = benchmark::Counter(gameSeconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AutoplayWholeLevel)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
