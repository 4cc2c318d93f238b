/*
 * Checks how LampSpawn hangs lamps under a ceiling piece, starting at FirstSpawnPos and stepping
 * down by that same amount while the height stays above the piece's y scale. Each test builds a
 * piece, calls LampSpawn directly without a runtime, and inspects the children and the log.
 */
#include "game/progress/tavan_lamp_spawn.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

using engine::SceneObject;
using engine::Vec3;
using game::TavanLampSpawn;

namespace {

// A ceiling piece at the origin with the given y scale, and its lamp spawner.
struct Piece {
  engine::ObjectPtr object = SceneObject::create("Tavan");
  TavanLampSpawn* spawner = nullptr;
  explicit Piece(float yScale, float spacing = 0.3f) {
    object->setLocalScale({2.0f, yScale, 1.0f});
    spawner = &object->addComponent<TavanLampSpawn>();
    spawner->Lamp = SceneObject::create("Lamp");
    spawner->FirstSpawnPos = spacing;
  }
};

TEST(TavanLampSpawn, FillsThePieceDownToItsYScaleKeepingEachLampsSize) {
  engine::debug::Capture log;
  Piece piece(-1.0f);
  piece.spawner->LampSpawn();
  EXPECT_EQ(piece.spawner->Size, -1.0f);
  EXPECT_TRUE(log.contains("lamba oluşturuldu:  -1"));
  // 0.3, 0, -0.3, -0.6, -0.9 (above -1).
  ASSERT_EQ(piece.object->childCount(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    const SceneObject& lamp = piece.object->child(static_cast<long long>(i));
    EXPECT_EQ(lamp.name(), "Lamp");
    EXPECT_NEAR(lamp.position().y, 0.3f - 0.3f * static_cast<float>(i), 1e-5f);
    // The piece is scaled by 2 in x and -1 in y, so a world scale of 1 shows that the lamp's own
    // scale cancels its parent's.
    EXPECT_NEAR(glm::length(lamp.lossyScale() - Vec3(1.0f)), 0.0f, 1e-5f);
  }
}

TEST(TavanLampSpawn, APieceNotBelowTheFirstHeightGetsNoLampButTheLogLine) {
  // 0.3 equals the first height, so the comparison must be strict.
  for (float scale : {0.3f, 5.0f}) {
    engine::debug::Capture log;
    Piece piece(scale);
    piece.spawner->LampSpawn();
    EXPECT_EQ(piece.object->childCount(), 0u);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text.rfind("lamba oluşturuldu:  ", 0), 0u) << log.lines()[0].text;
  }
}

TEST(TavanLampSpawn, ASpacingThatDoesNotStepDownMakesNoLampInsteadOfLoopingForEver) {
  // A step of 0 would stay at one height, and -0.3 would climb away from -1.
  for (float spacing : {0.0f, -0.3f}) {
    engine::debug::Capture log;
    Piece piece(-1.0f, spacing);
    piece.spawner->LampSpawn();
    EXPECT_EQ(piece.object->childCount(), 0u);
    EXPECT_TRUE(log.contains("does not step down"));
  }
}

}  // namespace
