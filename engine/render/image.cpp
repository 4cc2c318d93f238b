/*
 * Implements pixel access and PNG reading and writing for Image, with four bytes per pixel
 * whatever the file on disk had. Pixel (x, y) starts at byte (y * width + x) * 4 and the
 * constructor sizes the buffer to match, so width, height and pixels have to change together.
 */
#include "engine/render/image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"

namespace engine {

Image::Image(int w, int h) : width(std::max(w, 0)), height(std::max(h, 0)) {
  pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
}

Vec4 Image::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Vec4(0.0f);
  const std::uint8_t* p =
      &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
  return Vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

void Image::set(int x, int y, const Vec4& rgba) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  std::uint8_t* p =
      &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
  // Clamps before scaling so that the cast can't wrap, and adds 0.5 to round to nearest: 0.5 gives
  // 127.5 + 0.5 = 128.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(std::clamp(rgba[i], 0.0f, 1.0f) * 255.0f + 0.5f);
}

void Image::flipRows() {
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> row(stride);
  // Stops at the middle, so an odd height leaves the centre row alone: 5 rows swap 0 with 4 and 1
  // with 3.
  for (int y = 0; y < height / 2; ++y) {
    std::uint8_t* a = &pixels[static_cast<std::size_t>(y) * stride];
    std::uint8_t* b = &pixels[static_cast<std::size_t>(height - 1 - y) * stride];
    std::memcpy(row.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, row.data(), stride);
  }
}

Image loadPng(const std::string& path) {
  int w = 0, h = 0, channels = 0;
  // The final 4 asks for RGBA output even when the file has fewer channels, which makes data w * h
  // * 4 bytes long, the size copied below.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!data) {
    debug::error("Image: cannot load " + path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown"));
    return {};
  }
  Image image(w, h);
  std::memcpy(image.pixels.data(), data, image.pixels.size());
  stbi_image_free(data);
  return image;
}

bool writePng(const std::string& path, const Image& image) {
  if (image.empty()) {
    debug::error("Image: nothing to write to " + path);
    return false;
  }
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
    debug::error("Image: cannot write " + path);
    return false;
  }
  return true;
}

}  // namespace engine
