/*
 * Builds the game's UI icons as stacks of simple shapes and hands them to the engine as sprites.
 * registerIcons gives the engine one callback per entry of iconNames; run with a size, the
 * callback asks iconLayers for that name's layers and paints them into an image. Layers go down in
 * list order, so a later one covers an earlier one, and a layer with its last flag true clears
 * what is under it. The on/off pairs start from a shared base shape and then add their own marks.
 * Coordinates run from about -1 to 1, with y upwards.
 */
#include "game/content/icons.h"

#include <string_view>

#include "engine/render/sprites.h"

namespace game::content {

namespace {

using engine::SpriteLayer;
using engine::Vec2;
using namespace engine::sdf;

// A slash across an "off" icon, with a clear gap around it.
void addSlash(std::vector<SpriteLayer>& layers) {
  const Vec2 a(-0.8f, 0.8f), b(0.8f, -0.8f);
  // The lambdas copy a and b, because the layers are painted after this function has returned and
  // its locals are gone. The wide stroke has to go in first: it clears a band, and the thin stroke
  // then fills the middle of it. The other way round, the gap would wipe out the slash.
  layers.push_back({[=](Vec2 p) { return segment(p, a, b, 0.17f); }, 1.0f, true});
  layers.push_back({[=](Vec2 p) { return segment(p, a, b, 0.08f); }, 1.0f, false});
}

std::vector<SpriteLayer> speaker() {
  return {{[](Vec2 p) {
    return polygon(
        p, {{-0.85f, -0.25f}, {-0.45f, -0.25f}, {-0.05f, -0.62f}, {-0.05f, 0.62f}, {-0.45f, 0.25f}, {-0.85f, 0.25f}});
  }}};
}

std::vector<SpriteLayer> note() {
  return {{[](Vec2 p) {
    float d = circle(p, {-0.42f, -0.5f}, 0.24f);
    d = unite(d, circle(p, {0.5f, -0.38f}, 0.24f));
    // Each stem stands at the right edge of its head: the left head ends at -0.42 + 0.24 = -0.18
    // and its stem is at -0.2. The stem tops, 0.55 and 0.68, lie inside the slanting beam, so they
    // don't stick out above it.
    d = unite(d, segment(p, {-0.2f, -0.5f}, {-0.2f, 0.55f}, 0.06f));
    d = unite(d, segment(p, {0.72f, -0.38f}, {0.72f, 0.68f}, 0.06f));
    d = unite(d, polygon(p, {{-0.26f, 0.45f}, {0.78f, 0.58f}, {0.78f, 0.8f}, {-0.26f, 0.67f}}));
    return d;
  }}};
}

std::vector<SpriteLayer> phone() {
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

// Matches the name exactly; an unknown one gives an empty list, not an error.
std::vector<SpriteLayer> iconLayers(std::string_view name) {
  if (name == "diamond") {
    return {
        {[](Vec2 p) {
           // The whole outline goes down first at 0.78. The crown, the middle facet and the right
           // facet are then painted over it in their own shades, and the left facet is simply what
           // stays uncovered.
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
      // Starts at the ring's edge (-0.5 + 0.28 = -0.22), not at its centre, so that the shaft
      // doesn't fill the hole.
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
           // Last, because the clasp lies across the seam between body and lid.
           return roundedBox(p, {0, -0.02f}, {0.14f, 0.2f}, 0.05f);
         },
         0.45f},
    };
  }
  if (name == "chest_open") {
    return {
        {[](Vec2 p) {
           return roundedBox(p, {0, 0.55f}, {0.8f, 0.22f}, 0.18f);
         },
         0.62f},
        {[](Vec2 p) {
           return unite(polygon(p, {{-0.55f, 0.28f}, {-0.35f, 0.5f}, {-0.15f, 0.28f}, {-0.35f, 0.02f}}),
                        polygon(p, {{0.05f, 0.32f}, {0.3f, 0.6f}, {0.55f, 0.32f}, {0.3f, 0.0f}}));
         },
         1.0f},
        {[](Vec2 p) {
           // The body is painted after the gems and hides their lowest tips, so they seem to rise
           // out of the chest; the lid is behind them because it went down first.
           return roundedBox(p, {0, -0.35f}, {0.85f, 0.4f}, 0.1f);
         },
         0.8f},
        {[](Vec2 p) {
           return roundedBox(p, {0, -0.02f}, {0.87f, 0.05f}, 0.02f);
         },
         0.55f},
    };
  }
  if (name == "lock") {
    return {{[](Vec2 p) {
              return unite(roundedBox(p, {0, -0.28f}, {0.52f, 0.42f}, 0.12f),
                           arc(p, {0, 0.15f}, 0.32f, 0.1f, 0.0f, 3.1416f));
            }},
            {[](Vec2 p) {
               return unite(circle(p, {0, -0.2f}, 0.1f), segment(p, {0, -0.2f}, {0, -0.45f}, 0.05f));
             },
             1.0f, true}};
  }
  if (name == "locked_cell") {
    return {{[](Vec2 p) {
              return roundedBox(p, {0, 0}, {0.9f, 0.9f}, 0.26f);
            }},
            {[](Vec2 p) {
               // Painted in a darker shade, not cut out, so the cell stays solid behind the lock.
               return unite(roundedBox(p, {0, -0.16f}, {0.3f, 0.24f}, 0.07f),
                            arc(p, {0, 0.1f}, 0.19f, 0.06f, 0.0f, 3.1416f));
             },
             0.72f}};
  }
  if (name == "skateboard") {
    return {{[](Vec2 p) {
              float d = roundedBox(p, {0, 0.08f}, {0.7f, 0.09f}, 0.08f);
              d = unite(d, segment(p, {0.66f, 0.1f}, {0.9f, 0.3f}, 0.085f));
              d = unite(d, segment(p, {-0.66f, 0.1f}, {-0.9f, 0.3f}, 0.085f));
              return d;
            }},
            {[](Vec2 p) {
               return unite(circle(p, {-0.48f, -0.2f}, 0.16f), circle(p, {0.48f, -0.2f}, 0.16f));
             },
             0.45f}};
  }
  if (name == "bag") {
    return {{[](Vec2 p) {
              return unite(roundedBox(p, {0, -0.12f}, {0.58f, 0.7f}, 0.28f),
                           arc(p, {0, 0.6f}, 0.22f, 0.08f, 0.0f, 3.1416f));
            }},
            {[](Vec2 p) {
               return roundedBox(p, {0, -0.42f}, {0.4f, 0.24f}, 0.1f);
             },
             0.7f}};
  }
  if (name == "gift") {
    return {{[](Vec2 p) {
               return roundedBox(p, {0, -0.32f}, {0.72f, 0.5f}, 0.06f);
             },
             0.85f},
            {[](Vec2 p) {
              return roundedBox(p, {0, 0.26f}, {0.84f, 0.15f}, 0.05f);
            }},
            {[](Vec2 p) {
               return unite(roundedBox(p, {0, -0.1f}, {0.12f, 0.72f}, 0.02f),
                            unite(ring(p, {-0.24f, 0.6f}, 0.18f, 0.07f), ring(p, {0.24f, 0.6f}, 0.18f, 0.07f)));
             },
             0.55f}};
  }
  if (name == "sound_on" || name == "sound_off") {
    std::vector<SpriteLayer> l = speaker();
    if (name == "sound_on") {
      // Both waves are centred on the speaker's front edge, x = -0.05, and open to the right, 0.9
      // radians to each side of +x.
      l.push_back({[](Vec2 p) { return arc(p, {-0.05f, 0}, 0.38f, 0.07f, -0.9f, 0.9f); }});
      l.push_back({[](Vec2 p) { return arc(p, {-0.05f, 0}, 0.7f, 0.07f, -0.9f, 0.9f); }});
    } else {
      // The slash must be added after the speaker, since its gap clears what has been painted
      // before it.
      addSlash(l);
    }
    return l;
  }
  if (name == "music_on" || name == "music_off") {
    std::vector<SpriteLayer> l = note();
    if (name == "music_off") addSlash(l);
    return l;
  }
  if (name == "vibration_on" || name == "vibration_off") {
    std::vector<SpriteLayer> l = phone();
    if (name == "vibration_on") {
      for (float side : {-1.0f, 1.0f}) {
        // side is copied into the lambda, which outlives the loop. Each pass adds a long bar near
        // the phone and a shorter one further out.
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
  if (name == "pause") {
    return {{[](Vec2 p) {
      return unite(roundedBox(p, {-0.32f, 0}, {0.17f, 0.68f}, 0.06f), roundedBox(p, {0.32f, 0}, {0.17f, 0.68f}, 0.06f));
    }}};
  }
  if (name == "hand") {
    // A pointing hand, white with a dark rim so that it reads on any floor.
    const auto hand = [](Vec2 p, float grow) {
      // grow widens every piece by the same amount, so one function gives both the hand and its
      // rim.
      float d = roundedBox(p, {0.05f, -0.42f}, {0.36f + grow, 0.34f + grow}, 0.18f);
      d = unite(d, segment(p, {-0.12f, -0.2f}, {-0.12f, 0.72f}, 0.13f + grow));
      d = unite(d, segment(p, {-0.32f, -0.38f}, {-0.62f, -0.05f}, 0.11f + grow));
      return d;
    };
    // The grown, dark copy goes first and the white hand covers all but its edge. Each layer keeps
    // its own copy of the local lambda.
    return {{[=](Vec2 p) { return hand(p, 0.08f); }, 0.15f}, {[=](Vec2 p) { return hand(p, 0.0f); }, 1.0f}};
  }
  return {};
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. A new
// icon needs its name here and a branch in iconLayers; with the name alone it would be registered
// without layers.
const std::vector<std::string>& iconNames() {
  static const std::vector<std::string> names = {
      "diamond",  "key",       "chest",    "chest_open", "lock",         "locked_cell",   "skateboard", "bag", "gift",
      "sound_on", "sound_off", "music_on", "music_off",  "vibration_on", "vibration_off", "pause",      "hand"};
  return names;
}

void registerIcons() {
  for (const std::string& name : iconNames()) {
    // The name is captured by value, so the callback doesn't depend on the loop's reference. The
    // layers are built afresh each time it runs.
    engine::registerSprite(name, [name](int size) {
      engine::ProceduralSprite sprite;
      sprite.image = engine::paintLayers(iconLayers(name), size);
      return sprite;
    });
  }
}

}  // namespace game::content
