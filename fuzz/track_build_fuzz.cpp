// The track build: any bytes as the record of the stored level (2), built by
// the real "School" scene as a start builds it. Whatever the record holds,
// the start ends with a level set up (record 1 stands in for one that cannot
// be played), and never with a crash, a hang or undefined behaviour.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "app/run.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/store/store.h"
#include "game/hud/ui_manager.h"
#include "game/progress/store_keys.h"
#include "game/scenes/school.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
  fs::path root;

  Fixture() {
    engine::debug::setEcho(false);
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    root = base / ("skater-fuzz-track-" + std::to_string(getpid()));
    fs::create_directories(root / "assets" / "NewLevels");
    fs::create_directories(root / "data");
    fs::copy_file(fs::path(SKATER_SOURCE_DIR) / "assets" / "NewLevels" / "Level 1.json",
                  root / "assets" / "NewLevels" / "Level 1.json", fs::copy_options::overwrite_existing);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  {
    std::ofstream out(fixture.root / "assets" / "NewLevels" / "Level 2.json", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  engine::Runtime runtime;
  app::provideServices(runtime, fixture.root / "data", fixture.root / "assets");
  auto store = engine::store::makeMemoryStore();
  store->setInt(game::keys::LevelCount, 2);
  runtime.provide<engine::store::KeyValueStore>(store);
  runtime.registerScene("School", game::buildSchool);
  if (!runtime.loadScene("School")) __builtin_trap();
  runtime.frame(1.0f / 60.0f);
  const game::UIManager* hud = game::UIManager::instante;
  if (!hud || hud->setUpCount() != 1) __builtin_trap();
  return 0;
}
