#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/anim/particle_effect.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/renderer.h"
#include "engine/render/tests/gl_context.h"

namespace engine {
namespace {

constexpr int kWidth = 270;
constexpr int kHeight = 480;

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(testing::glContext().gl, nullptr) << testing::glContext().failure;
    renderer_ = std::make_unique<Renderer>(std::string(SKATER_SOURCE_DIR) + "/assets");
    ASSERT_TRUE(renderer_->init());
    renderer_->resize(kWidth, kHeight);
    renderer_->lighting().fogEnd = 0.0f;  // no fog unless a test wants it
    runtime_.registerScene("Test", [](Scene&) {});
    runtime_.loadScene("Test");
    scene_ = runtime_.activeScene();
  }

  SceneObject& add(const char* name, MeshPtr mesh, Vec4 colour, Vec3 position, Vec3 scale = Vec3(1)) {
    SceneObject& o = scene_->createObject(name);
    o.setLocalPosition(position);
    o.setLocalScale(scale);
    o.addComponent<MeshRenderer>(std::move(mesh), Material{colour, "", false});
    return o;
  }

  Image draw(const RenderView& view) {
    renderer_->beginFrame();
    renderer_->drawScene(*scene_, view);
    return renderer_->readPixels();
  }

  static Vec2 project(const RenderView& view, Vec3 world) {
    const Vec4 clip = view.projection * view.view * Vec4(world, 1.0f);
    const Vec3 ndc = Vec3(clip) / clip.w;
    return Vec2((ndc.x + 1.0f) * 0.5f * kWidth, (1.0f - ndc.y) * 0.5f * kHeight);
  }

  static Vec4 at(const Image& image, Vec2 p) { return image.at(static_cast<int>(p.x), static_cast<int>(p.y)); }

  std::unique_ptr<Renderer> renderer_;
  Runtime runtime_;
  Scene* scene_ = nullptr;
};

Vec3 viewRight(const RenderView& view) { return glm::transpose(glm::mat3(view.view))[0]; }

const Vec4 kRed(0.9f, 0.1f, 0.1f, 1), kBlue(0.1f, 0.2f, 0.9f, 1), kGreen(0.1f, 0.8f, 0.1f, 1),
    kGrey(0.5f, 0.5f, 0.5f, 1);

bool dominant(const Vec4& pixel, int channel) {
  for (int c = 0; c < 3; ++c) {
    if (c != channel && pixel[c] + 0.2f > pixel[channel]) return false;
  }
  return true;
}

TEST_F(RenderTest, ObjectsAppearWhereTheCameraPutsThem) {
  const MeshPtr cube = makeBox();
  add("Floor", makeBox(Vec3(20, 0.2f, 40)), kGrey, Vec3(0, -0.1f, -10));
  add("Red", cube, kRed, Vec3(2.5f, 0.5f, 0));
  add("Blue", cube, kBlue, Vec3(-2.5f, 0.5f, 0));
  // Mirrored by its scale: must still show its outside.
  add("Green", cube, kGreen, Vec3(0, 0.5f, -8), Vec3(-1.5f, 1.5f, 1.5f));
  SceneObject& hidden = add("Hidden", cube, kBlue, Vec3(0, 0.5f, 3));
  hidden.getComponent<MeshRenderer>()->visible = false;

  // Behind the boxes, looking down the track (-z) and a little down.
  const RenderView view =
      perspectiveView(Vec3(0, 4, 10), fromEulerDegrees(Vec3(15, 180, 0)), 60.0f, float(kWidth) / kHeight, 0.3f, 200);
  const Image image = draw(view);
  ASSERT_EQ(image.width, kWidth);

  const Vec2 red = project(view, Vec3(2.5f, 0.5f, 0));
  const Vec2 blue = project(view, Vec3(-2.5f, 0.5f, 0));
  const Vec2 green = project(view, Vec3(0, 0.5f, -8));
  // Facing -z, +x is on the left of the screen.
  EXPECT_LT(red.x, kWidth / 2.0f);
  EXPECT_GT(blue.x, kWidth / 2.0f);
  EXPECT_LT(green.y, red.y);
  for (int dy = -3; dy <= 3; dy += 3) {
    for (int dx = -3; dx <= 3; dx += 3) {
      const Vec2 d(dx, dy);
      EXPECT_TRUE(dominant(at(image, red + d), 0)) << "red at " << red.x << "," << red.y;
      EXPECT_TRUE(dominant(at(image, blue + d), 2)) << "blue at " << blue.x << "," << blue.y;
      EXPECT_TRUE(dominant(at(image, green + d), 1)) << "green at " << green.x << "," << green.y;
    }
  }
  // The floor between and in front of them, the sky above the horizon.
  const Vec4 floor = at(image, project(view, Vec3(0, 0, 1)));
  EXPECT_NEAR(floor.r, floor.g, 0.02f);
  EXPECT_NEAR(floor.g, floor.b, 0.02f);
  EXPECT_GT(floor.r, 0.2f);
  const Vec4 sky = image.at(kWidth / 2, 2);
  const Vec4 clear = renderer_->lighting().clearColour;
  EXPECT_NEAR(sky.b, clear.b, 0.01f);
  EXPECT_NEAR(sky.r, clear.r, 0.01f);
  // Nothing red or blue away from the two boxes.
  int stray = 0;
  for (int y = 0; y < kHeight; y += 4) {
    for (int x = 0; x < kWidth; x += 4) {
      const Vec4 p = image.at(x, y);
      if (dominant(p, 0) && glm::length(Vec2(x, y) - red) > 40) ++stray;
      if (dominant(p, 2) && glm::length(Vec2(x, y) - blue) > 40) ++stray;
    }
  }
  EXPECT_EQ(stray, 0);

  // Red and blue share a mesh: one instanced call; the mirrored green box
  // (wound the other way) and the floor one each.
  EXPECT_EQ(renderer_->stats().drawCalls, 3);
  EXPECT_EQ(renderer_->stats().meshInstances, 4);
  EXPECT_EQ(renderer_->stats().triangles, 4 * 12);
}

TEST_F(RenderTest, GlyphIsStampedReadableOnTheFaceTowardTheCamera) {
  GlyphCube cube = makeGlyphCube("L", 1.0f, 0.0f);
  SceneObject& o = add("L", cube.mesh, Vec4(1), Vec3(0));
  auto* r = o.getComponent<MeshRenderer>();
  r->glyph = cube.glyph;
  r->glyphColour = Vec4(0, 0, 0, 1);
  r->material.unlit = true;
  const RenderView view =
      perspectiveView(Vec3(0, 0, 2.2f), fromEulerDegrees(Vec3(0, 180, 0)), 60.0f, float(kWidth) / kHeight, 0.1f, 50);
  const Image image = draw(view);
  // Ink inside the face: dark pixels, their centroid and box.
  const Vec2 a = project(view, Vec3(0.5f, 0.5f, 0.5f)), b = project(view, Vec3(-0.5f, -0.5f, 0.5f));
  Vec2 lo(1e9f), hi(-1e9f), sum(0);
  int ink = 0, white = 0;
  for (int y = int(a.y); y < int(b.y); ++y) {
    for (int x = int(a.x); x < int(b.x); ++x) {
      const Vec4 p = image.at(x, y);
      if (p.r < 0.2f) {
        ++ink;
        sum += Vec2(x, y);
        lo = glm::min(lo, Vec2(x, y));
        hi = glm::max(hi, Vec2(x, y));
      } else if (p.r > 0.9f) {
        ++white;
      }
    }
  }
  ASSERT_GT(ink, 200);
  EXPECT_GT(white, ink);
  const Vec2 centroid = sum / float(ink);
  const Vec2 centre = (lo + hi) * 0.5f;
  // An "L" has its ink low and to the left; mirrored it would lean right.
  EXPECT_LT(centroid.x, centre.x);
  EXPECT_GT(centroid.y, centre.y);
  // The glyph sits in the middle of the face.
  EXPECT_NEAR(centre.x, (a.x + b.x) / 2, 0.15f * (b.x - a.x));
  EXPECT_NEAR(centre.y, (a.y + b.y) / 2, 0.15f * (b.y - a.y));
  EXPECT_EQ(renderer_->stats().drawCalls, 2);  // the cube, then its stamps

  // A glyph the atlas lacks, and a broken mesh: logged once, nothing drawn
  // for them, the rest unharmed.
  debug::Capture capture;
  r->glyph = "\xE4\xB8\x80";
  auto broken = std::make_shared<Mesh>();
  broken->name = "Broken";
  broken->positions = {Vec3(0), Vec3(1, 0, 0)};
  broken->indices = {0, 1, 5};
  add("Broken", broken, kRed, Vec3(0));
  draw(view);
  draw(view);
  EXPECT_EQ(renderer_->stats().drawCalls, 1);
  EXPECT_EQ(capture.count("Renderer: mesh \"Broken\" is empty or malformed; not drawn"), 1);
  EXPECT_EQ(capture.count("Renderer: no glyph for \"\xE4\xB8\x80\" on L"), 1);
}

TEST_F(RenderTest, TexturesMapUprightAndMissingOnesAreLogged) {
  Image checker(4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) checker.set(x, y, x < 2 ? Vec4(1, 0, 1, 1) : Vec4(0, 1, 1, 1));
  }
  // Added before init: kept until then.
  renderer_ = std::make_unique<Renderer>(std::string(SKATER_SOURCE_DIR) + "/assets");
  renderer_->addTexture("halves", checker);
  ASSERT_TRUE(renderer_->init());
  renderer_->resize(kWidth, kHeight);
  renderer_->lighting().fogEnd = 0.0f;
  SceneObject& o = add("Textured", makeBox(), Vec4(1), Vec3(0));
  o.getComponent<MeshRenderer>()->material = Material{Vec4(1), "halves", true};
  debug::Capture capture;
  SceneObject& m = add("Missing", makeBox(), kRed, Vec3(0, 3, 0));
  m.getComponent<MeshRenderer>()->material.texture = "no/such/texture";

  const RenderView view =
      perspectiveView(Vec3(0, 0, 2.2f), fromEulerDegrees(Vec3(0, 180, 0)), 60.0f, float(kWidth) / kHeight, 0.1f, 50);
  Image image = draw(view);
  const Vec4 left = at(image, project(view, Vec3(0.3f, 0, 0.5f)));
  const Vec4 right = at(image, project(view, Vec3(-0.3f, 0, 0.5f)));
  EXPECT_GT(left.r, 0.9f);
  EXPECT_LT(left.g, 0.1f);
  EXPECT_LT(right.r, 0.1f);
  EXPECT_GT(right.g, 0.9f);
  EXPECT_TRUE(capture.contains("no/such/texture"));
  // Drawn with its colour instead, and warned about once only.
  const Vec2 top = project(view, Vec3(0, 2.6f, 0.5f));
  if (top.y >= 0) {
    EXPECT_TRUE(dominant(at(image, top), 0));
  }
  draw(view);
  EXPECT_EQ(capture.count("Renderer: no texture named no/such/texture; drawn untextured"), 1);
}

TEST_F(RenderTest, FogFadesDistantMeshesToTheFogColour) {
  Lighting& l = renderer_->lighting();
  l.fogStart = 5.0f;
  l.fogEnd = 20.0f;
  l.fogColour = Vec3(1.0f, 1.0f, 0.0f);
  add("Near", makeBox(), kBlue, Vec3(0.3f, 1.0f, -3));
  add("Far", makeBox(Vec3(10)), kBlue, Vec3(0, 0, -60));
  const RenderView view =
      perspectiveView(Vec3(0), fromEulerDegrees(Vec3(0, 180, 0)), 60.0f, float(kWidth) / kHeight, 0.1f, 200);
  const Image image = draw(view);
  const Vec4 far = at(image, project(view, Vec3(0, 0, -55)));
  EXPECT_NEAR(far.r, 1.0f, 0.01f);
  EXPECT_NEAR(far.b, 0.0f, 0.01f);
  EXPECT_TRUE(dominant(at(image, project(view, Vec3(0.3f, 1.0f, -2.5f))), 2));
}

TEST_F(RenderTest, LeavesOutMeshesOutsideTheViewOrLostInFog) {
  const MeshPtr cube = makeBox();
  add("Behind", cube, kRed, Vec3(0, 0, 5));
  add("FarLeft", cube, kRed, Vec3(60, 0, -10));
  add("Visible", cube, kBlue, Vec3(0, 0, -10));
  // Its centre is off screen but its body reaches in.
  add("Straddling", makeBox(Vec3(20, 1, 1)), kGreen, Vec3(12, -2, -10));
  add("InFog", cube, kRed, Vec3(0, 10, -80));
  const RenderView view =
      perspectiveView(Vec3(0), fromEulerDegrees(Vec3(0, 180, 0)), 60.0f, float(kWidth) / kHeight, 0.1f, 200);
  Lighting& l = renderer_->lighting();
  l.fogStart = 20.0f;
  l.fogEnd = 50.0f;
  l.fogColour = Vec3(l.clearColour);
  draw(view);
  EXPECT_EQ(renderer_->stats().meshInstances, 2);
  EXPECT_EQ(renderer_->stats().culledInstances, 3);
  // Fog of another colour than the sky leaves a silhouette: drawn.
  l.fogColour = Vec3(1, 1, 0);
  const Image image = draw(view);
  EXPECT_EQ(renderer_->stats().meshInstances, 3);
  const Vec4 silhouette = at(image, project(view, Vec3(0, 10, -79.5f)));
  EXPECT_GT(silhouette.r, 0.95f);
  EXPECT_LT(silhouette.b, 0.05f);
}

TEST_F(RenderTest, ParticlesAreSquaresFacingTheCamera) {
  SceneObject& o = scene_->createObject("Confetti");
  o.setPosition(Vec3(1, 0.5f, -5));
  auto& effect = o.addComponent<ParticleEffect>();
  effect.count = 3;
  effect.speed = 0.0f;
  effect.gravity = 0.0f;
  effect.size = 0.6f;
  effect.colours = {Vec4(1, 0, 1, 1)};
  effect.play();
  ASSERT_EQ(effect.particles().size(), 3u);
  // Seen from an angle: the squares still face the viewer.
  const RenderView view =
      perspectiveView(Vec3(4, 2, 0), fromEulerDegrees(Vec3(10, 215, 0)), 60.0f, float(kWidth) / kHeight, 0.1f, 50);
  const Image image = draw(view);
  const Vec2 centre = project(view, Vec3(1, 0.5f, -5));
  const Vec4 p = at(image, centre);
  EXPECT_GT(p.r, 0.95f);
  EXPECT_LT(p.g, 0.05f);
  EXPECT_GT(p.b, 0.95f);
  EXPECT_EQ(renderer_->stats().drawCalls, 1);
  EXPECT_EQ(renderer_->stats().meshInstances, 3);
  // Their width on screen matches their size at that distance: a side, up
  // to a diagonal for a square turned about the view axis.
  int width = 0;
  for (int x = 0; x < kWidth; ++x) width += image.at(x, static_cast<int>(centre.y)).g < 0.05f;
  const float expected = project(view, Vec3(1, 0.5f, -5) + viewRight(view) * 0.3f).x - centre.x;
  EXPECT_GE(width, 2 * std::abs(expected) - 3.0f);
  EXPECT_LE(width, 2 * std::abs(expected) * 1.415f + 3.0f);
}

TEST_F(RenderTest, ScreenshotWritesTheFrameAsPng) {
  add("Red", makeBox(Vec3(4)), kRed, Vec3(0, 0, -5));
  const RenderView view =
      perspectiveView(Vec3(0), fromEulerDegrees(Vec3(0, 180, 0)), 60.0f, float(kWidth) / kHeight, 0.1f, 50);
  const Image frame = draw(view);
  const std::string path = ::testing::TempDir() + "render_test_shot.png";
  ASSERT_TRUE(renderer_->screenshot(path));
  const Image back = loadPng(path);
  ASSERT_EQ(back.width, kWidth);
  ASSERT_EQ(back.height, kHeight);
  EXPECT_EQ(back.pixels, frame.pixels);
  // Rows run top to bottom: the sky is at the top, the box in the middle.
  EXPECT_TRUE(dominant(back.at(kWidth / 2, kHeight / 2), 0));
  std::remove(path.c_str());

  debug::Capture capture;
  EXPECT_FALSE(renderer_->screenshot("/no/such/dir/shot.png"));
  EXPECT_TRUE(capture.contains("/no/such/dir/shot.png"));
}

}  // namespace
}  // namespace engine
