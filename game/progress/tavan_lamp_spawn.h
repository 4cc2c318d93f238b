#pragma once
// Lamps for a ceiling piece ("tavan" is Turkish for ceiling): LampSpawn()
// fills the piece with copies of Lamp, one every FirstSpawnPos from the
// height FirstSpawnPos down to the piece's own y scale. It is bound by name
// for tools; the corridor's wall segments are filled once, when their
// templates are made, standing upright at the origin.
#include "engine/core/runtime.h"

namespace game {

class TavanLampSpawn : public engine::Cloneable<TavanLampSpawn, engine::Behaviour> {
 public:
  engine::ObjectPtr Lamp;      // the lamp template
  float FirstSpawnPos = 0.3f;  // height of the first lamp, and the spacing
  float Size = 0.0f;           // the object's own y scale, taken by LampSpawn

  // More lamps than this in one piece are not made (logged).
  static constexpr int kMostLamps = 1000;

  TavanLampSpawn();

  // Writes "lamba oluşturuldu:  " ("lamp created") and the size, then copies
  // Lamp to the world positions (0, p, 0), p = FirstSpawnPos, then down by
  // FirstSpawnPos while p > Size, each a child of the object that keeps the
  // template's own size.
  void LampSpawn();
};

}  // namespace game
