// The cost of the frame loop itself: one frame of a scene of 2,000 objects of
// which 200 carry a behaviour.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/runtime.h"

namespace {

constexpr int kObjects = 2000;
constexpr int kBehaviours = 200;
constexpr int kRoots = 20;

// Spins its object a little and counts its calls, as a prop would.
class Spinner : public engine::Cloneable<Spinner, engine::Behaviour> {
 public:
  void onFrame() override {
    angle_ += 90.0f * runtime().deltaTime();
    if (angle_ >= 360.0f) angle_ -= 360.0f;
    object().setLocalPosition(engine::Vec3(0.0f, angle_ * 0.001f, 0.0f));
    ++calls;
  }
  long long calls = 0;

 private:
  float angle_ = 0.0f;
};

// kRoots roots, each with a chain of nested groups of children; one object in
// ten carries a behaviour (never a root).
void buildCorridor(engine::Scene& scene) {
  constexpr int perRoot = kObjects / kRoots;
  constexpr int every = kObjects / kBehaviours;
  for (int r = 0; r < kRoots; ++r) {
    engine::SceneObject* parent = &scene.createObject("Segment " + std::to_string(r));
    for (int i = 1; i < perRoot; ++i) {
      engine::SceneObject& o = scene.createObject("Prop", "Untagged", parent);
      if (i % every == every / 2) o.addComponent<Spinner>();
      if (i % 10 == 0) parent = &o;
    }
  }
}

void BM_FrameOf2000ObjectsWith200Behaviours(benchmark::State& state) {
  engine::Runtime runtime;
  runtime.registerScene("Corridor", buildCorridor);
  runtime.loadScene("Corridor");
  runtime.frame(1.0f / 60.0f);  // first frames
  std::vector<Spinner*> spinners;
  long long objects = 0;
  runtime.activeScene()->forEachObject([&](engine::SceneObject& o) {
    ++objects;
    if (auto* s = o.getComponent<Spinner>()) spinners.push_back(s);
  });
  if (objects != kObjects || spinners.size() != kBehaviours) {
    state.SkipWithError("the scene does not hold 2,000 objects and 200 behaviours");
    return;
  }
  for (auto _ : state) {
    runtime.frame(1.0f / 60.0f);
  }
  long long calls = 0;
  for (Spinner* s : spinners) calls += s->calls;
  if (calls != static_cast<long long>(kBehaviours) * static_cast<long long>(state.iterations() + 1)) {
    state.SkipWithError("a behaviour missed a frame");
  }
  state.counters["time_per_behaviour_call"] =
      benchmark::Counter(static_cast<double>(kBehaviours) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameOf2000ObjectsWith200Behaviours)->Name("one frame of 2,000 scene objects carrying 200 behaviours");

}  // namespace
