/*
 * Plays a bot through the engine, either over levels or over a shop script, and turns what
 * happened into output lines and an exit code. Each run attaches its bot with a callback that
 * prints one JSON line per report, then gives playFrames a test for the bot being finished.
 * playFrames drives the runtime until that test holds, and the bot is detached before its failure
 * text and totals are read. A level the bot lost still counts as a played level and leaves the
 * exit code at 0.
 */
#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <ostream>

#include "app/dump_scene.h"
#include "app/window_mode.h"
#include "engine/core/runtime.h"

namespace app {

using game::Autoplay;
using game::AutoplaySettings;
using game::LevelReport;

// The ordered_json keeps the keys in the order they are assigned here, so moving a line changes
// the output. The dump() call throws on a string that is not valid UTF-8.
std::string reportLine(const LevelReport& r) {
  nlohmann::ordered_json line;
  line["level"] = r.level;
  line["record"] = r.record;
  line["result"] = r.complete ? "complete" : "failed";
  line["letters_matched"] = r.lettersMatched;
  line["letters_total"] = r.lettersTotal;
  line["diamonds"] = r.diamonds;
  line["multiplier"] = r.multiplier;
  line["chest_diamonds"] = r.chestDiamonds;
  line["total_diamonds"] = r.totalDiamonds;
  // Rounded to milliseconds: 12.34567 becomes 12345.67, then 12346, then 12.346.
  line["game_seconds"] = std::round(r.gameSeconds * 1000.0) / 1000.0;
  line["frames"] = r.frames;
  return line.dump();
}

AutoplaySettings autoplaySettings(const Options& options) {
  AutoplaySettings settings;
  settings.bot = options.bot;
  // The option is unsigned and the setting an int, so the count is capped before the cast:
  // 3000000000 becomes 2147483647 where int has 32 bits.
  settings.levels = static_cast<int>(std::min<std::uint32_t>(options.levels, std::numeric_limits<int>::max()));
  settings.levelSeconds = options.levelSeconds;
  return settings;
}

void announceAutoplay(const AutoplaySettings& settings, std::ostream& out) {
  out << "skater: autoplay of " << settings.levels << " level" << (settings.levels == 1 ? "" : "s") << " with the "
      << game::botName(settings.bot) << " bot\n"
      << std::flush;
}

int closeAutoplay(Autoplay& bot, const AutoplaySettings& settings, const engine::Runtime& runtime, std::ostream& out,
                  std::ostream& err) {
  bot.detach();
  if (!bot.failure().empty()) {
    err << "skater: " << bot.failure() << "\n" << std::flush;
    return 1;
  }
  // Failed levels are not counted but derived: with 3 reports of which 2 are complete, the line
  // says 2 complete and 1 failed. The number of reports can be below settings.levels when the
  // window was closed early.
  int complete = 0;
  for (const LevelReport& r : bot.reports()) complete += r.complete ? 1 : 0;
  out << "skater: autoplay played " << bot.reports().size() << " of " << settings.levels << " levels: " << complete
      << " complete, " << bot.reports().size() - static_cast<std::size_t>(complete) << " failed, in " << runtime.time()
      << " s of game time and " << runtime.frameCount() << " frames\n"
      << std::flush;
  return 0;
}

int playFrames(const Options& options, engine::Runtime& runtime, const std::filesystem::path& assets, std::ostream& out,
               std::ostream& err, const std::function<bool()>& finished, double boundSeconds) {
  if (!options.headless) {
    Options window = options;
    window.framesGiven = false;  // the window runs until the bot is done or it is closed
    // Returning true asks for another frame. The test comes after the frame, so the frame in which
    // the bot finishes is still run. boundSeconds plays no part in this branch.
    return runWindowMode(window, runtime, assets, out, err, [&finished](engine::Runtime& r, float dt) {
      r.frame(dt);
      return !finished();
    });
  }
  // Turns the bound in seconds into frames, with 1000 to spare: 1260 s at a frame time of 0.02 s
  // gives about 64000 frames.
  const double frameBound = boundSeconds / static_cast<double>(options.dt) + 1000.0;
  // The cap keeps the cast defined, as a very large --level-seconds could give a value that does
  // not fit 64 bits.
  const auto limit = static_cast<std::uint64_t>(std::min(frameBound, 1e15));
  SceneHash hash;
  for (std::uint64_t i = 0; !finished(); ++i) {
    if (i >= limit) {
      err << "skater: the bot was not polled by the input stage; stopped after " << i << " frames\n";
      return 1;
    }
    runtime.frame(options.dt);
    // Folded after the frame, so the hash covers the state each frame leaves behind. The hash line
    // is printed for a finished run and not for one stopped at the limit.
    if (options.sceneHash) hash.fold(runtime.activeScene());
  }
  if (options.sceneHash) out << hash.line() << "\n" << std::flush;
  return 0;
}

int runAutoplay(const Options& options, engine::Runtime& runtime, const std::filesystem::path& assets,
                std::ostream& out, std::ostream& err) {
  std::ofstream report;
  // Opened before the bot is attached, so a path that cannot be written ends the run before a
  // frame is played. Append mode keeps the lines of earlier runs.
  if (options.report) {
    report.open(*options.report, std::ios::app);
    if (!report) {
      err << "skater: cannot open the report file " << options.report->string() << " to append to\n";
      return 1;
    }
  }
  const AutoplaySettings settings = autoplaySettings(options);
  bool reportFailed = false;
  // The callback refers to locals of this function, the report stream and reportFailed, so each
  // return after a successful attach detaches the bot first.
  auto bot = Autoplay::attach(runtime, settings, [&](const LevelReport& r) {
    const std::string line = reportLine(r);
    out << line << "\n" << std::flush;
    // Flushing inside the condition brings a write error to light at this level. The run goes on
    // regardless, and the failure becomes exit code 1 at the end.
    if (report.is_open() && !(report << line << "\n" << std::flush)) reportFailed = true;
  });
  if (!bot) {
    err << "skater: the autoplay needs the engine's input service\n";
    return 1;
  }
  announceAutoplay(settings, out);

  // Each level ends or is given up within its time limit; the bound only
  // guards against a bot that is never polled.
  const int code = playFrames(
      options, runtime, assets, out, err, [&bot] { return bot->finished(); },
      2.0 * settings.levelSeconds * settings.levels + 60.0);
  if (code != 0) {
    bot->detach();
    return code;
  }
  if (reportFailed) {
    bot->detach();
    err << "skater: the report file " << options.report->string() << " could not be written\n";
    return 1;
  }
  return closeAutoplay(*bot, settings, runtime, out, err);
}

}  // namespace app

namespace app {

std::string shopLine(const game::ShopStep& s) {
  nlohmann::ordered_json line;
  line["action"] = s.action;
  line["result"] = s.result;
  // A negative position means there is none to tell, and the key is then left out of the line.
  if (s.position >= 0) line["position"] = s.position;
  line["total_diamonds"] = s.totalDiamonds;
  line["skateboards"] = s.skateboards;
  line["skateboard_worn"] = s.skateboardWorn;
  line["bags"] = s.bags;
  line["bag_worn"] = s.bagWorn;
  return line.dump();
}

int runShopScript(const Options& options, engine::Runtime& runtime, const std::filesystem::path& assets,
                  std::ostream& out, std::ostream& err) {
  auto bot = game::ShopBot::attach(runtime, options.shop, [&out](const game::ShopStep& s) {
    out << shopLine(s) << "\n" << std::flush;
  });
  if (!bot) {
    err << "skater: the shop script needs the engine's input service\n";
    return 1;
  }
  out << "skater: shop script of " << options.shop.size() << " action" << (options.shop.size() == 1 ? "" : "s") << "\n"
      << std::flush;
  // Every action comes to something within its own limit; the bound only
  // guards against a bot that is never polled.
  const int code = playFrames(
      options, runtime, assets, out, err, [&bot] { return bot->finished(); },
      60.0 * static_cast<double>(options.shop.size()) + 60.0);
  // Detached before the code is looked at, so both outcomes share it. The bot object itself lives
  // on in this pointer, and its failure and steps are read below.
  bot->detach();
  if (code != 0) return code;
  if (!bot->failure().empty()) {
    err << "skater: " << bot->failure() << "\n" << std::flush;
    return 1;
  }
  out << "skater: shop script played " << bot->steps().size() << " actions in " << runtime.time()
      << " s of game time and " << runtime.frameCount() << " frames\n"
      << std::flush;
  return 0;
}

}  // namespace app
