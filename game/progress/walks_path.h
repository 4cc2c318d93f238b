#pragma once
// What a placed object that walks takes from the track builder: the path
// points its level record lays for it. A behaviour on the object implements
// it; the builder never needs to know which (pedestrians are above it).
#include <vector>

#include "engine/core/object.h"

namespace game {

class WalksPath {
 public:
  virtual ~WalksPath() = default;
  // The points in walking order; they loop.
  virtual void takePath(std::vector<engine::Ref<engine::SceneObject>> points) = 0;
};

}  // namespace game
