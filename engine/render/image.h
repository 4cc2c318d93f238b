#pragma once
// RGBA8 pictures on the CPU: textures, sprites, read-back frames.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct Image {
  int width = 0;
  int height = 0;
  // Four bytes per pixel, rows top to bottom.
  std::vector<std::uint8_t> pixels;

  Image() = default;
  Image(int w, int h);
  bool empty() const { return width <= 0 || height <= 0; }
  // Pixel (x, y) counted from the top-left; out of range reads as zero.
  Vec4 at(int x, int y) const;
  void set(int x, int y, const Vec4& rgba);
  void flipRows();
};

// A broken or missing file is logged and gives an empty image.
Image loadPng(const std::string& path);
bool writePng(const std::string& path, const Image& image);

}  // namespace engine
