/*
 * Bakes a fixed set of code points into one bitmap and places text as textured quads from the
 * baked metrics. The file loader passes its bytes to loadFromMemory, which fills the pixels, glyph
 * table and vertical metrics that lookup and layout read. Layout decodes the text, splits it into
 * lines, then moves a pen along each line, scaling from bake pixels to the requested size. Without
 * a loaded font it returns no quads.
 */
#include "engine/render/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"

namespace engine {

namespace {

// Covers first up to first + count - 1: the ASCII entry has 95 code points and ends at 0x7E.
struct Range {
  char32_t first;
  int count;
};
constexpr Range kRanges[] = {
    {0x20, 0x7F - 0x20},        // ASCII
    {0xA0, 0x100 - 0xA0},       // Latin-1 supplement
    {0x100, 0x180 - 0x100},     // Latin Extended-A: Ğğ İı Şş
    {0x2010, 0x2028 - 0x2010},  // dashes, quotes, ellipsis
    {0x20AC, 1},                // euro sign
};

}  // namespace

// The lead byte gives the length and top bits, and each following byte adds six more. For C4 9F
// the lead gives length 2 and value 4, then (4 << 6) | 0x1F makes U+011F.
std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    char32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    // Checked before the following bytes are read, so a sequence cut off by the end of the text
    // can't read past it.
    bool ok = length > 0 && i + static_cast<std::size_t>(length) <= n;
    for (int k = 1; ok && k < length; ++k) {
      const unsigned char cc = s[i + static_cast<std::size_t>(k)];
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Stepping one byte, not the claimed length, keeps valid text after a bad lead: E2 41 gives
    // U+FFFD and then 'A'.
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

bool FontAtlas::load(const std::string& path, float pixelHeight) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    debug::error("Font: cannot open " + path);
    return false;
  }
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!loadFromMemory(std::move(data), pixelHeight)) {
    debug::error("Font: not a usable TrueType file: " + path);
    return false;
  }
  return true;
}

// The old atlas is dropped first and each failing path leaves pixels_ empty, so after a failed
// load loaded() is false and the previous font is gone.
bool FontAtlas::loadFromMemory(std::vector<unsigned char> data, float pixelHeight) {
  pixels_.clear();
  glyphs_.clear();
  data_ = std::move(data);
  pixelHeight = std::clamp(pixelHeight, 4.0f, 256.0f);
  if (data_.size() < 12) return false;
  const int offset = stbtt_GetFontOffsetForIndex(data_.data(), 0);
  stbtt_fontinfo info;
  if (offset < 0 || !stbtt_InitFont(&info, data_.data(), offset)) return false;

  constexpr int kRangeCount = static_cast<int>(std::size(kRanges));
  std::vector<std::vector<stbtt_packedchar>> packed(kRangeCount);
  std::vector<stbtt_pack_range> ranges(kRangeCount);
  for (int r = 0; r < kRangeCount; ++r) {
    packed[static_cast<std::size_t>(r)].resize(static_cast<std::size_t>(kRanges[r].count));
    ranges[static_cast<std::size_t>(r)] = {};
    ranges[static_cast<std::size_t>(r)].font_size = pixelHeight;
    ranges[static_cast<std::size_t>(r)].first_unicode_codepoint_in_range = static_cast<int>(kRanges[r].first);
    ranges[static_cast<std::size_t>(r)].num_chars = kRanges[r].count;
    // The packer writes its results through this pointer, so the vector has to be at full size
    // already and must not be resized before the glyphs are read out.
    ranges[static_cast<std::size_t>(r)].chardata_for_range = packed[static_cast<std::size_t>(r)].data();
  }
  // Grow the atlas until every glyph fits.
  int w = 256;
  int h = 256;
  bool packedAll = false;
  // Each try starts from a blank bitmap, and a failure doubles the shorter side, or the width when
  // equal: 256 x 256, 512 x 256, 512 x 512. The twelfth and last try is 16384 x 8192.
  for (int attempt = 0; attempt < 12 && !packedAll; ++attempt) {
    pixels_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    stbtt_pack_context context;
    // Two texels of padding keep linear filtering from picking up a neighbouring glyph.
    if (!stbtt_PackBegin(&context, pixels_.data(), w, h, 0, 2, nullptr)) break;
    packedAll = stbtt_PackFontRanges(&context, data_.data(), offset, ranges.data(), kRangeCount) != 0;
    stbtt_PackEnd(&context);
    if (!packedAll) (w <= h ? w : h) *= 2;
  }
  if (!packedAll) {
    pixels_.clear();
    return false;
  }
  width_ = w;
  height_ = h;
  pixelHeight_ = pixelHeight;
  scale_ = stbtt_ScaleForPixelHeight(&info, pixelHeight);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  ascent_ = static_cast<float>(ascent) * scale_;
  descent_ = static_cast<float>(descent) * scale_;
  lineGap_ = static_cast<float>(gap) * scale_;

  for (int r = 0; r < kRangeCount; ++r) {
    for (int i = 0; i < kRanges[r].count; ++i) {
      const char32_t c = kRanges[r].first + static_cast<char32_t>(i);
      // Index 0 means the font lacks the character. Leaving it out lets glyph() fall back to '?'.
      // The two spaces are kept regardless, so they never show as '?'.
      if (c != 0x20 && c != 0xA0 && stbtt_FindGlyphIndex(&info, static_cast<int>(c)) == 0) continue;
      const stbtt_packedchar& p = packed[static_cast<std::size_t>(r)][static_cast<std::size_t>(i)];
      Glyph g;
      g.uvMin =
          Vec2(static_cast<float>(p.x0) / static_cast<float>(w), static_cast<float>(p.y0) / static_cast<float>(h));
      g.uvMax =
          Vec2(static_cast<float>(p.x1) / static_cast<float>(w), static_cast<float>(p.y1) / static_cast<float>(h));
      g.offsetMin = Vec2(p.xoff, p.yoff);
      g.offsetMax = Vec2(p.xoff2, p.yoff2);
      g.advance = p.xadvance;
      glyphs_[c] = g;
    }
  }
  return true;
}

const Glyph* FontAtlas::find(char32_t c) const {
  auto it = glyphs_.find(c);
  return it == glyphs_.end() ? nullptr : &it->second;
}

// The last resort is an all-zero glyph, which draws nothing and has no advance. The reference
// points into this atlas and must not be kept across another load.
const Glyph& FontAtlas::glyph(char32_t c) const {
  if (const Glyph* g = find(c)) return *g;
  if (const Glyph* q = find(U'?')) return *q;
  return empty_;
}

float FontAtlas::measure(std::string_view utf8) const {
  float width = 0.0f;
  for (char32_t c : decodeUtf8(utf8)) {
    if (c != U'\n') width += glyph(c).advance;
  }
  return width;
}

std::vector<GlyphQuad> layoutText(const FontAtlas& font, std::string_view text, const TextLayoutOptions& options) {
  std::vector<GlyphQuad> quads;
  if (!font.loaded() || options.size <= 0.0f) return quads;
  // A font baked at 48 and laid out at size 24 gets a scale of 0.5.
  const float scale = options.size / font.pixelHeight();
  const std::u32string chars = decodeUtf8(text);

  // Break into lines of code points: at '\n', and at spaces when wrapping.
  struct Line {
    std::u32string chars;
    float width = 0.0f;
  };
  std::vector<Line> lines(1);
  const bool wrap = options.wrap && options.box.x > 0.0f;
  auto advanceOf = [&](char32_t c) { return font.glyph(c).advance * scale; };
  std::size_t i = 0;
  // Each pass takes a newline or a word with its trailing spaces. When the text or a line starts
  // with a space, the word is empty and the spaces are still consumed, so the loop always
  // advances.
  while (i < chars.size()) {
    if (chars[i] == U'\n') {
      lines.emplace_back();
      ++i;
      continue;
    }
    // One word plus the spaces that follow it.
    std::size_t end = i;
    while (end < chars.size() && chars[end] != U' ' && chars[end] != U'\n') ++end;
    float wordWidth = 0.0f;
    for (std::size_t k = i; k < end; ++k) wordWidth += advanceOf(chars[k]);
    Line& line = lines.back();
    // With a box of 100, a line at 50 and a word of 60 make 110, so the word moves down. A word
    // wider than the box stays whole on its own line and overflows.
    if (wrap && !line.chars.empty() && line.width + wordWidth > options.box.x) {
      // Spaces at the wrap point are removed from the width too, or centred and right-aligned
      // lines would sit too far left.
      while (!line.chars.empty() && line.chars.back() == U' ') {
        line.chars.pop_back();
        line.width -= advanceOf(U' ');
      }
      lines.emplace_back();
    }
    // Taken again because emplace_back may have moved the lines, leaving the earlier reference
    // dangling.
    Line& target = lines.back();
    target.chars.append(chars, i, end - i);
    target.width += wordWidth;
    while (end < chars.size() && chars[end] == U' ') {
      target.chars.push_back(U' ');
      target.width += advanceOf(U' ');
      ++end;
    }
    i = end;
  }

  const float lineHeight = font.lineHeight() * scale * options.lineSpacing;
  // Counts a full step between lines but just ascent to descent for the last one, so trailing line
  // gap doesn't shift middle or bottom alignment.
  const float totalHeight =
      lineHeight * static_cast<float>(lines.size() - 1) + (font.ascent() - font.descent()) * scale;
  float y = 0.0f;
  // Text taller than the box gives a negative start and spills out equally above and below.
  if (options.vertical == VerticalAlign::Middle) y = (options.box.y - totalHeight) * 0.5f;
  if (options.vertical == VerticalAlign::Bottom) y = options.box.y - totalHeight;
  // From here y is a baseline, which the glyph offsets are measured from.
  y += font.ascent() * scale;
  for (const Line& line : lines) {
    float x = 0.0f;
    if (options.horizontal == HorizontalAlign::Center) x = (options.box.x - line.width) * 0.5f;
    if (options.horizontal == HorizontalAlign::Right) x = options.box.x - line.width;
    for (std::size_t k = 0; k < line.chars.size(); ++k) {
      const Glyph& g = font.glyph(line.chars[k]);
      // Glyphs with an empty box, such as a space, move the pen without adding a quad, so quads
      // can't be matched to characters by index.
      if (g.offsetMax.x > g.offsetMin.x && g.offsetMax.y > g.offsetMin.y) {
        GlyphQuad q;
        q.min = Vec2(x, y) + g.offsetMin * scale;
        q.max = Vec2(x, y) + g.offsetMax * scale;
        q.uvMin = g.uvMin;
        q.uvMax = g.uvMax;
        quads.push_back(q);
      }
      x += g.advance * scale;
    }
    y += lineHeight;
  }
  return quads;
}

}  // namespace engine
