/*
 * Supplies the building blocks the game's screens are put together from, each creating scene
 * objects under a given parent and returning a reference for further wiring. The larger parts are
 * layered on the smaller: node() places a fixed rectangle, stretched() fills the parent, image()
 * and label() add content, and buttons, bars, panels and counters combine these. The one shared
 * state is the set of tinted sprite names, which lasts for the whole process.
 */
#include "game/scenes/screen_parts.h"

#include <memory>
#include <set>

#include "engine/render/image.h"
#include "engine/render/sprites.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace game::screen {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec4;

SceneObject& canvas(engine::Scene& scene) {
  SceneObject& o = scene.createObject("Canvas");
  o.addComponent<engine::Canvas>(Vec2(540.0f, 960.0f));
  return o;
}

engine::Sprite tinted(const std::string& base, Vec4 colour) {
  // The base at 128 pixels times the colour, drawn whole; a headless run
  // never paints it.
  static std::set<std::string> registered;
  // The colour is part of the name, so equal requests share one sprite: grey gives
  // "sound_off#0.580000,0.580000,0.620000,1.000000". Colours that differ only past the sixth
  // decimal count as the same.
  std::string name = base + "#" + std::to_string(colour.r) + "," + std::to_string(colour.g) + "," +
                     std::to_string(colour.b) + "," + std::to_string(colour.a);
  // insert() reports true only for a new name, so rebuilding a scene does not register the sprite
  // again. The painter captures base and colour by value because it can run after this call has
  // returned.
  if (registered.insert(name).second) {
    engine::registerSprite(name, [base, colour](int) {
      engine::ProceduralSprite sprite{engine::makeSprite(base).image, Vec4(0.0f)};
      engine::Image& image = sprite.image;
      for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) image.set(x, y, image.at(x, y) * colour);
      }
      return sprite;
    });
  }
  return engine::Sprite(std::move(name));
}

// The pivot is the centre, so `position` is the offset from the anchor to the middle of the
// rectangle. With a top anchor on the 960 high canvas, y -60 and height 22 cover 889 to 911 from
// the bottom.
SceneObject& node(engine::Scene& scene, SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 position,
                  Vec2 size) {
  SceneObject& o = scene.createObject(name, "Untagged", &parent);
  engine::rectOf(o).set(anchor, Vec2(0.5f), size, position);
  return o;
}

// Anchors at opposite corners with no size difference make the rectangle follow its parent's size.
SceneObject& stretched(engine::Scene& scene, SceneObject& parent, const std::string& name) {
  SceneObject& o = scene.createObject(name, "Untagged", &parent);
  engine::RectTransform& r = engine::rectOf(o);
  r.setAnchors(Vec2(0.0f), Vec2(1.0f));
  r.setSizeDelta(Vec2(0.0f));
  r.setAnchoredPosition(Vec2(0.0f));
  return o;
}

engine::UiImage& image(SceneObject& o, engine::Sprite sprite, Vec4 colour, bool raycast) {
  auto& i = o.addComponent<engine::UiImage>(std::move(sprite));
  i.colour = colour;
  i.raycastTarget = raycast;
  return i;
}

// The text gets a child object that fills `parent`, so callers wanting a particular place pass a
// node() made for it.
engine::Text& label(engine::Scene& scene, SceneObject& parent, const std::string& name, const std::string& text,
                    float fontSize, Vec4 colour) {
  SceneObject& o = stretched(scene, parent, name);
  auto& t = o.addComponent<engine::Text>(text);
  t.fontSize = fontSize;
  t.colour = colour;
  t.bold = true;
  return t;
}

engine::Button& button(engine::Scene& scene, SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 position,
                       Vec2 size, engine::Sprite sprite, Vec4 colour, engine::Behaviour& target,
                       const std::string& operation, std::optional<int> argument) {
  SceneObject& o = node(scene, parent, name, anchor, position, size);
  // The image takes presses, which makes its rectangle the button's press area.
  image(o, std::move(sprite), colour, true);
  auto& b = o.addComponent<engine::Button>();
  // Tests whether an argument was given, not its value, so 0 is passed on like any other number.
  if (argument) {
    b.bind(target, operation, *argument);
  } else {
    b.bind(target, operation);
  }
  return b;
}

SceneObject& captionStrip(engine::Scene& scene, SceneObject& parent, const std::string& name, Vec2 anchor,
                          Vec2 position, Vec2 size, const std::string& text, float fontSize) {
  SceneObject& strip = node(scene, parent, name, anchor, position, size);
  image(strip, engine::Sprite("panel"), kStrip);
  label(scene, strip, "Text", text, fontSize, kWhite);
  return strip;
}

engine::Button& textButton(engine::Scene& scene, SceneObject& parent, const std::string& name, Vec2 position,
                           const std::string& text, Vec4 colour, engine::Behaviour& target,
                           const std::string& operation) {
  engine::Button& b = button(scene, parent, name, Vec2(0.5f), position, Vec2(260.0f, 90.0f), engine::Sprite("panel"),
                             colour, target, operation);
  label(scene, b.object(), "Text", text, 40.0f, kWhite);
  return b;
}

engine::Slider& bar(engine::Scene& scene, SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
                    Vec4 fillColour) {
  SceneObject& o = node(scene, parent, name, Vec2(0.5f, 1.0f), position, size);
  image(o, engine::Sprite("bar"), Vec4(0.0f, 0.0f, 0.0f, 0.35f));
  // The fill is a child over the dark background, and the slider is given its rectangle to drive.
  SceneObject& fill = stretched(scene, o, "Fill");
  image(fill, engine::Sprite("bar"), fillColour);
  auto& slider = o.addComponent<engine::Slider>();
  slider.setFillRect(&engine::rectOf(fill));
  return slider;
}

// Returns the full-screen shade and puts its card in `card`, replacing what was there. The shade
// takes presses, keeping them from what lies beneath, and the panel starts inactive, so a caller
// fills it while hidden.
SceneObject& modal(engine::Scene& scene, SceneObject& canvas, const std::string& name, SceneObject*& card,
                   Vec2 cardSize) {
  SceneObject& panel = stretched(scene, canvas, name);
  image(panel, engine::Sprite(), kShade, true);
  card = &node(scene, panel, "Card", Vec2(0.5f), Vec2(0.0f, 20.0f), cardSize);
  image(*card, engine::Sprite("panel"), kCard);
  panel.setActive(false);
  return panel;
}

// Created outside any scene; the returned pointer holds it.
engine::ObjectPtr diamondTemplate(const std::string& name) {
  engine::ObjectPtr d = SceneObject::create(name);
  engine::rectOf(*d).setSize(Vec2(40.0f));
  image(*d, engine::Sprite("diamond"), kDiamondBlue);
  return d;
}

Counter diamondCounter(engine::Scene& scene, SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 position,
                       Vec4 strip) {
  Counter out;
  const Vec2 size(160.0f, 48.0f);
  // `position` still means the centre. For -95, -115 the corner pivot moves to -15, -91, half the
  // size up and right, and the strip covers the same area as before.
  out.strip = &node(scene, parent, name, anchor, position, size);
  // Pinned at its top right corner, so that its pulse grows down and in,
  // clear of the screen's edge and of what is above it.
  engine::rectOf(*out.strip).set(anchor, Vec2(1.0f), size, position + size * 0.5f);
  image(*out.strip, engine::Sprite("panel"), strip);
  // The icon spans 7 to 45 from the left edge and the count 45 to 155 of the 160, so they meet
  // without overlapping.
  out.icon = &node(scene, *out.strip, "DiamondMovePos", Vec2(0.0f, 0.5f), Vec2(26.0f, 0.0f), Vec2(38.0f));
  image(*out.icon, engine::Sprite("diamond"), kDiamondBlue);
  out.count = &label(scene, node(scene, *out.strip, "DiamondText", Vec2(0.5f), Vec2(20.0f, 0.0f), Vec2(110.0f, 48.0f)),
                     "Text", "0", 32.0f, kWhite);
  return out;
}

}  // namespace game::screen
