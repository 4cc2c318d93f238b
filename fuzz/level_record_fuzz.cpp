// Level records: any bytes as the file "NewLevels/Level 1.json", read by the
// record loader and the level reader as the game reads them. A fault of the
// record must come back as an error, never as a crash, a hang or undefined
// behaviour.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/data/records.h"
#include "engine/data/templates.h"
#include "game/progress/level_data.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
  fs::path root;
  engine::data::TemplateCatalogue catalogue;

  Fixture() {
    engine::debug::setEcho(false);
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    root = base / ("skater-fuzz-level-" + std::to_string(getpid()));
    fs::create_directories(root / "NewLevels");
    // The template names the shipped records use.
    for (const char* name : {"Diamonds1", "Diamonds2", "Diamonds3", "Wall6", "Wall10", "Wall13"}) {
      catalogue.add(name, engine::SceneObject::create(name));
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  {
    std::ofstream out(fixture.root / "NewLevels" / "Level 1.json", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const engine::data::Records records(fixture.root);
  const game::LevelDataResult loaded = game::loadLevelData(records, fixture.catalogue, game::levelRecordPath(1));
  if (loaded) {
    // What the reader hands on is within its stated bounds.
    if (loaded.value->Words.size() > game::kMaxWords) __builtin_trap();
    for (const engine::Vec3& p : loaded.value->wordPos) {
      if (!(std::abs(p.x) <= game::kMaxCoordinate && std::abs(p.y) <= game::kMaxCoordinate &&
            std::abs(p.z) <= game::kMaxCoordinate)) {
        __builtin_trap();
      }
    }
  } else {
    engine::debug::error(loaded.error);
  }
  return 0;
}
