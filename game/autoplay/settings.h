#pragma once
// What the autoplay is asked to do: the command line's --bot, --levels and
// --level-seconds.
namespace game {

// How the bot steers: toward the awaited letters and around obstacles, or not
// at all.
enum class BotKind { Letters, Straight };

struct AutoplaySettings {
  BotKind bot = BotKind::Letters;
  int levels = 1;
  // Game time a level may take to complete or fail, and then to lead on.
  double levelSeconds = 600.0;
};

}  // namespace game
