/*
 * Runs the input queue, the joystick and the scripted source together inside a real Runtime. Rig
 * builds a scene with one joystick and a Reader that records what game code would see in each
 * frame; the tests script events by frame or time, advance with runTo and compare the samples with
 * hand-computed axes. Some also inspect the Input and joystick directly or capture the log to
 * check warnings.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/joystick.h"
#include "engine/input/scripted_input.h"

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Reads what game code would read in its per-frame step.
class Reader : public Cloneable<Reader, Behaviour> {
 public:
  struct Sample {
    float axis;
    bool released;
    bool visible;
  };
  // Adds one sample per frame, so samples[i] belongs to frame i + 1. An axis of -99 lies outside
  // the valid -1..1 and shows that no joystick was found.
  void onFrame() override {
    auto& input = runtime().get<Input>();
    auto* stick = runtime().findFirst<Joystick>();
    samples.push_back(
        {stick ? stick->horizontal() : -99.0f, input.primaryReleasedThisFrame(), stick && stick->view().visible});
  }
  std::vector<Sample> samples;
};

// Member order matters: input is initialized from rt, so rt must be declared first. Installing
// Input there also puts the service in place before the constructor loads the scene, where the
// joystick looks it up.
struct Rig {
  Runtime rt;
  Input& input = Input::install(rt, Vec2(720.0f, 1280.0f));
  std::shared_ptr<ScriptedInput> script = std::make_shared<ScriptedInput>();
  Joystick* stick = nullptr;
  Reader* reader = nullptr;

  Rig() {
    input.addSource(script);
    rt.registerScene("S", [this](Scene& s) {
      auto& o = s.createObject("Joystick");
      stick = &o.addComponent<Joystick>();
      // A radius of 100 makes the expected values easy to read: each pixel of horizontal offset is
      // 0.01 of axis.
      stick->radius = 100.0f;
      reader = &s.createObject("Reader").addComponent<Reader>();
    });
    rt.loadScene("S");
  }
  // Runs frames until the runtime's frame count is n; returns the last sample.
  Reader::Sample runTo(std::uint64_t n) {
    while (rt.frameCount() < n) rt.frame(kDt);
    // If frame n has already been reached, no frame runs and the latest sample is returned. At
    // least one frame must have run, since back() needs a non-empty vector.
    return reader->samples.back();
  }
};

TEST(Joystick, FollowsAScriptedDragAndReturnsToZeroOnRelease) {
  Rig rig;
  const Vec2 press(300.0f, 200.0f);
  // Offsets of 100, 50 and -250 pixels over the radius of 100 give 1, 0.5 and -2.5, the last
  // clamped to -1.
  rig.script->down(At::frame(2), 7, press)
      .move(At::frame(3), 7, press + Vec2(100.0f, 0.0f))
      .move(At::frame(4), 7, press + Vec2(50.0f, 30.0f))
      .move(At::frame(5), 7, press + Vec2(-250.0f, 0.0f))
      .up(At::frame(6), 7, press + Vec2(-250.0f, 0.0f));

  EXPECT_EQ(rig.runTo(1).axis, 0.0f);
  auto pressed = rig.runTo(2);
  // In the press frame the knob sits on the base, so the stick is visible while the axis is still
  // 0.
  EXPECT_EQ(pressed.axis, 0.0f);
  EXPECT_TRUE(pressed.visible);
  EXPECT_EQ(rig.stick->view().base, press);
  EXPECT_FLOAT_EQ(rig.runTo(3).axis, 1.0f);
  EXPECT_FLOAT_EQ(rig.runTo(4).axis, 0.5f);  // vertical offset does not count
  EXPECT_FLOAT_EQ(rig.runTo(5).axis, -1.0f);
  // The knob is drawn at the rim, not under the finger.
  EXPECT_FLOAT_EQ(rig.stick->view().knob.x, press.x - 100.0f);
  auto released = rig.runTo(6);
  EXPECT_EQ(released.axis, 0.0f);
  EXPECT_FALSE(released.visible);
  EXPECT_TRUE(released.released);
}

TEST(Input, PrimaryReleaseIsReportedInTheReleaseFrameOnly) {
  Rig rig;
  rig.script->down(At::frame(2), 0, {100, 100})
      .down(At::frame(3), 1, {500, 100})
      .up(At::frame(4), 1, {500, 100})  // second finger: not primary
      .up(At::frame(6), 0, {100, 100})
      .down(At::frame(8), Input::kMouse, {10, 10})
      .up(At::frame(9), Input::kMouse, {10, 10})
      .down(At::frame(10), 2, {10, 10})
      // primary released and a new press in the same frame
      .up(At::frame(12), 2, {10, 10})
      .down(At::frame(12), 3, {10, 10});
  rig.runTo(13);
  std::vector<int> releaseFrames;
  for (std::size_t i = 0; i < rig.reader->samples.size(); ++i) {
    if (rig.reader->samples[i].released) releaseFrames.push_back(int(i) + 1);
  }
  // Frame 4 is absent because pointer 1 went down while pointer 0 was held and so never became
  // primary. Frame 12 counts although pointer 3 takes over in it, because the release flag is
  // separate from the current primary.
  EXPECT_EQ(releaseFrames, (std::vector<int>{6, 9, 12}));
  ASSERT_NE(rig.input.primary(), nullptr);
  // By frame 13 pointer 2 has been dropped from the list, and pointer 3 is held as primary.
  EXPECT_EQ(rig.input.primary()->id, 3);
}

TEST(Joystick, OnlyPressesInTheLowerPartGrabTheStick) {
  // 60 % of 1280 is 768.
  struct Case {
    float y;
    bool grabs;
  } cases[] = {{0.0f, true}, {767.0f, true}, {768.0f, false}, {1100.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    // A fresh rig for each case restarts the frame count and leaves no pointer held from the case
    // before.
    Rig rig;
    rig.script->down(At::frame(1), 0, {300, c.y}).move(At::frame(2), 0, {400, c.y});
    auto s = rig.runTo(2);
    EXPECT_EQ(s.visible, c.grabs);
    // The move is 100 pixels to the right, a full axis if the press grabbed the stick. Otherwise
    // no key or scripted axis is active and the value stays 0.
    EXPECT_FLOAT_EQ(s.axis, c.grabs ? 1.0f : 0.0f);
  }
  // An upper finger held does not stop a lower one from grabbing it.
  Rig rig;
  rig.script->down(At::frame(1), 0, {300, 1000}).down(At::frame(2), 1, {300, 100}).move(At::frame(3), 1, {250, 100});
  // Pointer 1 pressed at x 300 and moved to 250, so -50 / 100 gives -0.5. Pointer 0, pressed at y
  // 1000, is above the 768 limit.
  EXPECT_FLOAT_EQ(rig.runTo(3).axis, -0.5f);
  EXPECT_EQ(rig.stick->pointerId(), 1);
}

TEST(Joystick, KeysAndTheScriptedAxisDriveItWhenNoPointerHoldsIt) {
  Rig rig;
  rig.script->key(At::frame(1), Key::Right, true)
      .key(At::frame(2), Key::A, true)  // both ways: cancels out
      .key(At::frame(3), Key::Right, false)
      .down(At::frame(4), 0, {300, 100})  // a held stick wins over keys
      .move(At::frame(5), 0, {325, 100})
      .up(At::frame(6), 0, {325, 100})
      .key(At::frame(7), Key::A, false)
      .axis(At::frame(8), 0.25f)
      .key(At::frame(9), Key::D, true);
  std::vector<float> axes;
  for (std::uint64_t f = 1; f <= 9; ++f) axes.push_back(rig.runTo(f).axis);
  // Frame 4 reads 0 although A is held, since the fresh press has no offset yet; frame 5 is 25 /
  // 100. In frame 6 the pointer is gone and A takes over again with -1. Frame 7 has no key down,
  // frame 8 falls through to the scripted axis, and in frame 9 D overrides it.
  EXPECT_EQ(axes, (std::vector<float>{1.0f, 0.0f, -1.0f, 0.0f, 0.25f, -1.0f, 0.0f, 0.25f, 1.0f}));
}

// A bot pushing events from its per-frame step: they apply on the next frame.
class Bot : public Cloneable<Bot, Behaviour> {
 public:
  std::shared_ptr<ScriptedInput> script;
  // Runs after the frame's input stage has polled the script, so an event added here waits for the
  // next poll: the press added in frame 1 takes effect in frame 2.
  void onFrame() override {
    ++frames;
    if (frames == 1) script->down(0, {360, 100});
    if (frames == 2) script->move(0, {420, 100});
    if (frames == 3) script->up(0, {420, 100});
  }
  int frames = 0;
};

TEST(ScriptedInput, LiveEventsApplyOnTheNextFrameAndSecondsAreMatchedWithSlack) {
  Rig rig;
  auto& bot = rig.rt.activeScene()->createObject("Bot").addComponent<Bot>();
  bot.script = rig.script;
  // 6 x 1/60 in floats falls just short of 0.1.
  rig.script->key(At::seconds(0.1), Key::Left, true);
  rig.runTo(1);
  EXPECT_FALSE(rig.stick->held());
  rig.runTo(2);
  EXPECT_TRUE(rig.stick->held());
  // The bot's move from x 360 to 420 was added in frame 2 and applied in frame 3: 60 / 100 is 0.6.
  EXPECT_FLOAT_EQ(rig.runTo(3).axis, 0.6f);
  EXPECT_EQ(rig.runTo(4).axis, 0.0f);
  rig.runTo(5);
  // Five frames come to about 0.083 seconds, well short of 0.1 even with the slack; the sixth
  // falls within it.
  EXPECT_FALSE(rig.input.keyHeld(Key::Left));
  EXPECT_EQ(rig.runTo(6).axis, -1.0f);
  EXPECT_EQ(rig.script->pending(), 0u);
}

TEST(Joystick, DeactivationReleasesItAndBadEventsAreLogged) {
  Rig rig;
  rig.script->drag(1, 0, {300, 100}, {400, 100}, 2, false);
  // Two steps from x 300 to 400 put the pointer at 350 in frame 2. No release is scripted, so the
  // pointer stays held for the rest of the test.
  EXPECT_FLOAT_EQ(rig.runTo(2).axis, 0.5f);
  rig.stick->object().setActive(false);
  EXPECT_EQ(rig.stick->horizontal(), 0.0f);
  rig.stick->object().setActive(true);
  // The finger still down does not grab it again: it went down earlier.
  EXPECT_FALSE(rig.runTo(3).visible);
  // Input kept following the pointer through the drag's last move in frame 3, even though the
  // joystick ignored it.
  EXPECT_EQ(rig.input.pointer(0)->position.x, 400.0f);

  // The capture must be open before runTo(4): the calls below only queue, and the warnings are
  // logged when that frame applies the events.
  debug::Capture log;
  rig.input.pointerUp(42, {0, 0});
  rig.input.setAxis(std::nanf(""));
  rig.input.pointerMove(0, {std::nanf(""), 100});
  rig.runTo(4);
  EXPECT_TRUE(log.contains("not a number; ignored"));
  EXPECT_EQ(rig.input.pointer(0)->position.x, 400.0f);
  EXPECT_TRUE(log.contains("release of pointer 42"));
  EXPECT_TRUE(log.contains("axis value is not a number"));
  // The NaN was dropped before reaching the stored axis, which keeps its initial 0.
  EXPECT_EQ(rig.input.scriptedAxis(), 0.0f);
}

TEST(Joystick, WithoutAnInputServiceItWarnsAndStaysAtZero) {
  // Opened before the scene is loaded so that the warning from the joystick's onEnable is caught.
  // Without a service the joystick is never attached, so nothing calls its update and the axis
  // keeps its initial value.
  debug::Capture log;
  Runtime rt;
  Joystick* stick = nullptr;
  rt.registerScene("S", [&](Scene& s) { stick = &s.createObject("J").addComponent<Joystick>(); });
  rt.loadScene("S");
  rt.frame(kDt);
  EXPECT_EQ(stick->horizontal(), 0.0f);
  EXPECT_TRUE(log.contains("no Input service"));
}

}  // namespace
