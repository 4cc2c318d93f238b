#include "engine/render/sprites.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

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
    EXPECT_GT(opaque, 64 * 64 / 20);
    EXPECT_GT(edge, 0);  // antialiased
    if (name != "panel" && name != "bar") {
      EXPECT_GT(clear, 64 * 64 / 10);
    }
  }
  EXPECT_TRUE(makeSprite("no such sprite").image.empty());
}

TEST(Sprites, OffIconsDifferFromOnIconsAndPanelsSlice) {
  for (const char* base : {"sound", "music", "vibration"}) {
    const Image on = makeSprite(std::string(base) + "_on", 64).image;
    const Image off = makeSprite(std::string(base) + "_off", 64).image;
    EXPECT_NE(on.pixels, off.pixels) << base;
    // The slash of an "off" icon crosses the top-left quarter.
    EXPECT_GT(alphaAt(off, 0.2f, 0.2f), 0.5f) << base;
  }
  const ProceduralSprite panel = makeSprite("panel", 128);
  EXPECT_GT(panel.border.x, 20.0f);
  EXPECT_EQ(panel.border.x, panel.border.w);
  EXPECT_LT(alphaAt(panel.image, 0.0f, 0.0f), 0.05f);  // rounded corner
  EXPECT_GT(alphaAt(panel.image, 0.5f, 0.0f), 0.45f);  // straight edge
  EXPECT_GT(alphaAt(panel.image, 0.5f, 0.5f), 0.99f);
  // A bar is a pill: its corners are half its height.
  EXPECT_NEAR(makeSprite("bar", 128).border.x, 64.0f, 1.5f);
}

}  // namespace
}  // namespace engine
