#pragma once
// What can be read of the round being played: a copy kept by the HUD manager
// as the round goes (set-up, letters, diamonds, keys, start, outcome), never a
// way into the game. The bot's reports and the page's status are copies of it.
#include <string>
#include <vector>

namespace engine {
class Behaviour;
class Button;
class Runtime;
}  // namespace engine

namespace game {

enum class RoundResult { Loading, Ready, Playing, Complete, Failed };

// "loading" (no level set up yet), "ready" (start not pressed), "playing",
// "complete" or "failed".
const char* resultName(RoundResult result);

struct RoundView {
  std::string record;      // the level record being played
  int level = 0;           // the stored level count it is played as; 0 before the set-up
  int lettersMatched = 0;  // letters picked for a box of the shown word, over every word
  int lettersTotal = 0;    // letters of all the level's words
  int diamonds = 0;        // diamonds picked in the level, before the multiplier
  int multiplier = 0;      // the multiplier the level completed with; 0 until then
  RoundResult result = RoundResult::Loading;
  int keys = 0;            // keys held: the stored ones and those picked in the level
  int chestDiamonds = 0;   // what the chest panel paid after the level (all of it stored)
  int storedLevels = 0;    // the stored level count (0 when nothing is stored)
  int storedDiamonds = 0;  // the stored diamond total
};

// The round of the live HUD manager with the stored totals; a "loading" view
// (the stored totals only) while there is no manager or no level is set up.
RoundView currentRound(const engine::Runtime& runtime);
// currentRound's result alone, without the reads of the store: for a caller
// that asks every frame.
RoundResult currentResult();

// What a player sees of the round on the screen now, for the bot that plays
// through the pointer input as a player does. Controls are null while they
// are not shown.
struct RoundScreen {
  engine::Behaviour* keeper = nullptr;  // the HUD manager, to tell rounds apart: a new one with each level's scene
  int levelCount = 0;                   // the level number the HUD shows
  engine::Button* start = nullptr;      // the start panel's press area
  engine::Button* next = nullptr;       // the next control of the chest panel, else of the level-complete panel
  engine::Button* restart = nullptr;    // the level-failed panel's restart control
  // The chest panel: its chests while a key is left to open one, and the
  // control that gives fresh keys.
  std::vector<engine::Button*> chests;
  engine::Button* moreKeys = nullptr;
  std::vector<std::string> awaited;  // the letters the boxes of the shown word still wait for
  std::vector<int> awaitedAt;        // and the place of each in the word, from 0
};
RoundScreen currentScreen();

}  // namespace game
