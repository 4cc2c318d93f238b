/*
 * Turns a stored position into one of the holder's child models and falls back to child 0, with a
 * warning, for a position outside the children.
 */
#include "game/progress/worn_items.h"

#include <string>

#include "engine/core/log.h"

namespace game {

engine::SceneObject& wornModel(engine::SceneObject& holder, int position, std::string_view what) {
  const auto count = static_cast<long long>(holder.childCount());
  // With three children, 0 to 2 pass, while -1 and 3 both end up as 0.
  if (position < 0 || position >= count) {
    engine::debug::warning("stored " + std::string(what) + " position " + std::to_string(position) +
                           " names no model of " + holder.path() + " (" + std::to_string(count) +
                           " models); showing position 0 this time");
    position = 0;
  }
  return holder.child(position);
}

}  // namespace game
