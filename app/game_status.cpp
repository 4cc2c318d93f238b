#include "app/game_status.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/runtime.h"
#include "engine/store/store.h"
#include "game/hud/ui_manager.h"
#include "game/progress/level_generate.h"
#include "game/progress/player_prefs_data.h"
#include "game/rider/skate_board.h"

namespace app {

namespace {

bool shown(const engine::Ref<engine::SceneObject>& object) { return object && object->activeInHierarchy(); }

}  // namespace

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
  return json.dump();
}

GameStatus StatusWatch::read(engine::Runtime& runtime) {
  GameStatus s;
  s.frames = runtime.frameCount();
  if (auto* store = runtime.find<engine::store::KeyValueStore>()) {
    // The keys as the game itself spells them, also before its scene exists.
    const game::PlayerPrefsData defaults;
    const game::PlayerPrefsData& keys = game::PlayerPrefsData::instante ? *game::PlayerPrefsData::instante : defaults;
    s.storedLevels = store->getInt(keys._LevelCount, 0);
    s.storedDiamonds = store->getInt(keys._TotalDiamond, 0);
  }

  const game::UIManager* ui = game::UIManager::instante;
  if (ui != manager_) {
    manager_ = ui;
    matched_.clear();
  }
  if (!ui || ui->setUpCount() == 0) {
    s.result = "loading";
    return s;
  }
  s.level = ui->levelCount;
  s.lettersTotal = ui->WordCount;
  if (game::LevelGenerate::instante) s.record = game::LevelGenerate::instante->recordPath;
  if (game::SkateBoard::instante) s.riderX = game::SkateBoard::instante->object().position().x;

  // A box turns from "Selected" to "Untagged" when its letter arrives.
  if (ui->LetterPanel) {
    for (const engine::ObjectPtr& box : ui->LetterPanel->children()) {
      if (!box->compareTag("Untagged")) continue;
      const bool known = std::any_of(matched_.begin(), matched_.end(),
                                     [&](const engine::Ref<engine::SceneObject>& m) { return m.get() == box.get(); });
      if (!known) matched_.emplace_back(box);
    }
  }
  s.lettersMatched = static_cast<int>(matched_.size());

  if (shown(ui->LevelCompletePanel) || shown(ui->ChestSelectPanel)) {
    s.result = "complete";
  } else if (shown(ui->LevelFailedPanel)) {
    s.result = "failed";
  } else if (ui->GameEnd) {
    s.result = "ready";
  } else {
    s.result = "playing";
  }
  return s;
}

}  // namespace app
