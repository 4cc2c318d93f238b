#pragma once
// Procedural UI sprites: white shapes with soft edges, tinted by the image
// that shows them. Names: "panel", "circle", "bar", "diamond", "key",
// "chest", "sound_on", "sound_off", "music_on", "music_off",
// "vibration_on", "vibration_off", "check", "cross", "star", "arrow".
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/image.h"

namespace engine {

struct ProceduralSprite {
  Image image;
  // Pixels of each edge (left, bottom, right, top) kept unstretched when the
  // sprite is drawn sliced; zero for sprites drawn whole.
  Vec4 border{0.0f};
};

// The sprite of that name at `size` pixels square, or an empty sprite for an
// unknown name.
ProceduralSprite makeSprite(std::string_view name, int size = 128);
const std::vector<std::string>& spriteNames();

}  // namespace engine
