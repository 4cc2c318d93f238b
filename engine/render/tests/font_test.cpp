/*
 * Checks font baking, UTF-8 decoding and text layout against font files read from the source tree.
 * Tests that need glyphs load an atlas first, then use it two ways: reading texels through a
 * glyph's uv rectangle, or laying out a string and comparing its quads with the glyph's own
 * metrics. Those metrics are in pixels at the bake size, so layout expectations scale them by the
 * ratio of drawn to baked size. The comparison with the cut-down fonts is built only when their
 * directory is defined.
 */
#include "engine/render/font.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace engine {
namespace {

const std::string kFonts = std::string(SKATER_SOURCE_DIR) + "/assets/fonts/";

TEST(Font, AtlasCoversLatinAndTurkishLetters) {
  for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
    SCOPED_TRACE(file);
    FontAtlas font;
    ASSERT_TRUE(font.load(kFonts + file, 48.0f));
    for (char32_t c : decodeUtf8("ABCXYZabcxyz0189?!.,ÇĞİÖŞÜçğıöşüÄÉÑß")) {
      const Glyph* g = font.find(c);
      ASSERT_NE(g, nullptr) << static_cast<unsigned>(c);
      EXPECT_GT(g->advance, 0.0f);
      EXPECT_GT(g->offsetMax.y, g->offsetMin.y);
      // The glyph's texels hold ink.
      const int x0 = static_cast<int>(g->uvMin.x * font.width()), x1 = static_cast<int>(g->uvMax.x * font.width());
      const int y0 = static_cast<int>(g->uvMin.y * font.height()), y1 = static_cast<int>(g->uvMax.y * font.height());
      int ink = 0;
      for (int y = y0; y < y1; ++y) {
        // One byte per texel, row after row. Each comparison adds 1 to the count when coverage is
        // above about half, so faint edge texels don't count as ink.
        for (int x = x0; x < x1; ++x) ink += font.pixels()[static_cast<std::size_t>(y * font.width() + x)] > 128;
      }
      EXPECT_GT(ink, 10) << static_cast<unsigned>(c);
    }
    // Dotted capital I and dotless small i are different glyphs from I and i.
    EXPECT_NE(font.find(U'İ')->uvMin, font.find(U'I')->uvMin);
    EXPECT_GT(font.find(U'İ')->offsetMax.y - font.find(U'İ')->offsetMin.y,
              font.find(U'I')->offsetMax.y - font.find(U'I')->offsetMin.y);
    // Unknown characters fall back to '?'.
    EXPECT_EQ(font.find(U'\u4e00'), nullptr);
    EXPECT_EQ(font.glyph(U'\u4e00').uvMin, font.glyph(U'?').uvMin);
  }
}

#ifdef SKATER_SHIPPED_ASSETS
// The coverage texels of a glyph, row by row.
std::vector<std::uint8_t> bitmap(const FontAtlas& font, const Glyph& g) {
  const int x0 = static_cast<int>(g.uvMin.x * font.width()), x1 = static_cast<int>(g.uvMax.x * font.width());
  const int y0 = static_cast<int>(g.uvMin.y * font.height()), y1 = static_cast<int>(g.uvMax.y * font.height());
  std::vector<std::uint8_t> out;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) out.push_back(font.pixels()[static_cast<std::size_t>(y * font.width() + x)]);
  }
  return out;
}

// The fonts as the browser build ships them, cut down to glyphs.txt: every
// character the atlas bakes from a full font is there, drawn the same.
TEST(Font, TheShippedFontsDrawEveryCharacterTheFullOnesDo) {
  for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
    SCOPED_TRACE(file);
    FontAtlas full, shipped;
    ASSERT_TRUE(full.load(kFonts + file, 48.0f));
    ASSERT_TRUE(shipped.load(std::string(SKATER_SHIPPED_ASSETS) + "/fonts/" + file, 48.0f));
    int compared = 0;
    // The full font decides what is compared: code points it did not bake are skipped, from the
    // space up to the euro sign.
    for (char32_t c = 0x20; c <= 0x20AC; ++c) {
      const Glyph* want = full.find(c);
      if (!want) continue;
      const Glyph* got = shipped.find(c);
      ASSERT_NE(got, nullptr) << "U+" << std::hex << static_cast<unsigned>(c) << " is missing from glyphs.txt";
      EXPECT_EQ(got->advance, want->advance) << static_cast<unsigned>(c);
      EXPECT_EQ(got->offsetMin, want->offsetMin) << static_cast<unsigned>(c);
      EXPECT_EQ(bitmap(shipped, *got), bitmap(full, *want)) << static_cast<unsigned>(c);
      ++compared;
    }
    // Guards against an empty pass: if the full atlas found almost nothing, the loop above would
    // have checked nothing.
    EXPECT_GT(compared, 300);
  }
}
#endif

TEST(Font, MissingOrBrokenFileIsLoggedAndLeavesNoAtlas) {
  debug::Capture capture;
  FontAtlas font;
  EXPECT_FALSE(font.load(kFonts + "Nope.ttf"));
  // Parentheses matter here: 100 bytes of value 7, where braces would give two bytes, 100 and 7.
  EXPECT_FALSE(font.loadFromMemory(std::vector<unsigned char>(100, 7)));
  EXPECT_FALSE(font.loaded());
  EXPECT_TRUE(capture.contains("Nope.ttf"));
  EXPECT_TRUE(layoutText(font, "abc", {}).empty());
}

TEST(Font, DecodesUtf8AndReplacesMalformedBytes) {
  EXPECT_EQ(decodeUtf8("aŞ€"), std::u32string(U"aŞ€"));
  // 0xC5 opens a two-byte sequence, but the string ends before its second byte.
  EXPECT_EQ(decodeUtf8("a\xC5"), std::u32string(U"a\uFFFD"));
  // 0xFF never occurs in UTF-8. The literal is split because "\xFFb" would be read as one longer
  // hex escape.
  EXPECT_EQ(decodeUtf8("\xFF"
                       "b"),
            std::u32string(U"\uFFFDb"));
}

TEST(Font, LayoutAlignsAndWraps) {
  FontAtlas font;
  ASSERT_TRUE(font.load(kFonts + "DejaVuSans.ttf", 32.0f));
  TextLayoutOptions o;
  o.size = 64.0f;  // twice the bake size
  o.box = Vec2(400, 200);

  // Visible characters only: spaces make no quad.
  const auto left = layoutText(font, "KUŞ ağacı", o);
  ASSERT_EQ(left.size(), 8u);
  // A quad's left edge is the pen plus the scaled offset, so the first pen position is 0.
  EXPECT_NEAR(left.front().min.x, font.glyph(U'K').offsetMin.x * 2.0f, 1e-3f);
  EXPECT_NEAR(font.measure("KUŞ") * 2.0f,
              font.glyph(U'K').advance * 2 + font.glyph(U'U').advance * 2 + font.glyph(U'Ş').advance * 2, 1e-3f);

  o.horizontal = HorizontalAlign::Center;
  o.vertical = VerticalAlign::Middle;
  const auto centred = layoutText(font, "KUŞ", o);
  const float width = font.measure("KUŞ") * 2.0f;
  // Taking the offset away leaves the pen start, which is half the spare width.
  EXPECT_NEAR(centred.front().min.x - font.glyph(U'K').offsetMin.x * 2.0f, (400 - width) / 2, 1e-3f);
  const float mid = (centred.front().min.y + centred.front().max.y) / 2;
  EXPECT_NEAR(mid, 100.0f, 20.0f);

  o.horizontal = HorizontalAlign::Right;
  const auto right = layoutText(font, "KUŞ", o);
  // The last pen position plus its advance, not the edge of the ink, meets the box's right side at
  // 400.
  EXPECT_NEAR(right.back().min.x - font.glyph(U'Ş').offsetMin.x * 2.0f + font.glyph(U'Ş').advance * 2, 400.0f, 1e-3f);

  // Wrapping breaks at spaces; newlines always break.
  o.horizontal = HorizontalAlign::Left;
  o.vertical = VerticalAlign::Top;
  o.wrap = true;
  // One unit wider than "ab cd", so rounding can't wrap it early, yet too narrow for " ef" as
  // well.
  o.box = Vec2(font.measure("ab cd") * 2.0f + 1.0f, 500);
  const auto wrapped = layoutText(font, "ab cd ef\ngh", o);
  ASSERT_EQ(wrapped.size(), 8u);
  const std::u32string letters = U"abcdefgh";
  // Undoes the glyph offset to recover the baseline. Quad i matches letters[i] only because spaces
  // and the newline make no quads.
  auto baseline = [&](std::size_t i) { return wrapped[i].min.y - font.glyph(letters[i]).offsetMin.y * 2.0f; };
  auto penX = [&](std::size_t i) { return wrapped[i].min.x - font.glyph(letters[i]).offsetMin.x * 2.0f; };
  const float line = font.lineHeight() * 2.0f;
  EXPECT_NEAR(baseline(2), baseline(0), 1e-3f);         // "cd" stays on line 1
  EXPECT_NEAR(baseline(4) - baseline(0), line, 1e-3f);  // "ef" on line 2
  // The space at the break is dropped; carried over, it would push "ef" right of 0.
  EXPECT_NEAR(penX(4), 0.0f, 1e-3f);
  EXPECT_NEAR(baseline(6) - baseline(0), 2 * line, 1e-3f);  // "gh" on line 3
}

}  // namespace
}  // namespace engine
