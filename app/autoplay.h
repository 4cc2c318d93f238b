#pragma once
// The autoplay run of the executable: the bot (game/autoplay) set up from the
// command line, the frames it is played in (headless or in the window), its
// report lines and the report file.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

#include "app/options.h"
#include "game/autoplay/autoplay.h"
#include "game/autoplay/shop_bot.h"

namespace engine {
class Runtime;
}

namespace app {

// The report as one JSON object on one line (no newline), keys in a fixed order.
std::string reportLine(const game::LevelReport& report);

// The bot's settings as the command line gives them.
game::AutoplaySettings autoplaySettings(const Options& options);
// The line that says what the bot is about to play.
void announceAutoplay(const game::AutoplaySettings& settings, std::ostream& out);
// Ends a run: detaches the bot, says why it gave up (non-zero) or how the
// levels went (0).
int closeAutoplay(game::Autoplay& bot, const game::AutoplaySettings& settings, const engine::Runtime& runtime,
                  std::ostream& out, std::ostream& err);

// Runs the frames of a bot's run until `finished`: headless at the fixed
// frame time (at most `boundSeconds` of game time, against a bot that is
// never polled; with --scene-hash the hash line at the end), or in the
// window. Non-zero when the run could not be played to its end.
int playFrames(const Options& options, engine::Runtime& runtime, const std::filesystem::path& assets, std::ostream& out,
               std::ostream& err, const std::function<bool()>& finished, double boundSeconds);

// One action of the shop script as a JSON object on one line, keys in a
// fixed order.
std::string shopLine(const game::ShopStep& step);
// Plays the --shop actions in the open scene: one line per action on `out`.
// Non-zero when an action cannot be played (the shop does not open, a wear
// action names an item not owned, nothing comes of a tap in time).
int runShopScript(const Options& options, engine::Runtime& runtime, const std::filesystem::path& assets,
                  std::ostream& out, std::ostream& err);

// Plays the levels of `options` in the open scene of `runtime`: headless at
// the fixed frame time, or in the window. Each level's report line goes to
// `out` and is appended to --report. Non-zero when the report file cannot be
// opened or a level neither completes nor fails in time.
int runAutoplay(const Options& options, engine::Runtime& runtime, const std::filesystem::path& assets,
                std::ostream& out, std::ostream& err);

}  // namespace app
