// The School scene as the player sees it a second after the start, checked
// with the renderer's object-id pass: what shows, where, and how much.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/run.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/ui/widgets.h"
#include "engine/window/window.h"
#include "game/hud/ui_manager.h"
#include "game/rider/skate_board.h"
#include "game/scenes/scenes.h"

using namespace engine;

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 540;
constexpr int kHeight = 960;

bool within(const SceneObject* object, const SceneObject* ancestor) {
  for (; object; object = object->parent()) {
    if (object == ancestor) return true;
  }
  return false;
}

class SchoolRender : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowSettings settings;
    settings.hidden = true;
    settings.pacing = engine::Pacing::None;
    settings.pauseWhenInactive = false;
    ASSERT_TRUE(window_.open(settings)) << "no GL ES 3 window";
    ASSERT_EQ(window_.drawableWidth(), kWidth);
    ASSERT_EQ(window_.drawableHeight(), kHeight);
    ASSERT_TRUE(renderer_.init());
    renderer_.resize(kWidth, kHeight);

    data_ = fs::temp_directory_path() / ("skater-school-render-test-" + std::to_string(getpid()));
    fs::remove_all(data_);
    fs::create_directories(data_);
    app::provideServices(runtime_, data_, fs::path(SKATER_SOURCE_DIR) / "assets");
    runtime_.get<Input>().setScreenSize(Vec2(kWidth, kHeight));
    game::registerScenes(runtime_);
    runtime_.addStage(Stage::Render, [this](float) { renderer_.render(runtime_); });
    ASSERT_TRUE(runtime_.loadScene("School"));
  }
  void TearDown() override { fs::remove_all(data_); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) runtime_.frame(1.0f / 60.0f);
  }

  // A tap in the middle of the screen, as a player starts.
  void tapToStart() {
    Input& input = runtime_.get<Input>();
    const Vec2 middle(kWidth / 2.0f, kHeight / 2.0f);
    input.pointerDown(Input::kMouse, middle);
    frames(1);
    input.pointerUp(Input::kMouse, middle);
  }

  // Pixels of every visible object inside `root`, and their bounds.
  ObjectCoverage total(const std::vector<ObjectCoverage>& seen, const SceneObject* root) const {
    ObjectCoverage sum;
    sum.min = Vec2(1e9f);
    sum.max = Vec2(-1e9f);
    for (const ObjectCoverage& c : seen) {
      if (!within(c.object, root)) continue;
      sum.pixels += c.pixels;
      sum.min = glm::min(sum.min, c.min);
      sum.max = glm::max(sum.max, c.max);
    }
    return sum;
  }

  // Pixels of `object` alone, without its children.
  static ObjectCoverage own(const std::vector<ObjectCoverage>& seen, const SceneObject* object) {
    for (const ObjectCoverage& c : seen) {
      if (c.object == object) return c;
    }
    return {};
  }

  Window window_;
  Renderer renderer_{std::string(SKATER_SOURCE_DIR) + "/assets"};
  Runtime runtime_;
  fs::path data_;
};

TEST_F(SchoolRender, AfterTheStartTheCorridorRiderLetterCubesAndHudShow) {
  frames(3);
  game::UIManager* ui = game::UIManager::instante;
  game::SkateBoard* rider = game::SkateBoard::instante;
  ASSERT_TRUE(ui && rider);
  ASSERT_TRUE(ui->StartPanel->activeInHierarchy());

  tapToStart();
  frames(60);
  ASSERT_FALSE(rider->GameEnd) << "the round started and he rides";
  ASSERT_FALSE(ui->StartPanel->activeInHierarchy());

  const std::vector<ObjectCoverage> seen = renderer_.objectCoverage(runtime_);
  if (const char* keep = std::getenv("SKATER_SAVE_RENDER")) renderer_.screenshot(keep);
  const int screen = kWidth * kHeight;

  // The corridor's shell (floor, walls, ceiling) fills most of the frame.
  SceneObject* shell = nullptr;
  for (const ObjectCoverage& c : seen) {
    const SceneObject* o = c.object;
    while (o && o->parent()) o = o->parent();
    if (o && o->name() == "School") shell = const_cast<SceneObject*>(o);
  }
  ASSERT_NE(shell, nullptr) << "no part of the corridor shows";
  EXPECT_GT(total(seen, shell).pixels, screen / 3);

  // The rider stands in the lower middle, head above his feet, every body
  // part showing.
  SceneObject& self = rider->object();
  const ObjectCoverage body = total(seen, &self);
  EXPECT_GT(body.pixels, 4000);
  EXPECT_GT(body.min.x, kWidth * 0.25f);
  EXPECT_LT(body.max.x, kWidth * 0.75f);
  EXPECT_GT(body.min.y, kHeight * 0.3f);
  for (const char* name : {"Head", "Torso", "ArmL", "ArmR", "LegL", "LegR"}) {
    EXPECT_GT(total(seen, self.findChild(name)).pixels, 50) << name;
  }
  EXPECT_LT(total(seen, self.findChild("Head")).max.y, total(seen, self.findChild("LegL")).min.y);

  // Letter cubes ahead of him, above his head on the screen (further down
  // the corridor).
  int cubes = 0;
  for (const ObjectCoverage& c : seen) {
    if (c.object->compareTag("Box") && c.pixels > 100) {
      ++cubes;
      EXPECT_LT(c.max.y, body.min.y) << c.object->path();
    }
  }
  EXPECT_GE(cubes, 2);

  // The HUD: the letter panel's boxes near the top, and the energy and
  // level bars.
  const ObjectCoverage panel = total(seen, ui->LetterPanel.get());
  EXPECT_GT(panel.pixels, 3000);
  EXPECT_LT(panel.max.y, kHeight * 0.35f);
  ASSERT_GE(ui->LetterPanel->childCount(), 1u);
  for (std::size_t i = 0; i < ui->LetterPanel->childCount(); ++i) {
    EXPECT_GT(total(seen, &ui->LetterPanel->child(static_cast<long long>(i))).pixels, 500) << "letter box " << i;
  }
  for (Slider* bar : {ui->EnerjiBar.get(), ui->LevelSlider.get()}) {
    ASSERT_NE(bar, nullptr);
    const ObjectCoverage shown = total(seen, &bar->object());
    EXPECT_GT(shown.pixels, 2000) << bar->object().path();
    EXPECT_GT(shown.max.x - shown.min.x, kWidth * 0.4f) << bar->object().path();
  }
  // The start panel's words are gone.
  for (const ObjectCoverage& c : seen) EXPECT_FALSE(within(c.object, ui->StartPanel.get())) << c.object->path();
}

TEST_F(SchoolRender, ThroughTheRidingCyclesTheLegsMeetTheBodyAndTheShoesStayOnTheBoard) {
  frames(30);  // the level has opened from dark
  tapToStart();
  frames(1);
  game::SkateBoard* rider = game::SkateBoard::instante;
  ASSERT_TRUE(rider && !rider->GameEnd);
  SceneObject& self = rider->object();
  SceneObject* legs[2] = {self.findChild("LegL"), self.findChild("LegR")};
  ASSERT_TRUE(legs[0] && legs[1]);
  // A finger on the stick sweeping from side to side, so that he leans and
  // the board rolls both ways, over the seven cycles of the riding loop
  // (two pushes and five tricks, 6.1 s).
  Input& input = runtime_.get<Input>();
  const Vec2 press(kWidth / 2.0f, 200.0f);
  input.pointerDown(0, press);
  int checked = 0;
  for (int frame = 0; frame < 370 && !rider->GameEnd; ++frame) {
    input.pointerMove(0, press + Vec2(110.0f * std::sin(static_cast<float>(frame) / 25.0f), 0.0f));
    frames(1);
    if (frame % 5 != 0) continue;
    const std::string at = "frame " + std::to_string(frame) + " of the ride";
    const std::vector<ObjectCoverage> seen = renderer_.objectCoverage(runtime_);
    ObjectCoverage upper = total(seen, self.findChild("Torso"));
    const ObjectCoverage bag = total(seen, self.findChild("Bag"));
    upper.max.y = std::max(upper.max.y, bag.max.y);
    const SceneObject& deck = *rider->skyboardchild;
    const ObjectCoverage board = total(seen, &deck);
    ASSERT_GT(board.pixels, 500) << at;
    const Bounds deckBox = deck.getComponent<MeshRenderer>()->mesh->bounds;
    const Mat4 toDeck = glm::inverse(deck.worldMatrix());
    for (SceneObject* leg : legs) {
      const std::string which = at + ", " + leg->name();
      // No gap at the hips: the leg shows from right under the torso or bag.
      const ObjectCoverage shown = own(seen, leg);
      ASSERT_GT(shown.pixels, 100) << which;
      EXPECT_LE(shown.min.y, upper.max.y + 1.0f) << which;
      // The shoe is drawn on the board, and stands on the deck's top.
      const SceneObject& shoe = *leg->findChild("Shoe");
      const ObjectCoverage sole = own(seen, &shoe);
      if (sole.pixels > 0) {
        const Vec2 centre = (sole.min + sole.max) * 0.5f;
        EXPECT_TRUE(centre.x >= board.min.x && centre.x <= board.max.x && centre.y >= board.min.y &&
                    centre.y <= board.max.y)
            << which;
      }
      const Vec3 onDeck(toDeck * Vec4(shoe.position(), 1.0f));
      EXPECT_NEAR(onDeck.y, deckBox.max.y + 0.035f, 0.025f) << which;
      EXPECT_LE(std::fabs(onDeck.x), deckBox.max.x) << which;
      EXPECT_LE(std::fabs(onDeck.z), deckBox.max.z) << which;
    }
    ++checked;
  }
  EXPECT_GE(checked, 70) << "he rode all seven cycles";
  input.pointerUp(0, press);
}

TEST_F(SchoolRender, AfterACrashTheBodyIsDrawnWhereTheRagdollLies) {
  frames(3);
  tapToStart();
  frames(30);
  game::SkateBoard* rider = game::SkateBoard::instante;
  ASSERT_TRUE(rider && !rider->GameEnd);
  SceneObject& self = rider->object();
  const ObjectCoverage riding = total(renderer_.objectCoverage(runtime_), &self);

  rider->GameOver();  // what an obstacle does
  frames(45);
  // The failure panel covers the middle of the screen.
  game::UIManager::instante->LevelFailedPanel->setActive(false);
  const std::vector<ObjectCoverage> seen = renderer_.objectCoverage(runtime_);
  const ObjectCoverage fallen = total(seen, &self);
  // Thrown ahead and lying flat: higher up the screen and far less tall
  // than the upright rider; the bag lies with him.
  ASSERT_GT(fallen.pixels, 300);
  EXPECT_LT(fallen.max.y, riding.max.y - 100.0f);
  EXPECT_LT(fallen.max.y - fallen.min.y, (riding.max.y - riding.min.y) * 0.5f);
  const ObjectCoverage bag = total(seen, self.findChild("Bag"));
  ASSERT_GT(bag.pixels, 20);
  EXPECT_GE(bag.min.y, fallen.min.y);
  EXPECT_LE(bag.max.y, fallen.max.y);
}

}  // namespace
