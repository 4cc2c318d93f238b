#pragma once
// The command line of the `skater` executable.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "game/autoplay/settings.h"

namespace app {

using game::BotKind;

// A key pressed at a frame of the run (and let go a frame later), as a
// player's keyboard would: --keys escape@400,p@460.
struct KeyPress {
  engine::Key key = engine::Key::Escape;
  std::uint64_t frame = 0;
};

struct Options {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool dumpScene = false;  // print every object of the open scene after the run
  bool sceneHash = false;  // fold the open scene's state into a hash after every frame and print it
  std::uint64_t frames = 600;
  float dt = 1.0f / 60.0f;
  std::uint32_t seed = 1;
  std::optional<std::filesystem::path> data;
  std::optional<std::filesystem::path> assets;
  std::string scene;                                // empty: the game's first scene
  bool framesGiven = false;                         // a window runs until closed unless --frames is given
  std::optional<std::filesystem::path> screenshot;  // PNG of the last frame, from a hidden window
  bool stats = false;                               // print the renderer's draw calls and triangles
  // --autoplay: a bot plays `levels` levels through the pointer input.
  bool autoplay = false;
  BotKind bot = BotKind::Letters;
  std::uint32_t levels = 1;
  std::optional<std::filesystem::path> report;  // one JSON line per level is appended to it
  double levelSeconds = 600.0;                  // game time a level may take before the run fails
  // --shop: a bot plays these actions in the shop through the pointer input.
  std::vector<game::ShopAction> shop;
  std::vector<KeyPress> keys;
  // --spawn-words: once the level is built, the corridor is built from these
  // words by the procedural builder instead of the level record.
  std::vector<std::string> spawnWords;
  // --check-levels: check the level records (all 25, or --check-level N) and exit.
  bool checkLevels = false;
  std::uint32_t checkLevel = 0;  // 0: every shipped record
  // Reporting: the collector instead of the settings file's, the player's
  // answer as the settings switch records it, and --outbox (print the queue).
  std::optional<std::string> collector;
  std::optional<bool> analytics;
  bool outbox = false;
};

struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line was understood
  bool ok() const { return error.empty(); }
};

// Parses the arguments after the program name. Options take their value as
// the next argument or after '=' (--frames=10).
ParsedOptions parseOptions(const std::vector<std::string>& args);

std::string usage(const std::string& program);

// The actions of a --shop script ("buy-skateboard,wear-skateboard:1,reward,
// exit"); false with `error` saying what is wrong.
bool parseShopScript(const std::string& text, std::vector<game::ShopAction>& actions, std::string& error);

// The presses of --keys ("escape@400,p@460"; keys left, right, a, d, p,
// space, escape); false with `error` saying what is wrong.
bool parseKeyScript(const std::string& text, std::vector<KeyPress>& keys, std::string& error);

// $XDG_DATA_HOME/skater when XDG_DATA_HOME is an absolute path, otherwise
// $HOME/.local/share/skater; nullopt when neither can be used.
std::optional<std::filesystem::path> defaultDataDir(const char* xdgDataHome, const char* home);

}  // namespace app
