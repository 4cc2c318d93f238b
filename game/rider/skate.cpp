/*
 * Passes a solid hit on an "Engel" object to SkateBoard::GameOver; the log line appears even when
 * GameOver ignores the hit.
 */
#include "game/rider/skate.h"

#include "engine/core/log.h"
#include "game/rider/skate_board.h"

namespace game {

void Skate::onCollisionEnter(const engine::Collision& collision) {
  if (!collision.object || !collision.object->compareTag("Engel")) return;
  engine::debug::log("KAYKAY ÇARPTI");
  engine::require(object().getComponentInParent<SkateBoard>(), "SkateBoard on the board watcher or above it")
      .GameOver();
}

}  // namespace game
