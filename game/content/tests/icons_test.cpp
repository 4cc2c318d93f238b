// The game's icons, registered with the engine's sprites by name.
#include "game/content/icons.h"

#include <gtest/gtest.h>

#include "engine/render/sprites.h"

namespace {

using engine::Image;
using engine::makeSprite;
using engine::ProceduralSprite;

// u and v run from 0 to 1 across the image and are cut down to a whole pixel: 0.2 in a 64 wide
// image is 12.6, so pixel 12.
float alphaAt(const Image& image, float u, float v) {
  return image.at(static_cast<int>(u * (image.width - 1)), static_cast<int>(v * (image.height - 1))).a;
}

TEST(Icons, EveryIconIsAShapeWithSoftEdges) {
  game::content::registerIcons();
  for (const std::string& name : game::content::iconNames()) {
    SCOPED_TRACE(name);
    const ProceduralSprite s = makeSprite(name, 64);
    ASSERT_EQ(s.image.width, 64);
    ASSERT_EQ(s.image.height, 64);
    int opaque = 0, clear = 0, edge = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const float a = s.image.at(x, y).a;
        // Each comparison adds 0 or 1, sorting the pixels into solid, empty and in between.
        opaque += a > 0.99f;
        clear += a < 0.01f;
        edge += a > 0.01f && a < 0.99f;
      }
    }
    // Whole-number division gives 204 here and 409 for the clear pixels, so an icon that is nearly
    // blank or nearly fills its square fails.
    EXPECT_GT(opaque, 64 * 64 / 20);
    EXPECT_GT(edge, 0);  // antialiased
    EXPECT_GT(clear, 64 * 64 / 10);
  }
}

TEST(Icons, OffIconsDifferFromOnIcons) {
  // Registered here as well, so that this test can run alone.
  game::content::registerIcons();
  for (const char* base : {"sound", "music", "vibration"}) {
    const Image on = makeSprite(std::string(base) + "_on", 64).image;
    const Image off = makeSprite(std::string(base) + "_off", 64).image;
    EXPECT_NE(on.pixels, off.pixels) << base;
    // The slash of an "off" icon crosses the top-left quarter.
    EXPECT_GT(alphaAt(off, 0.2f, 0.2f), 0.5f) << base;
  }
}

}  // namespace
