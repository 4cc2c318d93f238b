#pragma once
// The skateboard and bag the rider wears, as the shop stored them: a stored
// position picks the model at that index among the children of a model
// holder (the rider's, the loading screen's and the shop's).
#include <string_view>

#include "engine/core/object.h"

namespace game {

// Child `position` of `holder`; child 0, the default item, with a warning
// when the stored position names no model. The stored value is left alone.
engine::SceneObject& wornModel(engine::SceneObject& holder, int position, std::string_view what);

}  // namespace game
