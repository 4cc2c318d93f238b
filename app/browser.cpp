#include "app/browser.h"

#include <emscripten.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/autoplay.h"
#include "app/game_status.h"
#include "app/reporting.h"
#include "app/run.h"
#include "app/window_mode.h"
#include "engine/core/runtime.h"
#include "game/scenes/scenes.h"

namespace app {

namespace {

// A frozen copy: nothing the page does with it reaches the game.
EM_JS(void, skater_publish_status, (const char* json),
      { Module["gameStatus"] = Object.freeze(JSON.parse(UTF8ToString(json))); });

struct Browser {
  Options options;
  std::unique_ptr<engine::Runtime> runtime;
  std::unique_ptr<WindowMode> mode;
  std::shared_ptr<game::Autoplay> bot;
  // Once the run is over: its exit code, given when the reported events
  // have gone out (or the time for them is up).
  std::optional<int> exitCode;
  double flushDeadline = 0.0;
};

// Lives on the heap until the page goes away: main() is left for good
// when the browser takes over the frames, and leaving it unwinds its stack.
Browser* browser = nullptr;

void publish(Browser& b) { skater_publish_status(statusJson(readStatus(*b.runtime)).c_str()); }

void stop(int code) {
  std::cout << std::flush;
  std::cerr << std::flush;
  emscripten_force_exit(code);
}

// Called at every refresh of the display; the window runs a game frame only
// when its time has come (engine::Pacing::Skip).
void frame() {
  Browser& b = *browser;
  try {
    if (b.exitCode) {
      if (!finishReportingStep(*b.runtime, b.flushDeadline)) stop(*b.exitCode);
      return;
    }
    const std::uint64_t before = b.mode->frames();
    const bool more = b.mode->frame();
    if (b.mode->frames() != before) publish(b);
    if (more) return;
    int code = b.mode->finish(std::cout, std::cerr);
    if (code == 0 && b.bot) code = closeAutoplay(*b.bot, autoplaySettings(b.options), *b.runtime, std::cout, std::cerr);
    b.exitCode = code;
    b.flushDeadline = finishReportingBy(*b.runtime);
  } catch (const std::exception& e) {
    // As main() does for the other runs: said, and the page told it stopped.
    std::cerr << "skater: stopped by an unexpected error: " << e.what() << std::endl;
    stop(1);
  }
}

}  // namespace

int runInBrowser(const Options& options, const std::filesystem::path& executable, std::ostream& out,
                 std::ostream& err) {
  if (browser) {
    err << "skater: the game is already running in this page\n";
    return 1;
  }
  auto b = std::make_unique<Browser>();
  b->options = options;
  const Options& o = b->options;
  std::error_code ec;
  const std::filesystem::path assets = assetsDir(o, executable);
  if (!std::filesystem::is_directory(assets, ec)) {
    err << "skater: the assets folder " << assets << " is not in the page's data\n";
    return 1;
  }

  engine::RuntimeSettings settings;
  settings.seed = o.seed;
  b->runtime = std::make_unique<engine::Runtime>(settings);
  engine::Runtime& runtime = *b->runtime;
  // The store is the page's localStorage, whatever the data folder.
  provideServices(runtime, std::filesystem::path(), assets, true);
  startReporting(runtime, o, {}, out);
  game::registerScenes(runtime);
  const std::string scene = o.scene.empty() ? std::string(game::kFirstScene) : o.scene;
  if (!runtime.hasScene(scene)) {
    err << "skater: there is no scene named \"" << scene << "\"\n";
    return 1;
  }
  out << "skater: scene \"" << scene << "\" in the page's window, seed " << o.seed << "\n"
      << "skater: progress in the page's localStorage\n"
      << "skater: assets from " << assets.string() << "\n"
      << std::flush;
  if (!runtime.loadScene(scene)) {
    err << "skater: scene \"" << scene << "\" could not be opened\n";
    return 1;
  }

  FrameStep step;
  if (o.autoplay) {
    const game::AutoplaySettings play = autoplaySettings(o);
    b->bot = game::Autoplay::attach(runtime, play,
                                    [](const game::LevelReport& r) { std::cout << reportLine(r) << std::endl; });
    if (!b->bot) {
      err << "skater: the autoplay needs the engine's input service\n";
      return 1;
    }
    b->options.framesGiven = false;  // the levels decide when the run ends
    announceAutoplay(play, out);
    step = [bot = b->bot.get()](engine::Runtime& r, float dt) {
      r.frame(dt);
      return !bot->finished();
    };
  }
  b->mode = std::make_unique<WindowMode>(b->options, runtime, assets, std::move(step));
  if (!b->mode->open(err)) return 1;

  browser = b.release();
  publish(*browser);
  // The browser's animation callback, at the display's refresh.
  emscripten_set_main_loop(frame, 0, 1);
  return 0;
}

}  // namespace app
