// Where the letters bot steers for what it sees ahead.
#include "game/autoplay/track_view.h"

#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "game/characters/stickman.h"
#include "game/content/people.h"

namespace {

TEST(SteeringGoal, Choices) {
  using game::Sighting;
  struct Case {
    const char* what;
    game::TrackView view;
    float low, high;  // the goal lies in low..high
  };
  // In the case of the obstacle in the lane, its half width 0.7 plus the clearance 0.75 blocks
  // every x closer than 1.45 to 0. From 0.2 the right side is nearer than the left, so the goal is
  // the first clear step at about 1.45. A z below the rider's lies ahead of him.
  const Case cases[] = {
      {"nothing ahead: keep the lane", {0.7f, 0.0f, {}, {}, {}}, 0.7f, 0.7f},
      {"the nearest awaited letter ahead", {0.0f, 0.0f, {{1.5f, -20.0f}, {-2.0f, -8.0f}}, {}, {}}, -2.0f, -2.0f},
      {"a letter passed is forgotten", {0.0f, 0.0f, {{-2.0f, 3.0f}, {1.0f, -12.0f}}, {}, {}}, 1.0f, 1.0f},
      {"a letter out of sight is not chased", {0.5f, 0.0f, {{-2.0f, -80.0f}}, {}, {}}, 0.5f, 0.5f},
      {"the goal stays within reach", {0.0f, 0.0f, {{3.5f, -10.0f}}, {}, {}}, 2.2f, 2.2f},
      {"a diamond well before the letter", {0.0f, 0.0f, {{2.0f, -30.0f}}, {{-1.0f, -5.0f}}, {}}, -1.0f, -1.0f},
      {"the letter before a diamond just short of it",
       {0.0f, 0.0f, {{2.0f, -10.0f}}, {{-1.0f, -6.0f}}, {}},
       2.0f,
       2.0f},
      {"an obstacle in the lane: the nearest clear side", {0.2f, 0.0f, {}, {}, {{0.0f, -8.0f, 0.7f}}}, 1.45f, 1.6f},
      {"a letter behind an obstacle: round it as close to the letter as it can",
       {0.0f, 0.0f, {{0.2f, -12.0f}, {-2.0f, -20.0f}}, {}, {{0.0f, -9.0f, 0.7f}}},
       1.45f,
       1.5f},
      {"a letter past an obstacle that sits beside its lane: straight for the letter",
       {0.0f, 0.0f, {{1.0f, -12.0f}}, {}, {{-1.5f, -9.0f, 0.5f}}},
       1.0f,
       1.0f},
      {"an obstacle just past the letter in its lane keeps him off it",
       {0.0f, 0.0f, {{0.2f, -10.0f}}, {}, {{0.0f, -11.5f, 0.35f, 0.35f}}},
       1.1f,
       1.15f},
      {"only the nearest row of obstacles decides",
       {0.0f, 0.0f, {{0.0f, -25.0f}}, {}, {{-1.0f, -6.0f, 0.5f}, {1.0f, -13.0f, 0.5f}}},
       0.25f,
       0.3f},
      {"an obstacle far ahead does not matter yet", {0.0f, 0.0f, {}, {}, {{0.0f, -30.0f, 0.7f}}}, 0.0f, 0.0f},
      {"an obstacle passed does not matter", {0.0f, 0.0f, {}, {}, {{0.0f, 2.0f, 0.7f}}}, 0.0f, 0.0f},
      {"an obstacle alongside holds him off until he is past it",
       {1.5f, -10.2f, {{0.0f, -14.0f}}, {}, {{0.0f, -10.0f, 0.7f, 0.5f}}},
       1.45f,
       2.2f},
  };
  for (const Case& c : cases) {
    const float goal = game::steeringGoal(c.view);
    // The small tolerance absorbs float rounding where low and high are equal, as with the reach
    // limit 2.2.
    EXPECT_GE(goal, c.low - 1e-4f) << c.what;
    EXPECT_LE(goal, c.high + 1e-4f) << c.what;
  }
}

// Checks the prediction against the engine itself: the walk is predicted first, then the same time
// is really played and the two places are compared.
TEST(PredictWalk, FindsAWalkerWhereHisWalkCarriesHim) {
  engine::Runtime rt;
  engine::PhysicsWorld::of(rt);
  engine::SceneObject* walker = nullptr;
  rt.registerScene("S", [&](engine::Scene& s) {
    walker = &s.add(game::content::makePedestrian("Walker")->cloneHierarchy());
    walker->setPosition({-2.5f, 0.0f, -10.0f});
    std::vector<engine::Ref<engine::SceneObject>> path;
    // He starts at -2.5, so the first point sends him across and the second brings him back.
    for (float x : {2.5f, -2.5f}) {
      engine::SceneObject& p = s.createObject("PathPoint");
      p.setPosition({x, 0.0f, -10.0f});
      path.emplace_back(p);
    }
    walker->getComponent<game::Stickman>()->takePath(path);
  });
  rt.loadScene("S");
  // The starts must rise by at least 90 frames, since each round plays 90 more after its
  // prediction: 30 ends at 120, before 200, and 200 ends at 290, before 330.
  constexpr float kDt = 1.0f / 60.0f;
  // Across the corridor and back: turns at both ends.
  for (int start : {30, 200, 330}) {
    while (rt.frameCount() < static_cast<std::uint64_t>(start)) rt.frame(kDt);
    const game::Stickman& who = *walker->getComponent<game::Stickman>();
    // 1.5 seconds in steps of 1/60 are the 90 frames played next. The prediction has to come
    // before them, as it starts from where he stands now.
    const engine::Vec3 fine = game::predictWalk(who, 1.5f, kDt);
    for (int i = 0; i < 90; ++i) rt.frame(kDt);
    SCOPED_TRACE("from frame " + std::to_string(start));
    EXPECT_LT(glm::distance(fine, walker->position()), 0.25f);
  }
}

}  // namespace
