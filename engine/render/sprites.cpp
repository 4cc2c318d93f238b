/*
 * Paints sprites from signed distances, negative inside a shape and positive outside, which become
 * antialiased alpha at the edge. makeSprite tries a registered painter first, then the sliced
 * rectangles, then the layered shapes that paintLayers composites. Layered shapes are described in
 * a -1..1 square with y up, while sliced ones work directly in pixels. Registered painters sit in
 * one registry shared by the whole process, so a name must be registered before it is requested.
 */
#include "engine/render/sprites.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

namespace sdf {

float circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }

// The half size includes the rounded corners, so r should not exceed its smaller side. For half
// (2, 1), r 0.5 and a point 3 to the right of the centre, q is (1.5, -0.5) and the distance is 1.
float roundedBox(Vec2 p, Vec2 c, Vec2 half, float r) {
  const Vec2 q = glm::abs(p - c) - half + Vec2(r);
  return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

float segment(Vec2 p, Vec2 a, Vec2 b, float r) {
  const Vec2 pa = p - a, ba = b - a;
  // Clamping to the end points gives round caps. The points a and b must differ, or this divides
  // by zero.
  const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - r;
}

// Thickness is measured to each side of the radius, so the stroke is twice as wide.
float ring(Vec2 p, Vec2 c, float r, float thickness) { return std::abs(glm::length(p - c) - r) - thickness; }

float arc(Vec2 p, Vec2 c, float r, float thickness, float from, float to) {
  const Vec2 d = p - c;
  float a = std::atan2(d.y, d.x);
  // The angle from atan2 lies in -pi..pi, so from and to must be in that range and ascending.
  // Outside the span the nearer end point decides, which rounds the ends.
  if (a >= from && a <= to) return ring(p, c, r, thickness);
  const Vec2 e0 = c + r * Vec2(std::cos(from), std::sin(from));
  const Vec2 e1 = c + r * Vec2(std::cos(to), std::sin(to));
  return std::min(glm::length(p - e0), glm::length(p - e1)) - thickness;
}

float polygon(Vec2 p, const std::vector<Vec2>& v) {
  float d = glm::dot(p - v[0], p - v[0]);
  float s = 1.0f;
  for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    const Vec2 e = v[j] - v[i], w = p - v[i];
    const Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::dot(b, b));
    const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    // Each edge crossing the horizontal line on one side of p flips the sign, so either winding
    // works. The mixed >= and < tests count a vertex shared by two edges once.
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

float unite(float a, float b) { return std::min(a, b); }

}  // namespace sdf

Image paintLayers(const std::vector<SpriteLayer>& layers, int size) {
  Image image(size, size);
  const float pixel = 2.0f / static_cast<float>(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Normalised coordinates, y up, -1..1 across the square.
      const Vec2 p((static_cast<float>(x) + 0.5f) * pixel - 1.0f, 1.0f - (static_cast<float>(y) + 0.5f) * pixel);
      float grey = 1.0f, alpha = 0.0f;
      for (const SpriteLayer& l : layers) {
        // The edge blends over one pixel: a centre on the edge gets 0.5, one a quarter pixel
        // inside gets 0.75.
        const float coverage = std::clamp(0.5f - l.shape(p) / pixel, 0.0f, 1.0f);
        if (l.cut) {
          // A cut erases what earlier layers painted; later layers can fill the hole again.
          alpha *= 1.0f - coverage;
        } else if (coverage > 0.0f) {
          // Source-over with unpremultiplied grey. The coverage test above keeps the divisor a
          // above zero. Half-covering opaque white with black gives alpha 1 and grey 0.5.
          const float a = coverage + alpha * (1.0f - coverage);
          grey = (l.grey * coverage + grey * alpha * (1.0f - coverage)) / a;
          alpha = a;
        }
      }
      image.set(x, y, Vec4(grey, grey, grey, alpha));
    }
  }
  return image;
}

namespace {

using namespace sdf;

std::vector<SpriteLayer> layersFor(std::string_view name) {
  if (name == "circle") return {{[](Vec2 p) { return circle(p, {0, 0}, 0.96f); }}};
  if (name == "check") {
    return {{[](Vec2 p) {
      return unite(segment(p, {-0.7f, 0}, {-0.2f, -0.5f}, 0.14f), segment(p, {-0.2f, -0.5f}, {0.75f, 0.55f}, 0.14f));
    }}};
  }
  if (name == "cross") {
    return {{[](Vec2 p) {
      return unite(segment(p, {-0.6f, -0.6f}, {0.6f, 0.6f}, 0.15f), segment(p, {-0.6f, 0.6f}, {0.6f, -0.6f}, 0.15f));
    }}};
  }
  if (name == "star") {
    std::vector<Vec2> v;
    for (int i = 0; i < 10; ++i) {
      const float a = 1.5707963f + static_cast<float>(i) * 0.6283185f;
      const float r = i % 2 == 0 ? 0.95f : 0.4f;
      v.push_back(r * Vec2(std::cos(a), std::sin(a)));
    }
    // The points are captured by value because the lambda outlives this call. Subtracting 0.02
    // grows the outline and rounds its tips.
    return {{[v](Vec2 p) { return polygon(p, v) - 0.02f; }}};
  }
  if (name == "arrow") {
    return {{[](Vec2 p) {
      return unite(segment(p, {-0.7f, 0}, {0.5f, 0}, 0.13f), polygon(p, {{0.2f, 0.5f}, {0.85f, 0}, {0.2f, -0.5f}}));
    }}};
  }
  return {};
}

// Rounded rectangles for slicing: corners of a fixed radius in pixels.
ProceduralSprite sliced(std::string_view name, int size) {
  ProceduralSprite sprite;
  // A bar's radius is half its size, making its ends semicircles.
  const float radius = name == "bar" ? static_cast<float>(size) * 0.5f : static_cast<float>(size) * 0.25f;
  const float half = static_cast<float>(size) * 0.5f;
  sprite.image = Image(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const Vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      const float d = roundedBox(p, Vec2(half), Vec2(half - 0.5f), radius - 0.5f);
      sprite.image.set(x, y, Vec4(1, 1, 1, std::clamp(0.5f - d, 0.0f, 1.0f)));
    }
  }
  // The border clears the corner by a pixel but leaves at least two middle pixels to stretch: at
  // size 64 a panel gets 17 and a bar 31.
  const float border = std::min(radius + 1.0f, half - 1.0f);
  sprite.border = Vec4(border);
  return sprite;
}

// This list is separate from the name tests in makeSprite and layersFor, so a new shape belongs in
// both places.
const std::vector<std::string>& shapeNames() {
  static const std::vector<std::string> names = {"panel", "circle", "bar", "check", "cross", "star", "arrow"};
  return names;
}

struct Registry {
  std::vector<std::string> order;
  std::map<std::string, SpritePainter, std::less<>> painters;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

std::vector<std::string> spriteNames() {
  std::vector<std::string> names = shapeNames();
  const Registry& r = registry();
  names.insert(names.end(), r.order.begin(), r.order.end());
  return names;
}

void registerSprite(std::string name, SpritePainter painter) {
  Registry& r = registry();
  // Registering a name again replaces its painter but keeps its place in the order.
  if (!r.painters.count(name)) r.order.push_back(name);
  r.painters[std::move(name)] = std::move(painter);
}

ProceduralSprite makeSprite(std::string_view name, int size) {
  size = std::clamp(size, 8, 1024);
  const Registry& r = registry();
  // A registered painter overrides a built-in of the same name and receives the clamped size; an
  // empty one falls through to the built-ins.
  if (auto it = r.painters.find(name); it != r.painters.end() && it->second) return it->second(size);
  if (name == "panel" || name == "bar") return sliced(name, size);
  ProceduralSprite sprite;
  const std::vector<SpriteLayer> layers = layersFor(name);
  if (!layers.empty()) sprite.image = paintLayers(layers, size);
  return sprite;
}

}  // namespace engine
