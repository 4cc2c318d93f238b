// Writes the seeds of the store-file target: store files made by the store
// itself, holding what a played game holds. Usage: make_store_seeds DIR
#include <cstdio>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/store/store.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path dir = argv[1];
  fs::create_directories(dir);
  engine::debug::setEcho(false);
  const fs::path work = dir / "work";
  for (int n = 0; n < 3; ++n) {
    fs::remove_all(work);
    {
      auto store = engine::store::openSqliteStore(work / "progress.sqlite");
      if (n >= 1) {
        store->write(engine::store::Batch()
                         .setInt("TotalDiamon", 150 * n)
                         .setInt("LevelIndex", 4 * n)
                         .setInt("LevelCount", 4 * n + 1)
                         .setInt("Key", n));
      }
      if (n >= 2) {
        store->setString("ShopSkateBoard", "{\"list\":[3,1]}");
        store->setString("ShopBagIndex", "{\"list\":[]}");
        store->setInt("SkateBoard", 3);
        store->setInt("Sound", 1);
      }
    }
    // Closed: the write-ahead log is checkpointed into the file.
    fs::copy_file(work / "progress.sqlite", dir / ("store-" + std::to_string(n) + ".sqlite"),
                  fs::copy_options::overwrite_existing);
  }
  fs::remove_all(work);
  return 0;
}
