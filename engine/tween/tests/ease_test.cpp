/*
 * Checks the ease curves by their end points, by values worked out by hand, and by the symmetry
 * between the in, out and in-out forms. It also checks the lookup by name in both directions and
 * what happens with bad time values and unknown names. Some tests call the curve functions
 * directly and others go through evaluate, so both the formulas and the table behind the enum are
 * covered.
 */
#include "engine/tween/ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/log.h"

using namespace engine;
using namespace engine::tween;

namespace {

// Relies on InOutBounce being the last enumerator; a curve added after it is not tested until this
// names the new last one.
constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

TEST(Ease, EveryCurveRunsFromZeroToOneAndIsFoundByItsName) {
  for (int i = 0; i < kEaseCount; ++i) {
    const Ease e = static_cast<Ease>(i);
    const std::string name(easeName(e));
    EXPECT_NEAR(evaluate(e, 0.0f), 0.0f, 1e-5f) << name;
    EXPECT_NEAR(evaluate(e, 1.0f), 1.0f, 1e-5f) << name;
    // The round trip catches a table row out of the enum's order: easeName reads the row by index,
    // while easeByName returns the enum value stored in it. An enumerator without a row is named
    // "OutQuad" and fails here too.
    EXPECT_EQ(easeByName(name), e) << name;
  }
}

TEST(Ease, ValuesAtKnownPoints) {
  struct Case {
    float (*fn)(float);
    float t;
    float expected;
    const char* what;
  };
  // The values follow from the formulas. For outBounce at 0.5 the second arc applies: 0.5 - 1.5 /
  // 2.75 is about -0.04545, whose square times 7.5625 is 0.015625, plus 0.75 makes 0.765625.
  // inBounce at 0.5 is 1 minus that.
  const Case cases[] = {
      {outQuad, 0.5f, 0.75f, "outQuad"},
      {inQuad, 0.5f, 0.25f, "inQuad"},
      {inOutQuad, 0.25f, 0.125f, "inOutQuad, first half"},
      {inOutQuad, 0.75f, 0.875f, "inOutQuad, second half"},
      {linear, 0.3f, 0.3f, "linear"},
      {inCubic, 0.5f, 0.125f, "inCubic"},
      {outCubic, 0.5f, 0.875f, "outCubic"},
      {inQuart, 0.5f, 0.0625f, "inQuart"},
      {outQuint, 0.5f, 0.96875f, "outQuint"},
      {inSine, 0.5f, 1.0f - std::sqrt(0.5f), "inSine"},
      {outSine, 0.5f, std::sqrt(0.5f), "outSine"},
      {inOutSine, 0.25f, 0.5f - 0.5f * std::sqrt(0.5f), "inOutSine"},
      {inExpo, 0.5f, 0.03125f, "inExpo"},
      {outExpo, 0.5f, 0.96875f, "outExpo"},
      {inCirc, 0.6f, 0.2f, "inCirc"},
      {outCirc, 0.4f, 0.8f, "outCirc"},
      {inBack, 0.5f, -0.0876975f, "inBack dips below 0"},
      {outElastic, 0.5f, 1.015625f, "outElastic overshoots"},
      {inElastic, 0.5f, -0.015625f, "inElastic"},
      {outBounce, 0.5f, 0.765625f, "outBounce"},
      {outBounce, 1.0f / 2.75f, 1.0f, "outBounce first landing"},
      {inBounce, 0.5f, 0.234375f, "inBounce"},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.fn(c.t), c.expected, 1e-5f) << c.what;
  // By the mirror rule this is 1 - inBack(0.4), about 1.099.
  EXPECT_GT(outBack(0.6f), 1.0f) << "outBack overshoots";
}

TEST(Ease, OutAndInOutFormsMirrorTheInForm) {
  struct Family {
    float (*in)(float);
    float (*out)(float);
    float (*inOut)(float);
    const char* name;
  };
  const Family families[] = {
      {inQuad, outQuad, inOutQuad, "quad"},
      {inCubic, outCubic, inOutCubic, "cubic"},
      {inQuart, outQuart, inOutQuart, "quart"},
      {inQuint, outQuint, inOutQuint, "quint"},
      {inSine, outSine, inOutSine, "sine"},
      {inExpo, outExpo, inOutExpo, "expo"},
      {inCirc, outCirc, inOutCirc, "circ"},
      {inBack, outBack, inOutBack, "back"},
      {inElastic, outElastic, inOutElastic, "elastic"},
      {inBounce, outBounce, inOutBounce, "bounce"},
  };
  for (const Family& f : families) {
    for (float t : {0.1f, 0.25f, 0.4f, 0.5f, 0.7f, 0.9f}) {
      EXPECT_NEAR(f.out(t), 1.0f - f.in(1.0f - t), 1e-4f) << f.name << " out at " << t;
      // Points at equal distance from the middle must add up to 1; for quad, 0.125 at 0.25 and
      // 0.875 at 0.75.
      EXPECT_NEAR(f.inOut(t) + f.inOut(1.0f - t), 1.0f, 1e-4f) << f.name << " in-out symmetry at " << t;
    }
    EXPECT_NEAR(f.inOut(0.5f), 0.5f, 1e-4f) << f.name;
  }
}

TEST(Ease, EvaluateClampsTime) {
  // Exact comparison works here because t is clamped to 1 or 0 first, and outQuad gives exactly 1
  // and 0 there.
  EXPECT_EQ(evaluate(Ease::OutQuad, 2.0f), 1.0f);
  EXPECT_EQ(evaluate(Ease::OutQuad, -1.0f), 0.0f);
  EXPECT_EQ(evaluate(Ease::OutQuad, NAN), 0.0f);
  EXPECT_EQ(evaluate(Ease::OutQuad, 0.5f), 0.75f);
}

TEST(Ease, NamesAreForgivingAndUnknownOnesFallBackToTheDefault) {
  // Collects what is logged from here on, so the test can tell a quiet fallback from a reported
  // one.
  debug::Capture log;
  EXPECT_EQ(easeByName("OutQuad"), Ease::OutQuad);
  EXPECT_EQ(easeByName("easeInOutBounce"), Ease::InOutBounce);
  EXPECT_EQ(easeByName("Ease.OutBack"), Ease::OutBack);
  EXPECT_EQ(easeByName("in_out_sine"), Ease::InOutSine);
  EXPECT_EQ(easeByName("linear"), Ease::Linear);
  EXPECT_EQ(easeByName(""), kDefaultEase);
  // Must stay ahead of the "Wobble" lookup: the spellings above, the empty name included, may not
  // log anything.
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(easeByName("Wobble"), Ease::OutQuad);
  EXPECT_TRUE(log.contains("Unknown ease \"Wobble\""));
}

}  // namespace
