/*
 * Maps a time fraction to eased progress, and maps curve names to curves and back. The table
 * kEases ties these together: evaluate and easeName index it by the enum's number, while
 * easeByName searches it by simplified name, so its rows must stand in the enum's order. Most out
 * and in-out curves are derived from their in-curve through two templates; sine, expo, back,
 * elastic and bounce have some forms written out. The curve functions take t as given, and
 * evaluate is where it is clamped and NaN is caught.
 */
#include "engine/tween/ease.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <string>

#include "engine/core/log.h"

namespace engine::tween {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;
// A larger overshoot for the in-out form, about 2.595, since each of its halves is drawn at half
// height.
constexpr float kBackInOut = kBack * 1.525f;

struct Entry {
  Ease ease;
  std::string_view name;
  float (*fn)(float);
};

// Row i must hold the Ease whose value is i. A row out of place makes evaluate run another curve
// and easeName report another name, with no compile error.
constexpr Entry kEases[] = {
    {Ease::Linear, "Linear", linear},
    {Ease::InQuad, "InQuad", inQuad},
    {Ease::OutQuad, "OutQuad", outQuad},
    {Ease::InOutQuad, "InOutQuad", inOutQuad},
    {Ease::InCubic, "InCubic", inCubic},
    {Ease::OutCubic, "OutCubic", outCubic},
    {Ease::InOutCubic, "InOutCubic", inOutCubic},
    {Ease::InQuart, "InQuart", inQuart},
    {Ease::OutQuart, "OutQuart", outQuart},
    {Ease::InOutQuart, "InOutQuart", inOutQuart},
    {Ease::InQuint, "InQuint", inQuint},
    {Ease::OutQuint, "OutQuint", outQuint},
    {Ease::InOutQuint, "InOutQuint", inOutQuint},
    {Ease::InSine, "InSine", inSine},
    {Ease::OutSine, "OutSine", outSine},
    {Ease::InOutSine, "InOutSine", inOutSine},
    {Ease::InExpo, "InExpo", inExpo},
    {Ease::OutExpo, "OutExpo", outExpo},
    {Ease::InOutExpo, "InOutExpo", inOutExpo},
    {Ease::InCirc, "InCirc", inCirc},
    {Ease::OutCirc, "OutCirc", outCirc},
    {Ease::InOutCirc, "InOutCirc", inOutCirc},
    {Ease::InBack, "InBack", inBack},
    {Ease::OutBack, "OutBack", outBack},
    {Ease::InOutBack, "InOutBack", inOutBack},
    {Ease::InElastic, "InElastic", inElastic},
    {Ease::OutElastic, "OutElastic", outElastic},
    {Ease::InOutElastic, "InOutElastic", inOutElastic},
    {Ease::InBounce, "InBounce", inBounce},
    {Ease::OutBounce, "OutBounce", outBounce},
    {Ease::InOutBounce, "InOutBounce", inOutBounce},
};

// Reduces a spelling to a comparison key: "Ease.Out_Back" becomes "easeoutback" and then
// "outback".
std::string canonical(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == '_' || c == '-' || c == '.' || c == ' ') continue;
    // tolower is undefined for negative values other than EOF, so a char above 127 has to pass
    // through unsigned char first.
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  // Runs after separators and case are gone, so "Ease." and "ease_" are caught too. The bare word
  // "ease" is left whole, because stripping it would leave an empty key.
  if (out.rfind("ease", 0) == 0 && out.size() > 4) out.erase(0, 4);
  return out;
}

// An in-curve turned into its out and in-out forms.
template <float (*In)(float)>
float outOf(float t) {
  // Turns the in-curve half a turn about the middle of the unit square: for inCubic at 0.5 this is
  // 1 - 0.125 = 0.875.
  return 1.0f - In(1.0f - t);
}
template <float (*In)(float)>
float inOutOf(float t) {
  // The first half plays the in-curve at double speed and half height, the second half its mirror.
  // With inQuad, t = 0.75 gives 1 - In(0.5) * 0.5 = 0.875. Both branches meet at 0.5 when In(1) is
  // 1.
  return t < 0.5f ? In(2.0f * t) * 0.5f : 1.0f - In(2.0f - 2.0f * t) * 0.5f;
}

}  // namespace

float linear(float t) { return t; }
float inQuad(float t) { return t * t; }
float outQuad(float t) { return t * (2.0f - t); }
float inOutQuad(float t) { return inOutOf<inQuad>(t); }
float inCubic(float t) { return t * t * t; }
float outCubic(float t) { return outOf<inCubic>(t); }
float inOutCubic(float t) { return inOutOf<inCubic>(t); }
float inQuart(float t) { return t * t * t * t; }
float outQuart(float t) { return outOf<inQuart>(t); }
float inOutQuart(float t) { return inOutOf<inQuart>(t); }
float inQuint(float t) { return t * t * t * t * t; }
float outQuint(float t) { return outOf<inQuint>(t); }
float inOutQuint(float t) { return inOutOf<inQuint>(t); }
float inSine(float t) { return 1.0f - std::cos(t * kPi * 0.5f); }
float outSine(float t) { return std::sin(t * kPi * 0.5f); }
float inOutSine(float t) { return 0.5f * (1.0f - std::cos(kPi * t)); }
// The power alone gives 2^-10, about 0.001, at t = 0, so the start is pinned to an exact 0;
// outExpo pins its end for the same reason.
float inExpo(float t) { return t <= 0.0f ? 0.0f : std::exp2(10.0f * (t - 1.0f)); }
float outExpo(float t) { return t >= 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * t); }
float inOutExpo(float t) {
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  return t < 0.5f ? 0.5f * std::exp2(20.0f * t - 10.0f) : 1.0f - 0.5f * std::exp2(10.0f - 20.0f * t);
}
// The max keeps the root's argument from going negative, which would give NaN, if t lies slightly
// outside 0..1.
float inCirc(float t) { return 1.0f - std::sqrt(std::max(0.0f, 1.0f - t * t)); }
float outCirc(float t) { return outOf<inCirc>(t); }
float inOutCirc(float t) { return inOutOf<inCirc>(t); }
// The factor in brackets is negative while t is below kBack / (kBack + 1), about 0.63, which makes
// the curve dip under 0 before it climbs.
float inBack(float t) { return t * t * ((kBack + 1.0f) * t - kBack); }
float outBack(float t) { return outOf<inBack>(t); }
// Written out instead of using inOutOf<inBack>, because it needs kBackInOut in place of kBack.
float inOutBack(float t) {
  if (t < 0.5f) {
    const float u = 2.0f * t;
    return 0.5f * u * u * ((kBackInOut + 1.0f) * u - kBackInOut);
  }
  // Here u runs from -1 to 0, giving 0.5 at the middle, where the first half also ends, and 1 at t
  // = 1.
  const float u = 2.0f * t - 2.0f;
  return 0.5f * (u * u * ((kBackInOut + 1.0f) * u + kBackInOut) + 2.0f);
}
float inElastic(float t) {
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  // Period 0.3, amplitude 1.
  return -std::exp2(10.0f * (t - 1.0f)) * std::sin((t - 1.075f) * 2.0f * kPi / 0.3f);
}
float outElastic(float t) { return outOf<inElastic>(t); }
float inOutElastic(float t) {
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  // Period 0.45 over the doubled time, as Penner's in-out form.
  const float p = 0.45f, s = p / 4.0f;
  const float u = 2.0f * t - 1.0f;
  // The shift s is a quarter period, so at u = 0 the sine is -1 and both branches give 0.5 there.
  if (u < 0.0f) return -0.5f * std::exp2(10.0f * u) * std::sin((u - s) * 2.0f * kPi / p);
  return 0.5f * std::exp2(-10.0f * u) * std::sin((u - s) * 2.0f * kPi / p) + 1.0f;
}
float outBounce(float t) {
  // Four parabolas with the same steepness. As 7.5625 is 2.75 squared, the first reaches 1 at t =
  // 1 / 2.75. Each later one is centred by the subtraction and raised by its constant so that it
  // starts and ends at 1; the second dips to 0.75 half way.
  if (t < 1.0f / 2.75f) return 7.5625f * t * t;
  if (t < 2.0f / 2.75f) {
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}
float inBounce(float t) { return 1.0f - outBounce(1.0f - t); }
float inOutBounce(float t) { return t < 0.5f ? 0.5f * inBounce(2.0f * t) : 0.5f * outBounce(2.0f * t - 1.0f) + 0.5f; }

float evaluate(Ease ease, float t) {
  // NaN is tested first because clamp compares with < and would let it through.
  t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
  const auto index = static_cast<std::size_t>(ease);
  // A negative enum value becomes a huge index in the cast, so this one test covers both ends.
  if (index >= std::size(kEases)) return outQuad(t);
  return kEases[index].fn(t);
}

Ease easeByName(std::string_view name) {
  // No name is no curve of its own: the default, quietly.
  if (name.empty()) return kDefaultEase;
  const std::string key = canonical(name);
  for (const Entry& e : kEases) {
    // The table's names go through the same reduction as the input, so both sides always follow
    // the same rules.
    if (canonical(e.name) == key) return e.ease;
  }
  debug::warning("Unknown ease \"" + std::string(name) + "\"; " + std::string(easeName(kDefaultEase)) + " used");
  return kDefaultEase;
}

std::string_view easeName(Ease ease) {
  const auto index = static_cast<std::size_t>(ease);
  // The view points at a string literal, so it stays valid for the whole run.
  return index < std::size(kEases) ? kEases[index].name : std::string_view("OutQuad");
}

}  // namespace engine::tween
