#pragma once
// The game in a window: the renderer draws the open scene every frame, the
// window's pointer and key events feed the engine's input, the loop paces to
// the runtime's target frame rate, and audio and the clock stop while the
// window is in the background. With a screenshot file the window is hidden,
// frames run at the fixed frame time and the last one is written as a PNG.
#include <filesystem>
#include <functional>
#include <iosfwd>

#include "app/options.h"

namespace engine {
class Runtime;
}

namespace app {

// Advances the game one frame of `dt` seconds (by default runtime.frame(dt),
// whose render stage draws it). False ends the run as a quit would.
using FrameStep = std::function<bool(engine::Runtime& runtime, float dt)>;

// Runs the open scene of `runtime` in a window until the player closes it,
// `step` returns false, or (when --frames was given, and always with
// --screenshot) the frames have run. Fonts come from `assets`. Returns the
// exit code: non-zero, with the reason on `err`, when no window, GL ES 3
// context or renderer can be had, or the screenshot cannot be written.
int runWindowMode(const Options& options, engine::Runtime& runtime, const std::filesystem::path& assets,
                  std::ostream& out, std::ostream& err, FrameStep step = {});

}  // namespace app
