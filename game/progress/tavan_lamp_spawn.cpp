/*
 * Spaces copies of a template lamp through an object by stepping a height down from FirstSpawnPos
 * towards the object's own y scale, after turning away a spacing that would never get there.
 */
#include "game/progress/tavan_lamp_spawn.h"

#include <sstream>

#include "engine/core/log.h"

namespace game {

TavanLampSpawn::TavanLampSpawn() { bind("LampSpawn", &TavanLampSpawn::LampSpawn); }

void TavanLampSpawn::LampSpawn() {
  Size = object().localScale().y;
  std::ostringstream line;
  line << "lamba oluşturuldu:  " << Size;
  engine::debug::log(line.str());
  const engine::SceneObject& lamp = engine::require(Lamp.get(), "TavanLampSpawn.Lamp (template)");
  // A spacing that does not step down would never end.
  if (!(FirstSpawnPos > 0.0f)) {
    if (FirstSpawnPos > Size) {
      engine::debug::error("TavanLampSpawn on " + object().path() + ": spacing " + std::to_string(FirstSpawnPos) +
                           " does not step down to " + std::to_string(Size) + "; no lamps");
    }
    return;
  }
  int made = 0;
  // With spacing 0.3 and Size -1 the heights are 0.3, 0, -0.3, -0.6 and -0.9, so five lamps.
  for (float p = FirstSpawnPos; p > Size; p -= FirstSpawnPos) {
    if (made == kMostLamps) {
      engine::debug::error("TavanLampSpawn on " + object().path() + ": more than " + std::to_string(kMostLamps) +
                           " lamps down to " + std::to_string(Size) + "; the rest are not made");
      return;
    }
    engine::ObjectPtr copy = lamp.cloneHierarchy();
    // Set before the parent is, so p is a world height and not one scaled by the object.
    copy->setPosition({0.0f, p, 0.0f});
    copy->setRotation(engine::identityRotation());
    copy->setParent(&object(), true);
    ++made;
  }
}

}  // namespace game
