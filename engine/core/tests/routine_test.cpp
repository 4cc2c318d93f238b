/*
 * Checks when coroutines and named delayed calls run. A behaviour notes the frame number with each
 * step, so the expected lists fix both the order and the exact frame. The fixture has already run
 * frame 1 when a test begins, so a routine started by the test notes its first step in frame 1 and
 * n more frames end at frame n + 1.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

using namespace engine;

namespace {

struct Step {
  std::uint64_t frame;
  std::string what;
  // Equality lets whole step lists be compared, and the stream operator below makes a mismatch
  // readable.
  bool operator==(const Step& o) const { return frame == o.frame && what == o.what; }
};
std::ostream& operator<<(std::ostream& os, const Step& s) { return os << s.frame << ":" << s.what; }

class Timed : public Cloneable<Timed, Behaviour> {
 public:
  std::vector<Step> steps;
  bool flag = false;
  Timed() {
    bind("Ping", &Timed::Ping);
    bind("Pong", &Timed::Pong);
  }
  void Ping() { note("ping"); }
  void Pong() { note("pong"); }
  void note(std::string what) { steps.push_back({runtime().frameCount(), std::move(what)}); }

  Routine Seconds() {
    note("start");
    co_await waitSeconds(0.5f);
    note("half second");
    co_await nextFrame();
    note("next frame");
    co_await waitUntil([this] { return flag; });
    note("flag");
  }
  Routine Endless(std::string name) {
    for (;;) {
      note(name);
      co_await nextFrame();
    }
  }
  Routine StopsEveryone() {
    co_await nextFrame();
    note("stopping");
    // Stops the calling routine as well, which ends at its next wait, so "never" is not noted.
    stopAllRoutines();
    co_await nextFrame();
    note("never");
  }
  Routine Fails() {
    co_await nextFrame();
    std::vector<int> empty;
    (void)at(empty, 0, "empty");
    note("never");
  }
};

struct Fixture {
  Runtime rt;
  Timed* t = nullptr;
  Fixture() {
    rt.registerScene("S", [this](Scene& s) { t = &s.createObject("timer").addComponent<Timed>(); });
    rt.loadScene("S");
    rt.frame(1 / 60.f);  // frame 1: first frame
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.frame(1 / 60.f);
  }
};

TEST(Routines, StartAtOnceThenResumeAfterTheirWaits) {
  Fixture f;
  f.t->startRoutine(f.t->Seconds());
  ASSERT_EQ(f.t->steps.size(), 1u);  // ran to its first wait inside the call
  EXPECT_EQ(f.t->steps[0], (Step{1, "start"}));
  f.frames(40);
  // Set after frame 41, so the waiting routine sees it in frame 42.
  f.t->flag = true;
  f.frames(2);
  // 0.5 s after frame 1 at 60 fps is frame 31; floating sums must not make it 32.
  EXPECT_EQ(f.t->steps, (std::vector<Step>{{1, "start"}, {31, "half second"}, {32, "next frame"}, {42, "flag"}}));
}

TEST(Routines, StopAllFromInsideARoutineStopsItsSiblingsAndItself) {
  Fixture f;
  f.t->startRoutine(f.t->Endless("a"), "a");
  f.t->startRoutine(f.t->StopsEveryone());
  f.frames(3);
  // Routines resume in the order they were started, so "a" still gets its frame 2 step before the
  // second routine stops it.
  EXPECT_EQ(f.t->steps, (std::vector<Step>{{1, "a"}, {2, "a"}, {2, "stopping"}}));
  EXPECT_EQ(f.rt.runningRoutineCount(*f.t), 0);
}

TEST(Routines, StopByNameAndStopOnDeactivation) {
  Fixture f;
  f.t->startRoutine(f.t->Endless("a"), "a");
  f.t->startRoutine(f.t->Endless("b"), "b");
  f.t->stopRoutine("a");
  f.frames(1);
  EXPECT_EQ(f.rt.runningRoutineCount(*f.t), 1);
  f.t->object().setActive(false);
  EXPECT_EQ(f.rt.runningRoutineCount(*f.t), 0);
}

TEST(Routines, AnExceptionEndsOnlyThatRoutine) {
  Fixture f;
  debug::Capture log;
  f.t->startRoutine(f.t->Fails(), "Fails");
  f.t->startRoutine(f.t->Endless("alive"));
  f.frames(3);
  EXPECT_TRUE(log.contains("routine Fails: index out of range: empty[0] of 0"));
  // The surviving routine notes once at the start and once in each of three frames. The failing
  // one notes nothing.
  EXPECT_EQ(f.t->steps.size(), 4u);
}

TEST(DelayedCalls, RunByNameAfterTheirDelayAndCanBeCancelled) {
  Fixture f;
  f.t->invoke("Ping", 2.0f);
  f.t->invoke("Pong", 0.5f);
  f.t->invoke("Pong", 1.0f);
  f.frames(30);
  // Frame 31 has run the 0.5 s call. The one due at 1 s, frame 61, is still waiting and is
  // cancelled.
  f.t->cancelInvoke("Pong");
  f.frames(120);
  EXPECT_EQ(f.t->steps, (std::vector<Step>{{31, "pong"}, {121, "ping"}}));

  debug::Capture log;
  f.t->invoke("Nothing", 0.0f);
  f.frames(1);
  EXPECT_TRUE(log.contains("No operation \"Nothing\""));
}

}  // namespace
