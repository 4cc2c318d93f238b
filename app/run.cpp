/*
 * Takes a run from its options to an exit code. run settles the data and assets folders, fills the
 * runtime with services, starts reporting on top of them, registers and loads the scene, and then
 * either hands over to the bot, shop or window mode or steps a fixed number of frames itself. The
 * level check and the outbox listing return before a runtime exists.
 */
#include "app/run.h"

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/autoplay.h"
#include "app/check_levels.h"
#include "app/dump_scene.h"
#include "app/reporting.h"
#include "app/window_mode.h"
#include "engine/audio/device.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/data/records.h"
#include "engine/data/templates.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/store/store.h"
#ifdef __EMSCRIPTEN__
#include "engine/store/web_store.h"
#endif
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"
#include "game/scenes/scenes.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// The presses of --keys, queued into the input at their frames.
class KeyScript : public engine::InputSource {
 public:
  explicit KeyScript(std::vector<KeyPress> presses) : presses_(std::move(presses)) {}
  // Compares frame numbers exactly and keeps no state: escape@400 goes down on frame 400 and up on
  // 401. With p@10,p@11 frame 11 releases the first press and then makes the second, since entries
  // are taken in list order.
  void poll(engine::Input& input, std::uint64_t frame, double /*time*/) override {
    for (const KeyPress& p : presses_) {
      if (p.frame == frame) input.keyDown(p.key);
      if (p.frame + 1 == frame) input.keyUp(p.key);
    }
  }

 private:
  std::vector<KeyPress> presses_;
};

}  // namespace

fs::path assetsDir(const Options& options, const fs::path& executable) {
  // A folder given by option is returned unchecked; run tests that it exists.
  if (options.assets) return *options.assets;
  std::error_code ec;
  const fs::path beside = executable.parent_path() / "assets";
  // The error_code form makes an unreadable path count as no folder instead of throwing. A bare
  // program name has an empty parent, so "assets" is then looked up in the working directory.
  if (!executable.empty() && fs::is_directory(beside, ec)) return beside;
  return fs::path(SKATER_ASSETS_DIR);
}

fs::path progressFile(const fs::path& dataDir) { return dataDir / "progress.sqlite"; }

namespace {

// Where the run keeps progress, as the store it opened says.
std::string progressPlace(engine::Runtime& runtime) {
  const auto& store = runtime.get<engine::store::KeyValueStore>();
  return store.place() + (store.saveState() == engine::store::SaveState::CannotSave ? " (not saved)" : "");
}

}  // namespace

void provideServices(engine::Runtime& runtime, const fs::path& dataDir, const fs::path& assets, bool sound) {
#ifdef __EMSCRIPTEN__
  // In the browser the page's localStorage is what survives a reload.
  (void)dataDir;
  provideServices(runtime, engine::store::openWebStore("skater.progress"), assets, sound);
#else
  provideServices(runtime, engine::store::openSqliteStore(progressFile(dataDir)), assets, sound);
#endif
}

void provideServices(engine::Runtime& runtime, std::shared_ptr<engine::store::KeyValueStore> store,
                     const fs::path& assets, bool sound) {
  runtime.provide<engine::store::KeyValueStore>(std::move(store));
  runtime.provide(std::make_shared<engine::data::Records>(assets));
  // Empty until the game's scenes register their templates in it.
  runtime.provide(std::make_shared<engine::data::TemplateCatalogue>());
  // Input and UI must get the same size, or pointer positions would not line up with the controls
  // they are tested against.
  const engine::Vec2 screen(540.0f, 960.0f);
  engine::Input::install(runtime, screen);
  engine::UiSystem::install(runtime, screen);
  engine::tween::TweenSystem::install(runtime);
  // Called for its effect on the runtime; the world it returns is not needed here.
  engine::PhysicsWorld::of(runtime);
  engine::AudioDevice::install(runtime, sound ? engine::AudioBackend::System : engine::AudioBackend::Null);
}

int run(const Options& options, const fs::path& executable, std::ostream& out, std::ostream& err) {
  // The level check keeps no progress: it needs no data folder.
  if (options.checkLevels) return runLevelCheck(options, assetsDir(options, executable), out, err);
  std::optional<fs::path> data = options.data;
  if (!data) data = defaultDataDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (!data) {
    err << "skater: no folder for saved progress: neither XDG_DATA_HOME nor HOME is set; pass --data DIR\n";
    return 1;
  }
  std::error_code ec;
  fs::create_directories(*data, ec);
  // ec reports a folder that could not be made; the second test catches a path that exists but is
  // something else, where ec may be clear and has no message to show.
  if (ec || !fs::is_directory(*data)) {
    err << "skater: cannot use " << *data
        << " as the progress folder: " << (ec ? ec.message() : std::string("not a folder")) << "\n";
    return 1;
  }

  // Listing the queue needs the data folder but no assets or scene, so it comes before those
  // checks.
  if (options.outbox) return printOutbox(*data, out, err);

  const fs::path assets = assetsDir(options, executable);
  if (!fs::is_directory(assets, ec)) {
    // A folder the user named must exist, while a missing default one only warns and the run goes
    // on.
    if (options.assets) {
      err << "skater: the assets folder " << assets << " does not exist\n";
      return 1;
    }
    // Each record that is then asked for reports itself as missing.
    engine::debug::warning("skater: no assets folder at " + assets.string());
  }

  engine::RuntimeSettings settings;
  settings.seed = options.seed;
  engine::Runtime runtime(settings);

  // The player's window sounds; headless runs and screenshots stay silent.
  provideServices(runtime, *data, assets, !options.headless && !options.screenshot);
  // With a scene dump, out is kept for the dump and the banner moves to err.
  std::ostream& banner = options.dumpScene ? err : out;
  // Comes after provideServices because the player's answer is kept through the progress store
  // provided there.
  startReporting(runtime, options, *data, banner);

  if (!options.keys.empty()) runtime.get<engine::Input>().addSource(std::make_shared<KeyScript>(options.keys));
  // Scenes must be registered before hasScene and loadScene can find one by name.
  game::registerScenes(runtime);
  // A shop script plays in the shop.
  const std::string scene =
      !options.scene.empty() ? options.scene : (options.shop.empty() ? std::string(game::kFirstScene) : "Shop");
  if (!runtime.hasScene(scene)) {
    err << "skater: there is no scene named \"" << scene << "\"\n";
    return 1;
  }

  banner << "skater: scene \"" << scene << "\", ";
  // No frame count is printed for a bot or shop script, whose own course decides how long it runs.
  if (options.autoplay || !options.shop.empty()) {
    banner << (options.autoplay ? "autoplay" : "shop script") << ", frames of ";
  } else {
    banner << options.frames << " frames of ";
  }
  // Flushed so that the banner is out before a run that may take long.
  banner << options.dt << " s, seed " << options.seed << "\n"
         << "skater: progress in " << progressPlace(runtime) << "\n"
         << "skater: assets from " << assets.string() << "\n"
         << std::flush;

  if (!runtime.loadScene(scene)) {
    err << "skater: scene \"" << scene << "\" could not be opened\n";
    return 1;
  }
  // Needs the scene loaded above, as the words replace the corridor of its level.
  if (!options.spawnWords.empty()) spawnWordsOnceBuilt(runtime, options.spawnWords);
  if (options.autoplay || !options.shop.empty() || !options.headless) {
    // Autoplay wins when a shop script is given too, the same choice the banner printed.
    const int code = options.autoplay        ? runAutoplay(options, runtime, assets, out, err)
                     : !options.shop.empty() ? runShopScript(options, runtime, assets, out, err)
                                             : runWindowMode(options, runtime, assets, out, err);
    // Runs whatever the code is, so a failed run also gets its queued events sent while the
    // runtime still exists.
    finishReporting(runtime);
    return code;
  }
  SceneHash hash;
  // Reached only by headless runs without a bot or script. Every step is the same dt, not measured
  // time: the default 600 frames of 1/60 s make 10 s.
  for (std::uint64_t i = 0; i < options.frames; ++i) {
    runtime.frame(options.dt);
    // Folded after each frame, so two runs that differ midway but end alike can still be told
    // apart.
    if (options.sceneHash) hash.fold(runtime.activeScene());
  }
  if (options.sceneHash) out << hash.line() << "\n";
  finishReporting(runtime);

  // Returns before the closing summary so that it does not follow the dump on out. With no open
  // scene nothing is dumped, and the exit code is still 0.
  if (options.dumpScene) {
    if (const engine::Scene* open = runtime.activeScene()) dumpScene(*open, out);
    return 0;
  }
  out << "skater: ran " << runtime.frameCount() << " frames, " << runtime.time() << " s of game time\n";
  return 0;
}

}  // namespace app
