/*
 * Holds the value rules of images, sliders and buttons. Slider setters pass through setValue(),
 * which clamps the value and moves the fill's anchors. A button's click() runs the bound operation
 * and then the added listeners through run(), which logs a missing target or operation name.
 */
#include "engine/ui/widgets.h"

#include <cmath>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/ui/rect_transform.h"

namespace engine {

UiImage& imageOf(SceneObject& object) { return require(object.getComponent<UiImage>(), "image on " + object.path()); }

void UiImage::setFillAmount(float amount) {
  // NaN is caught before the clamp, since it compares false with both limits; the old amount
  // stays.
  if (std::isnan(amount)) {
    debug::warning("UiImage: fill amount is not a number on " + object().path());
    return;
  }
  fillAmount_ = clamp01(amount);
}

Vec2 alignmentPoint(TextAlign align) {
  // The alignments count row by row from the top left, three to a row: index 5 gives column 2 and
  // row 1, so the point (1, 0.5).
  const int i = static_cast<int>(align);
  return Vec2(static_cast<float>(i % 3) * 0.5f, 1.0f - static_cast<float>(i / 3) * 0.5f);
}

void Slider::setMinValue(float min) {
  if (std::isnan(min)) {
    debug::warning("Slider: minimum is not a number on " + object().path());
    return;
  }
  if (min > max_) {
    debug::warning("Slider: minimum above the maximum on " + object().path() + "; the maximum follows");
    // The maximum moves first because std::clamp needs ordered bounds. With 0..20, a minimum of 25
    // gives 25..25.
    max_ = min;
  }
  min_ = min;
  setValue(value_);
}

void Slider::setMaxValue(float max) {
  if (std::isnan(max)) {
    debug::warning("Slider: maximum is not a number on " + object().path());
    return;
  }
  if (max < min_) {
    debug::warning("Slider: maximum below the minimum on " + object().path() + "; the minimum follows");
    min_ = max;
  }
  max_ = max;
  // Setting the old value again clamps it to the new range and redraws the fill.
  setValue(value_);
}

void Slider::setValue(float value) {
  if (std::isnan(value)) {
    debug::warning("Slider: value is not a number on " + object().path());
    return;
  }
  value_ = std::clamp(value, min_, max_);
  updateFill();
}

float Slider::normalizedValue() const {
  const float span = max_ - min_;
  // An empty range would divide by zero and an infinite one has no usable fraction, so both count
  // as 0.
  if (!(span > 0.0f) || !std::isfinite(span)) return 0.0f;
  return clamp01((value_ - min_) / span);
}

void Slider::setFillRect(RectTransform* rect) {
  fillRect.reset(rect);
  updateFill();
}

void Slider::updateFill() {
  RectTransform* fill = fillRect.get();
  if (!fill) return;
  const float t = normalizedValue();
  Vec2 max = fill->anchorMax();
  if (direction == Direction::LeftToRight) {
    max.x = t;
  } else {
    max.y = t;
  }
  // The minimum anchor is lowered where it would exceed the maximum, so the fill never gets
  // inverted anchors.
  fill->setAnchors(glm::min(fill->anchorMin(), max), max);
}

void Button::bind(Behaviour& behaviour, std::string operationName) {
  target.reset(&behaviour);
  operation = std::move(operationName);
  // Without this, an argument from an earlier binding would be passed to the new operation.
  argument.reset();
}

void Button::bind(Behaviour& behaviour, std::string operationName, int operationArgument) {
  // Has to come before the assignment, because this overload clears the argument.
  bind(behaviour, std::move(operationName));
  argument = operationArgument;
}

// Nothing is checked here; an unknown name shows up only when the button is clicked.
void Button::alsoCall(Behaviour& behaviour, std::string operationName, std::optional<int> operationArgument) {
  listeners_.push_back({Ref<Behaviour>(&behaviour), std::move(operationName), operationArgument});
}

bool Button::click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  // Only this result is returned; failures among the listeners are logged and do not change it.
  const bool ran = run(target.get(), operation, argument);
  // A copy: an operation may add listeners.
  const std::vector<Listener> more = listeners_;
  for (const Listener& l : more) run(l.target.get(), l.operation, l.argument);
  return ran;
}

bool Button::run(Behaviour* b, const std::string& operationName, std::optional<int> operationArgument) {
  if (!b) {
    debug::error("Button " + object().path() + ": no target for operation \"" + operationName + "\"");
    return false;
  }
  if (!b->hasOperation(operationName)) {
    debug::error("Button " + object().path() + ": no operation \"" + operationName + "\" on " + b->typeName() + " of " +
                 b->object().path());
    return false;
  }
  // Tests whether an argument is present and not its value, so 0 is passed on.
  return operationArgument ? b->call(operationName, *operationArgument) : b->call(operationName);
}

}  // namespace engine
