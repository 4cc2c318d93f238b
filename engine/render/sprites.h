#pragma once
// Procedural UI sprites: white shapes with soft edges, tinted by the image
// that shows them. The engine draws the plain shapes "panel", "circle",
// "bar", "check", "cross", "star" and "arrow"; a game registers its own
// sprites by name (registerSprite), painted with the shape functions and
// layers below. The renderer draws a Sprite of any of these names.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/image.h"

namespace engine {

struct ProceduralSprite {
  Image image;
  // Pixels of each edge (left, bottom, right, top) kept unstretched when the
  // sprite is drawn sliced; zero for sprites drawn whole.
  Vec4 border{0.0f};
};

// The sprite of that name at `size` pixels square (8..1024): a registered
// sprite, else one of the engine's shapes, else an empty sprite.
ProceduralSprite makeSprite(std::string_view name, int size = 128);
// The engine's shapes, then the registered sprites in the order they came.
std::vector<std::string> spriteNames();

// Paints a sprite at `size` pixels square.
using SpritePainter = std::function<ProceduralSprite(int size)>;
// Adds a named sprite, process-wide; a name registered again gets the new
// painter. Register before a renderer first draws the name: it keeps what it
// made of each name.
void registerSprite(std::string name, SpritePainter painter);

// Signed distances (negative inside) in the square's coordinates: -1..1, y up.
namespace sdf {
using Shape = std::function<float(Vec2)>;
float circle(Vec2 p, Vec2 centre, float radius);
float roundedBox(Vec2 p, Vec2 centre, Vec2 half, float radius);
float segment(Vec2 p, Vec2 a, Vec2 b, float radius);
float ring(Vec2 p, Vec2 centre, float radius, float thickness);
// An arc of a ring, between two angles (radians, counter-clockwise from +x).
float arc(Vec2 p, Vec2 centre, float radius, float thickness, float from, float to);
float polygon(Vec2 p, const std::vector<Vec2>& vertices);
float unite(float a, float b);
}  // namespace sdf

// A layer painted over what lies under it: paint lays a grey level where the
// shape is, cut clears it.
struct SpriteLayer {
  sdf::Shape shape;
  float grey = 1.0f;
  bool cut = false;
};
// The layers painted in order over a transparent square, antialiased.
Image paintLayers(const std::vector<SpriteLayer>& layers, int size);

}  // namespace engine
