#pragma once
// The game in a window: the renderer draws the open scene every frame, the
// window's pointer and key events feed the engine's input, the loop paces to
// the runtime's target frame rate, and audio and the clock stop while the
// window is in the background. With a screenshot file the window is hidden,
// frames run at the fixed frame time and the last one is written as a PNG.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>

#include "app/options.h"

namespace engine {
class Renderer;
class Runtime;
class Window;
}  // namespace engine

namespace app {

// Advances the game one frame of `dt` seconds (by default runtime.frame(dt),
// whose render stage draws it). False ends the run as a quit would.
using FrameStep = std::function<bool(engine::Runtime& runtime, float dt)>;

// The window loop in parts, for hosts that call each frame themselves (a
// browser's animation callback) and for tests. `options` and `runtime` must
// outlive it.
class WindowMode {
 public:
  WindowMode(const Options& options, engine::Runtime& runtime, const std::filesystem::path& assets,
             FrameStep step = {});
  ~WindowMode();
  WindowMode(const WindowMode&) = delete;
  WindowMode& operator=(const WindowMode&) = delete;

  // Opens the window and starts the renderer; false, with the reason on
  // `err`, when either cannot be had.
  bool open(std::ostream& err);
  // One frame: events, the step with its render (skipped while paused), the
  // swap and the wait for the frame's time. False once the run is over.
  bool frame();
  // The closing lines (--stats, the screenshot); the exit code.
  int finish(std::ostream& out, std::ostream& err);

  engine::Window& window();
  engine::Renderer& renderer();
  // Steps run so far.
  std::uint64_t frames() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Runs the open scene of `runtime` in a window until the player closes it,
// `step` returns false, or (when --frames was given, and always with
// --screenshot) the frames have run. Fonts come from `assets`. Returns the
// exit code: non-zero, with the reason on `err`, when no window, GL ES 3
// context or renderer can be had, or the screenshot cannot be written.
int runWindowMode(const Options& options, engine::Runtime& runtime, const std::filesystem::path& assets,
                  std::ostream& out, std::ostream& err, FrameStep step = {});

}  // namespace app
