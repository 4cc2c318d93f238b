// The loading screen of "First" and the switch to "School" behind its bar.
#include "game/progress/load_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/store.h"
#include "game/progress/player_prefs_data.h"

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// "First" as a loading screen over six models of each kind, and a "School"
// to switch to. The runtime keeps the engine's fixed step of 0.02 s.
struct Loading {
  std::shared_ptr<store::KeyValueStore> prefs = store::makeMemoryStore();
  Runtime rt;
  game::LoadScreen* screen = nullptr;
  int schoolBuilds = 0;

  explicit Loading(float startFill = 0.0f, bool withBar = true) {
    rt.provide<store::KeyValueStore>(prefs);
    rt.registerScene("First", [this, startFill, withBar](Scene& s) {
      s.createObject("PlayerPrefsData").addComponent<game::PlayerPrefsData>();
      SceneObject& object = s.createObject("LoadScreen");
      screen = &object.addComponent<game::LoadScreen>();
      if (withBar) {
        auto& bar = s.createObject("Bar").addComponent<UiImage>();
        bar.fill = UiImage::Fill::Horizontal;
        bar.setFillAmount(startFill);
        screen->Skataboard = bar;
      }
      for (const char* kind : {"Skateboards", "Bags"}) {
        SceneObject& holder = s.createObject(kind);
        for (int i = 0; i < 6; ++i) s.createObject(kind + std::to_string(i), "Untagged", &holder).setActive(false);
        (std::string(kind) == "Bags" ? screen->Bags : screen->Skateboards) = holder;
      }
    });
    rt.registerScene("School", [this](Scene& s) {
      ++schoolBuilds;
      s.createObject("Corridor");
    });
  }

  std::vector<int> shown(const Ref<SceneObject>& holder) const {
    std::vector<int> out;
    for (std::size_t i = 0; i < holder->childCount(); ++i) {
      if (holder->child(static_cast<long long>(i)).activeSelf()) out.push_back(static_cast<int>(i));
    }
    return out;
  }

  // Frames until "School" is open: the fill the bar showed in each frame of
  // "First" (none without a bar), and the number of frames.
  struct Run {
    std::vector<float> fills;
    int frames = 0;
  };
  Run untilSchool() {
    Run run;
    const Ref<UiImage> bar = screen->Skataboard;
    while (rt.activeScene()->name() == "First" && run.frames < 600) {
      rt.frame(kDt);
      ++run.frames;
      if (bar && rt.activeScene()->name() == "First") run.fills.push_back(bar->fillAmount());
    }
    return run;
  }
};

TEST(LoadScreen, FromAnEmptyBarSixtySevenStepsFillItBeforeSchoolOpens) {
  Loading l;
  l.prefs->setInt("SkateBoard", 3);
  l.rt.loadScene("First");
  const Ref<UiImage> bar = l.screen->Skataboard;
  const Loading::Run run = l.untilSchool();
  ASSERT_EQ(l.rt.activeScene()->name(), "School");
  ASSERT_FALSE(run.fills.empty());
  // "School" opened only after a frame of "First" had shown the bar at 0.99.
  const auto full = std::find_if(run.fills.begin(), run.fills.end(), [](float f) { return f >= 0.99f; });
  EXPECT_NE(full, run.fills.end());
  EXPECT_EQ(run.fills.back(), 1.0f);
  int steps = 0;
  for (std::size_t i = 0; i < run.fills.size(); ++i) steps += run.fills[i] > (i ? run.fills[i - 1] : 0.0f);
  EXPECT_EQ(steps, 67);
  EXPECT_EQ(l.schoolBuilds, 1);
  EXPECT_EQ(l.rt.backgroundLoadingPriority(), LoadPriority::Low);
  // The first frame asked for the load, which took eight more to reach 0.9
  // at low priority; then each step waited a fixed step of 0.02 s: two frames.
  EXPECT_EQ(run.frames, 1 + 8 + 67 * 2);
}

TEST(LoadScreen, ABarThatStartsFullSkipsTheFill) {
  for (const bool withBar : {true, false}) {
    SCOPED_TRACE(withBar ? "full bar" : "no bar");
    debug::Capture log;
    Loading l(1.0f, withBar);
    l.rt.loadScene("First");
    const Loading::Run run = l.untilSchool();
    EXPECT_EQ(l.rt.activeScene()->name(), "School");
    EXPECT_EQ(run.frames, 1 + 8) << "as soon as the load is held at 0.9";
    for (float fill : run.fills) EXPECT_EQ(fill, 1.0f);
    EXPECT_EQ(log.contains("no loading bar"), !withBar);
  }
}

TEST(LoadScreen, ShowsTheWornItemsOrTheDefaultForAPositionWithoutAModel) {
  struct Case {
    std::optional<int> board, bag;
    std::vector<int> boards, bags;
    bool warned;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, {0}, {0}, false},  // a fresh install
      {3, 5, {3}, {5}, false},
      {6, -1, {0}, {0}, true},
  };
  for (const Case& c : cases) {
    debug::Capture log;
    Loading l;
    if (c.board) l.prefs->setInt("SkateBoard", *c.board);
    if (c.bag) l.prefs->setInt("BagIndex", *c.bag);
    l.rt.loadScene("First");
    l.rt.frame(kDt);
    EXPECT_EQ(l.shown(l.screen->Skateboards), c.boards);
    EXPECT_EQ(l.shown(l.screen->Bags), c.bags);
    EXPECT_EQ(log.contains("names no model"), c.warned);
    if (c.board) {
      EXPECT_EQ(l.prefs->getInt("SkateBoard", -1), *c.board) << "the stored value is left alone";
    }
    l.untilSchool();
    EXPECT_EQ(l.rt.activeScene()->name(), "School");
  }
}

// An owner that outlives the switch sees the routine to its end: the new
// scene active and the unload of the old one, already gone, done.
class Survivor : public Cloneable<Survivor, Behaviour> {
 public:
  void onFirstFrame() override {
    startRoutine(game::FarkliSahneyeGecmeIslemleri(runtime(), "School", {}, false), "FarkliSahneyeGecmeIslemleri");
  }
};

TEST(SceneSwitch, WithoutTheFillTheSwitchHappensOnceTheLoadIsHeldAndTheRoutineEnds) {
  Loading l;
  l.rt.registerScene("Start", [](Scene& s) { s.createObject("start"); });
  l.rt.loadScene("Start");
  SceneObject& keeper = l.rt.activeScene()->createObject("Keeper");
  Survivor& survivor = keeper.addComponent<Survivor>();
  l.rt.keepAcrossScenes(keeper);
  int frames = 0;
  while (l.rt.activeScene()->name() == "Start" && frames < 100) {
    l.rt.frame(kDt);
    ++frames;
  }
  EXPECT_EQ(frames, 9) << "the first frame asks for the load, eight more take it to 0.9";
  EXPECT_EQ(l.rt.activeScene()->name(), "School");
  EXPECT_EQ(l.rt.runningRoutineCount(survivor), 1);
  l.rt.frame(kDt);  // done: the scene made active, the unload asked for
  l.rt.frame(kDt);  // the unload is done
  EXPECT_EQ(l.rt.runningRoutineCount(survivor), 0);
}

}  // namespace
