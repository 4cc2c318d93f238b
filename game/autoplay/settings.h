#pragma once
// What the bots are asked to do: the command line's --bot, --levels and
// --level-seconds for the autoplay, and the script of --shop.
#include <string>

namespace game {

// How the bot steers: toward the awaited letters and around obstacles; toward
// every second awaited letter only (the first, the third, ...) and around
// obstacles; or not at all.
enum class BotKind { Letters, Straight, Half };
// "letters", "straight", "half": as the command line names them.
inline const char* botName(BotKind bot) {
  return bot == BotKind::Letters ? "letters" : bot == BotKind::Straight ? "straight" : "half";
}

struct AutoplaySettings {
  BotKind bot = BotKind::Letters;
  int levels = 1;
  // Game time a level may take to complete or fail, and then to lead on.
  double levelSeconds = 600.0;
};

// One step of a shop script, as a player's taps do it: buy a random item of a
// panel, wear an owned one, take the reward, or leave the shop.
struct ShopAction {
  enum class Kind { BuySkateboard, BuyBag, WearSkateboard, WearBag, Reward, Exit };
  Kind kind = Kind::Exit;
  // For wearing: the owned item, counted in order of purchase from 1 (0 is
  // the default item); -1 for the one bought last.
  int owned = -1;
  std::string text;  // as the script wrote it, for the report
};

}  // namespace game
