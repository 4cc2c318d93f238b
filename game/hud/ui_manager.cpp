#include "game/hud/ui_manager.h"

#include "engine/core/log.h"

namespace game {

UIManager* UIManager::instante = nullptr;

void UIManager::onCreated() { instante = this; }

void UIManager::onDestroy() {
  if (instante == this) instante = nullptr;
}

void UIManager::LetterBox() {
  ++setUpCount_;
  engine::debug::log("HUD set-up for the level just built");
}

void UIManager::LevelFailed() {
  ++failedCount_;
  engine::debug::log("Level failed");
}

}  // namespace game
