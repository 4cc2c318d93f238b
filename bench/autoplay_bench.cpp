// A whole level played by the autoplay at the fixed frame time, from the
// scene load to its outcome's control: how many game seconds are simulated
// per wall second on one core (realtime_x), on the first record, a short one
// and the largest.
#include <benchmark/benchmark.h>

#include "app/autoplay.h"
#include "bench/bench_support.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

void BM_Autoplay(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const bench::QuietProgressFolder data("autoplay");
  double gameSeconds = 0.0;
  bool complete = true;
  for (auto _ : state) {
    state.PauseTiming();
    data.reset();
    {
      engine::Runtime runtime;
      bench::prepareGame(runtime, data.path(), level);
      auto bot = game::Autoplay::attach(runtime, game::AutoplaySettings{});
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
  if (!complete) state.SkipWithError("the autoplay did not complete the level");
  state.counters["realtime_x"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
  state.counters["game_seconds"] = benchmark::Counter(gameSeconds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Autoplay)->Arg(1)->Arg(3)->Arg(bench::kLargestRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
