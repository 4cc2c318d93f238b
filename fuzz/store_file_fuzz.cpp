// The store file: any bytes as progress.sqlite, opened by the store as the
// game opens it, every key read with both types, a batch written, and the
// file opened again. Whatever the file holds (a database can even carry
// triggers that change what is written), this must end without a crash, a
// leak, a hang or undefined behaviour.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/store/store.h"

namespace {

namespace fs = std::filesystem;

const char* const kKeys[] = {"TotalDiamon",  "LevelIndex", "LevelCount", "Key",   "SkateBoard", "ShopSkateBoard",
                             "ShopBagIndex", "BagIndex",   "Sound",      "Music", "Vibrate",    "k"};

fs::path folder() {
  static const fs::path path = [] {
    engine::debug::setEcho(false);
    // tmpfs when there is one: the store syncs every commit.
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    return base / ("skater-fuzz-store-" + std::to_string(getpid()));
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path dir = folder();
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  const fs::path file = dir / "progress.sqlite";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  {
    auto store = engine::store::openSqliteStore(file);
    for (const char* key : kKeys) {
      (void)store->getInt(key);
      (void)store->getString(key);
      (void)store->hasKey(key);
    }
    store->write(
        engine::store::Batch().setInt("LevelCount", 2).setInt("Key", 1).setString("ShopBagIndex", "{\"list\":[]}"));
  }
  auto again = engine::store::openSqliteStore(file);
  for (const char* key : kKeys) (void)again->getString(key);
  return 0;
}
