#pragma once
// One run of the game: the services, the first scene and the frame loop.
#include <filesystem>
#include <iosfwd>

#include "app/options.h"

namespace app {

// Runs the game as the options say and returns the process exit code.
// `executable` locates the assets shipped next to the program.
int run(const Options& options, const std::filesystem::path& executable, std::ostream& out, std::ostream& err);

// --assets when given, else the assets folder beside the executable when
// there is one, else the source tree's.
std::filesystem::path assetsDir(const Options& options, const std::filesystem::path& executable);

}  // namespace app
