#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"
#include "engine/core/tests/test_behaviours.h"

using namespace engine;
using engine::fixtures::Recorder;

namespace {

using Journal = std::vector<std::string>;

// Keeps the entries that start with the prefix, in their order, so a check can ignore other
// writers to the same journal. "r." keeps "r.first" and drops "stage.0".
Journal only(const Journal& j, const std::string& prefix) {
  Journal out;
  for (auto& s : j) {
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test that does not scan the rest of the string.
    if (s.rfind(prefix, 0) == 0) out.push_back(s);
  }
  return out;
}

TEST(Lifecycle, SceneObjectsGetTheirCallsInTheDocumentedOrder) {
  // Declared before the runtime, so it is destroyed after it and outlives the behaviours that hold
  // its address.
  Journal journal;
  Runtime rt;
  rt.registerScene("S", [&](Scene& s) {
    auto& a = s.createObject("A");
    a.addComponent<Recorder>(&journal, "a");
    journal.push_back("builder done");
  });
  ASSERT_TRUE(rt.loadScene("S"));
  // Created and enabled only after the builder has run.
  EXPECT_EQ(journal, (Journal{"builder done", "a.created", "a.enable"}));
  journal.clear();
  rt.frame(1 / 60.f);
  // The first frame makes the onFirstFrame call and then the normal per-frame calls in the same
  // frame. The second frame below has no "a.first", since that call is made once.
  EXPECT_EQ(journal, (Journal{"a.first", "a.frame", "a.after"}));
  journal.clear();
  rt.frame(1 / 60.f);
  EXPECT_EQ(journal, (Journal{"a.frame", "a.after"}));
}

// A behaviour added during a frame gets its first frame at the start of the
// next one; one enabled later gets it when it is first live.
class Spawner : public Cloneable<Spawner, Behaviour> {
 public:
  explicit Spawner(Journal* j) : journal(j) {}
  void onFrame() override {
    // Without this guard each frame would create another "late" object, and the exact lists in the
    // test would not hold.
    if (done) return;
    done = true;
    auto& o = object().scene()->createObject("late");
    // The scene is live here, so onCreated and onEnable run inside addComponent, in the middle of
    // the frame.
    o.addComponent<Recorder>(journal, "late");
    auto& off = o.addComponent<Recorder>(journal, "off");
    // The behaviour was already created and enabled by the line above, so switching it off adds
    // "off.disable" as its third entry. It has had no first frame yet.
    off.setEnabled(false);
    disabled = &off;
  }
  Journal* journal;
  bool done = false;
  Recorder* disabled = nullptr;
};

TEST(Lifecycle, LateBehavioursStartOnTheNextFrame) {
  Journal journal;
  Runtime rt;
  Spawner* spawner = nullptr;
  rt.registerScene("S", [&](Scene& s) { spawner = &s.createObject("spawner").addComponent<Spawner>(&journal); });
  rt.loadScene("S");
  rt.frame(0.1f);
  // Not started yet, so no after-movement call either.
  EXPECT_EQ(only(journal, "late"), (Journal{"late.created", "late.enable"}));
  EXPECT_EQ(only(journal, "off"), (Journal{"off.created", "off.enable", "off.disable"}));
  journal.clear();
  rt.frame(0.1f);
  EXPECT_EQ(only(journal, "late"), (Journal{"late.first", "late.frame", "late.after"}));
  // Enabled before the journal is cleared, so the entry for the enable itself is wiped and the
  // next list starts with the first frame that was still owed.
  spawner->disabled->setEnabled(true);
  journal.clear();
  rt.frame(0.1f);
  EXPECT_EQ(only(journal, "off"), (Journal{"off.first", "off.frame", "off.after"}));
}

TEST(Lifecycle, InactiveObjectsGetNoCallsAndDestroyComesAtTheEndOfTheFrame) {
  Journal journal;
  Runtime rt;
  SceneObject* parent = nullptr;
  rt.registerScene("S", [&](Scene& s) {
    parent = &s.createObject("parent");
    auto& child = s.createObject("child", "Untagged", parent);
    child.addComponent<Recorder>(&journal, "c");
    // Deactivated inside the builder, so the child is already inactive when the scene goes live
    // and does not even get onCreated.
    parent->setActive(false);
  });
  rt.loadScene("S");
  rt.frame(0.1f);
  EXPECT_TRUE(journal.empty());
  // Activating the parent reaches down to the child and makes its two overdue calls before
  // setActive returns, with no frame in between.
  parent->setActive(true);
  EXPECT_EQ(journal, (Journal{"c.created", "c.enable"}));
  rt.frame(0.1f);
  // The off and on switch comes after the first frame has run. The list expected below has no
  // "c.first", so reactivation does not repeat that call.
  parent->setActive(false);
  parent->setActive(true);
  journal.clear();
  Ref<SceneObject> ref(parent);
  // Only marks the object. It still takes part in the whole next frame, which is why "c.frame" and
  // "c.after" come before "c.disable" and "c.destroy".
  parent->destroy();
  EXPECT_TRUE(ref);  // still there until the frame ends
  rt.frame(0.1f);
  EXPECT_EQ(journal, (Journal{"c.frame", "c.after", "c.disable", "c.destroy"}));
  EXPECT_FALSE(ref);
  // A reference whose object is destroyed tests false and throws when used, so stale use shows up
  // as an exception.
  EXPECT_THROW(ref->name(), MissingReference);
}

// Behaviours with only one of the two per-frame calls: a frame stops making
// the call a class lacks, and keeps making the other, in order, through a
// switch off and on and in copies.
class FrameOnly : public Cloneable<FrameOnly, Behaviour> {
 public:
  explicit FrameOnly(Journal* j) : journal(j) {}
  // The object's name is read at the time of the call, so renaming an object changes its later
  // entries. The test relies on this for the copy.
  void onFrame() override { journal->push_back(object().name() + ".frame"); }
  Journal* journal;
};
class AfterOnly : public Cloneable<AfterOnly, Behaviour> {
 public:
  explicit AfterOnly(Journal* j) : journal(j) {}
  void onAfterMovement() override { journal->push_back(object().name() + ".after"); }
  Journal* journal;
};

TEST(Lifecycle, EachPerFrameCallReachesTheBehavioursThatHaveIt) {
  Journal journal;
  Runtime rt;
  SceneObject* after = nullptr;
  FrameOnly* off = nullptr;
  rt.registerScene("S", [&](Scene& s) {
    s.createObject("f").addComponent<FrameOnly>(&journal);
    // Switched off till the end: the first calls of its class's others tell
    // what it lacks, not what it has.
    off = &s.createObject("g").addComponent<FrameOnly>(&journal);
    off->setEnabled(false);
    after = &s.createObject("a");
    after->addComponent<AfterOnly>(&journal);
    s.createObject("r").addComponent<Recorder>(&journal, "r");
  });
  rt.loadScene("S");
  journal.clear();
  rt.frame(0.1f);
  EXPECT_EQ(journal, (Journal{"r.first", "f.frame", "r.frame", "a.after", "r.after"}));
  for (int i = 0; i < 2; ++i) {
    journal.clear();
    rt.frame(0.1f);
    EXPECT_EQ(journal, (Journal{"f.frame", "r.frame", "a.after", "r.after"})) << i;
  }
  journal.clear();
  after->setActive(false);
  after->setActive(true);
  rt.instantiate(*after).setName("copy");
  off->setEnabled(true);
  rt.frame(0.1f);  // the copy starts
  journal.clear();
  rt.frame(0.1f);
  EXPECT_EQ(journal, (Journal{"f.frame", "g.frame", "r.frame", "a.after", "r.after", "copy.after"}));
}

// Journals its frames and after-movement calls; its frame may also run a
// hook of the test's.
class Hooked : public Cloneable<Hooked, Behaviour> {
 public:
  Hooked(Journal* j, std::function<void()>* hook) : journal(j), hook(hook) {}
  void onFrame() override {
    journal->push_back(object().name());
    if (hook && *hook) (*hook)();
  }
  void onAfterMovement() override { journal->push_back(object().name() + ".after"); }
  Journal* journal;
  std::function<void()>* hook;
};

// A behaviour switched off, or on an inactive object, may leave the lists of
// per-frame calls; switched on again it hears them in its old place, and in
// the same pass when it comes back before its place is reached.
TEST(Lifecycle, ABehaviourSwitchedOffAndOnAgainKeepsItsPlaceInTheFrame) {
  Journal journal;
  std::function<void()> hookA, hookD;
  Runtime rt;
  std::vector<Hooked*> b;
  rt.registerScene("S", [&](Scene& s) {
    for (const char* name : {"a", "b", "c", "d"}) {
      b.push_back(&s.createObject(name).addComponent<Hooked>(&journal, nullptr));
    }
    b[0]->hook = &hookA;
    b[3]->hook = &hookD;
  });
  rt.loadScene("S");
  rt.frame(0.1f);
  b[1]->setEnabled(false);
  b[2]->object().setActive(false);
  rt.frame(0.1f);
  rt.frame(0.1f);
  journal.clear();
  b[2]->object().setActive(true);
  b[1]->setEnabled(true);
  rt.frame(0.1f);
  EXPECT_EQ(journal, (Journal{"a", "b", "c", "d", "a.after", "b.after", "c.after", "d.after"}));

  b[1]->setEnabled(false);
  b[2]->setEnabled(false);
  rt.frame(0.1f);
  // During the frame's pass: c comes back after a, before its place; b after
  // d, past its place.
  hookA = [&] { b[2]->setEnabled(true); };
  hookD = [&] { b[1]->setEnabled(true); };
  journal.clear();
  rt.frame(0.1f);
  EXPECT_EQ(journal, (Journal{"a", "c", "d", "a.after", "b.after", "c.after", "d.after"}));
  hookA = hookD = nullptr;
  journal.clear();
  rt.frame(0.1f);
  EXPECT_EQ(journal, (Journal{"a", "b", "c", "d", "a.after", "b.after", "c.after", "d.after"}));
}

class Thrower : public Cloneable<Thrower, Behaviour> {
 public:
  int frames = 0;
  std::vector<int> list;
  // Throws on every call, so the count goes up by one a frame and never by 101. Two frames must
  // leave it at 2.
  void onFrame() override {
    ++frames;
    (void)at(list, 3, "list");  // IndexOutOfRange
    frames += 100;              // never reached
  }
  // A default-made reference points at nothing, so the arrow throws before setActive is reached.
  void onFirstFrame() override {
    Ref<SceneObject> nothing;
    nothing->setActive(false);  // MissingReference
  }
};

TEST(Lifecycle, AnExceptionIsLoggedAndAbandonsOnlyThatCallback) {
  Journal journal;
  Runtime rt;
  Thrower* thrower = nullptr;
  rt.registerScene("S", [&](Scene& s) {
    auto& root = s.createObject("root");
    thrower = &s.createObject("bad", "Untagged", &root).addComponent<Thrower>();
    s.createObject("good").addComponent<Recorder>(&journal, "g");
  });
  rt.loadScene("S");
  // Starts capturing after the load, so the first line comes from the first frame: onFirstFrame
  // fails, then onFrame fails once in each of the two frames, three lines in all.
  debug::Capture log;
  rt.frame(0.1f);
  rt.frame(0.1f);
  EXPECT_EQ(thrower->frames, 2);
  EXPECT_EQ(only(journal, "g.frame").size(), 2u);
  // Fatal on purpose: the checks below index into the lines and would read past the end if fewer
  // were logged.
  ASSERT_GE(log.lines().size(), 3u);
  EXPECT_NE(log.lines()[0].text.find("root/bad"), std::string::npos);
  EXPECT_NE(log.lines()[0].text.find("onFirstFrame"), std::string::npos);
  EXPECT_NE(log.lines()[0].text.find("missing reference"), std::string::npos);
  EXPECT_NE(log.lines()[1].text.find("index out of range: list[3] of 0"), std::string::npos);
  EXPECT_EQ(log.lines()[1].level, debug::Level::Error);
}

TEST(Stages, CallbacksThatAddOrRemoveStagesDuringAPass) {
  Runtime rt;
  Journal journal;
  // The ids are declared ahead of the callbacks, which capture them by reference, because an id is
  // known only once addStage has returned.
  int first = 0;
  int later = 0;
  int added = 0;
  // The first stage removes itself and the one after it, and adds one more.
  first = rt.addStage(Stage::Render, [&](float) {
    journal.push_back("first");
    rt.removeStage(first);
    // The later stage has not had its turn in this pass, so removing it now keeps it from running
    // at all, while the stage added next waits for the following frame.
    rt.removeStage(later);
    added = rt.addStage(Stage::Render, [&](float) { journal.push_back("added"); });
  });
  later = rt.addStage(Stage::Render, [&](float) { journal.push_back("later"); });
  // Registered last but expected first in the journal: the stage decides the order, not the order
  // of registration.
  rt.addStage(Stage::Input, [&](float) { journal.push_back("input"); });
  rt.frame(0.1f);
  EXPECT_EQ(journal, (Journal{"input", "first"}));
  journal.clear();
  rt.frame(0.1f);
  EXPECT_EQ(journal, (Journal{"input", "added"}));
  journal.clear();
  rt.removeStage(added);
  rt.frame(0.1f);
  EXPECT_EQ(journal, (Journal{"input"}));
}

TEST(Stages, FixedStepsFollowTheAccumulatedTimeAndCountDownWithinTheFrame) {
  RuntimeSettings settings;
  settings.fixedDeltaTime = 0.02f;
  Runtime rt(settings);
  std::vector<int> left;
  rt.addStage(Stage::FixedStep, [&](float dt) {
    EXPECT_FLOAT_EQ(dt, 0.02f);
    // The count includes the step now running, so a frame with 16 steps reads 16 down to 1, and it
    // stays at 1 after the frame.
    left.push_back(rt.fixedStepsLeft());
  });
  // A third of a second holds 16 steps; what is left over carries on.
  rt.frame(1.0f / 3.0f);
  EXPECT_EQ(left, (std::vector<int>{16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(rt.fixedStepsLeft(), 1);
  left.clear();
  rt.frame(1.0f / 3.0f);
  // 0.3333 / 0.02 is 16.67, so the first frame leaves about 0.0133 s over. Adding 0.3333 gives
  // 0.3467, which holds 17 steps and makes 33 in total.
  EXPECT_EQ(left.size(), 17u);
  EXPECT_EQ(rt.fixedStepCount(), 33u);
  // Frames shorter than a step run one now and then, each the frame's last.
  left.clear();
  // About 0.0067 s is carried in and six frames add 0.1 s, so 0.1067 / 0.02 gives five steps over
  // six frames.
  for (int i = 0; i < 6; ++i) rt.frame(1.0f / 60.0f);
  EXPECT_EQ(left, (std::vector<int>{1, 1, 1, 1, 1}));
}

// Hears the host going away and coming back, and schedules a call.
class HostWatcher : public Cloneable<HostWatcher, Behaviour> {
 public:
  // Binding the method to a name is what lets invoke() find it by that string.
  explicit HostWatcher(Journal* journal) : journal_(journal) { bind("Later", &HostWatcher::Later); }
  void onHostPause(bool paused) override { journal_->push_back(paused ? "host.away" : "host.back"); }
  void Later() { journal_->push_back("host.later"); }

 private:
  Journal* journal_;
};

TEST(Pause, APausedFrameRunsOnlyInputRenderAndTheEndOfTheFrameUntilASceneSwitch) {
  Journal journal;
  RuntimeSettings settings;
  settings.fixedDeltaTime = 0.05f;
  Runtime rt(settings);
  HostWatcher* watcher = nullptr;
  rt.registerScene("S", [&](Scene& s) {
    s.createObject("r").addComponent<Recorder>(&journal, "r");
    watcher = &s.createObject("w").addComponent<HostWatcher>(&journal);
  });
  for (Stage stage : {Stage::Input, Stage::FixedStep, Stage::Tweens, Stage::Render}) {
    rt.addStage(stage, [&journal, stage](float) { journal.push_back("stage." + std::to_string(int(stage))); });
  }
  rt.loadScene("S");
  // Gives the behaviours their first frame before the pause, since host calls go to started
  // behaviours.
  rt.frame(0.1f);
  // The delay is shorter than one frame, so the call would show up in the paused frames if time
  // moved on during them.
  watcher->invoke("Later", 0.05f);

  rt.setPaused(true);
  journal.clear();
  const double time = rt.time();
  const std::uint64_t steps = rt.fixedStepCount();
  rt.frame(0.1f);
  rt.frame(0.1f);
  EXPECT_EQ(journal, (Journal{"stage.0", "stage.3", "stage.0", "stage.3"}));
  EXPECT_EQ(rt.time(), time);
  EXPECT_EQ(rt.deltaTime(), 0.0f);
  EXPECT_EQ(rt.fixedStepCount(), steps);

  // The host's comings and goings reach started behaviours, paused or not.
  journal.clear();
  rt.hostPaused(true);
  rt.hostPaused(false);
  EXPECT_EQ(only(journal, "host"), (Journal{"host.away", "host.back"}));

  // Resumed, the waiting call runs; a new scene starts unpaused.
  rt.setPaused(false);
  journal.clear();
  rt.frame(0.1f);
  EXPECT_EQ(only(journal, "host"), (Journal{"host.later"}));
  rt.setPaused(true);
  rt.loadScene("S");
  EXPECT_FALSE(rt.paused());
  journal.clear();
  rt.frame(0.1f);
  EXPECT_EQ(only(journal, "r."), (Journal{"r.first", "r.frame", "r.after"}));
}

TEST(Lifecycle, PauseAndResumeReachLiveBehavioursOfTheOpenAndTheSurvivingScene) {
  Journal journal;
  Runtime rt;
  rt.registerScene("S", [&](Scene& s) {
    s.createObject("open").addComponent<Recorder>(&journal, "open");
    SceneObject& kept = s.createObject("kept");
    kept.addComponent<Recorder>(&journal, "kept");
    s.createObject("off").addComponent<Recorder>(&journal, "off");
    // find() sees active objects only, so the object is looked up while still active and then
    // switched off. It is never enabled, so no "off" entry is expected.
    s.find("off")->setActive(false);
  });
  rt.loadScene("S");
  // From here the object belongs to the surviving scene, so the host calls have to visit two
  // scenes, the open one first.
  rt.keepAcrossScenes(*rt.activeScene()->find("kept"));
  rt.frame(0.1f);
  journal.clear();
  rt.hostPaused(true);
  rt.hostPaused(false);
  EXPECT_EQ(journal, (Journal{"open.pause", "kept.pause", "open.resume", "kept.resume"}));
}

}  // namespace
