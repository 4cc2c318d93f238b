#pragma once
// The game in a web page: the window's frames run from the browser's
// animation callback instead of a loop of our own, at the game's target rate
// whatever the display's refresh.
#include <filesystem>
#include <iosfwd>

#include "app/options.h"

namespace app {

// Opens the first scene in a window on the page's canvas (with --autoplay,
// with the bot playing it) and hands the frames to the browser; it does not
// return when that works. The page may read a copy of the game's status
// (GameStatus, app/game_status.h) as Module.gameStatus after every frame.
// Returns the exit code when the game cannot start. When the game ends
// (--frames run out, the autoplay is done) the program exits with its code.
int runInBrowser(const Options& options, const std::filesystem::path& executable, std::ostream& out, std::ostream& err);

}  // namespace app
