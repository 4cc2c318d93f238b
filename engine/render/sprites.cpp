#include "engine/render/sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace engine {

namespace {

using Sdf = std::function<float(Vec2)>;

float circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }

float roundedBox(Vec2 p, Vec2 c, Vec2 half, float r) {
  const Vec2 q = glm::abs(p - c) - half + Vec2(r);
  return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

float segment(Vec2 p, Vec2 a, Vec2 b, float r) {
  const Vec2 pa = p - a, ba = b - a;
  const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - r;
}

float ring(Vec2 p, Vec2 c, float r, float thickness) { return std::abs(glm::length(p - c) - r) - thickness; }

// An arc of a ring, between two angles (radians, counter-clockwise from +x).
float arc(Vec2 p, Vec2 c, float r, float thickness, float from, float to) {
  const Vec2 d = p - c;
  float a = std::atan2(d.y, d.x);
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
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

float unite(float a, float b) { return std::min(a, b); }

// Layers painted in order over a transparent square: paint lays a grey level
// where the shape is, cut clears it.
struct Layer {
  Sdf shape;
  float grey = 1.0f;
  bool cut = false;
};

Image paint(const std::vector<Layer>& layers, int size) {
  Image image(size, size);
  const float pixel = 2.0f / static_cast<float>(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Normalised coordinates, y up, -1..1 across the square.
      const Vec2 p((static_cast<float>(x) + 0.5f) * pixel - 1.0f, 1.0f - (static_cast<float>(y) + 0.5f) * pixel);
      float grey = 1.0f, alpha = 0.0f;
      for (const Layer& l : layers) {
        const float coverage = std::clamp(0.5f - l.shape(p) / pixel, 0.0f, 1.0f);
        if (l.cut) {
          alpha *= 1.0f - coverage;
        } else if (coverage > 0.0f) {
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

// A slash across an "off" icon, with a clear gap around it.
void addSlash(std::vector<Layer>& layers) {
  const Vec2 a(-0.8f, 0.8f), b(0.8f, -0.8f);
  layers.push_back({[=](Vec2 p) { return segment(p, a, b, 0.17f); }, 1.0f, true});
  layers.push_back({[=](Vec2 p) { return segment(p, a, b, 0.08f); }, 1.0f, false});
}

std::vector<Layer> speaker() {
  return {{[](Vec2 p) {
    return polygon(
        p, {{-0.85f, -0.25f}, {-0.45f, -0.25f}, {-0.05f, -0.62f}, {-0.05f, 0.62f}, {-0.45f, 0.25f}, {-0.85f, 0.25f}});
  }}};
}

std::vector<Layer> note() {
  return {{[](Vec2 p) {
    float d = circle(p, {-0.42f, -0.5f}, 0.24f);
    d = unite(d, circle(p, {0.5f, -0.38f}, 0.24f));
    d = unite(d, segment(p, {-0.2f, -0.5f}, {-0.2f, 0.55f}, 0.06f));
    d = unite(d, segment(p, {0.72f, -0.38f}, {0.72f, 0.68f}, 0.06f));
    d = unite(d, polygon(p, {{-0.26f, 0.45f}, {0.78f, 0.58f}, {0.78f, 0.8f}, {-0.26f, 0.67f}}));
    return d;
  }}};
}

std::vector<Layer> phone() {
  return {{[](Vec2 p) {
            return roundedBox(p, {0, 0}, {0.32f, 0.62f}, 0.12f);
          }},
          {[](Vec2 p) {
             return roundedBox(p, {0, 0.02f}, {0.22f, 0.45f}, 0.04f);
           },
           1.0f, true},
          {[](Vec2 p) {
            return circle(p, {0, -0.53f}, 0.045f);
          }}};
}

std::vector<Layer> layersFor(std::string_view name) {
  if (name == "panel" || name == "bar") return {};  // drawn in pixel space below
  if (name == "circle") return {{[](Vec2 p) { return circle(p, {0, 0}, 0.96f); }}};
  if (name == "diamond") {
    return {
        {[](Vec2 p) {
           return polygon(p, {{-0.9f, 0.3f}, {-0.5f, 0.72f}, {0.5f, 0.72f}, {0.9f, 0.3f}, {0, -0.85f}});
         },
         0.78f},
        {[](Vec2 p) {
           return polygon(p, {{-0.9f, 0.3f}, {-0.5f, 0.72f}, {0.5f, 0.72f}, {0.9f, 0.3f}});
         },
         1.0f},
        {[](Vec2 p) {
           return polygon(p, {{-0.3f, 0.3f}, {0.3f, 0.3f}, {0, -0.85f}});
         },
         0.9f},
        {[](Vec2 p) {
           return polygon(p, {{0.3f, 0.3f}, {0.9f, 0.3f}, {0, -0.85f}});
         },
         0.62f},
    };
  }
  if (name == "key") {
    return {{[](Vec2 p) {
      float d = ring(p, {-0.5f, 0}, 0.28f, 0.11f);
      d = unite(d, segment(p, {-0.2f, 0}, {0.85f, 0}, 0.1f));
      d = unite(d, segment(p, {0.55f, 0}, {0.55f, -0.32f}, 0.09f));
      d = unite(d, segment(p, {0.78f, 0}, {0.78f, -0.26f}, 0.09f));
      return d;
    }}};
  }
  if (name == "chest") {
    return {
        {[](Vec2 p) {
           return roundedBox(p, {0, -0.28f}, {0.85f, 0.45f}, 0.1f);
         },
         0.8f},
        {[](Vec2 p) {
           return roundedBox(p, {0, 0.35f}, {0.85f, 0.3f}, 0.22f);
         },
         1.0f},
        {[](Vec2 p) {
           return roundedBox(p, {0, 0.05f}, {0.87f, 0.045f}, 0.02f);
         },
         0.55f},
        {[](Vec2 p) {
           return roundedBox(p, {0, -0.02f}, {0.14f, 0.2f}, 0.05f);
         },
         0.45f},
    };
  }
  if (name == "sound_on" || name == "sound_off") {
    std::vector<Layer> l = speaker();
    if (name == "sound_on") {
      l.push_back({[](Vec2 p) { return arc(p, {-0.05f, 0}, 0.38f, 0.07f, -0.9f, 0.9f); }});
      l.push_back({[](Vec2 p) { return arc(p, {-0.05f, 0}, 0.7f, 0.07f, -0.9f, 0.9f); }});
    } else {
      addSlash(l);
    }
    return l;
  }
  if (name == "music_on" || name == "music_off") {
    std::vector<Layer> l = note();
    if (name == "music_off") addSlash(l);
    return l;
  }
  if (name == "vibration_on" || name == "vibration_off") {
    std::vector<Layer> l = phone();
    if (name == "vibration_on") {
      for (float side : {-1.0f, 1.0f}) {
        l.push_back({[=](Vec2 p) {
          return unite(segment(p, {side * 0.5f, -0.3f}, {side * 0.5f, 0.3f}, 0.06f),
                       segment(p, {side * 0.72f, -0.18f}, {side * 0.72f, 0.18f}, 0.06f));
        }});
      }
    } else {
      addSlash(l);
    }
    return l;
  }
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
    return {{[v](Vec2 p) { return polygon(p, v) - 0.02f; }}};
  }
  if (name == "arrow") {
    return {{[](Vec2 p) {
      return unite(segment(p, {-0.7f, 0}, {0.5f, 0}, 0.13f), polygon(p, {{0.2f, 0.5f}, {0.85f, 0}, {0.2f, -0.5f}}));
    }}};
  }
  return {};
}

}  // namespace

const std::vector<std::string>& spriteNames() {
  static const std::vector<std::string> names = {
      "panel",    "circle",    "bar",          "diamond",       "key",   "chest", "sound_on", "sound_off",
      "music_on", "music_off", "vibration_on", "vibration_off", "check", "cross", "star",     "arrow"};
  return names;
}

ProceduralSprite makeSprite(std::string_view name, int size) {
  size = std::clamp(size, 8, 1024);
  ProceduralSprite sprite;
  if (name == "panel" || name == "bar") {
    // Rounded rectangles for slicing: corners of a fixed radius in pixels.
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
    const float border = std::min(radius + 1.0f, half - 1.0f);
    sprite.border = Vec4(border);
    return sprite;
  }
  const std::vector<Layer> layers = layersFor(name);
  if (layers.empty()) return sprite;
  sprite.image = paint(layers, size);
  return sprite;
}

}  // namespace engine
