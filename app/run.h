#pragma once
// One run of the game: the services, the first scene and the frame loop.
#include <filesystem>
#include <iosfwd>
#include <memory>

#include "app/options.h"

namespace engine {
class Runtime;
namespace store {
class KeyValueStore;
}
}  // namespace engine

namespace app {

// Runs the game as the options say and returns the process exit code.
// `executable` locates the assets shipped next to the program.
int run(const Options& options, const std::filesystem::path& executable, std::ostream& out, std::ostream& err);

// --assets when given, else the assets folder beside the executable when
// there is one, else the source tree's.
std::filesystem::path assetsDir(const Options& options, const std::filesystem::path& executable);

// The file of saved progress in a data folder.
std::filesystem::path progressFile(const std::filesystem::path& dataDir);

// Gives the runtime the services the game reaches by type: the progress store
// of the data folder, the data records of the assets folder, the catalogue of
// templates that the scenes fill, and the engine's systems (input before the
// UI so that hit testing sees the frame's pointers, tweens, physics, and audio:
// the system device when `sound` is set, else the silent one that keeps every
// source's state all the same).
void provideServices(engine::Runtime& runtime, const std::filesystem::path& dataDir,
                     const std::filesystem::path& assets, bool sound = false);
// The same with a progress store of the caller's.
void provideServices(engine::Runtime& runtime, std::shared_ptr<engine::store::KeyValueStore> store,
                     const std::filesystem::path& assets, bool sound = false);

}  // namespace app
