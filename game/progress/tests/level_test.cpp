/*
 * Runs a Level component in a small scene and checks which letters reach the panel, with a fake in
 * place of the HUD that records the text given to each label. The fixture builds the scene from a
 * word list, a starting WordCount and a number of boxes, then looks both components up in the
 * running scene. A test loads, runs one frame to write the first word, and then reads the labels
 * back through the fake.
 */
#include "game/progress/level.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/core/log.h"

using game::Level;

namespace {

// Stands in for the HUD: a panel of boxes, each with a label child, and the
// text each label shows.
class FakeHud : public engine::Cloneable<FakeHud, engine::Behaviour>, public game::LetterPanelWriter {
 public:
  engine::Ref<engine::SceneObject> panel;
  std::map<const engine::SceneObject*, std::string> texts;
  int firstWordCalls = 0;

  engine::SceneObject* letterPanel() override { return panel.get(); }
  void setLabelText(engine::SceneObject& label, std::string_view text) override { texts[&label] = std::string(text); }
  void FirstWord() override { ++firstWordCalls; }

  std::string shown(long long box) const {
    // Labels are keyed by the address of the box's first child, so a box that was never written
    // reads as "" instead of failing.
    auto it = texts.find(&panel->child(box).child(0));
    return it == texts.end() ? "" : it->second;
  }
};

// Tests fill this by position, so the field order matters: {{"A", "OKUL"}, 1, 3} means two words,
// start at word 1, three boxes.
struct PanelSetup {
  std::vector<std::string> words;
  int wordCount = 0;
  int boxes = 6;
};

class LevelTest : public testing::Test {
 protected:
  void load(const PanelSetup& setup) {
    runtime_.registerScene("School", [setup](engine::Scene& s) {
      auto& hudObject = s.createObject("UIManager");
      auto& hud = hudObject.addComponent<FakeHud>();
      auto& panel = s.createObject("LetterPanel", "Untagged", &hudObject);
      for (int i = 0; i < setup.boxes; ++i) {
        auto& box = s.createObject("Box" + std::to_string(i), "Untagged", &panel);
        s.createObject("Text", "Untagged", &box);
      }
      hud.panel = &panel;
      auto& level = s.createObject("Level").addComponent<Level>();
      level.Word = setup.words;
      level.WordCount = setup.wordCount;
    });
    // A failed ASSERT here leaves only load(), not the calling test, and both pointers then stay
    // null.
    ASSERT_TRUE(runtime_.loadScene("School"));
    hud_ = runtime_.findFirst<FakeHud>();
    level_ = runtime_.findFirst<Level>();
  }
  engine::Runtime runtime_;
  FakeHud* hud_ = nullptr;
  Level* level_ = nullptr;
};

TEST_F(LevelTest, FirstFrameBuildsTheBoxesAndWritesTheFirstWordThenEachCallTheNext) {
  load({{"OKUL", "ŞAPKA"}});
  EXPECT_EQ(Level::instante, level_);
  runtime_.frame(1 / 60.f);
  EXPECT_EQ(hud_->firstWordCalls, 1);
  EXPECT_EQ(level_->LetterLength, 4);
  EXPECT_EQ(level_->letter, (std::vector<std::string>{"O", "K", "U", "L"}));
  EXPECT_EQ(level_->WordCount, 1);
  for (auto [box, text] : std::vector<std::pair<int, std::string>>{{0, "O"}, {1, "K"}, {2, "U"}, {3, "L"}, {4, ""}}) {
    EXPECT_EQ(hud_->shown(box), text) << box;
  }

  level_->LetterLengthFunction();
  // Length counts characters, not bytes: "ŞAPKA" has five letters although Ş takes two bytes in
  // UTF-8.
  EXPECT_EQ(level_->LetterLength, 5);
  EXPECT_EQ(level_->WordCount, 2);
  EXPECT_EQ(hud_->shown(0), "Ş");
  EXPECT_EQ(hud_->shown(4), "A");

  // Past the last word: the step ends before touching anything.
  EXPECT_THROW(level_->LetterLengthFunction(), engine::IndexOutOfRange);
  EXPECT_EQ(level_->WordCount, 2);
  EXPECT_EQ(hud_->shown(0), "Ş");

  runtime_.registerScene("Empty", [](engine::Scene&) {});
  ASSERT_TRUE(runtime_.loadScene("Empty"));
  EXPECT_EQ(Level::instante, nullptr);
}

TEST_F(LevelTest, WordLongerThanThePanelStopsAtTheLastBoxAndIsLogged) {
  // WordCount 1 selects "OKUL", whose fourth letter needs box 3 while the panel ends at box 2.
  load({{"A", "OKUL"}, 1, 3});
  engine::debug::Capture log;
  runtime_.frame(1 / 60.f);
  EXPECT_TRUE(log.contains("index out of range")) << (log.lines().empty() ? "" : log.lines().front().text);
  EXPECT_EQ(hud_->shown(0), "O");
  EXPECT_EQ(hud_->shown(2), "U");
  // The count moves on only after the whole word is written, so it stays at 1, while LetterLength
  // was already set to 4.
  EXPECT_EQ(level_->WordCount, 1);
  EXPECT_EQ(level_->LetterLength, 4);
}

}  // namespace
