#pragma once
// Glyph atlases baked from TrueType fonts with stb_truetype, and the layout
// of text into glyph quads. GL-free: the renderer uploads the atlas.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// Code points of a UTF-8 string; a malformed sequence yields U+FFFD per byte.
std::u32string decodeUtf8(std::string_view text);

struct Glyph {
  // Texture coordinates in the atlas (0..1, v down).
  Vec2 uvMin{0.0f};
  Vec2 uvMax{0.0f};
  // Bitmap box relative to the pen on the baseline, pixels at bake size, y down.
  Vec2 offsetMin{0.0f};
  Vec2 offsetMax{0.0f};
  float advance = 0.0f;
};

class FontAtlas {
 public:
  // Bakes printable ASCII, Latin-1, Latin Extended-A (all the Turkish
  // letters) and common punctuation at `pixelHeight` into one coverage
  // bitmap. A missing or broken file is logged and returns false.
  bool load(const std::string& path, float pixelHeight = 48.0f);
  bool loadFromMemory(std::vector<unsigned char> data, float pixelHeight = 48.0f);
  bool loaded() const { return !pixels_.empty(); }

  // The glyph baked for `c`, or nullptr.
  const Glyph* find(char32_t c) const;
  // The glyph for `c`, '?' when it was not baked.
  const Glyph& glyph(char32_t c) const;

  float pixelHeight() const { return pixelHeight_; }
  float ascent() const { return ascent_; }
  float descent() const { return descent_; }  // negative, below the baseline
  float lineHeight() const { return ascent_ - descent_ + lineGap_; }
  // Advance width of one line at bake size (newlines ignored).
  float measure(std::string_view utf8) const;

  int width() const { return width_; }
  int height() const { return height_; }
  // One coverage byte per texel, rows top to bottom.
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

 private:
  std::vector<unsigned char> data_;
  std::vector<std::uint8_t> pixels_;
  std::unordered_map<char32_t, Glyph> glyphs_;
  Glyph empty_;
  int width_ = 0;
  int height_ = 0;
  float pixelHeight_ = 0.0f;
  float scale_ = 0.0f;
  float ascent_ = 0.0f;
  float descent_ = 0.0f;
  float lineGap_ = 0.0f;
};

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };

struct TextLayoutOptions {
  float size = 32.0f;  // line height in pixels (the font's pixel height)
  Vec2 box{0.0f};      // layout rectangle; 0 width means no wrapping
  HorizontalAlign horizontal = HorizontalAlign::Left;
  VerticalAlign vertical = VerticalAlign::Top;
  bool wrap = false;  // break lines at spaces to fit box.x
  float lineSpacing = 1.0f;
};

struct GlyphQuad {
  Vec2 min{0.0f};  // pixels from the box's top-left, y down
  Vec2 max{0.0f};
  Vec2 uvMin{0.0f};
  Vec2 uvMax{0.0f};
};

// Glyph quads for `text` laid out in the box; '\n' breaks a line.
std::vector<GlyphQuad> layoutText(const FontAtlas& font, std::string_view text, const TextLayoutOptions& options);

}  // namespace engine
