// The gameplay scene as the player meets it, on the largest shipped record:
// the corridor built from the record (with the physics step that takes it
// into the world), a frame of the scene while the rider rides, and the
// physics step of the real scene against Bullet's own share of it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

#include "bench/bench_support.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/autoplay/autoplay.h"
#include "game/progress/level_generate.h"
#include "game/rider/skate_board.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kDt = 1.0f / 60.0f;

// A runtime with the game's services, its progress in a fresh folder, on the
// given level, with "School" open and past its first frame. `beforeServices`
// runs on the bare runtime first.
struct School {
  bench::QuietProgressFolder data{"school"};
  engine::Runtime runtime;

  explicit School(int level, const std::function<void(engine::Runtime&)>& beforeServices = {}) {
    if (beforeServices) beforeServices(runtime);
    bench::prepareGame(runtime, data.path(), level);
    runtime.loadScene("School");
    runtime.frame(kDt);
  }
};

std::size_t countObjects(const engine::SceneObject& root) {
  std::size_t n = 1;
  for (const auto& child : root.children()) n += countObjects(*child);
  return n;
}

void BM_BuildLargestShippedRecord(benchmark::State& state) {
  School school(bench::kLargestRecord);
  game::LevelGenerate* builder = game::LevelGenerate::instante;
  if (!builder || !builder->Level) {
    state.SkipWithError("the track builder did not build the level");
    return;
  }
  engine::PhysicsWorld& physics = school.runtime.get<engine::PhysicsWorld>();
  for (auto _ : state) {
    // The removal of the last build goes untimed: what is measured is the
    // build alone, made as in the game once the last level's memory is free.
    state.PauseTiming();
    builder->Level->destroyImmediate();
    school.runtime.freeDestroyed();
    state.ResumeTiming();
    try {
      builder->importLevel();
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    // The first step puts the new colliders into Bullet.
    physics.step(school.runtime.fixedDeltaTime());
  }
  state.counters["level_objects"] = static_cast<double>(countObjects(*builder->Level));
  state.counters["colliders"] = static_cast<double>(physics.colliderCount());
}
BENCHMARK(BM_BuildLargestShippedRecord)->Unit(benchmark::kMillisecond);

void BM_SchoolFrameWhileRiding(benchmark::State& state) {
  School school(bench::kLargestRecord);
  game::SkateBoard* rider = game::SkateBoard::instante;
  if (!rider) {
    state.SkipWithError("no rider in the scene");
    return;
  }
  // The letters bot rides him past the obstacles and pedestrians, as a
  // player would: a crash or the finish would stop the work measured.
  auto bot = game::Autoplay::attach(school.runtime, game::AutoplaySettings{});
  for (int i = 0; i < 600 && rider->GameEnd; ++i) school.runtime.frame(kDt);
  for (int i = 0; i < 30; ++i) school.runtime.frame(kDt);
  for (auto _ : state) {
    if (rider->GameEnd) {
      state.SkipWithError("the rider stopped riding");
      break;
    }
    school.runtime.frame(kDt);
  }
  if (bot) bot->detach();
}
BENCHMARK(BM_SchoolFrameWhileRiding)->Unit(benchmark::kMicrosecond)->Iterations(300);

// Times the physics stage of every frame, and inside it Bullet's own step
// (its stepSimulation, bookkeeping included), so that the cost of our layer
// around Bullet shows as a ratio measured side by side.
class PhysicsStepClock : public engine::PhysicsWorld::BulletStepObserver {
 public:
  // The physics world's stage runs between these two: the first is added
  // before the world is made, the second after.
  void addStartStage(engine::Runtime& runtime) {
    runtime.addStage(engine::Stage::FixedStep, [this](float) { stepStart_ = Clock::now(); });
  }
  void addStopStage(engine::Runtime& runtime) {
    runtime.get<engine::PhysicsWorld>().setBulletStepObserver(this);
    runtime.addStage(engine::Stage::FixedStep, [this](float) {
      ourSeconds_ += std::chrono::duration<double>(Clock::now() - stepStart_).count();
      ++steps_;
    });
  }
  void bulletStepBegins() override { bulletStart_ = Clock::now(); }
  void bulletStepEnded() override {
    bulletSeconds_ += std::chrono::duration<double>(Clock::now() - bulletStart_).count();
  }

  double ourSeconds() const { return ourSeconds_; }
  double bulletSeconds() const { return bulletSeconds_; }
  long steps() const { return steps_; }

 private:
  Clock::time_point stepStart_;
  Clock::time_point bulletStart_;
  double ourSeconds_ = 0.0;
  double bulletSeconds_ = 0.0;
  long steps_ = 0;
};

// The physics step of "School" on the largest record: idle on the start
// panel (only the spinning pickups move), or riding with the autoplay's
// letters bot steering. Each iteration is one frame; the time counted is the
// physics stage's.
void BM_SchoolPhysicsStep(benchmark::State& state, bool riding) {
  PhysicsStepClock clock;
  School school(bench::kLargestRecord, [&](engine::Runtime& runtime) { clock.addStartStage(runtime); });
  clock.addStopStage(school.runtime);
  std::shared_ptr<game::Autoplay> bot;
  game::SkateBoard* rider = game::SkateBoard::instante;
  if (riding) {
    bot = game::Autoplay::attach(school.runtime, game::AutoplaySettings{});
    for (int i = 0; i < 600 && rider && rider->GameEnd; ++i) school.runtime.frame(kDt);
  }
  if (!rider || rider->GameEnd == riding) {
    state.SkipWithError(riding ? "the round did not start" : "the rider is not waiting on the start panel");
    return;
  }
  // Past the start of the ride (or of the idle scene) before counting.
  for (int i = 0; i < 60; ++i) school.runtime.frame(kDt);
  const double ourBefore = clock.ourSeconds();
  const double bulletBefore = clock.bulletSeconds();
  const long stepsBefore = clock.steps();
  for (auto _ : state) {
    const double before = clock.ourSeconds();
    school.runtime.frame(kDt);
    state.SetIterationTime(clock.ourSeconds() - before);
  }
  const double ours = clock.ourSeconds() - ourBefore;
  const double bullet = clock.bulletSeconds() - bulletBefore;
  const double steps = static_cast<double>(clock.steps() - stepsBefore);
  if (riding && rider->GameEnd) state.SkipWithError("the ride ended while it was measured");
  if (bot) bot->detach();
  state.counters["ratio_to_bullet"] = bullet > 0.0 ? ours / bullet : 0.0;
  state.counters["ours_us_per_step"] = steps > 0.0 ? ours / steps * 1e6 : 0.0;
  state.counters["bullet_us_per_step"] = steps > 0.0 ? bullet / steps * 1e6 : 0.0;
}
BENCHMARK_CAPTURE(BM_SchoolPhysicsStep, idle, false)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK_CAPTURE(BM_SchoolPhysicsStep, riding, true)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1800);

}  // namespace
