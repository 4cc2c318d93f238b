#pragma once
// Ease curves: Penner's easing equations as plain functions of the time
// fraction t in 0..1, each giving 0 at t = 0 and 1 at t = 1 (back and elastic
// overshoot in between). Scenes name a curve; easeByName turns the name into
// an Ease.
#include <string_view>

namespace engine::tween {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

// The curve of a tween that names none.
constexpr Ease kDefaultEase = Ease::OutQuad;

float linear(float t);
float inQuad(float t);
float outQuad(float t);
float inOutQuad(float t);
float inCubic(float t);
float outCubic(float t);
float inOutCubic(float t);
float inQuart(float t);
float outQuart(float t);
float inOutQuart(float t);
float inQuint(float t);
float outQuint(float t);
float inOutQuint(float t);
float inSine(float t);
float outSine(float t);
float inOutSine(float t);
float inExpo(float t);
float outExpo(float t);
float inOutExpo(float t);
float inCirc(float t);
float outCirc(float t);
float inOutCirc(float t);
float inBack(float t);
float outBack(float t);
float inOutBack(float t);
float inElastic(float t);
float outElastic(float t);
float inOutElastic(float t);
float inBounce(float t);
float outBounce(float t);
float inOutBounce(float t);

// The curve's value at t, with t clamped to 0..1.
float evaluate(Ease ease, float t);

// "OutQuad", "outQuad", "easeOutQuad", "Ease.OutQuad", "out_quad" and
// "Linear" all name curves: case, '_', '-', '.' and a leading "ease" are
// ignored. An empty name gives kDefaultEase; an unknown one is logged and
// gives it too.
Ease easeByName(std::string_view name);
// The canonical name ("OutQuad").
std::string_view easeName(Ease ease);

}  // namespace engine::tween
