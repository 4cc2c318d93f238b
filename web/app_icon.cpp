// Paints the page's home-screen icons from the game's own sprites: the
// skateboard on a letter cube, on the page's colour to the edges (so a phone
// may cut the icon to any shape), and writes them as PNG files.
//
//   node app_icon.js DIR     (built with NODERAWFS: DIR is a real folder)
//
// Writes DIR/icon-192.png and DIR/icon-512.png; exit status 1 when a file
// cannot be written.
#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/render/image.h"
#include "engine/render/sprites.h"
#include "game/content/icons.h"

namespace {

using engine::Vec2;
using engine::Vec4;

const Vec4 kPage(0x1b / 255.0f, 0x28 / 255.0f, 0x38 / 255.0f, 1.0f);   // the page's background and theme colour
const Vec4 kCube(0xf0 / 255.0f, 0x92 / 255.0f, 0x2e / 255.0f, 1.0f);   // a letter cube's orange
const Vec4 kWheel(0xf2 / 255.0f, 0xf2 / 255.0f, 0xf2 / 255.0f, 1.0f);  // the page's text colour

Vec4 over(const Vec4& below, const Vec4& colour, float alpha) { return glm::mix(below, colour, alpha); }

engine::Image paintIcon(int size) {
  engine::Image icon(size, size);
  // Inside the middle 80 %, where a maskable icon's content belongs.
  const int boardSize = std::max(8, size * 21 / 40);
  const engine::ProceduralSprite board = engine::makeSprite("skateboard", boardSize);
  const int boardLeft = (size - boardSize) / 2;
  const int boardTop = (size - boardSize) / 2 + size / 40;
  const float pixel = 2.0f / static_cast<float>(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const Vec2 p((static_cast<float>(x) + 0.5f) * pixel - 1.0f, 1.0f - (static_cast<float>(y) + 0.5f) * pixel);
      const float cube = engine::sdf::roundedBox(p, Vec2(0.0f), Vec2(0.58f), 0.14f);
      Vec4 colour = over(kPage, kCube, std::clamp(0.5f - cube / pixel, 0.0f, 1.0f));
      // The sprite's grey tells its parts: the deck 1, the wheels darker.
      const Vec4 mark = board.image.at(x - boardLeft, y - boardTop);
      colour = over(colour, over(kWheel, kPage, std::clamp((mark.r - 0.45f) / 0.55f, 0.0f, 1.0f)), mark.a);
      icon.set(x, y, colour);
    }
  }
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: app_icon DIR\n");
    return 2;
  }
  game::content::registerIcons();
  for (const int size : {192, 512}) {
    const std::string file = std::string(argv[1]) + "/icon-" + std::to_string(size) + ".png";
    if (!engine::writePng(file, paintIcon(size))) {
      std::fprintf(stderr, "app_icon: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}
