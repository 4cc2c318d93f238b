/*
 * Copies the round's numbers and the rider's position into a plain struct and writes that struct
 * as JSON. The two steps are separate, so the struct holds values that no longer depend on the
 * runtime when it is turned into text.
 */
#include "app/game_status.h"

#include <nlohmann/json.hpp>

#include "engine/core/runtime.h"
#include "game/hud/round_view.h"
#include "game/rider/skate_board.h"

namespace app {

std::string statusJson(const GameStatus& s) {
  nlohmann::ordered_json json;
  json["level"] = s.level;
  json["record"] = s.record;
  json["lettersMatched"] = s.lettersMatched;
  json["lettersTotal"] = s.lettersTotal;
  json["result"] = s.result;
  json["frames"] = s.frames;
  json["storedLevels"] = s.storedLevels;
  json["storedDiamonds"] = s.storedDiamonds;
  json["riderX"] = s.riderX;
  json["pastFinishLine"] = s.pastFinishLine;
  return json.dump();
}

GameStatus readStatus(const engine::Runtime& runtime) {
  const game::RoundView round = game::currentRound(runtime);
  GameStatus s;
  s.level = round.level;
  s.record = round.record;
  s.lettersMatched = round.lettersMatched;
  s.lettersTotal = round.lettersTotal;
  s.result = game::resultName(round.result);
  s.frames = runtime.frameCount();
  s.storedLevels = round.storedLevels;
  s.storedDiamonds = round.storedDiamonds;
  // During loading, or with no rider, the fields keep their defaults of 0 and false. The pointer
  // is tested before both reads below.
  if (round.result != game::RoundResult::Loading && game::SkateBoard::instante) {
    s.riderX = game::SkateBoard::instante->object().position().x;
    s.pastFinishLine = game::SkateBoard::instante->finishLineCrossed();
  }
  return s;
}

}  // namespace app
