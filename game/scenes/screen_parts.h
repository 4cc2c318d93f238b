#pragma once
// The building blocks of the game's screens: one palette, and helpers that
// lay images, labels, buttons, bars and panels out on a 540 x 960 canvas in
// the style of the School HUD. Every scene builder of this folder uses them.
#include <optional>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/ui/widgets.h"

namespace game::screen {

inline const engine::Vec4 kWhite{1.0f};
inline const engine::Vec4 kInk{0.12f, 0.12f, 0.16f, 1.0f};
inline const engine::Vec4 kShade{0.0f, 0.0f, 0.0f, 0.6f};
inline const engine::Vec4 kCard{0.97f, 0.96f, 0.93f, 1.0f};
inline const engine::Vec4 kGo{0.25f, 0.72f, 0.35f, 1.0f};
inline const engine::Vec4 kStop{0.86f, 0.3f, 0.27f, 1.0f};
inline const engine::Vec4 kDiamondBlue{0.35f, 0.8f, 1.0f, 1.0f};
inline const engine::Vec4 kGold{1.0f, 0.78f, 0.2f, 1.0f};
inline const engine::Vec4 kDim{0.3f, 0.3f, 0.35f, 0.7f};
// Under white words over the 3D scene: dark enough to read on the light floor.
inline const engine::Vec4 kStrip{0.08f, 0.08f, 0.12f, 0.72f};

// The canvas of a screen: 540 x 960 reference pixels, portrait.
engine::SceneObject& canvas(engine::Scene& scene);

// A procedural sprite with its colour baked in, for images whose look a
// behaviour changes by sprite alone (letter boxes, key slots, shop cells).
// Registered once per process under a name of its own and painted when a
// renderer first draws it.
engine::Sprite tinted(const std::string& base, engine::Vec4 colour);

// A UI object of `size` whose centre sits `position` away from the `anchor`
// point of its parent.
engine::SceneObject& node(engine::Scene& scene, engine::SceneObject& parent, const std::string& name,
                          engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size);
// A UI object that covers its parent.
engine::SceneObject& stretched(engine::Scene& scene, engine::SceneObject& parent, const std::string& name);
engine::UiImage& image(engine::SceneObject& o, engine::Sprite sprite, engine::Vec4 colour, bool raycast = false);
// A bold label covering `parent`.
engine::Text& label(engine::Scene& scene, engine::SceneObject& parent, const std::string& name, const std::string& text,
                    float fontSize, engine::Vec4 colour);
// White words on a dark rounded strip, for words over the 3D scene.
engine::SceneObject& captionStrip(engine::Scene& scene, engine::SceneObject& parent, const std::string& name,
                                  engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size,
                                  const std::string& text, float fontSize);
// A control showing `sprite` that runs `operation` on `target`, with the
// argument when one is given.
engine::Button& button(engine::Scene& scene, engine::SceneObject& parent, const std::string& name, engine::Vec2 anchor,
                       engine::Vec2 position, engine::Vec2 size, engine::Sprite sprite, engine::Vec4 colour,
                       engine::Behaviour& target, const std::string& operation,
                       std::optional<int> argument = std::nullopt);
// A 260 x 90 rounded control with a white caption, centred on `position`.
engine::Button& textButton(engine::Scene& scene, engine::SceneObject& parent, const std::string& name,
                           engine::Vec2 position, const std::string& text, engine::Vec4 colour,
                           engine::Behaviour& target, const std::string& operation);
// A slider drawn as a rounded bar, anchored to the top of its parent.
engine::Slider& bar(engine::Scene& scene, engine::SceneObject& parent, const std::string& name, engine::Vec2 position,
                    engine::Vec2 size, engine::Vec4 fillColour);
// A dimmed full-screen panel that swallows presses, hidden, with a card of
// `cardSize` in its middle.
engine::SceneObject& modal(engine::Scene& scene, engine::SceneObject& canvas, const std::string& name,
                           engine::SceneObject*& card, engine::Vec2 cardSize = engine::Vec2(440.0f, 520.0f));
// A flying diamond image, 40 px.
engine::ObjectPtr diamondTemplate(const std::string& name);
// A diamond icon and a white count on a dark rounded strip of 160 x 48
// (see-through over the 3D scene, darker on a card), centred on `position`;
// it scales about its top right corner.
struct Counter {
  engine::SceneObject* strip = nullptr;
  engine::SceneObject* icon = nullptr;
  engine::Text* count = nullptr;
};
Counter diamondCounter(engine::Scene& scene, engine::SceneObject& parent, const std::string& name, engine::Vec2 anchor,
                       engine::Vec2 position, engine::Vec4 strip = engine::Vec4(0.0f, 0.0f, 0.0f, 0.35f));

}  // namespace game::screen
