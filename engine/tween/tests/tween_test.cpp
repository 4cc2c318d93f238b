/*
 * Runs tweens in a live Runtime with a small scene, one fixed-length frame at a time, and checks
 * the frame in which callbacks arrive as well as the values reached. Callbacks made by the
 * fixture's note() append "what@frame" entries to a shared journal, so one comparison covers both
 * order and timing. Frame numbers count from the fixture's runtime and carry on through a test, so
 * expectations in later parts build on the frames already run. Other cases end targets, owners,
 * scenes or handles midway and expect an unchanged journal.
 */
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

using namespace engine;
namespace tw = engine::tween;

namespace {

// At this step 0.05 s is 3 frames, 0.1 s is 6 and 0.5 s is 30; the frame numbers expected below
// come from these.
constexpr float kDt = 1.0f / 60.0f;

class Owner : public Cloneable<Owner, Behaviour> {};

// Makes a tween from its onFrame at a chosen frame, as game code does.
class Maker : public Cloneable<Maker, Behaviour> {
 public:
  std::uint64_t atFrame = 0;
  std::function<void()> make;
  // Creating from inside onFrame puts the making in the middle of a frame, whereas the test bodies
  // make theirs between two frames.
  void onFrame() override {
    if (runtime().frameCount() == atFrame && make) make();
  }
};

// The scene builder reassigns a, b, owner and maker when it runs, so after a second loadScene they
// refer to the new scene's objects.
class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt.registerScene("S", [this](Scene& s) {
      a = &s.createObject("A");
      b = &s.createObject("B");
      owner = &s.createObject("Manager").addComponent<Owner>();
      maker = &s.createObject("Maker").addComponent<Maker>();
    });
    ASSERT_TRUE(rt.loadScene("S"));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.frame(kDt);
  }
  // The frame number is read when the callback runs, not when it is made; the label is captured by
  // value so it outlives this call.
  std::function<void()> note(std::string what) {
    return [this, what] { journal.push_back(what + "@" + std::to_string(rt.frameCount())); };
  }

  Runtime rt;
  SceneObject *a = nullptr, *b = nullptr;
  Owner* owner = nullptr;
  Maker* maker = nullptr;
  std::vector<std::string> journal;
};

TEST_F(TweenTest, MoveFollowsTheEaseAndCallsBackOnceInTheFrameTheDurationIsReached) {
  a->setPosition(Vec3(0.0f, 1.0f, 0.0f));
  int calls = 0;
  tw::move(*a, Vec3(10.0f, 1.0f, -4.0f), 0.5f).onComplete(*owner, [&] { ++calls; });
  frames(15);  // half the time: ease-out quadratic is at 0.75
  // No ease is set, so the default applies: 1 - (1 - 0.5)^2 = 0.75, giving 7.5 of 10 and -3 of -4.
  // Height has equal start and goal and must not drift.
  EXPECT_NEAR(a->position().x, 7.5f, 1e-4f);
  EXPECT_NEAR(a->position().z, -3.0f, 1e-4f);
  EXPECT_NEAR(a->position().y, 1.0f, 1e-6f);
  frames(14);
  EXPECT_EQ(calls, 0) << "29 frames of 1/60 s are short of 0.5 s";
  frames(1);
  EXPECT_EQ(calls, 1) << "the 30th frame reaches it";
  // An exact comparison works because the last step evaluates the curve at t = 1 instead of at a
  // rounded quotient.
  EXPECT_EQ(a->position(), Vec3(10.0f, 1.0f, -4.0f));
  frames(10);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(rt.get<tw::TweenSystem>().activeCount(), 0u);
}

TEST_F(TweenTest, StartValueIsReadWhenMadeAndTheFirstStepIsTheNextFrame) {
  // Made in frame 3's per-frame step: frame 3 leaves it alone, and a 0.1 s
  // tween completes 6 frames later.
  maker->atFrame = 3;
  // The position is set before the tween is made, so 2 is the start value that making it reads.
  maker->make = [&] {
    a->setPosition(Vec3(2.0f, 0.0f, 0.0f));
    tw::move(*a, Vec3(4.0f, 0.0f, 0.0f), 0.1f).setEase(tw::Ease::Linear).onComplete(note("done"));
  };
  frames(3);
  EXPECT_EQ(a->position().x, 2.0f);
  // Frames 4 to 6 add 0.05 s of the 0.1 s, so x is 2 + (4 - 2) * 0.5 = 3.
  frames(3);
  EXPECT_NEAR(a->position().x, 3.0f, 1e-4f) << "linear, half way";
  frames(3);
  EXPECT_EQ(journal, (std::vector<std::string>{"done@9"}));
}

TEST_F(TweenTest, CallbacksComeInCompletionOrderThenMakingOrder) {
  tw::move(*a, Vec3(1.0f), 0.3f).onComplete(note("a 0.3"));
  tw::scale(*b, 2.0f, 0.1f).onComplete(note("b 0.1"));
  tw::rotate(*a, fromEulerDegrees(Vec3(0, 90, 0)), 0.2f).onComplete(note("a 0.2"));
  tw::move(*b, Vec3(2.0f), 0.1f).onComplete(note("b 0.1 second"));
  // A tween made in a callback is a follow-up: it starts there and then.
  tw::scale(*a, 3.0f, 0.05f).onComplete([&] {
    journal.push_back("first leg@" + std::to_string(rt.frameCount()));
    tw::scale(*a, 1.0f, 0.05f).onComplete(note("second leg"));
  });
  frames(20);
  // The second leg is made in frame 3 and first advances in frame 4, so it completes in frame 6.
  // It was added after both tweens of b, hence its place behind them in that frame.
  EXPECT_EQ(journal, (std::vector<std::string>{"first leg@3", "b 0.1@6", "b 0.1 second@6", "second leg@6", "a 0.2@12",
                                               "a 0.3@18"}));
}

TEST_F(TweenTest, DestroyedTargetEndsQuietlyAndDestroyedOwnerIsNotCalledBack) {
  tw::Tween t = tw::move(*a, Vec3(5.0f), 0.5f).onComplete(note("a"));
  SceneObject& other = rt.activeScene()->createObject("Other");
  Owner& otherOwner = other.addComponent<Owner>();
  tw::scale(*b, 2.0f, 0.2f).onComplete(otherOwner, note("owner gone"));
  frames(5);
  // Holding a reference keeps the object's memory valid, so its position can still be read after
  // the runtime has let go of it.
  ObjectPtr keep = a->shared_from_this();  // to look at it afterwards
  a->destroy();
  other.destroyImmediate();
  frames(1);
  // Read after this frame, not before it: destroy() is deferred, so the tween still moves the
  // object once more.
  const Vec3 left = a->position();
  EXPECT_TRUE(t.isActive()) << "destroyed only at the end of that frame";
  frames(40);
  EXPECT_FALSE(t.isActive());
  EXPECT_EQ(a->position(), left);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(b->localScale(), Vec3(2.0f)) << "the tween itself still ran";
  EXPECT_EQ(rt.get<tw::TweenSystem>().activeCount(), 0u);
}

TEST_F(TweenTest, SceneSwitchEndsTheOldScenesTweensQuietly) {
  tw::move(*a, Vec3(5.0f), 0.5f).onComplete(note("target gone"));
  tw::Sequence waiting = tw::sequence(rt);
  // A sequence has no target, so the scene switch does not end it. It runs to its 12th step and
  // completes, and its callback is dropped because the owner went with the old scene.
  waiting.appendInterval(0.2f).onComplete(*owner, note("owner gone"));
  frames(5);
  ASSERT_TRUE(rt.loadScene("S"));
  frames(40);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(rt.get<tw::TweenSystem>().activeCount(), 0u);
}

TEST_F(TweenTest, ThrowingCallbackIsContained) {
  debug::Capture log;
  tw::move(*a, Vec3(1.0f), 0.1f).onComplete(*owner, [] { throw std::runtime_error("bad callback"); });
  tw::move(*b, Vec3(1.0f), 0.1f).onComplete(note("b"));
  frames(6);
  EXPECT_TRUE(log.contains("bad callback"));
  EXPECT_TRUE(log.contains("onComplete"));
  // The second tween completes in the same frame as the throwing one and comes after it, so this
  // entry shows that the step loop carried on.
  EXPECT_EQ(journal, (std::vector<std::string>{"b@6"}));
  tw::move(*a, Vec3(0.0f), 0.1f).onComplete(note("after"));
  frames(6);
  EXPECT_EQ(journal.back(), "after@12");
}

TEST_F(TweenTest, KilledTweenStopsWhereItIsWithoutCallback) {
  tw::Tween t = tw::move(*a, Vec3(6.0f, 0, 0), 0.5f).onComplete(note("killed"));
  tw::move(*b, Vec3(6.0f, 0, 0), 0.5f).onComplete(note("b"));
  frames(10);
  t.kill();
  const float x = a->position().x;
  // The count is 1 because just one live tween targets b; the one on a was killed above and has
  // another target.
  EXPECT_EQ(rt.get<tw::TweenSystem>().killTweensOf(*b), 1);
  frames(30);
  EXPECT_EQ(a->position().x, x);
  EXPECT_TRUE(journal.empty());
  // A stale handle does nothing.
  t.setEase(tw::Ease::Linear).onComplete(note("stale"));
  t.kill();
  EXPECT_FALSE(t.isActive());
  EXPECT_FALSE(tw::Tween().isActive());
}

TEST_F(TweenTest, AnEndedTweenLetsGoOfItsCallbackAndItsHandleTouchesNoLaterTween) {
  auto held = std::make_shared<int>(0);
  tw::Tween old = tw::move(*a, Vec3(6.0f, 0, 0), 0.5f).onComplete([held] {});
  frames(2);
  old.kill();
  // kill() just sets a flag; the system holds the state, and with it the captured pointer, until
  // the next step erases it. Hence the extra frame before the count is checked.
  frames(1);
  // The killed tween lets go of its callback once it has ended.
  EXPECT_EQ(held.use_count(), 1);

  // The next tween of its kind (which may take its memory) runs from where
  // a is, with its own goal, ease and callback; the old handle touches none.
  const Vec3 from = a->position();
  tw::Tween next = tw::move(*a, Vec3(0, 4.0f, 0), 0.5f).setEase(tw::Ease::Linear).onComplete(note("next"));
  old.kill();
  old.onComplete(note("old"));
  EXPECT_FALSE(old.isActive());
  EXPECT_TRUE(next.isActive());
  frames(15);
  EXPECT_NEAR(glm::length(a->position() - glm::mix(from, Vec3(0, 4.0f, 0), 0.5f)), 0.0f, 1e-5f);
  frames(15);
  EXPECT_EQ(a->position(), Vec3(0, 4.0f, 0));
  EXPECT_EQ(journal, (std::vector<std::string>{"next@" + std::to_string(rt.frameCount())}));
  EXPECT_FALSE(next.isActive());
}

TEST_F(TweenTest, SequenceRunsItsTweensOneAfterAnother) {
  tw::Sequence seq = tw::sequence(rt);
  // The legs take 6, 6, 3 and 6 frames, ending in frames 6, 12, 15 and 21. A leg first advances in
  // the frame after the one before it completes.
  seq.append(tw::move(*a, Vec3(1.0f, 0, 0), 0.1f).onComplete(note("move")))
      .append(tw::scale(*a, 2.0f, 0.1f).onComplete(note("scale")))
      .appendInterval(0.05f)
      .append(tw::move(*a, Vec3(1.0f, 4.0f, 0), 0.1f).setEase(tw::Ease::Linear).onComplete(note("up")))
      .onComplete(*owner, note("sequence"));
  EXPECT_NEAR(seq.duration(), 0.35f, 1e-6f);
  frames(3);
  EXPECT_EQ(a->localScale(), Vec3(1.0f)) << "the scale waits for its turn";
  frames(3);
  EXPECT_EQ(a->position(), Vec3(1.0f, 0, 0));
  // Moved by someone else before the last step starts: it starts from there.
  a->setPosition(Vec3(1.0f, 2.0f, 0));
  // Nine frames finish the scale (7 to 12) and the interval (13 to 15); three more bring the last
  // move to its half.
  frames(9 + 3);
  EXPECT_EQ(a->localScale(), Vec3(2.0f));
  EXPECT_NEAR(a->position().y, 3.0f, 1e-4f) << "half way from 2 to 4";
  frames(3);
  // The last step's own callback comes before the sequence's, both in frame 21.
  EXPECT_EQ(journal, (std::vector<std::string>{"move@6", "scale@12", "up@21", "sequence@21"}));
  EXPECT_FALSE(seq.isActive());
}

TEST_F(TweenTest, SequenceWithADestroyedTargetEndsQuietlyAndAKilledOneStops) {
  tw::Sequence seq = tw::sequence(rt);
  seq.append(tw::move(*a, Vec3(1.0f), 0.1f).onComplete(note("a")))
      .append(tw::move(*b, Vec3(1.0f), 0.1f).onComplete(note("b")));
  seq.onComplete(note("sequence"));
  frames(3);
  // b goes while its step is still waiting. The first step completes in frame 6, then starting the
  // second fails on the missing target, which ends the sequence without its callback.
  b->destroyImmediate();
  frames(20);
  EXPECT_EQ(journal, (std::vector<std::string>{"a@6"}));
  EXPECT_FALSE(seq.isActive());

  journal.clear();
  tw::Sequence killed = tw::sequence(rt);
  tw::Tween skipped = tw::scale(*a, 3.0f, 0.1f).onComplete(note("skipped"));
  killed.append(tw::scale(*a, 2.0f, 0.1f).onComplete(note("first"))).append(skipped);
  killed.append(tw::scale(*a, 0.5f, 0.1f).onComplete(note("last")));
  // Killed after being appended, since append() refuses a tween that is already killed.
  skipped.kill();
  frames(13);
  // 23 frames ran before this part, so the first step completes in 23 + 6 = 29. The killed step is
  // passed over within that frame, and the last one runs from 30 to 35.
  EXPECT_EQ(journal, (std::vector<std::string>{"first@29", "last@35"}));
  EXPECT_EQ(a->localScale(), Vec3(0.5f));

  journal.clear();
  tw::Sequence stopped = tw::sequence(rt);
  stopped.append(tw::scale(*a, 2.0f, 0.1f).onComplete(note("never")));
  frames(2);
  // Killing the sequence also stops the step in progress, because nothing else advances an
  // appended tween.
  stopped.kill();
  frames(10);
  EXPECT_TRUE(journal.empty());
}

TEST_F(TweenTest, ScaleRotateAndLookAtReachTheirGoals) {
  a->setLocalScale(Vec3(1.0f, 2.0f, 3.0f));
  tw::scale(*a, 2.0f, 0.2f);
  // A turn of 170 degrees stays under 180, so the shorter arc is unambiguous. At half time a
  // quarter of it is left: 170 * 0.25 = 42.5.
  b->setRotation(fromEulerDegrees(Vec3(0, 170, 0)));
  tw::rotate(*b, identityRotation(), 1.0f);
  frames(30);
  // Ease-out quadratic at half time: three quarters of the way round.
  EXPECT_NEAR(b->eulerAngles().y, 42.5f, 1e-2f);
  frames(30);
  EXPECT_EQ(a->localScale(), Vec3(2.0f));
  EXPECT_NEAR(glm::length(b->forward() - Vec3(0, 0, 1)), 0.0f, 1e-5f);

  SceneObject& walker = rt.activeScene()->createObject("Walker");
  walker.setPosition(Vec3(2.0f, 0.0f, 0.0f));
  tw::lookAt(walker, Vec3(2.0f, 3.0f, -3.0f), 0.5f);
  frames(30);
  // The goal is a direction from the walker's position (2, 0, 0) to the point, hence (0, 3, -3)
  // normalized.
  EXPECT_NEAR(glm::length(walker.forward() - glm::normalize(Vec3(0, 3, -3))), 0.0f, 1e-5f);
  tw::lookAt(walker, Vec3(2.0f, 10.0f, 0.0f), 0.5f);  // straight up: no roll trouble
  frames(30);
  EXPECT_NEAR(glm::length(walker.forward() - Vec3(0, 1, 0)), 0.0f, 1e-4f);
}

TEST_F(TweenTest, AnchoredMoveDrivesAUiObject) {
  SceneObject& canvas = rt.activeScene()->createObject("Canvas");
  canvas.addComponent<Canvas>(Vec2(540.0f, 960.0f));
  SceneObject& chest = rt.activeScene()->createObject("Chest", "Untagged", &canvas);
  rectOf(chest).set(Vec2(0.5f, 1.0f), Vec2(0.5f), Vec2(80.0f), Vec2(0.0f, -100.0f));
  tw::moveAnchored(chest, Vec2(120.0f, -300.0f), 0.25f).setEase(tw::Ease::Linear);
  frames(15);
  const Vec2 p = chest.getComponent<RectTransform>()->anchoredPosition();
  EXPECT_NEAR(p.x, 120.0f, 1e-3f);
  EXPECT_NEAR(p.y, -300.0f, 1e-3f);

  debug::Capture log;
  // A failed start value read returns an empty handle and the tween never joins the system.
  tw::Tween none = tw::moveAnchored(*a, Vec2(1.0f), 0.25f);
  EXPECT_FALSE(none.isActive());
  EXPECT_TRUE(log.contains("has no RectTransform"));
}

TEST_F(TweenTest, UnusableInputIsLoggedAndSafe) {
  debug::Capture log;
  ObjectPtr loose = SceneObject::create("Template");
  // An object created outside a scene has no runtime to step the tween, so an inactive handle
  // comes back and chained calls on it do nothing.
  EXPECT_FALSE(tw::move(*loose, Vec3(1.0f), 0.5f).onComplete(note("never")).isActive());
  EXPECT_TRUE(log.contains("in no live scene"));

  tw::move(*a, Vec3(3.0f), -1.0f).onComplete(note("negative"));
  tw::scale(*b, 2.0f, NAN).onComplete(note("nan"));
  EXPECT_TRUE(log.contains("is not usable"));
  frames(1);
  // Both durations become 0, which the first step already reaches; the tweens still go to their
  // goal and call back rather than being dropped.
  EXPECT_EQ(journal, (std::vector<std::string>{"negative@1", "nan@1"}));
  EXPECT_EQ(a->position(), Vec3(3.0f));

  tw::Sequence empty = tw::sequence(rt);
  empty.onComplete(note("empty"));
  empty.append(tw::Tween());
  EXPECT_TRUE(log.contains("not appended"));
  // A sequence with no steps completes the first time it is stepped, here in frame 2.
  frames(1);
  EXPECT_EQ(journal.back(), "empty@2");
}

}  // namespace
