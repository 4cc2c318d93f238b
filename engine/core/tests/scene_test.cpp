/*
 * Checks how scenes replace each other, immediately or through a background load, and which
 * objects survive, and also checks the seeded random numbers. A load requested inside a frame
 * takes effect when that frame ends; one requested between frames takes effect within the call.
 * Background loads move forward only as frames run, and the test holds or releases them through
 * the shared handle.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/tests/test_behaviours.h"

using namespace engine;

namespace {

class Loader : public Cloneable<Loader, Behaviour> {
 public:
  std::shared_ptr<SceneLoad> load;
  std::vector<float> progress;
  void onFirstFrame() override {
    load = runtime().loadSceneAsync("Next");
    // Holds the load just short of the switch, so progress stops at 0.9 until the test releases
    // it.
    load->allowSceneActivation = false;
  }
  // Relies on onFirstFrame having stored the handle, which holds because that call comes before
  // the first onFrame.
  void onFrame() override { progress.push_back(load->progress()); }
};

class Switcher : public Cloneable<Switcher, Behaviour> {
 public:
  std::string target;
  bool sawNewSceneWithinFrame = false;
  void onFrame() override {
    // The target is cleared after the request, so the load is asked for once and not again in each
    // later frame.
    if (target.empty()) return;
    runtime().loadScene(target);
    target.clear();
  }
  // Runs after onFrame in the same frame, so it would catch a switch that happened too early. The
  // |= keeps a sighting from being overwritten.
  void onAfterMovement() override { sawNewSceneWithinFrame |= runtime().activeScene()->name() != "A"; }
};

TEST(Scenes, ImmediateLoadReplacesTheSceneAfterTheFrame) {
  std::vector<std::string> journal;
  Runtime rt;
  rt.registerScene("A", [&](Scene& s) { s.createObject("a").addComponent<fixtures::Recorder>(&journal, "a"); });
  rt.registerScene("B", [&](Scene& s) { s.createObject("b").addComponent<fixtures::Recorder>(&journal, "b"); });
  rt.loadScene("A");
  rt.frame(0.1f);
  journal.clear();
  auto& survivor = rt.activeScene()->createObject("survivor");
  survivor.addComponent<fixtures::Recorder>(&journal, "s");
  // Moves the object out of scene A, so it is expected to stay when A's own objects are destroyed.
  rt.keepAcrossScenes(survivor);
  rt.frame(0.1f);
  journal.clear();
  auto& switcher = survivor.addComponent<Switcher>();
  switcher.target = "B";
  rt.frame(0.1f);
  EXPECT_FALSE(switcher.sawNewSceneWithinFrame);  // not before the frame ends
  EXPECT_EQ(rt.activeScene()->name(), "B");
  EXPECT_NE(std::find(journal.begin(), journal.end(), "a.destroy"), journal.end());
  EXPECT_NE(std::find(journal.begin(), journal.end(), "b.created"), journal.end());
  EXPECT_EQ(std::find(journal.begin(), journal.end(), "s.destroy"), journal.end());
  rt.frame(0.1f);
  EXPECT_NE(std::find(journal.begin(), journal.end(), "s.frame"), journal.end());
}

// Keeps its own object across scene switches as soon as it is created.
class KeepsItself : public Cloneable<KeepsItself, Behaviour> {
 public:
  // Takes the object out of the scene's root list while the scene is still walking that list to go
  // live. The next root must not be passed over because of it.
  void onCreated() override { runtime().keepAcrossScenes(object()); }
};

TEST(Scenes, ARootThatLeavesForTheSurvivingSceneWhileTheSceneGoesLiveSkipsNoOther) {
  std::vector<std::string> journal;
  Runtime rt;
  rt.registerScene("A", [&](Scene& s) {
    s.createObject("kept").addComponent<KeepsItself>();
    s.createObject("next").addComponent<fixtures::Recorder>(&journal, "next");
  });
  rt.loadScene("A");
  EXPECT_NE(std::find(journal.begin(), journal.end(), "next.created"), journal.end());
  EXPECT_EQ(rt.persistentScene().roots().size(), 1u);
}

TEST(Scenes, UnknownSceneIsAClearErrorAndChangesNothing) {
  Runtime rt;
  rt.registerScene("A", [](Scene& s) { s.createObject("a"); });
  rt.loadScene("A");
  debug::Capture log;
  // An unknown name is reported in the log and by the result, false here and null for the
  // background load, and the open scene stays.
  EXPECT_FALSE(rt.loadScene("Nowhere"));
  EXPECT_EQ(rt.loadSceneAsync("Nowhere"), nullptr);
  rt.frame(0.1f);
  EXPECT_EQ(rt.activeScene()->name(), "A");
  EXPECT_TRUE(log.contains("Scene \"Nowhere\" is not registered"));
}

TEST(Scenes, BackgroundLoadHoldsAtNinetyPercentUntilReleased) {
  Runtime rt;
  Loader* loader = nullptr;
  rt.registerScene("Load", [&](Scene& s) { loader = &s.createObject("loader").addComponent<Loader>(); });
  rt.registerScene("Next", [](Scene& s) { s.createObject("next"); });
  rt.loadScene("Load");
  // Normal priority needs two frames to reach 0.9, so the remaining frames show that the load
  // waits there.
  for (int i = 0; i < 5; ++i) rt.frame(0.1f);
  EXPECT_EQ(rt.activeScene()->name(), "Load");
  EXPECT_FALSE(loader->load->isDone());
  EXPECT_FLOAT_EQ(loader->load->progress(), 0.9f);
  EXPECT_LT(loader->progress.front(), 0.9f);
  // Takes its own share of the handle, because the loader belongs to the scene that is about to be
  // replaced.
  auto load = loader->load;
  load->allowSceneActivation = true;
  rt.frame(0.1f);
  EXPECT_TRUE(load->isDone());
  EXPECT_EQ(rt.activeScene()->name(), "Next");
  EXPECT_TRUE(rt.setActiveScene("Next"));
  auto unload = rt.unloadSceneAsync(rt.findScene("Load"));
  rt.frame(0.1f);
  EXPECT_TRUE(unload->isDone());
}

TEST(Scenes, TheLoadingPriorityPacesABackgroundLoad) {
  struct Case {
    LoadPriority priority;
    int frames;  // to reach 0.9
  };
  for (const Case c : {Case{LoadPriority::Low, 8}, Case{LoadPriority::BelowNormal, 4}, Case{LoadPriority::Normal, 2},
                       Case{LoadPriority::High, 1}}) {
    SCOPED_TRACE(c.frames);
    Runtime rt;
    rt.registerScene("Next", [](Scene& s) { s.createObject("next"); });
    EXPECT_EQ(rt.backgroundLoadingPriority(), LoadPriority::Normal);
    rt.setBackgroundLoadingPriority(c.priority);
    auto load = rt.loadSceneAsync("Next");
    load->allowSceneActivation = false;
    float before = 0.0f;
    // Runs one frame fewer than the case needs. For Low that is seven rising values below 0.9,
    // with the eighth frame reaching it; for High the loop does not run at all.
    for (int i = 1; i < c.frames; ++i) {
      rt.frame(0.1f);
      EXPECT_GT(load->progress(), before);
      EXPECT_LT(load->progress(), 0.9f);
      before = load->progress();
    }
    rt.frame(0.1f);
    EXPECT_EQ(load->progress(), 0.9f);
    load->allowSceneActivation = true;
    rt.frame(0.1f);
    EXPECT_TRUE(load->isDone());
  }
}

TEST(Scenes, ASceneLoadedAnewHasANewIdAndTheOldOneIsNoLongerFound) {
  Runtime rt;
  rt.registerScene("School", [](Scene& s) { s.createObject("corridor"); });
  rt.loadScene("School");
  // Copied as a number, since the scene itself is replaced by the next load.
  const std::uint64_t first = rt.activeScene()->id();
  EXPECT_EQ(rt.findScene(first), rt.activeScene());
  rt.loadScene("School");
  EXPECT_NE(rt.activeScene()->id(), first);
  EXPECT_EQ(rt.findScene(first), nullptr);
  // Unloading what is gone is done at once and touches nothing.
  auto unload = rt.unloadSceneAsync(rt.findScene(first));
  rt.frame(0.1f);
  EXPECT_TRUE(unload->isDone());
  EXPECT_EQ(rt.activeScene()->name(), "School");
}

TEST(Random, SeededDrawsRespectTheirBounds) {
  Random a(7), b(7);
  bool sawLow = false, sawHighMinusOne = false;
  for (int i = 0; i < 2000; ++i) {
    // The upper bound of the whole-number range is left out: values run from 1 to 25. The float
    // range below may touch both ends.
    int v = a.range(1, 26);
    EXPECT_EQ(v, b.range(1, 26));
    EXPECT_GE(v, 1);
    EXPECT_LE(v, 25);
    sawLow |= v == 1;
    sawHighMinusOne |= v == 25;
    float f = a.range(-1.5f, 1.5f);
    // The value is thrown away, but the draw keeps both generators in step for the comparison in
    // the next round.
    b.range(-1.5f, 1.5f);
    EXPECT_GE(f, -1.5f);
    EXPECT_LE(f, 1.5f);
  }
  EXPECT_TRUE(sawLow && sawHighMinusOne);
  // An empty range gives its lower bound.
  EXPECT_EQ(a.range(3, 3), 3);
  // Fixed values: the draws are the same in every standard library.
  Random c(42);
  EXPECT_EQ(c.range(0, 100), 42);
}

}  // namespace
