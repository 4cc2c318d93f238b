// The gameplay scene as the player meets it: the corridor built from the
// largest shipped record, and a frame of the scene while the rider rides.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"
#include "game/progress/level_generate.h"
#include "game/rider/skate_board.h"

namespace {

constexpr int kLargestRecord = 3;

// A runtime with the game's services, its progress in a fresh folder, on the
// given level, with "School" open and past its first frame.
struct School {
  bench::QuietProgressFolder data{"school"};
  engine::Runtime runtime;

  explicit School(int level) {
    bench::prepareGame(runtime, data.path(), level);
    runtime.loadScene("School");
    runtime.frame(1.0f / 60.0f);
  }
};

void BM_BuildLargestShippedRecord(benchmark::State& state) {
  School school(kLargestRecord);
  game::LevelGenerate* builder = game::LevelGenerate::instante;
  if (!builder || !builder->Level) {
    state.SkipWithError("the track builder did not build the level");
    return;
  }
  for (auto _ : state) {
    builder->Level->destroyImmediate();
    try {
      builder->importLevel();
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    benchmark::DoNotOptimize(builder->wordpos.z);
  }
}
BENCHMARK(BM_BuildLargestShippedRecord)->Unit(benchmark::kMillisecond);

void BM_SchoolFrameWhileRiding(benchmark::State& state) {
  School school(kLargestRecord);
  game::SkateBoard* rider = game::SkateBoard::instante;
  if (!rider) {
    state.SkipWithError("no rider in the scene");
    return;
  }
  rider->GameEnd = false;
  for (int i = 0; i < 30; ++i) school.runtime.frame(1.0f / 60.0f);
  for (auto _ : state) {
    // Keep him riding: a crash or the finish would stop the work measured.
    if (rider->GameEnd) {
      state.SkipWithError("the rider stopped riding");
      return;
    }
    school.runtime.frame(1.0f / 60.0f);
  }
}
BENCHMARK(BM_SchoolFrameWhileRiding)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
