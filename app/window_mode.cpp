#include "app/window_mode.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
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
    if (!input_ || !keyNamed(name, key)) return;
    if (down) {
      input_->keyDown(key);
    } else {
      input_->keyUp(key);
    }
  }

 private:
  static int pointer(int id) { return id == engine::PointerSink::kMouse ? engine::Input::kMouse : id; }
  static bool keyNamed(std::string_view name, engine::Key& key) {
    struct Named {
      std::string_view name;
      engine::Key key;
    };
    static constexpr Named kKeys[] = {
        {"Left", engine::Key::Left},     {"Right", engine::Key::Right},   {"Up", engine::Key::Up},
        {"Down", engine::Key::Down},     {"A", engine::Key::A},           {"D", engine::Key::D},
        {"W", engine::Key::W},           {"S", engine::Key::S},           {"Space", engine::Key::Space},
        {"Escape", engine::Key::Escape}, {"AC Back", engine::Key::Escape}};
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

  template <class T>
  static void summarise(std::ostream& out, const char* what, std::vector<T> values) {
    std::sort(values.begin(), values.end());
    out << what << " per frame: median " << values[values.size() / 2] << ", max " << values.back();
  }
  void print(std::ostream& out) const {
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

// Removes a stage callback when the window mode ends: it refers to the
// renderer, which ends with it.
struct StageGuard {
  engine::Runtime& runtime;
  int id;
  ~StageGuard() { runtime.removeStage(id); }
};

}  // namespace

int runWindowMode(const Options& options, engine::Runtime& runtime, const std::filesystem::path& assets,
                  std::ostream& out, std::ostream& err, FrameStep step) {
  const bool screenshot = options.screenshot.has_value();
  if (!step) {
    step = [](engine::Runtime& r, float dt) {
      r.frame(dt);
      return true;
    };
  }

  engine::WindowSettings settings;
  // A screenshot is a tool run: no window on the desktop, and frames as fast
  // as they come, whatever has the focus.
  settings.hidden = screenshot;
  settings.pace = !screenshot;
  settings.pauseWhenInactive = !screenshot;
  settings.targetFrameRate = runtime.targetFrameRate();
  engine::Window window;
  if (!window.open(settings)) {
    const char* driver = SDL_GetCurrentVideoDriver();
    err << "skater: cannot open the game window with an OpenGL ES 3.0 context (video driver "
        << (driver ? driver : "none") << "; " << SDL_GetError() << "); pass --headless to run without a window\n";
    return 1;
  }
  engine::Renderer renderer(assets.string());
  if (!renderer.init()) {
    err << "skater: the renderer cannot start on this OpenGL ES context; pass --headless to run without a window\n";
    return 1;
  }

  engine::Input* input = runtime.find<engine::Input>();
  engine::UiSystem* ui = runtime.find<engine::UiSystem>();
  auto resized = [&](int width, int height) {
    renderer.resize(width, height);
    const engine::Vec2 screen(static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1)));
    if (input) input->setScreenSize(screen);
    if (ui) ui->setScreenSize(screen);
  };
  resized(window.drawableWidth(), window.drawableHeight());
  window.setResizeListener(resized);

  InputFeed feed(input);
  window.setPointerSink(&feed);
  window.setPauseListener([&runtime](bool paused) {
    engine::AudioDevice* audio = runtime.find<engine::AudioDevice>();
    if (!audio) return;
    if (paused) {
      audio->pauseAll();
    } else {
      audio->resumeAll();
    }
  });

  FrameCounts counts;
  const StageGuard render{runtime, runtime.addStage(engine::Stage::Render, [&](float) {
                            renderer.render(runtime);
                            if (options.stats) {
                              counts.drawCalls.push_back(renderer.stats().drawCalls);
                              counts.triangles.push_back(renderer.stats().triangles);
                            }
                          })};

  const bool counted = screenshot || options.framesGiven;
  std::uint64_t frames = 0;
  bool wrote = false;
  window.setFrameFunction([&](float measured) {
    const bool more = step(runtime, screenshot ? options.dt : measured);
    ++frames;
    window.setTargetFrameRate(runtime.targetFrameRate());
    // The last frame is still in the back buffer: the swap comes after this.
    if (screenshot && frames == options.frames) wrote = renderer.screenshot(options.screenshot->string());
    if (!more || (counted && frames >= options.frames)) window.requestQuit();
  });
  if (!counted || options.frames > 0) window.run();
  window.setFrameFunction(nullptr);

  if (options.stats) counts.print(out);
  if (screenshot) {
    if (!wrote) {
      err << "skater: the screenshot " << options.screenshot->string() << " could not be written\n";
      return 1;
    }
    out << "skater: wrote " << options.screenshot->string() << " (" << renderer.width() << " x " << renderer.height()
        << ") after " << frames << " frames\n";
  }
  out << "skater: ran " << runtime.frameCount() << " frames, " << runtime.time() << " s of game time\n";
  return 0;
}

}  // namespace app
