/*
 * Runs the game in an SDL window. Opening it ties the window's callbacks to the runtime, input,
 * UI, renderer and sound; after that each frame() lets the window call the step function, which by
 * default runs one runtime frame, and the drawing happens in that frame's Render stage. The
 * callbacks share one State by reference. Calls go in the order open, frame until it returns
 * false, then finish, as in runWindowMode.
 */
#include "app/window_mode.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/device.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"
#include "engine/window/window.h"

namespace app {

namespace {

// The window's pointers and keys, queued into the engine's input. Both count
// drawable pixels from the bottom-left corner.
class InputFeed : public engine::PointerSink {
 public:
  // `input` may be null, as open() passes on whatever the runtime's find gave; events are then
  // dropped.
  explicit InputFeed(engine::Input* input) : input_(input) {}

  void pointerDown(int id, engine::Vec2 position) override {
    if (input_) input_->pointerDown(pointer(id), position);
  }
  void pointerMove(int id, engine::Vec2 position) override {
    if (input_) input_->pointerMove(pointer(id), position);
  }
  void pointerUp(int id, engine::Vec2 position) override {
    if (input_) input_->pointerUp(pointer(id), position);
  }
  void key(std::string_view name, bool down) override {
    engine::Key key;
    // Keys outside the table below are ignored.
    if (!input_ || !keyNamed(name, key)) return;
    if (down) {
      input_->keyDown(key);
    } else {
      input_->keyUp(key);
    }
  }

 private:
  // The window and the input each have their own id for the mouse; other ids pass unchanged.
  static int pointer(int id) { return id == engine::PointerSink::kMouse ? engine::Input::kMouse : id; }
  static bool keyNamed(std::string_view name, engine::Key& key) {
    struct Named {
      std::string_view name;
      engine::Key key;
    };
    // Matched exactly, case included. "AC Back" is SDL's name for the back key, as on Android, and
    // acts as Escape.
    static constexpr Named kKeys[] = {
        {"Left", engine::Key::Left},   {"Right", engine::Key::Right},   {"Up", engine::Key::Up},
        {"Down", engine::Key::Down},   {"A", engine::Key::A},           {"D", engine::Key::D},
        {"W", engine::Key::W},         {"S", engine::Key::S},           {"P", engine::Key::P},
        {"Space", engine::Key::Space}, {"Escape", engine::Key::Escape}, {"AC Back", engine::Key::Escape}};
    for (const Named& k : kKeys) {
      if (k.name == name) {
        key = k.key;
        return true;
      }
    }
    return false;
  }

  engine::Input* input_;
};

// Draw calls and triangles of every rendered frame, for --stats.
struct FrameCounts {
  std::vector<int> drawCalls;
  std::vector<std::int64_t> triangles;

  // Takes a copy, so sorting leaves the recorded order alone. `values` must not be empty. With an
  // even count the median is the upper of the middle two: of 4 values, index 2, the third
  // smallest.
  template <class T>
  static void summarise(std::ostream& out, const char* what, std::vector<T> values) {
    std::sort(values.begin(), values.end());
    out << what << " per frame: median " << values[values.size() / 2] << ", max " << values.back();
  }
  void print(std::ostream& out) const {
    // Both lists grow together in render(), so checking one covers both and keeps summarise() from
    // an empty list.
    if (drawCalls.empty()) {
      out << "skater: no frame was drawn\n";
      return;
    }
    out << "skater: ";
    summarise(out, "draw calls", drawCalls);
    out << "; ";
    summarise(out, "triangles", triangles);
    out << " (" << drawCalls.size() << " frames)\n";
  }
};

}  // namespace

struct WindowMode::State {
  const Options& options;
  engine::Runtime& runtime;
  FrameStep step;
  bool screenshot;
  // Declared before the renderer: GL goes away after the renderer's objects.
  engine::Window window;
  engine::Renderer renderer;
  engine::Input* input = nullptr;
  engine::UiSystem* ui = nullptr;
  std::unique_ptr<InputFeed> feed;
  FrameCounts counts;
  // The id that removes the stage again; -1 until open() has added it.
  int renderStage = -1;
  bool opened = false;
  // Steps run so far, counted here and apart from the runtime's own frame count.
  std::uint64_t frames = 0;
  bool wrote = false;

  State(const Options& o, engine::Runtime& r, const std::filesystem::path& assets, FrameStep s)
      : options(o), runtime(r), step(std::move(s)), screenshot(o.screenshot.has_value()), renderer(assets.string()) {}

  void resized(int width, int height) {
    renderer.resize(width, height);
    // Input and UI get at least 1 x 1, even when the window reports 0 x 0.
    const engine::Vec2 screen(static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1)));
    if (input) input->setScreenSize(screen);
    if (ui) ui->setScreenSize(screen);
  }

  void paused(bool on) {
    // The game hears it too: a ride under way pauses behind its pause panel.
    runtime.hostPaused(on);
    engine::AudioDevice* audio = runtime.find<engine::AudioDevice>();
    if (!audio) return;
    if (on) {
      audio->pauseAll();
    } else if (!runtime.paused()) {
      // A game that paused itself keeps its sound still until it resumes.
      audio->resumeAll();
    }
  }

  void render() {
    renderer.render(runtime);
    if (options.stats) {
      counts.drawCalls.push_back(renderer.stats().drawCalls);
      counts.triangles.push_back(renderer.stats().triangles);
    }
  }

  // Whether `options.frames` limits the run; without a screenshot or a given count it goes on
  // until the step or the window ends it.
  bool counted() const { return screenshot || options.framesGiven; }

  void runStep(float measured) {
    // A screenshot run advances by the fixed `options.dt`, so the picture doesn't depend on how
    // fast the machine drew the frames before it.
    const bool more = step(runtime, screenshot ? options.dt : measured);
    // Counted before the comparisons below: with `options.frames` at 3, the third step takes the
    // screenshot and then asks to quit.
    ++frames;
    // Passed on after every step, as the game may have changed its target rate during it.
    window.setTargetFrameRate(runtime.targetFrameRate());
    // The last frame is still in the back buffer: the swap comes after this.
    if (screenshot && frames == options.frames) wrote = renderer.screenshot(options.screenshot->string());
    if (!more || (counted() && frames >= options.frames)) window.requestQuit();
  }
};

WindowMode::WindowMode(const Options& options, engine::Runtime& runtime, const std::filesystem::path& assets,
                       FrameStep step) {
  // An empty step gets the plain one, which never ends the run by itself.
  if (!step) {
    step = [](engine::Runtime& r, float dt) {
      r.frame(dt);
      return true;
    };
  }
  state_ = std::make_unique<State>(options, runtime, assets, std::move(step));
}

// The stage's callback captures the State, which is freed here while the runtime lives on, so the
// stage has to go first. The id is still -1 if open() failed or was not called.
WindowMode::~WindowMode() {
  // The render stage refers to the renderer, which ends with this.
  if (state_->renderStage >= 0) state_->runtime.removeStage(state_->renderStage);
}

// The window comes first because the renderer needs its OpenGL context. On failure the reason goes
// to `err` and `opened` stays false, so frame() refuses to run.
bool WindowMode::open(std::ostream& err) {
  State& s = *state_;
  engine::WindowSettings settings;
  // A screenshot is a tool run: no window on the desktop, and frames as fast
  // as they come, whatever has the focus.
  settings.hidden = s.screenshot;
  settings.pacing = s.screenshot ? engine::Pacing::None : engine::Pacing::Wait;
  settings.pauseWhenInactive = !s.screenshot;
  settings.targetFrameRate = s.runtime.targetFrameRate();
#ifdef __EMSCRIPTEN__
  // The page's animation callback calls at the display's refresh; waiting
  // would block it.
  settings.pacing = engine::Pacing::Skip;
#endif
  if (!s.window.open(settings)) {
    const char* driver = SDL_GetCurrentVideoDriver();
    err << "skater: cannot open the game window with an OpenGL ES 3.0 context (video driver "
        << (driver ? driver : "none") << "; " << SDL_GetError() << "); pass --headless to run without a window\n";
    return false;
  }
  if (!s.renderer.init()) {
    err << "skater: the renderer cannot start on this OpenGL ES context; pass --headless to run without a window\n";
    return false;
  }
  // Looked up before resized(), which hands both their first screen size; the listener set after
  // it covers later changes only. Either may be null.
  s.input = s.runtime.find<engine::Input>();
  s.ui = s.runtime.find<engine::UiSystem>();
  s.resized(s.window.drawableWidth(), s.window.drawableHeight());
  s.window.setResizeListener([&s](int width, int height) { s.resized(width, height); });
  s.feed = std::make_unique<InputFeed>(s.input);
  s.window.setPointerSink(s.feed.get());
  s.window.setPauseListener([&s](bool paused) { s.paused(paused); });
  s.renderStage = s.runtime.addStage(engine::Stage::Render, [&s](float) { s.render(); });
  s.window.setFrameFunction([&s](float dt) { s.runStep(dt); });
  s.opened = true;
  return true;
}

bool WindowMode::frame() {
  State& s = *state_;
  // With a count of 0 this stops before the first step.
  if (!s.opened || (s.counted() && s.frames >= s.options.frames)) return false;
  // True while the window stays open, even when a pause means that no step ran.
  return s.window.runFrame();
}

// Returns 1 only when a screenshot was asked for and not written. The message tells the two cases
// apart: 3 steps of 5 means the frame was not reached, 5 of 5 that writing failed.
int WindowMode::finish(std::ostream& out, std::ostream& err) {
  State& s = *state_;
  // From here on the window can't step the game any more.
  s.window.setFrameFunction(nullptr);
  if (s.options.stats) s.counts.print(out);
  if (s.screenshot) {
    if (!s.wrote) {
      err << "skater: no screenshot: " << s.options.screenshot->string()
          << (s.frames < s.options.frames ? " was not reached (the run ended after " + std::to_string(s.frames) +
                                                " of " + std::to_string(s.options.frames) + " frames)"
                                          : " could not be written")
          << "\n";
      return 1;
    }
    out << "skater: wrote " << s.options.screenshot->string() << " (" << s.renderer.width() << " x "
        << s.renderer.height() << ") after " << s.frames << " frames\n";
  }
  out << "skater: ran " << s.runtime.frameCount() << " frames, " << s.runtime.time() << " s of game time\n";
  return 0;
}

engine::Window& WindowMode::window() { return state_->window; }
engine::Renderer& WindowMode::renderer() { return state_->renderer; }
std::uint64_t WindowMode::frames() const { return state_->frames; }

// Returns 1 if the window or renderer can't start, otherwise finish()'s result. `mode` ends with
// the call and takes its render stage out of the runtime, which stays the caller's.
int runWindowMode(const Options& options, engine::Runtime& runtime, const std::filesystem::path& assets,
                  std::ostream& out, std::ostream& err, FrameStep step) {
  WindowMode mode(options, runtime, assets, std::move(step));
  if (!mode.open(err)) return 1;
  while (mode.frame()) {
  }
  return mode.finish(out, err);
}

}  // namespace app
