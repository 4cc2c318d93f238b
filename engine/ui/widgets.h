#pragma once
// The UI elements: images, text labels, sliders and buttons. Each sits on a
// UI object (one with a RectTransform under a Canvas) and is shown or hidden
// through that object's active flag. The renderer draws images and labels in
// the order UiSystem::drawList() gives.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/ui/rect_transform.h"

namespace engine {

struct Image;

// A picture by name, as the scene names it; the renderer resolves the name to
// a texture it knows, or uses the pixels given here.
struct Sprite {
  std::string name;
  std::shared_ptr<const Image> texture;

  Sprite() = default;
  explicit Sprite(std::string spriteName, std::shared_ptr<const Image> pixels = nullptr)
      : name(std::move(spriteName)), texture(std::move(pixels)) {}
  bool empty() const { return name.empty() && !texture; }
  bool operator==(const Sprite& o) const { return name == o.name && texture == o.texture; }
};

// Named UiImage rather than Image: engine::Image is the renderer's pixel buffer.
class UiImage : public Cloneable<UiImage, Component> {
 public:
  // How a partly filled image is cut: from the left, or from the bottom.
  enum class Fill { None, Horizontal, Vertical };

  UiImage() = default;
  explicit UiImage(Sprite s) : sprite(std::move(s)) {}
  UiImage(const UiImage&) = default;

  Sprite sprite;
  Vec4 colour{1.0f};
  // Whether presses stop at this image (and go to a button on it or above it).
  bool raycastTarget = true;
  Fill fill = Fill::None;

  float fillAmount() const { return fillAmount_; }
  // Kept within 0..1; a value that is not a number is logged and ignored.
  void setFillAmount(float amount);

 private:
  float fillAmount_ = 1.0f;
};

// The object's image, for a behaviour that changes its picture; a
// MissingReference naming the object when it has none.
UiImage& imageOf(SceneObject& object);

enum class TextAlign { TopLeft, Top, TopRight, Left, Centre, Right, BottomLeft, Bottom, BottomRight };
// Where in its rectangle an alignment puts the text: (0, 0) bottom left, (1, 1) top right.
Vec2 alignmentPoint(TextAlign align);

class Text : public Cloneable<Text, Component> {
 public:
  Text() = default;
  explicit Text(std::string s) : text(std::move(s)) {}
  Text(const Text&) = default;

  // UTF-8.
  std::string text;
  // In canvas units (reference pixels).
  float fontSize = 36.0f;
  Vec4 colour{0.0f, 0.0f, 0.0f, 1.0f};
  TextAlign alignment = TextAlign::Centre;
  bool bold = false;
  bool raycastTarget = false;
};

// A value within a range, shown as a bar: when it has a fill rectangle, that
// rectangle's far anchor follows the normalised value (x for LeftToRight, y
// for BottomToTop), so the fill covers that share of its parent.
class Slider : public Cloneable<Slider, Component> {
 public:
  enum class Direction { LeftToRight, BottomToTop };

  Slider() = default;
  Slider(const Slider&) = default;

  Direction direction = Direction::LeftToRight;

  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  float value() const { return value_; }
  // Both keep the value within the range. A minimum above the maximum (or a
  // maximum below the minimum) moves the other end with it, with a warning.
  void setMinValue(float min);
  void setMaxValue(float max);
  // Kept within the range; a value that is not a number is logged and ignored.
  void setValue(float value);
  // 0..1 across the range; 0 when the range is empty.
  float normalizedValue() const;

  Ref<RectTransform> fillRect;
  void setFillRect(RectTransform* rect);

  void remapRefs(const RefRemap& remap) override { remap(fillRect); }
  void onEnable() override { updateFill(); }

 private:
  void updateFill();

  float min_ = 0.0f;
  float max_ = 1.0f;
  float value_ = 0.0f;
};

// A pressable control. A press runs the operation the scene bound to it: an
// operation name called on a target behaviour (Behaviour::call, contained).
// Presses come from the UiSystem's hit testing.
class Button : public Cloneable<Button, Component> {
 public:
  Button() = default;
  Button(const Button&) = default;

  bool interactable = true;
  Ref<Behaviour> target;
  std::string operation;
  // The whole number handed to the operation, for one that takes one.
  std::optional<int> argument;
  // Keys that click it too, as a press on its centre would: only while a
  // press there would reach it (nothing drawn over it swallows the press).
  std::vector<Key> keys;

  void bind(Behaviour& behaviour, std::string operationName);
  void bind(Behaviour& behaviour, std::string operationName, int operationArgument);
  // One more operation a press runs, after the bound one (and after those
  // added before it), with its own argument when it takes one.
  void alsoCall(Behaviour& behaviour, std::string operationName, std::optional<int> operationArgument = {});
  // Runs the bound operation, then the others, if the button is
  // interactable, active and enabled. A missing target or an unknown
  // operation is logged and skipped; false when the bound one did not run.
  bool click();

  void remapRefs(const RefRemap& remap) override {
    remap(target);
    for (Listener& l : listeners_) remap(l.target);
  }

 private:
  struct Listener {
    Ref<Behaviour> target;
    std::string operation;
    std::optional<int> argument;
  };
  bool run(Behaviour* behaviour, const std::string& operationName, std::optional<int> operationArgument);
  std::vector<Listener> listeners_;
};

}  // namespace engine
