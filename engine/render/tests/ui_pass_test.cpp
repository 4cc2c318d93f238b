#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/tests/gl_context.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace engine {
namespace {

constexpr int kWidth = 270;
constexpr int kHeight = 480;

class UiPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(testing::glContext().gl, nullptr) << testing::glContext().failure;
    renderer_ = std::make_unique<Renderer>(std::string(SKATER_SOURCE_DIR) + "/assets");
    ASSERT_TRUE(renderer_->init());
    renderer_->resize(kWidth, kHeight);
    renderer_->lighting().clearColour = Vec4(1, 1, 1, 1);
    input_ = &Input::install(runtime_, Vec2(kWidth, kHeight));
    ui_ = &UiSystem::install(runtime_, Vec2(kWidth, kHeight));
    runtime_.registerScene("Test", [](Scene&) {});
    runtime_.loadScene("Test");
    scene_ = runtime_.activeScene();
    SceneObject& canvas = scene_->createObject("Canvas");
    canvas.addComponent<Canvas>(Vec2(kWidth, kHeight));
    canvas_ = &canvas;
  }

  // A UI element centred `offset` pixels from the screen's centre.
  SceneObject& element(const char* name, Vec2 size, Vec2 offset) {
    SceneObject& o = scene_->createObject(name, "Untagged", canvas_);
    rectOf(o).set(Vec2(0.5f), Vec2(0.5f), size, offset);
    return o;
  }

  Image frame() {
    renderer_->render(runtime_);
    return renderer_->readPixels();
  }

  // Pixel at a point given from the screen centre, y up.
  static Vec4 at(const Image& image, Vec2 fromCentre) {
    return image.at(static_cast<int>(kWidth / 2 + fromCentre.x), static_cast<int>(kHeight / 2 - fromCentre.y));
  }

  std::unique_ptr<Renderer> renderer_;
  Runtime runtime_;
  Input* input_ = nullptr;
  UiSystem* ui_ = nullptr;
  Scene* scene_ = nullptr;
  SceneObject* canvas_ = nullptr;
};

TEST_F(UiPassTest, ImagesDrawWhereTheirRectanglesAreWithSlicedCornersAndFill) {
  SceneObject& panel = element("Panel", Vec2(160, 60), Vec2(0, 120));
  panel.addComponent<UiImage>(Sprite("panel")).colour = Vec4(1, 0, 0, 1);
  SceneObject& bar = element("Bar", Vec2(200, 20), Vec2(0, -100));
  auto& fill = bar.addComponent<UiImage>();  // no sprite: a plain rectangle
  fill.colour = Vec4(0, 0, 1, 1);
  fill.fill = UiImage::Fill::Horizontal;
  fill.setFillAmount(0.25f);
  const Image image = frame();

  EXPECT_EQ(at(image, Vec2(0, 120)), Vec4(1, 0, 0, 1));
  EXPECT_EQ(at(image, Vec2(-75, 120)), Vec4(1, 0, 0, 1));  // near the left edge, mid height
  // The corner is rounded away; just outside the rectangle is background.
  EXPECT_EQ(at(image, Vec2(-79, 149)), Vec4(1));
  EXPECT_EQ(at(image, Vec2(-85, 120)), Vec4(1));
  // A quarter of the bar from its left end is filled, the rest is not.
  EXPECT_EQ(at(image, Vec2(-95, -100)), Vec4(0, 0, 1, 1));
  EXPECT_EQ(at(image, Vec2(-55, -100)), Vec4(0, 0, 1, 1));
  EXPECT_EQ(at(image, Vec2(-45, -100)), Vec4(1));
  EXPECT_EQ(at(image, Vec2(50, -100)), Vec4(1));
  // Different textures: one call each.
  EXPECT_EQ(renderer_->stats().drawCalls, 2);
  EXPECT_GT(renderer_->stats().uiQuads, 9);

  // Hidden objects are not drawn.
  panel.setActive(false);
  EXPECT_EQ(at(frame(), Vec2(0, 120)), Vec4(1));
}

TEST_F(UiPassTest, TextIsDrawnInsideItsRectangleWithTurkishLetters) {
  SceneObject& label = element("Label", Vec2(240, 80), Vec2(0, 0));
  auto& text = label.addComponent<Text>("ĞİŞÇÖÜ");
  text.fontSize = 40;
  text.colour = Vec4(0, 0, 0, 1);
  text.bold = true;
  const Image image = frame();
  int ink = 0, inkOutside = 0;
  float left = 1e9f, right = -1e9f;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (image.at(x, y).r > 0.5f) continue;
      const bool inside = std::abs(x - kWidth / 2) <= 120 && std::abs(y - kHeight / 2) <= 40;
      (inside ? ink : inkOutside)++;
      left = std::min(left, float(x));
      right = std::max(right, float(x));
    }
  }
  EXPECT_GT(ink, 500);
  EXPECT_EQ(inkOutside, 0);
  // Centred.
  EXPECT_NEAR((left + right) / 2, kWidth / 2.0f, 4.0f);
  // The dot of İ and the breve of Ğ rise above the capitals: ink in the
  // upper part of the line.
  const float measured = renderer_->font(true).measure("ĞİŞÇÖÜ") * 40.0f / renderer_->font(true).pixelHeight();
  EXPECT_NEAR(right - left, measured, 12.0f);
}

#ifdef SKATER_SHIPPED_ASSETS
// The Turkish letters drawn with the fonts as the browser build ships them
// (cut down to glyphs.txt) look as they do with the full fonts, each its own
// glyph rather than the '?' that stands in for a missing one.
TEST_F(UiPassTest, TurkishLettersDrawFromTheShippedFonts) {
  Renderer shipped(SKATER_SHIPPED_ASSETS);
  ASSERT_TRUE(shipped.init());
  shipped.resize(kWidth, kHeight);
  shipped.lighting().clearColour = Vec4(1, 1, 1, 1);
  SceneObject& label = element("Label", Vec2(240, 120), Vec2(0, 0));
  auto& text = label.addComponent<Text>("?");
  text.fontSize = 80;
  text.colour = Vec4(0, 0, 0, 1);
  for (bool bold : {false, true}) {
    text.bold = bold;
    text.text = "?";
    shipped.render(runtime_);
    const Image stand = shipped.readPixels();
    for (const char* letter : {"Ç", "Ğ", "İ", "Ö", "Ş", "Ü", "ç", "ğ", "ı", "ö", "ş", "ü"}) {
      text.text = letter;
      SCOPED_TRACE(text.text + (bold ? " bold" : " regular"));
      shipped.render(runtime_);
      const Image drawn = shipped.readPixels();
      EXPECT_EQ(drawn.pixels, frame().pixels);
      EXPECT_NE(drawn.pixels, stand.pixels);
    }
  }
}
#endif

TEST_F(UiPassTest, HeldButtonsLookPressedAndDisabledOnesFaded) {
  SceneObject& a = element("A", Vec2(80, 40), Vec2(-60, 0));
  a.addComponent<UiImage>().colour = Vec4(0, 0, 1, 1);
  a.addComponent<Button>();
  SceneObject& b = element("B", Vec2(80, 40), Vec2(60, 0));
  b.addComponent<UiImage>().colour = Vec4(0, 0, 1, 1);
  b.addComponent<Button>().interactable = false;

  Image image = frame();
  EXPECT_EQ(at(image, Vec2(-60, 0)), Vec4(0, 0, 1, 1));
  const Vec4 faded = at(image, Vec2(60, 0));
  EXPECT_NEAR(faded.b, 0.5f * 0.78f + 0.5f, 0.01f);
  EXPECT_NEAR(faded.r, 0.5f, 0.01f);

  // A pointer down on A and still over it.
  input_->pointerDown(Input::kMouse, Vec2(kWidth / 2 - 60, kHeight / 2));
  input_->beginFrame();
  image = frame();
  EXPECT_NEAR(at(image, Vec2(-60, 0)).b, 0.78f, 0.01f);
  // Dragged off it: no longer pressed.
  input_->pointerMove(Input::kMouse, Vec2(10, 10));
  input_->beginFrame();
  EXPECT_EQ(at(frame(), Vec2(-60, 0)), Vec4(0, 0, 1, 1));
}

TEST_F(UiPassTest, FrameUsesTheMainCameraAndDrawsTheUiOnTop) {
  debug::Capture capture;
  SceneObject& box = scene_->createObject("Box");
  box.setPosition(Vec3(0, 0, -5));
  box.addComponent<MeshRenderer>(makeBox(Vec3(2)), Material{Vec4(0, 1, 0, 1), "", true});
  frame();
  frame();
  EXPECT_EQ(capture.count("Renderer: no main camera (an enabled Camera on an object tagged \"MainCamera\"); 3D pass "
                          "skipped"),
            1);

  SceneObject& cam = scene_->createObject("Camera", "MainCamera");
  cam.addComponent<Camera>();
  cam.setEulerAngles(Vec3(0, 180, 0));
  SceneObject& badge = element("Badge", Vec2(20, 20), Vec2(0, 0));
  badge.addComponent<UiImage>().colour = Vec4(1, 0, 1, 1);
  const Image image = frame();
  EXPECT_EQ(at(image, Vec2(0, 0)), Vec4(1, 0, 1, 1));  // UI over the mesh
  EXPECT_EQ(at(image, Vec2(20, 20)), Vec4(0, 1, 0, 1));
  EXPECT_EQ(at(image, Vec2(0, 200)), Vec4(1));
}

TEST_F(UiPassTest, ObjectIdPassTellsWhatEachObjectShowsAfterOcclusion) {
  SceneObject& cam = scene_->createObject("Camera", "MainCamera");
  cam.addComponent<Camera>();
  cam.setEulerAngles(Vec3(0, 180, 0));
  SceneObject& front = scene_->createObject("Front");
  front.setPosition(Vec3(0, 0, -4));
  front.addComponent<MeshRenderer>(makeBox(Vec3(1)), Material{Vec4(1, 0, 0, 0.5f), "", false});
  SceneObject& back = scene_->createObject("Back");
  back.setPosition(Vec3(0, 0, -8));
  back.addComponent<MeshRenderer>(makeBox(Vec3(4, 1, 1)), Material{Vec4(0, 1, 0, 1), "", false});
  SceneObject& hidden = scene_->createObject("Hidden");
  hidden.setPosition(Vec3(0, 0, -12));
  hidden.addComponent<MeshRenderer>(makeBox(Vec3(0.5f)), Material{Vec4(0, 0, 1, 1), "", false});
  SceneObject& label = element("Label", Vec2(200, 60), Vec2(0, 150));
  label.addComponent<Text>("KUŞ").fontSize = 40;
  frame();
  const Image before = renderer_->readPixels();
  const RenderStats stats = renderer_->stats();

  const std::vector<ObjectCoverage> seen = renderer_->objectCoverage(runtime_);
  auto find = [&](const SceneObject& o) -> const ObjectCoverage* {
    for (const ObjectCoverage& c : seen) {
      if (c.object == &o) return &c;
    }
    return nullptr;
  };
  ASSERT_EQ(seen.size(), 3u);
  const ObjectCoverage* f = find(front);
  const ObjectCoverage* b = find(back);
  const ObjectCoverage* l = find(label);
  ASSERT_TRUE(f && b && l);
  EXPECT_EQ(find(hidden), nullptr);  // behind the front box
  // The front box is square on screen, centred; the wide one shows on both
  // sides of it; the label is a strip of glyphs above the centre.
  EXPECT_NEAR(f->max.x - f->min.x, f->max.y - f->min.y, 2.0f);
  EXPECT_NEAR((f->min.x + f->max.x) / 2, kWidth / 2.0f, 1.5f);
  EXPECT_LT(b->min.x, f->min.x);
  EXPECT_GT(b->max.x, f->max.x);
  EXPECT_LT(l->max.y, kHeight / 2.0f - 100);
  EXPECT_GT(l->pixels, 200);
  EXPECT_LT(l->pixels, 200 * 60);  // glyphs, not the whole rectangle
  // Nothing else changed.
  EXPECT_EQ(renderer_->readPixels().pixels, before.pixels);
  EXPECT_EQ(renderer_->stats().drawCalls, stats.drawCalls);
}

}  // namespace
}  // namespace engine
