/*
 * Checks generated sprites by sampling the alpha of their images, without drawing anything to a
 * screen. Each test asks makeSprite for sprites by name and compares pixel counts, sampled points
 * or borders with loose bounds. The names are shared state: what registerSprite adds is seen by
 * the makeSprite and spriteNames calls that follow it.
 */
#include "engine/render/sprites.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace engine {
namespace {

// Maps 0..1 onto the first to the last pixel and truncates: at width 128, u = 0.5 reads column 63.
float alphaAt(const Image& image, float u, float v) {
  return image.at(static_cast<int>(u * (image.width - 1)), static_cast<int>(v * (image.height - 1))).a;
}

TEST(Sprites, EveryNamedSpriteIsAShapeWithSoftEdges) {
  for (const std::string& name : spriteNames()) {
    SCOPED_TRACE(name);
    const ProceduralSprite s = makeSprite(name, 64);
    ASSERT_EQ(s.image.width, 64);
    ASSERT_EQ(s.image.height, 64);
    int opaque = 0, clear = 0, edge = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const float a = s.image.at(x, y).a;
        opaque += a > 0.99f;
        clear += a < 0.01f;
        edge += a > 0.01f && a < 0.99f;
      }
    }
    // Loose floors: more than 204 of the 4096 pixels must be solid, and below more than 409 must
    // be empty.
    EXPECT_GT(opaque, 64 * 64 / 20);
    EXPECT_GT(edge, 0);  // antialiased
    if (name != "panel" && name != "bar") {
      EXPECT_GT(clear, 64 * 64 / 10);
    }
  }
  EXPECT_TRUE(makeSprite("no such sprite").image.empty());
}

TEST(Sprites, PanelsSlice) {
  const ProceduralSprite panel = makeSprite("panel", 128);
  EXPECT_GT(panel.border.x, 20.0f);
  EXPECT_EQ(panel.border.x, panel.border.w);
  EXPECT_LT(alphaAt(panel.image, 0.0f, 0.0f), 0.05f);  // rounded corner
  EXPECT_GT(alphaAt(panel.image, 0.5f, 0.0f), 0.45f);  // straight edge
  EXPECT_GT(alphaAt(panel.image, 0.5f, 0.5f), 0.99f);
  // A bar is a pill: its corners are half its height.
  EXPECT_NEAR(makeSprite("bar", 128).border.x, 64.0f, 1.5f);
}

TEST(Sprites, ARegisteredSpriteIsMadeAndListedByItsName) {
  registerSprite("test_dot", [](int size) {
    ProceduralSprite s;
    s.image = paintLayers({{[](Vec2 p) { return sdf::circle(p, {0, 0}, 0.5f); }}}, size);
    return s;
  });
  const ProceduralSprite dot = makeSprite("test_dot", 32);
  ASSERT_EQ(dot.image.width, 32);
  EXPECT_GT(alphaAt(dot.image, 0.5f, 0.5f), 0.99f);
  EXPECT_LT(alphaAt(dot.image, 0.0f, 0.0f), 0.01f);
  const std::vector<std::string> names = spriteNames();
  // Needs the latest registration to be listed last.
  EXPECT_EQ(names.back(), "test_dot");
  EXPECT_EQ(std::count(names.begin(), names.end(), "panel"), 1);
}

}  // namespace
}  // namespace engine
