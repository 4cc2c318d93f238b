/*
 * Reads the command line into Options, checking each value as it is met and the combinations once
 * at the end. Parsing stops at the first error, and the text in result.error is what marks the
 * result as failed. The small parsers at the top accept a text only when all of it is used up, and
 * report failure by returning false; the list parsers for words, shop actions and keys walk the
 * commas in the same way. The default data folder is chosen from environment values that the
 * caller passes in.
 */
#include "app/options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/core/runtime.h"
#include "engine/core/text.h"
#include "game/progress/level_data.h"

namespace app {

namespace {

// Accepts digits only, with no sign, space or trailing text. "12x" stops before the end and a
// number too large for Int comes back as an error, so both are refused. After a false result out
// may already have changed: "12x" leaves 12 in it.
template <class Int>
bool parseInteger(const std::string& text, Int& out) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// The fixed frame times a run may ask for: no longer than the engine's clamp
// on a frame (RuntimeSettings::maximumDeltaTime), no shorter than a 240 Hz
// display's frame. Checked as the float the engine runs on: "1e-300" is
// above 0 as a double and 0 as a float.
constexpr float kShortestFrameTime = 1.0f / 240.0f;
// Taken from the engine's default settings at compile time, so RuntimeSettings has to stay usable
// in a constant expression.
constexpr float kLongestFrameTime = engine::RuntimeSettings{}.maximumDeltaTime;

// Leading white space is refused by hand because strtod would skip it. The range tests then run
// twice, first on the double and then on the float: "0.001" lies within 0 to 1 but is below 1/240,
// about 0.004167, and fails the second. "nan" fails the first, since no comparison with it is
// true.
bool parseFrameTime(const std::string& text, float& out) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  // strtod reports a value out of range through errno alone and does not reset it, so an old error
  // would otherwise be taken for a new one.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The end pointer must have reached the last character: "0.02s" stops at the s and is refused.
  if (errno != 0 || end != text.c_str() + text.size()) return false;
  // Outside these the conversion to float is itself undefined.
  if (!(value >= 0.0 && value <= 1.0)) return false;
  const float seconds = static_cast<float>(value);
  if (seconds < kShortestFrameTime || seconds > kLongestFrameTime) return false;
  out = seconds;
  return true;
}

// Like parseFrameTime, but for a double with no upper bound. It must be finite and above 0, so
// "inf", "nan", "0" and "-5" are refused, and "1e400" already fails through errno.
bool parseLimit(const std::string& text, double& out) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size()) return false;
  if (!std::isfinite(value) || value <= 0.0) return false;
  out = value;
  return true;
}

// WORD,WORD,...: each word of 1 to kMaxWordLetters letters, upper-cased as
// the letter shapes are.
bool parseWords(const std::string& text, std::vector<std::string>& out) {
  out.clear();
  std::size_t from = 0;
  // The comparison includes the end of the text, so an empty text or a trailing comma gives one
  // more, empty word, which is refused below. For "AB,CD" the starts are 0 and 3, and the next
  // start, 6, is past the length of 5 and ends the loop.
  while (from <= text.size() && out.size() <= game::kMaxWords) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    std::string word = text.substr(from, comma - from);
    // toupper is defined for values of unsigned char, and a plain char may be negative, hence the
    // inner cast.
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::size_t letters = engine::splitCharacters(word).size();
    if (letters == 0 || letters > game::kMaxWordLetters) return false;
    out.push_back(std::move(word));
    from = comma + 1;
  }
  // The loop stops as soon as there is one word too many, so a long list is not read to its end
  // before it is refused here.
  return out.size() <= game::kMaxWords;
}

}  // namespace

// On failure error holds the message and actions keeps those read before the bad one. An empty
// text is one action with an empty name, and so an error.
bool parseShopScript(const std::string& text, std::vector<game::ShopAction>& actions, std::string& error) {
  using Kind = game::ShopAction::Kind;
  actions.clear();
  std::size_t start = 0;
  while (start <= text.size()) {
    // Without another comma find gives npos, and the minimum turns that into the end of the text.
    const std::size_t comma = std::min(text.find(',', start), text.size());
    game::ShopAction action;
    action.text = text.substr(start, comma - start);
    const std::size_t colon = action.text.find(':');
    // With no colon the length is npos and the whole text is the name. The full text stays in
    // action.text for the messages.
    const std::string name = action.text.substr(0, colon);
    if (name == "buy-skateboard") {
      action.kind = Kind::BuySkateboard;
    } else if (name == "buy-bag") {
      action.kind = Kind::BuyBag;
    } else if (name == "wear-skateboard") {
      action.kind = Kind::WearSkateboard;
    } else if (name == "wear-bag") {
      action.kind = Kind::WearBag;
    } else if (name == "reward") {
      action.kind = Kind::Reward;
    } else if (name == "exit") {
      action.kind = Kind::Exit;
    } else {
      error = "--shop does not know the action \"" + action.text +
              "\" (buy-skateboard, buy-bag, wear-skateboard[:N], wear-bag[:N], reward, exit)";
      return false;
    }
    // A suffix is allowed for the two wear actions only. "wear-skateboard:1" has its colon at 15
    // and sets owned to 1, while "exit:1", "wear-bag:" and "wear-bag:6" are all refused. Without a
    // colon owned keeps the default that ShopAction gives it.
    const bool wear = action.kind == Kind::WearSkateboard || action.kind == Kind::WearBag;
    if (colon != std::string::npos) {
      unsigned n = 0;
      if (!wear || !parseInteger(action.text.substr(colon + 1), n) || n > 5) {
        error = "--shop: in \"" + action.text + "\" only a wear action takes :N, the N-th item owned (0 to 5)";
        return false;
      }
      action.owned = static_cast<int>(n);
    }
    actions.push_back(action);
    start = comma + 1;
  }
  return true;
}

ParsedOptions parseOptions(const std::vector<std::string>& args) {
  ParsedOptions result;
  Options& o = result.options;
  // Kept by name and judged after the loop, so "--bot half --autoplay" works in either order.
  std::string autoplayOnly;  // the last option that means something only to the autoplay
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    // Splits "--frames=10" into the name "--frames" and the value "10". The first equals sign
    // counts, so a value may contain more of them. The short -h is not split.
    if (name.rfind("--", 0) == 0) {
      const auto eq = name.find('=');
      if (eq != std::string::npos) {
        inlineValue = name.substr(eq + 1);
        name.resize(eq);
      }
    }
    // For options without a value: "--headless=1" is an error, not a way to set the flag. A false
    // return means result.error is filled and the caller must return.
    auto flag = [&](bool& field) {
      if (inlineValue) {
        result.error = "option " + name + " takes no value";
        return false;
      }
      field = true;
      return true;
    };
    // Takes the part after the equals sign, or else the next argument, and moves i past it so that
    // the loop does not read it as an option. The next argument is taken even if it starts with
    // dashes. An empty value is an error in both forms.
    auto value = [&](std::string& out) {
      if (inlineValue) {
        out = *inlineValue;
      } else if (i + 1 < args.size()) {
        out = args[++i];
      } else {
        result.error = "option " + name + " needs a value";
        return false;
      }
      if (out.empty()) {
        result.error = "option " + name + " needs a value";
        return false;
      }
      return true;
    };
    std::string v;
    if (name == "--help" || name == "-h") {
      if (!flag(o.help)) return result;
    } else if (name == "--version") {
      if (!flag(o.version)) return result;
    } else if (name == "--headless") {
      if (!flag(o.headless)) return result;
    } else if (name == "--dump-scene") {
      if (!flag(o.dumpScene)) return result;
    } else if (name == "--scene-hash") {
      if (!flag(o.sceneHash)) return result;
    } else if (name == "--frames") {
      if (!value(v)) return result;
      if (!parseInteger(v, o.frames)) {
        result.error = "--frames wants a whole number of frames, not \"" + v + "\"";
        return result;
      }
      // Lets later code tell a count that was asked for from the default; the autoplay in a window
      // clears it again so that the bot decides when the run ends.
      o.framesGiven = true;
    } else if (name == "--dt") {
      if (!value(v)) return result;
      if (!parseFrameTime(v, o.dt)) {
        result.error = "--dt wants a frame time from 1/240 s (" + std::to_string(kShortestFrameTime) + ") to 1/3 s (" +
                       std::to_string(kLongestFrameTime) + "), not \"" + v + "\"";
        return result;
      }
    } else if (name == "--seed") {
      if (!value(v)) return result;
      if (!parseInteger(v, o.seed)) {
        result.error = "--seed wants a whole number from 0 to " +
                       std::to_string(std::numeric_limits<std::uint32_t>::max()) + ", not \"" + v + "\"";
        return result;
      }
    } else if (name == "--data") {
      if (!value(v)) return result;
      o.data = v;
    } else if (name == "--assets") {
      if (!value(v)) return result;
      o.assets = v;
    } else if (name == "--scene") {
      if (!value(v)) return result;
      o.scene = v;
    } else if (name == "--screenshot") {
      if (!value(v)) return result;
      o.screenshot = v;
    } else if (name == "--stats") {
      if (!flag(o.stats)) return result;
    } else if (name == "--spawn-words") {
      if (!value(v)) return result;
      if (!parseWords(v, o.spawnWords)) {
        result.error = "--spawn-words wants words separated by commas, each of 1 to " +
                       std::to_string(game::kMaxWordLetters) + " letters, not \"" + v + "\"";
        return result;
      }
    } else if (name == "--check-levels") {
      if (!flag(o.checkLevels)) return result;
    } else if (name == "--check-level") {
      if (!value(v)) return result;
      // Zero is refused because runLevelCheck reads it as no record chosen.
      if (!parseInteger(v, o.checkLevel) || o.checkLevel == 0) {
        result.error = "--check-level wants the number of a level record from 1, not \"" + v + "\"";
        return result;
      }
      // Naming one record is enough to ask for the check; --check-levels need not be given as
      // well.
      o.checkLevels = true;
    } else if (name == "--autoplay") {
      if (!flag(o.autoplay)) return result;
    } else if (name == "--bot") {
      if (!value(v)) return result;
      if (v == "letters") {
        o.bot = BotKind::Letters;
      } else if (v == "straight") {
        o.bot = BotKind::Straight;
      } else if (v == "half") {
        o.bot = BotKind::Half;
      } else {
        result.error = "--bot wants letters, straight or half, not \"" + v + "\"";
        return result;
      }
      autoplayOnly = name;
    } else if (name == "--levels") {
      if (!value(v)) return result;
      if (!parseInteger(v, o.levels) || o.levels == 0) {
        result.error = "--levels wants a whole number of levels from 1, not \"" + v + "\"";
        return result;
      }
      autoplayOnly = name;
    } else if (name == "--report") {
      if (!value(v)) return result;
      o.report = v;
      autoplayOnly = name;
    } else if (name == "--shop") {
      if (!value(v)) return result;
      // The parser writes its message straight into result.error, so there is nothing to add here.
      // --keys works the same way.
      if (!parseShopScript(v, o.shop, result.error)) return result;
    } else if (name == "--keys") {
      if (!value(v)) return result;
      // The parser appends, so the presses of a repeated --keys add up, whereas a repeated --shop
      // starts its list afresh.
      if (!parseKeyScript(v, o.keys, result.error)) return result;
    } else if (name == "--level-seconds") {
      if (!value(v)) return result;
      if (!parseLimit(v, o.levelSeconds)) {
        result.error = "--level-seconds wants a number of seconds above 0, not \"" + v + "\"";
        return result;
      }
      autoplayOnly = name;
    } else if (name == "--collector") {
      if (!value(v)) return result;
      o.collector = v;
    } else if (name == "--analytics") {
      if (!value(v)) return result;
      if (v != "on" && v != "off") {
        result.error = "--analytics wants on or off, not \"" + v + "\"";
        return result;
      }
      o.analytics = v == "on";
    } else if (name == "--outbox") {
      if (!flag(o.outbox)) return result;
    } else {
      // Quotes the argument as typed, including any part after an equals sign that was cut from
      // name.
      result.error = "unknown option \"" + args[i] + "\"";
      return result;
    }
  }
  // These tests need the whole line, so they come after the loop, and the first that applies gives
  // the message. They hold for --help too: "--bot half --help" ends in the error about --autoplay.
  if (!autoplayOnly.empty() && !o.autoplay) {
    result.error = autoplayOnly + " applies to the autoplay only; add --autoplay";
  } else if (o.autoplay && !o.shop.empty()) {
    result.error = "--shop and --autoplay are runs of their own; give one of them";
  } else if (!o.spawnWords.empty() && (o.autoplay || !o.shop.empty())) {
    result.error = "--spawn-words builds a corridor of its own, which the autoplay and the shop script do not play";
  } else if (o.checkLevels &&
             (o.autoplay || o.screenshot || o.stats || o.dumpScene || !o.spawnWords.empty() || !o.shop.empty())) {
    // The check creates runtimes of its own, so options that act on the one open scene have
    // nothing to work on.
    result.error =
        "--check-levels runs its own levels; it takes none of --autoplay, --shop, --screenshot, --stats, "
        "--dump-scene and --spawn-words";
  } else if (o.headless && (o.screenshot || o.stats)) {
    // When both are given, --screenshot is the one named.
    result.error = std::string(o.screenshot ? "--screenshot" : "--stats") + " draws frames, which --headless does not";
  } else if (o.sceneHash && !o.headless) {
    // The hash is folded in headless frame loops such as the one in playFrames; its window branch
    // does not compute one.
    result.error = "--scene-hash applies to a --headless run only";
  } else if (o.screenshot && o.frames == 0) {
    result.error = "--screenshot needs at least one frame (--frames N)";
  }
  return result;
}

// Written out by hand, apart from the program name: a new option, default or limit in the parser
// has to be entered here as well.
std::string usage(const std::string& program) {
  return "Usage: " + program +
         " [options]\n"
         "\n"
         "Rides a skateboard down the school corridor.\n"
         "\n"
         "Options:\n"
         "  --headless        run the frame loop with no window and no audio device\n"
         "  --dump-scene      after the frames, print every object of the open scene as a JSON line\n"
         "  --scene-hash      with --headless: after every frame fold every object's path, active\n"
         "                    flag and rounded position into a hash, and print it at the end\n"
         "  --frames N        number of frames to run (default 600; a window runs until closed)\n"
         "  --dt SECONDS      fixed frame time, 1/240 to 1/3 s (default 0.016667)\n"
         "  --seed S          seed of the random numbers, 0 to 4294967295 (default 1)\n"
         "  --data DIR        folder for saved progress (default $XDG_DATA_HOME/skater,\n"
         "                    else ~/.local/share/skater); the file is DIR/progress.sqlite\n"
         "  --assets DIR      folder of the game's data records (default: the assets\n"
         "                    folder next to the executable, else the source tree's)\n"
         "  --scene NAME      scene to open first: First (default; the loading screen,\n"
         "                    which switches to School), School or Shop\n"
         "  --screenshot FILE run the frames in a hidden window at the fixed frame time,\n"
         "                    write the last one to FILE as a PNG and exit\n"
         "  --stats           at the end, print the draw calls and triangles per frame\n"
         "  --spawn-words W,W once the level is built, build the corridor from these words at\n"
         "                    random (the procedural builder) instead of the level record\n"
         "  --check-levels    check every shipped level record: its entries, the reach of its\n"
         "                    letters and pickups, the lanes between obstacles, and a letters,\n"
         "                    a half and a straight autoplay of it; exit non-zero on a fault\n"
         "  --check-level N   check level record N only\n"
         "  --autoplay        a bot plays the levels through the touch input: it presses\n"
         "                    start, steers with the joystick and presses next or restart\n"
         "  --bot KIND        letters (default): steer for the awaited letters and around\n"
         "                    obstacles; half: for every second awaited letter only, and\n"
         "                    around obstacles; straight: never steer\n"
         "  --levels N        levels the autoplay plays, a failed try counting as one (default 1)\n"
         "  --report FILE     append one JSON line per level played to FILE\n"
         "  --level-seconds S game seconds a level may take before the autoplay gives up\n"
         "                    and exits non-zero (default 600)\n"
         "  --shop ACTIONS    a bot plays the shop through the touch input, one action after\n"
         "                    another: buy-skateboard, buy-bag, wear-skateboard[:N],\n"
         "                    wear-bag[:N] (the N-th item owned, 0 the default; the last\n"
         "                    bought without N), reward, exit; e.g.\n"
         "                    --shop buy-skateboard,wear-skateboard:1,exit (opens Shop)\n"
         "  --keys PRESSES    keys pressed at frames of the run, e.g. escape@400,p@460\n"
         "                    (left, right, a, d, p, space, escape; each let go a frame later)\n"
         "  --analytics on|off  record the player's answer to reporting, as the settings\n"
         "                    switch does (nothing is written before it is on)\n"
         "  --collector URL   send reported events to this OpenTelemetry collector\n"
         "                    (OTLP/HTTP, URL/v1/logs) instead of the settings file's\n"
         "  --outbox          print the queued events as JSON lines and exit\n"
         "  --version         print the version and exit\n"
         "  -h, --help        print this help and exit\n";
}

// Appends to keys without clearing it, and on failure leaves the presses already read in place.
// "escape@400" has its @ at 6, so the name is "escape" and the frame 400.
bool parseKeyScript(const std::string& text, std::vector<KeyPress>& keys, std::string& error) {
  static const struct {
    const char* name;
    engine::Key key;
  } kNames[] = {{"left", engine::Key::Left},    {"right", engine::Key::Right}, {"a", engine::Key::A},
                {"d", engine::Key::D},          {"p", engine::Key::P},         {"space", engine::Key::Space},
                {"escape", engine::Key::Escape}};
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    const std::string press = text.substr(from, comma - from);
    const std::size_t at = press.find('@');
    KeyPress k;
    bool named = false;
    for (const auto& n : kNames) {
      // The whole name must match, so "esc@5" is not taken for escape. Without an @ no name is
      // compared and named stays false.
      if (at != std::string::npos && press.compare(0, at, n.name) == 0 && std::string(n.name).size() == at) {
        k.key = n.key;
        named = true;
      }
    }
    // The test of named comes first, so a press without an @ is refused before at is used to cut
    // out the frame. "p@" is refused as well, its number being empty.
    if (!named || !parseInteger(press.substr(at + 1), k.frame)) {
      error = "--keys wants KEY@FRAME presses separated by commas (keys left, right, a, d, p, space, escape), not \"" +
              press + "\"";
      return false;
    }
    keys.push_back(k);
    from = comma + 1;
  }
  return true;
}

// Takes the two environment values as arguments, either of which may be null. An empty string
// counts as not set, and with neither usable the result is empty and the caller has no default
// folder.
std::optional<std::filesystem::path> defaultDataDir(const char* xdgDataHome, const char* home) {
  if (xdgDataHome && *xdgDataHome) {
    std::filesystem::path xdg(xdgDataHome);
    // The XDG rules say that a relative path is to be ignored, so it falls through to the home
    // folder. An absolute "/srv/data" gives "/srv/data/skater".
    if (xdg.is_absolute()) return xdg / "skater";
  }
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "skater";
  return std::nullopt;
}

}  // namespace app
