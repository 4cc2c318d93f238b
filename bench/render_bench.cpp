// Rendering: one frame of a corridor of ~1,500 meshes (10 distinct shapes,
// letter cubes among them) under a HUD, and one frame of the School scene of
// the largest shipped record while the rider rides, at 540 x 960 on a hidden
// window, swap included.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "engine/window/window.h"
#include "game/rider/skate_board.h"
#include "game/scenes/scenes.h"

using namespace engine;

namespace {

// The lambda's result is cached whether or not the window opened, so a failed open is not tried
// again: each benchmark that asks gets the same nullptr and skips. The window is left open at the
// end of the run, with no owner to delete it.
Window* benchWindow() {
  // Kept for the whole run: the GL driver loads once.
  static Window* window = [] {
    // SDL picks its video driver when the video subsystem starts, so the hint has to be set before
    // open().
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    auto* w = new Window;
    WindowSettings s;
    s.hidden = true;
    // A wait for frame pacing inside runFrame() would be counted as frame time.
    s.pacing = engine::Pacing::None;
    s.pauseWhenInactive = false;
    if (!w->open(s)) {
      delete w;
      return static_cast<Window*>(nullptr);
    }
    return w;
  }();
  return window;
}

// A renderer drawing into the benchmark window, or nullptr (the benchmark
// skipped, saying why).
std::unique_ptr<Renderer> benchRenderer(benchmark::State& state, Window*& window) {
  // Written before any check, so a non-null renderer implies a non-null window. Both benchmarks
  // rely on this: they test only the renderer, then dereference the window.
  window = benchWindow();
  if (!window) {
    state.SkipWithError("no GL ES 3 context");
    return nullptr;
  }
  auto renderer = std::make_unique<Renderer>(SKATER_ASSETS_DIR);
  if (!renderer->init()) {
    state.SkipWithError("renderer init failed");
    return nullptr;
  }
  renderer->resize(window->drawableWidth(), window->drawableHeight());
  return renderer;
}

// One frame of the window, timed as the benchmark's iteration.
double timedFrame(benchmark::State& state, Window& window) {
  // The span covers the whole runFrame() call, including the frame function the benchmark
  // installed. Both counter values become doubles before the division; in integers, 16 ms at a
  // frequency of 1,000,000,000 would come out as 0 seconds.
  const Uint64 start = SDL_GetPerformanceCounter();
  window.runFrame();
  const double seconds =
      static_cast<double>(SDL_GetPerformanceCounter() - start) / static_cast<double>(SDL_GetPerformanceFrequency());
  // UseManualTime() makes the library report this value in place of its own clock, so each pass of
  // a benchmark loop has to set it once.
  state.SetIterationTime(seconds);
  return seconds;
}

// Shapes repeat in the order of `meshes`, so a count of 1,500 gives 150 of each. The indices 3 and
// 8 tested below are positions in that list and must follow it if it is reordered.
void buildCorridor(Scene& scene, int count) {
  const GlyphCube letterCube = makeGlyphCube("A");
  const std::vector<MeshPtr> meshes = {
      makeBox(),
      makeBox(Vec3(1, 2, 0.3f)),
      makeRoundedBox(Vec3(1), 0.1f, 3),
      letterCube.mesh,
      makeCapsule(),
      makeCylinder(0.4f, 1.0f, 20),
      makeSphere(0.5f, 16, 12),
      makeDiamond(),
      makeBox(Vec3(6, 0.2f, 4)),
      makeRoundedBox(Vec3(2, 1, 1), 0.2f, 2),
  };
  const char* letters[] = {"K", "E", "L", "İ", "M", "Ş", "Ğ", "Ü"};
  // The fixed seed gives the same positions, turns and colours on each run, which keeps timings
  // comparable.
  Random random(7);
  for (int i = 0; i < count; ++i) {
    const int kind = i % static_cast<int>(meshes.size());
    SceneObject& o = scene.createObject("Prop");
    const float z = -static_cast<float>(i) * 0.12f;
    // Kind 8 is the wide, flat 6 x 0.2 x 4 box, set low at y = -0.1 like a piece of floor; the
    // other shapes are centred at 0.5.
    o.setLocalPosition(Vec3(random.range(-2.5f, 2.5f), kind == 8 ? -0.1f : 0.5f, z));
    o.setLocalRotation(fromEulerDegrees(Vec3(0, random.range(0.0f, 360.0f), 0)));
    Material m{Vec4(random.range(0.2f, 1.0f), random.range(0.2f, 1.0f), random.range(0.2f, 1.0f), 1.0f), "", false};
    auto& r = o.addComponent<MeshRenderer>(meshes[static_cast<std::size_t>(kind)], m);
    // Only the letter cube takes a glyph. Its i runs 3, 13, 23, 33, ..., so i % 8 gives 3, 5, 7, 1
    // and repeats: the cubes show İ, Ş, Ü and E in turn.
    if (kind == 3) r.glyph = letters[i % 8];
  }
}

// A HUD of the usual size: a letter panel of eight boxes with letters, two
// bars with fills, counters and icons.
void buildHud(Scene& scene) {
  SceneObject& canvas = scene.createObject("Canvas");
  canvas.addComponent<Canvas>(Vec2(540, 960));
  // Each element is a direct child of the canvas, so `at` is an offset in canvas units and not
  // relative to the panel it appears on.
  auto element = [&](Vec2 size, Vec2 at) -> SceneObject& {
    SceneObject& o = scene.createObject("UI", "Untagged", &canvas);
    rectOf(o).set(Vec2(0.5f), Vec2(0.5f), size, at);
    return o;
  };
  element(Vec2(520, 110), Vec2(0, 400)).addComponent<UiImage>(Sprite("panel")).colour = Vec4(1, 1, 1, 0.8f);
  const char* letters[] = {"K", "E", "L", "İ", "M", "E", "Ş", "Ğ"};
  for (int i = 0; i < 8; ++i) {
    // Centres run from -210 to 210 in steps of 60. With boxes 56 wide that leaves gaps of 4 and
    // spans -238 to 238, inside the 520 wide panel.
    SceneObject& box = element(Vec2(56, 64), Vec2(-210 + i * 60.0f, 400));
    box.addComponent<UiImage>(Sprite("panel")).colour = Vec4(0.3f, 0.3f, 0.35f, 1);
    SceneObject& letter = element(Vec2(56, 64), Vec2(-210 + i * 60.0f, 400));
    letter.addComponent<Text>(letters[i]).fontSize = 44;
  }
  for (int i = 0; i < 2; ++i) {
    element(Vec2(400, 28), Vec2(0, 320 - i * 40.0f)).addComponent<UiImage>(Sprite("bar")).colour = Vec4(0.2f);
    // The fill has the same rectangle as its background and is created after it. The two bars sit
    // at y = 320 and 280 and are filled to 0.4 and 0.7.
    auto& fill = element(Vec2(400, 28), Vec2(0, 320 - i * 40.0f)).addComponent<UiImage>(Sprite("bar"));
    fill.fill = UiImage::Fill::Horizontal;
    fill.setFillAmount(0.4f + 0.3f * i);
  }
  element(Vec2(48, 48), Vec2(-220, -420)).addComponent<UiImage>(Sprite("star"));
  element(Vec2(160, 48), Vec2(-110, -420)).addComponent<Text>("12345").fontSize = 36;
  for (int i = 0; i < 3; ++i)
    element(Vec2(40, 40), Vec2(140 + i * 44.0f, -420)).addComponent<UiImage>(Sprite("circle"));
}

void BM_RenderCorridorFrame(benchmark::State& state) {
  Window* window = nullptr;
  const auto drawing = benchRenderer(state, window);
  if (!drawing) return;
  Renderer& renderer = *drawing;
  // Declared after the renderer, so it is destroyed first.
  Runtime runtime;
  const int count = static_cast<int>(state.range(0));
  UiSystem::install(runtime,
                    Vec2(static_cast<float>(window->drawableWidth()), static_cast<float>(window->drawableHeight())));
  runtime.registerScene("Corridor", [&](Scene& s) {
    buildCorridor(s, count);
    buildHud(s);
    SceneObject& camera = s.createObject("Main Camera", "MainCamera");
    camera.setPosition(Vec3(0, 3.5f, 6));
    // The last of 1,500 props lies at z = -1499 * 0.12 = -179.88, about 186 units from the camera
    // and well within the far clip of 300.
    camera.setEulerAngles(Vec3(18, 180, 0));
    camera.addComponent<Camera>().farClip = 300.0f;
  });
  runtime.loadScene("Corridor");
  // Only render() is called, not runtime.frame(), so no game logic is timed and the scene is the
  // same in each iteration.
  window->setFrameFunction([&](float) { renderer.render(runtime); });
  std::vector<double> times;
  for (auto _ : state) times.push_back(timedFrame(state, *window));
  // The window outlives this function, while the frame function holds references to its locals, so
  // it has to be dropped before they go.
  window->setFrameFunction(nullptr);
  bench::frameTimeCounters(state, times);
  // Read once after the loop, which is enough because the scene does not change between frames.
  state.counters["draw_calls"] = renderer.stats().drawCalls;
  state.counters["triangles"] = static_cast<double>(renderer.stats().triangles);
  state.counters["culled"] = renderer.stats().culledInstances;
  state.counters["ui_quads"] = renderer.stats().uiQuads;
}
BENCHMARK(BM_RenderCorridorFrame)->Arg(1500)->UseManualTime()->Unit(benchmark::kMillisecond);

// The game's own frame: logic, physics, the 3D pass and the HUD, on the
// largest shipped record, from a tap on the start panel onward.
void BM_RenderSchoolFrame(benchmark::State& state) {
  Window* window = nullptr;
  const auto drawing = benchRenderer(state, window);
  if (!drawing) return;
  Renderer& renderer = *drawing;
  const Vec2 screen(static_cast<float>(window->drawableWidth()), static_cast<float>(window->drawableHeight()));

  const bench::QuietProgressFolder data("render-school");
  {
    // The inner block ends the runtime's life before the progress folder declared above it is
    // destroyed.
    Runtime runtime;
    bench::prepareGame(runtime, data.path(), bench::kLargestRecord);
    Input& input = runtime.get<Input>();
    // Input and UI get the same size, so the press at half the screen means the same point to
    // both.
    input.setScreenSize(screen);
    runtime.get<UiSystem>().setScreenSize(screen);
    runtime.addStage(Stage::Render, [&](float) { renderer.render(runtime); });
    runtime.loadScene("School");
    // A fixed step of 1/60 s advances the game equally per frame, however long the frame took to
    // draw. Drawing happens inside frame(), through the Render stage added above.
    window->setFrameFunction([&](float) { runtime.frame(1.0f / 60.0f); });
    // The scene gets one frame before the press, and the press gets a frame of its own before the
    // release, so the two are not handed over together.
    window->runFrame();
    input.pointerDown(Input::kMouse, screen * 0.5f);
    window->runFrame();
    input.pointerUp(Input::kMouse, screen * 0.5f);
    // Half a second of game time passes untimed before measuring starts.
    for (int i = 0; i < 30; ++i) window->runFrame();
    game::SkateBoard* rider = game::SkateBoard::instante;
    if (!rider || rider->GameEnd) {
      state.SkipWithError("the round did not start");
    } else {
      std::vector<double> times;
      double drawCalls = 0.0, triangles = 0.0;
      for (auto _ : state) {
        times.push_back(timedFrame(state, *window));
        // The view changes as the rider moves, so the highest count of any timed frame is kept
        // rather than the last.
        drawCalls = std::max(drawCalls, static_cast<double>(renderer.stats().drawCalls));
        triangles = std::max(triangles, static_cast<double>(renderer.stats().triangles));
      }
      bench::frameTimeCounters(state, times);
      state.counters["max_draw_calls"] = drawCalls;
      state.counters["max_triangles"] = triangles;
      // The round can end while frames are being timed; 0 here warns that some of the times may
      // belong to a finished round.
      state.counters["still_riding"] = rider->GameEnd ? 0.0 : 1.0;
    }
    window->setFrameFunction(nullptr);
  }
}
// A fixed 300 iterations, 5 seconds of game time, make each run cover the same stretch of the ride
// instead of a length chosen from the machine's speed.
BENCHMARK(BM_RenderSchoolFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
