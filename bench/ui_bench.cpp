// The HUD's per-frame costs: one press hit-tested through a canvas the size
// of a busy HUD, and one tween stage with many flying images at once.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/runtime.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace {

using namespace engine;

class Target : public Cloneable<Target, Behaviour> {
 public:
  Target() { bind("Press", &Target::Press); }
  Target(const Target&) = default;
  void Press() { ++presses; }
  long long presses = 0;
};

// 20 panels of 15 letter boxes (an image with a label), each box a button:
// 620 UI objects, the press lands on the last panel's last box.
void BM_UiPressThroughHud(benchmark::State& state) {
  Runtime rt;
  Target* target = nullptr;
  rt.registerScene("Hud", [&](Scene& s) {
    SceneObject& canvas = s.createObject("Canvas");
    canvas.addComponent<Canvas>(Vec2(540.0f, 960.0f));
    target = &s.createObject("Manager").addComponent<Target>();
    for (int p = 0; p < 20; ++p) {
      SceneObject& panel = s.createObject("Panel " + std::to_string(p), "Untagged", &canvas);
      rectOf(panel).set(Vec2(0.5f), Vec2(0.5f), Vec2(500.0f, 60.0f), Vec2(0.0f, -400.0f + 40.0f * p));
      for (int i = 0; i < 15; ++i) {
        SceneObject& box = s.createObject("A", "Selected", &panel);
        rectOf(box).set(Vec2(0.0f, 0.5f), Vec2(0.5f), Vec2(30.0f), Vec2(20.0f + 32.0f * i, 0.0f));
        box.addComponent<UiImage>(Sprite("grey"));
        box.addComponent<Button>().bind(*target, "Press");
        SceneObject& label = s.createObject("Label", "Untagged", &box);
        rectOf(label).setAnchors(Vec2(0.0f), Vec2(1.0f));
        label.addComponent<Text>("A");
      }
    }
  });
  rt.loadScene("Hud");
  UiSystem& ui = UiSystem::install(rt, Vec2(1080.0f, 1920.0f));
  const Vec2 point = Vec2(540.0f, 960.0f) + 2.0f * Vec2(-250.0f + 20.0f + 32.0f * 14, -400.0f + 40.0f * 19);
  for (auto _ : state) benchmark::DoNotOptimize(ui.pressAt(point));
  if (target->presses == 0) state.SkipWithError("the press missed");
}
BENCHMARK(BM_UiPressThroughHud)->Unit(benchmark::kMicrosecond);

// One tween stage with `n` move tweens and `n` scale tweens running.
void BM_TweenStage(benchmark::State& state) {
  Runtime rt;
  const int n = static_cast<int>(state.range(0));
  rt.registerScene("S", [&](Scene& s) {
    for (int i = 0; i < n; ++i) s.createObject("Diamond " + std::to_string(i));
  });
  rt.loadScene("S");
  for (auto& o : rt.activeScene()->roots()) {
    tween::move(*o, Vec3(100.0f, 50.0f, 0.0f), 1e6f);
    tween::scale(*o, 0.8f, 1e6f);
  }
  rt.frame(1.0f / 60.0f);
  tween::TweenSystem& system = rt.get<tween::TweenSystem>();
  for (auto _ : state) system.step(1.0f / 60.0f);
  state.counters["tweens"] = static_cast<double>(system.activeCount());
}
BENCHMARK(BM_TweenStage)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
