/*
 * Checks the UI layer from layout to clicks: canvas scaling and anchors, which button a screen
 * point reaches, pointer and key clicks, button bindings, and the value rules of sliders and
 * images. The fixture loads a scene through a Runtime and then installs a UiSystem on it, so the
 * canvas is laid out at twice its reference size before a test body starts. Tests turn reference
 * offsets into screen points with at(), feed them to the UiSystem, and read the outcome from
 * counters and journals that the bound operations write. Bindings that cannot run are checked
 * through captured log text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

using namespace engine;

namespace {

// Receiver for the buttons under test: its operations are found by the names bound in the
// constructor, and their effects are counted so that a test can tell how often and with what
// argument they ran.
class Target : public Cloneable<Target, Behaviour> {
 public:
  int pressed = 0;
  std::vector<int> picked;
  Target() {
    bind("Press", &Target::Press);
    bind("Fail", &Target::Fail);
    bind("Pick", &Target::Pick);
  }
  Target(const Target&) = default;
  void Press() { ++pressed; }
  // Not bound by the constructor. The key test binds it over "Press" so that a click changes which
  // controls are visible while keys are being handled.
  void ShowPanel() {
    ++pressed;
    if (panel) panel->setActive(true);
  }
  SceneObject* panel = nullptr;
  void Pick(int index) { picked.push_back(index); }
  // Throws so that a test can check that the exception ends up in the log and does not leave the
  // press.
  void Fail() { throw std::runtime_error("boom"); }
};

// Anchor and pivot are both the parent's and the object's centre, so anchored is the offset
// between the two centres in reference pixels.
SceneObject& uiObject(Scene& s, SceneObject& parent, const std::string& name, Vec2 anchored, Vec2 size) {
  SceneObject& o = s.createObject(name, "Untagged", &parent);
  rectOf(o).set(Vec2(0.5f), Vec2(0.5f), size, anchored);
  return o;
}

// A failure is reported at the lines in this helper and not at the caller, so the text in what has
// to identify the check.
void expectNear(Vec2 a, Vec2 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
}

// One canvas (540 x 960 reference) holding two overlapping buttons, A then B,
// an icon child of A poking out below it, and a hidden full-screen panel on top.
class UiTest : public ::testing::Test {
 protected:
  // The scene callback fills the fixture's pointers, so they are valid only once loadScene has
  // run. UiSystem::install comes after that and lays out the canvas that is already open.
  void SetUp() override {
    rt.registerScene("S", [this](Scene& s) {
      SceneObject& canvasObject = s.createObject("Canvas");
      canvasObject.addComponent<Canvas>(Vec2(540.0f, 960.0f));
      target = &s.createObject("Manager").addComponent<Target>();

      a = &uiObject(s, canvasObject, "A", Vec2(0.0f), Vec2(200.0f));
      a->addComponent<UiImage>(Sprite("grey"));
      a->addComponent<Button>().bind(*target, "Press");
      // The icon spans y from -140 to -100 and A ends at -100, so a point such as (0, -115) is on
      // the icon but outside A's own rectangle.
      icon = &uiObject(s, *a, "Icon", Vec2(0.0f, -120.0f), Vec2(40.0f));
      icon->addComponent<UiImage>();

      // B spans x from 50 to 250 and A from -100 to 100, so they share the strip from 50 to 100. B
      // has no image, so its Button alone makes it a raycast target.
      b = &uiObject(s, canvasObject, "B", Vec2(150.0f, 0.0f), Vec2(200.0f));
      b->addComponent<Button>().bind(*target, "Press");

      panel = &s.createObject("Panel", "Untagged", &canvasObject);
      // Anchors at opposite corners with a size delta of zero make the rectangle equal to the
      // parent's, whatever the screen size.
      rectOf(*panel).setAnchors(Vec2(0.0f), Vec2(1.0f));
      rectOf(*panel).setSizeDelta(Vec2(0.0f));
      panel->addComponent<UiImage>();
      panel->setActive(false);
    });
    ASSERT_TRUE(rt.loadScene("S"));
    // A screen twice the reference: one reference pixel is two screen pixels.
    ui = &UiSystem::install(rt, Vec2(1080.0f, 1920.0f));
  }

  // Reference-pixel offset from the screen centre to a screen point.
  static Vec2 at(float x, float y) { return Vec2(540.0f, 960.0f) + 2.0f * Vec2(x, y); }
  // Gives "none" both when nothing is hit and when a press is swallowed, so expected results can
  // be written as plain names.
  const char* hitName(Vec2 p) const {
    Button* button = ui->buttonAt(p);
    return button ? button->object().name().c_str() : "none";
  }

  Runtime rt;
  UiSystem* ui = nullptr;
  Target* target = nullptr;
  SceneObject *a = nullptr, *b = nullptr, *icon = nullptr, *panel = nullptr;
};

// A is 200 reference pixels wide, so 400 on screen: 540 - 200 = 340 to 540 + 200 = 740 across, and
// 760 to 1160 upwards. The panel is measured while inactive, so its layout must not depend on
// being shown.
TEST_F(UiTest, CanvasScalesToTheScreenAndUiPositionsAreScreenPixels) {
  expectNear(Vec2(a->position()), Vec2(540.0f, 960.0f), "A at the centre");
  const Rect r = a->getComponent<RectTransform>()->screenRect();
  expectNear(r.min, Vec2(340.0f, 760.0f), "A min");
  expectNear(r.max, Vec2(740.0f, 1160.0f), "A max");
  expectNear(Vec2(icon->position()), at(0.0f, -120.0f), "icon relative to A's pivot");
  const Rect full = panel->getComponent<RectTransform>()->screenRect();
  expectNear(full.min, Vec2(0.0f), "stretched panel min");
  expectNear(full.max, Vec2(1080.0f, 1920.0f), "stretched panel max");
}

TEST_F(UiTest, CameraScreenPointPlacesAUiObjectOverTheWorldPoint) {
  SceneObject& camObject = rt.activeScene()->createObject("Camera", "MainCamera");
  // The half turn about y makes the camera look along -z with world -x on its right, so the points
  // below at z = -10 are in front of it.
  camObject.setRotation(fromEulerDegrees(Vec3(0.0f, 180.0f, 0.0f)));
  Camera& cam = camObject.addComponent<Camera>();
  ASSERT_EQ(Camera::main(rt), &cam);
  // The UiSystem's screen is the one used: 1080 x 1920.
  icon->setPosition(Vec3(Vec2(cam.worldToScreenPoint(Vec3(0.0f, 0.0f, -10.0f))), 0.0f));
  expectNear(Vec2(icon->position()), Vec2(540.0f, 960.0f), "straight ahead is the centre");
  // The icon's anchor is A's centre, which is also the screen centre, so a world point straight
  // ahead must come back as an offset of zero.
  expectNear(icon->getComponent<RectTransform>()->anchoredPosition(), Vec2(0.0f), "on A's pivot");
  icon->setPosition(Vec3(Vec2(cam.worldToScreenPoint(Vec3(-1.0f, 1.0f, -10.0f))), 0.0f));
  EXPECT_GT(icon->getComponent<RectTransform>()->anchoredPosition().x, 0.0f) << "world -x on the right";
  EXPECT_GT(icon->getComponent<RectTransform>()->anchoredPosition().y, 0.0f);
}

// Anchored positions are in reference pixels and must survive a resize, while the screen positions
// derived from them move with the new scale.
TEST_F(UiTest, ResizedScreenKeepsAnchoredPositionsAndStretchedRects) {
  Scene& s = *rt.activeScene();
  SceneObject& canvasObject = *s.find("Canvas");
  SceneObject& top = s.createObject("Top", "Untagged", &canvasObject);
  // The anchor and the pivot are both at the top centre, so the top edge of the rectangle lies 20
  // reference pixels below the top of the screen.
  rectOf(top).set(Vec2(0.5f, 1.0f), Vec2(0.5f, 1.0f), Vec2(100.0f, 50.0f), Vec2(0.0f, -20.0f));
  // Inside the stretched panel, pinned to its bottom-right corner.
  SceneObject& corner = s.createObject("Corner", "Untagged", panel);
  rectOf(corner).set(Vec2(1.0f, 0.0f), Vec2(1.0f, 0.0f), Vec2(10.0f), Vec2(-5.0f, 5.0f));

  // A taller screen: the scale mixes 2 (width) and 2.5 (height) on a log scale.
  ui->setScreenSize(Vec2(1080.0f, 2400.0f));
  // Averaging the logarithms of 2 and 2.5 gives the log of sqrt(2 * 2.5), so the scale is sqrt(5),
  // about 2.236.
  const float scale = std::sqrt(5.0f);
  EXPECT_NEAR(canvasObject.getComponent<Canvas>()->scaleFactor(), scale, 1e-4f);
  expectNear(top.getComponent<RectTransform>()->anchoredPosition(), Vec2(0.0f, -20.0f), "anchored position kept");
  // The 20 reference pixels become about 44.7 on screen, which puts the edge near 2355.3. The
  // looser tolerance allows for float rounding at this magnitude.
  EXPECT_NEAR(top.getComponent<RectTransform>()->screenRect().max.y, 2400.0f - 20.0f * scale, 1e-2f);
  const Rect full = panel->getComponent<RectTransform>()->screenRect();
  expectNear(full.min, Vec2(0.0f), "panel min after resize");
  expectNear(full.max, Vec2(1080.0f, 2400.0f), "panel max after resize");
  expectNear(Vec2(a->position()), Vec2(540.0f, 1200.0f), "A stays centred");
  // The corner object hangs two levels below the canvas, so this holds only if the resize reaches
  // the children of a stretched parent too.
  expectNear(Vec2(corner.position()), Vec2(1080.0f - 5.0f * scale, 5.0f * scale),
             "the panel's child follows its corner");
}

// The anchored position is the offset from anchor to pivot, so changing either one must leave the
// offset alone and move the rectangle or the object instead.
TEST_F(UiTest, PivotAndAnchorChangesKeepTheAnchoredPosition) {
  auto& rt_ = *icon->getComponent<RectTransform>();
  rt_.setPivot(Vec2(0.0f, 0.0f));
  expectNear(rt_.anchoredPosition(), Vec2(0.0f, -120.0f), "after pivot change");
  // The rectangle now extends right and up from the pivot.
  expectNear(rt_.screenRect().min, at(0.0f, -120.0f), "pivot at the rectangle's corner");
  // A's top-left corner is at (-100, 100), so the kept offset (0, -120) now puts the icon at
  // (-100, -20).
  rt_.setAnchor(Vec2(0.0f, 1.0f));
  expectNear(rt_.anchoredPosition(), Vec2(0.0f, -120.0f), "after anchor change");
  // Anchored to A's top-left corner (A is 200 x 200 around the centre).
  expectNear(Vec2(icon->position()), at(-100.0f, 100.0f - 120.0f), "relative to A's corner");
}

TEST_F(UiTest, PressReachesTheTopmostButtonUnderIt) {
  struct Case {
    const char* name;
    Vec2 point;
    const char* expected;
  };
  // Points are offsets from the screen centre. At x = 80 both buttons contain the point and B wins
  // as the later sibling. At (0, -115) only the icon is hit, and the search climbs from it to A.
  const Case cases[] = {
      {"A alone", at(-80.0f, 0.0f), "A"},          {"overlap: the later sibling is on top", at(80.0f, 0.0f), "B"},
      {"B alone", at(200.0f, 0.0f), "B"},          {"A's child image passes the press up to A", at(0.0f, -115.0f), "A"},
      {"nothing there", at(0.0f, 300.0f), "none"}, {"outside the screen", Vec2(-10.0f, -10.0f), "none"},
  };
  for (const Case& c : cases) EXPECT_STREQ(hitName(c.point), c.expected) << c.name;

  // With B inactive, the same overlap point has to fall through to A.
  b->setActive(false);
  EXPECT_STREQ(hitName(at(80.0f, 0.0f)), "A") << "an inactive button is never hit";
  b->setActive(true);

  // A non-interactable button remains a raycast target, so the search stops at B and gives no
  // button, even where A lies underneath.
  b->getComponent<Button>()->interactable = false;
  EXPECT_STREQ(hitName(at(200.0f, 0.0f)), "none") << "a non-interactable button is not pressed";
  EXPECT_STREQ(hitName(at(80.0f, 0.0f)), "none") << "nor pressed through";
  b->getComponent<Button>()->interactable = true;

  // Unlike the non-interactable case, a disabled button is no raycast target, and B has no image
  // or text to stop the press, so A is reached.
  b->getComponent<Button>()->setEnabled(false);
  EXPECT_STREQ(hitName(at(80.0f, 0.0f)), "A") << "a disabled button is no target";
  b->getComponent<Button>()->setEnabled(true);

  // The panel's image takes the hit, and neither the panel nor the canvas above it has a Button,
  // so the climb ends with none.
  panel->setActive(true);
  EXPECT_STREQ(hitName(at(-80.0f, 0.0f)), "none") << "a panel on top swallows presses";
  panel->getComponent<UiImage>()->raycastTarget = false;
  EXPECT_STREQ(hitName(at(-80.0f, 0.0f)), "A") << "unless it is no raycast target";
}

// Hit testing has to use the transformed rectangle and not an axis-aligned box of the original
// size.
TEST_F(UiTest, ScaledAndRotatedButtonsAreHitWhereTheyAre) {
  b->setActive(false);
  // At half scale A reaches only 50 reference pixels from its centre, so -80 misses and -40 hits.
  a->setLocalScale(Vec3(0.5f, 0.5f, 1.0f));
  EXPECT_STREQ(hitName(at(-80.0f, 0.0f)), "none");
  EXPECT_STREQ(hitName(at(-40.0f, 0.0f)), "A");
  a->setLocalScale(Vec3(1.0f));
  // Turned by 45 degrees, the square becomes a diamond whose tips are 100 * sqrt(2), about 141,
  // from the centre. (0, 130) is therefore inside, while (-95, 95) lies beyond a side because 95 +
  // 95 is more than 141.
  a->setLocalRotation(fromEulerDegrees(Vec3(0.0f, 0.0f, 45.0f)));
  // The corner region of the unrotated square is outside the rotated one.
  EXPECT_STREQ(hitName(at(-95.0f, 95.0f)), "none");
  EXPECT_STREQ(hitName(at(0.0f, 130.0f)), "A");
  // A zero scale cannot be inverted to map the point back, and even the pivot itself must give no
  // hit.
  a->setLocalScale(Vec3(0.0f));
  EXPECT_STREQ(hitName(at(0.0f, 0.0f)), "none") << "scaled to nothing";
}

// A press is remembered per pointer and used up by its release, whether or not that release makes
// a click.
TEST_F(UiTest, ClickNeedsReleaseOnTheSameButton) {
  ui->pointerDown(0, at(-80.0f, 0.0f));
  EXPECT_FALSE(ui->pointerUp(0, at(200.0f, 0.0f))) << "released on another button";
  ui->pointerDown(0, at(-80.0f, 0.0f));
  EXPECT_FALSE(ui->pointerUp(0, at(0.0f, 400.0f))) << "released outside";
  EXPECT_EQ(target->pressed, 0);
  ui->pointerDown(0, at(-80.0f, 0.0f));
  // Two pointers are down at once on different buttons. Each release must match its own press, so
  // both click and the count goes from 0 to 2.
  ui->pointerDown(1, at(200.0f, 0.0f));
  EXPECT_TRUE(ui->pointerUp(0, at(-60.0f, 10.0f)));
  EXPECT_TRUE(ui->pointerUp(1, at(200.0f, 0.0f)));
  EXPECT_EQ(target->pressed, 2);
  EXPECT_TRUE(ui->pressAt(at(-80.0f, 0.0f)));
  EXPECT_EQ(target->pressed, 3);
  // A button hidden between press and release is not clicked.
  ui->pointerDown(0, at(-80.0f, 0.0f));
  a->setActive(false);
  EXPECT_FALSE(ui->pointerUp(0, at(-80.0f, 0.0f)));
  EXPECT_EQ(target->pressed, 3);
}

// The 0 bound to B shows that zero is passed on as an argument and is not taken for a missing one.
TEST_F(UiTest, AButtonHandsItsArgumentToItsOperation) {
  a->getComponent<Button>()->bind(*target, "Pick", 3);
  b->getComponent<Button>()->bind(*target, "Pick", 0);
  EXPECT_TRUE(ui->pressAt(at(-80.0f, 0.0f)));
  EXPECT_TRUE(ui->pressAt(at(200.0f, 0.0f)));
  EXPECT_TRUE(ui->pressAt(at(-80.0f, 0.0f)));
  EXPECT_EQ(target->picked, (std::vector<int>{3, 0, 3}));
}

// Goes through the ways a binding can fail: an unknown name, a throwing operation, an argument
// that does not fit and a destroyed target. Each must leave a log entry and let the test carry on.
TEST_F(UiTest, BrokenBindingsAreLoggedNotFatal) {
  debug::Capture log;
  Button& button = *a->getComponent<Button>();
  // Only the name changes, so the target from SetUp stays bound and the failure comes from the
  // lookup of the operation.
  button.operation = "Missing";
  EXPECT_FALSE(ui->pressAt(at(-80.0f, 0.0f)));
  EXPECT_TRUE(log.contains("no operation \"Missing\""));

  button.operation = "Fail";
  ui->pressAt(at(-80.0f, 0.0f));
  EXPECT_TRUE(log.contains("boom"));

  // An argument the operation does not take, or one it lacks.
  button.bind(*target, "Press", 4);
  EXPECT_FALSE(ui->pressAt(at(-80.0f, 0.0f)));
  EXPECT_TRUE(log.contains("Target of Manager takes no argument"));
  // Binding without an argument also clears the 4 from the previous bind. If it stayed, Pick would
  // run with it and this case would not fail.
  button.bind(*target, "Pick");
  EXPECT_FALSE(ui->pressAt(at(-80.0f, 0.0f)));
  EXPECT_TRUE(log.contains("Target of Manager needs a whole-number argument"));
  // Read before the target is destroyed below, because the pointer must not be followed after
  // that.
  EXPECT_EQ(target->pressed, 0);
  EXPECT_TRUE(target->picked.empty());

  button.bind(*target, "Press");
  // The button holds a Ref, which gives null once the object is gone, so the press is logged as
  // having no target.
  target->object().destroyImmediate();
  EXPECT_FALSE(ui->pressAt(at(-80.0f, 0.0f)));
  EXPECT_TRUE(log.contains("Button Canvas/A: no target for operation \"Press\""));
}

// Notes its operations, by the name of its object, in a shared journal.
class Noter : public Cloneable<Noter, Behaviour> {
 public:
  // Borrowed from the test and used without a null check, so it must be set before an operation
  // runs. A copied Noter starts with the same pointer as its source.
  std::vector<std::string>* journal = nullptr;
  Noter() {
    bind("One", &Noter::One);
    bind("Two", &Noter::Two);
    bind("Count", &Noter::Count);
  }
  Noter(const Noter&) = default;
  void One() { journal->push_back(object().name() + ".One"); }
  void Two() { journal->push_back(object().name() + ".Two"); }
  void Count(int n) { journal->push_back(object().name() + ".Count " + std::to_string(n)); }
};

// The bound operation alone decides the result of a press; operations added with alsoCall run
// after it in the order added, and a failing one does not stop the next.
TEST_F(UiTest, APressRunsTheBoundOperationThenEveryOtherInTheOrderAdded) {
  debug::Capture log;
  std::vector<std::string> journal;
  Scene& scene = *rt.activeScene();
  auto note = [&](const char* name) -> Noter& {
    Noter& n = scene.createObject(name).addComponent<Noter>();
    n.journal = &journal;
    return n;
  };
  Noter& first = note("First");
  Noter& second = note("Second");
  Noter& doomed = note("Doomed");
  Button& button = *a->getComponent<Button>();
  button.alsoCall(second, "Two");
  button.alsoCall(doomed, "One");
  // Placed in the middle on purpose: "First.One" and "Second.Count 3" in the journal show that the
  // calls after a failed one still run.
  button.alsoCall(first, "Missing");
  button.alsoCall(first, "One");
  button.alsoCall(second, "Count", 3);

  EXPECT_TRUE(ui->pressAt(at(-80.0f, 0.0f)));
  EXPECT_EQ(target->pressed, 1);
  EXPECT_EQ(journal, (std::vector<std::string>{"Second.Two", "Doomed.One", "First.One", "Second.Count 3"}));
  EXPECT_TRUE(log.contains("no operation \"Missing\" on"));

  // One that cannot run is logged and skipped; the others still run, and
  // the press counts as made only when the bound operation ran.
  journal.clear();
  // Two failures at once: a listener whose target is gone, and below it a bound operation with an
  // unknown name. The result turns false although three listeners still run.
  doomed.object().destroyImmediate();
  button.operation = "Unknown";
  EXPECT_FALSE(ui->pressAt(at(-80.0f, 0.0f)));
  EXPECT_EQ(target->pressed, 1);
  EXPECT_EQ(journal, (std::vector<std::string>{"Second.Two", "First.One", "Second.Count 3"}));
  EXPECT_TRUE(log.contains("Button Canvas/A: no target for operation \"One\""));

  // A copy of a panel calls the copies of what it points at within the
  // panel, and the originals beyond it.
  SceneObject& panelTemplate = scene.createObject("Template");
  Noter& inside = scene.createObject("Inside", "Untagged", &panelTemplate).addComponent<Noter>();
  inside.journal = &journal;
  Button& original = scene.createObject("Press", "Untagged", &panelTemplate).addComponent<Button>();
  original.bind(inside, "One");
  original.alsoCall(inside, "Two");
  original.alsoCall(second, "One");
  SceneObject& copy = rt.instantiate(panelTemplate);
  std::vector<std::string> copyJournal;
  // A separate journal tells the copy's calls from the original's, since both objects are named
  // "Inside".
  copy.findChild("Inside")->getComponent<Noter>()->journal = &copyJournal;
  journal.clear();
  // The template and its copy are not under a canvas, so no screen point reaches them and click()
  // is called directly.
  ASSERT_TRUE(copy.findChild("Press")->getComponent<Button>()->click());
  EXPECT_EQ(copyJournal, (std::vector<std::string>{"Inside.One", "Inside.Two"}));
  EXPECT_EQ(journal, std::vector<std::string>{"Second.One"});
}

// Uses its own Runtime because the fixture's has no Input service. Input is installed before
// UiSystem so that its stage callback runs first and the pointer snapshot is current when the
// buttons are tested.
TEST_F(UiTest, InputPointersReachButtonsThroughTheInputStage) {
  Runtime r;
  Target* t = nullptr;
  r.registerScene("S", [&](Scene& s) {
    SceneObject& c = s.createObject("Canvas");
    c.addComponent<Canvas>(Vec2(540.0f, 960.0f));
    t = &s.createObject("Manager").addComponent<Target>();
    uiObject(s, c, "Start", Vec2(0.0f), Vec2(100.0f)).addComponent<Button>().bind(*t, "Press");
  });
  Input& input = Input::install(r, Vec2(720.0f, 1280.0f));
  UiSystem& system = UiSystem::install(r);
  ASSERT_TRUE(r.loadScene("S"));
  // The UiSystem starts at its default size, so this first frame is what takes over the size from
  // Input.
  r.frame(1.0f / 60.0f);
  EXPECT_EQ(system.screenSize(), Vec2(720.0f, 1280.0f)) << "the screen size follows Input";
  input.pointerDown(0, Vec2(360.0f, 640.0f));
  r.frame(1.0f / 60.0f);
  EXPECT_EQ(t->pressed, 0) << "a click happens on release";
  // The scale is 720 / 540, so the 100 pixel button covers about 133 on screen, from 293 to 427
  // across. The release at 370 is still on it although the pointer has moved.
  input.pointerUp(0, Vec2(370.0f, 650.0f));
  r.frame(1.0f / 60.0f);
  EXPECT_EQ(t->pressed, 1);
}

// After each setter the range must be ordered and the value inside it, and the fill rectangle must
// follow the normalized value.
TEST_F(UiTest, SliderKeepsItsValueWithinTheRange) {
  Slider& s = a->addComponent<Slider>();
  SceneObject& fill = uiObject(*rt.activeScene(), *a, "Fill", Vec2(0.0f), Vec2(0.0f));
  rectOf(fill).setAnchors(Vec2(0.0f), Vec2(1.0f));
  s.setFillRect(fill.getComponent<RectTransform>());

  struct Step {
    const char* what;
    void (Slider::*set)(float);
    float arg;
    float min, max, value;
  };
  // Each row starts from the state the previous one left, so the order matters. Value 30 becomes
  // 20 when the maximum drops to 20; a minimum of 25 then pulls maximum and value up to 25; a
  // maximum of 10 pulls all three down to 10. The NaN row must change nothing.
  const Step steps[] = {
      {"max 33", &Slider::setMaxValue, 33.0f, 0.0f, 33.0f, 0.0f},
      {"value in range", &Slider::setValue, 11.0f, 0.0f, 33.0f, 11.0f},
      {"value above", &Slider::setValue, 40.0f, 0.0f, 33.0f, 33.0f},
      {"value below", &Slider::setValue, -1.0f, 0.0f, 33.0f, 0.0f},
      {"value again", &Slider::setValue, 30.0f, 0.0f, 33.0f, 30.0f},
      {"max lowered re-clamps", &Slider::setMaxValue, 20.0f, 0.0f, 20.0f, 20.0f},
      {"min raised re-clamps", &Slider::setMinValue, 25.0f, 25.0f, 25.0f, 25.0f},
      {"max below min", &Slider::setMaxValue, 10.0f, 10.0f, 10.0f, 10.0f},
      {"not a number", &Slider::setValue, NAN, 10.0f, 10.0f, 10.0f},
  };
  debug::Capture log;
  for (const Step& step : steps) {
    (s.*step.set)(step.arg);
    EXPECT_EQ(s.minValue(), step.min) << step.what;
    EXPECT_EQ(s.maxValue(), step.max) << step.what;
    EXPECT_EQ(s.value(), step.value) << step.what;
  }
  EXPECT_TRUE(log.contains("minimum above the maximum"));
  EXPECT_TRUE(log.contains("maximum below the minimum"));
  EXPECT_TRUE(log.contains("value is not a number"));
  EXPECT_EQ(s.normalizedValue(), 0.0f) << "an empty range";

  // The maximum is raised first, so the range goes from 10..10 to 10..40 to 0..40 without either
  // bound crossing the other.
  s.setMaxValue(40.0f);
  s.setMinValue(0.0f);
  s.setValue(10.0f);
  EXPECT_EQ(s.normalizedValue(), 0.25f);
  const Rect bar = fill.getComponent<RectTransform>()->screenRect();
  // 10 in 0..40 is a quarter, so the fill takes 50 of A's 200 reference pixels, or 100 on screen,
  // starting at A's left edge.
  EXPECT_NEAR(bar.size().x, 2.0f * 50.0f, 1e-3f) << "the fill covers a quarter of A";
  EXPECT_NEAR(bar.min.x, at(-100.0f, 0.0f).x, 1e-3f);
}

TEST_F(UiTest, FillAmountStaysWithinZeroAndOne) {
  UiImage& image = *a->getComponent<UiImage>();
  // Pairs of input and expected result. The infinity row is last and leaves the amount at 1, which
  // is the value the NaN check below expects to find unchanged.
  const float cases[][2] = {{0.3f, 0.3f}, {1.5f, 1.0f}, {-0.5f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {INFINITY, 1.0f}};
  for (auto& c : cases) {
    image.setFillAmount(c[0]);
    EXPECT_EQ(image.fillAmount(), c[1]) << c[0];
  }
  debug::Capture log;
  image.setFillAmount(NAN);
  EXPECT_EQ(image.fillAmount(), 1.0f);
  EXPECT_TRUE(log.contains("fill amount is not a number"));
}

// The points are fractions of the rectangle with y pointing up, so the top row has y = 1.
TEST(TextAlignTest, AlignmentPointsSpanTheRectangle) {
  EXPECT_EQ(alignmentPoint(TextAlign::TopLeft), Vec2(0.0f, 1.0f));
  EXPECT_EQ(alignmentPoint(TextAlign::Centre), Vec2(0.5f, 0.5f));
  EXPECT_EQ(alignmentPoint(TextAlign::BottomRight), Vec2(1.0f, 0.0f));
  EXPECT_EQ(alignmentPoint(TextAlign::Top), Vec2(0.5f, 1.0f));
}

TEST_F(UiTest, AKeyClicksTheControlAPressWouldReachOnce) {
  // This Input is passed to update() by hand and is not a service of the runtime. Its size equals
  // the UiSystem's, so update() does not lay the canvas out again.
  Input input(Vec2(1080.0f, 1920.0f));
  // Runs two frames, one with the key going down and one with it released, so that a later tap of
  // the same key counts as a new press.
  auto tap = [&](Key k) {
    input.keyDown(k);
    input.beginFrame();
    ui->update(input);
    input.keyUp(k);
    input.beginFrame();
    ui->update(input);
  };
  a->getComponent<Button>()->keys = {Key::P, Key::Escape};
  tap(Key::P);
  EXPECT_EQ(target->pressed, 1);
  tap(Key::Space);  // not one of its keys
  EXPECT_EQ(target->pressed, 1);
  // A press on A's centre would land on B, drawn over it: the key does nothing.
  b->getComponent<RectTransform>()->setAnchoredPosition(Vec2(0.0f));
  tap(Key::Escape);
  EXPECT_EQ(target->pressed, 1);
  // B bound to the same key, and a panel's button that the click shows: one
  // key press clicks B alone, not the control its click brought up.
  b->getComponent<Button>()->keys = {Key::Escape};
  // Placed 300 above the centre, clear of A and B. If the key were passed on after the panel
  // appears, nothing would cover this button and the count would be 3 instead of 2.
  SceneObject& onPanel = uiObject(*rt.activeScene(), *panel, "OnPanel", Vec2(0.0f, 300.0f), Vec2(100.0f));
  onPanel.addComponent<Button>().bind(*target, "Press");
  onPanel.getComponent<Button>()->keys = {Key::Escape};
  // Binding the name again replaces the operation for the buttons already bound to "Press", so B's
  // click now shows the panel.
  target->bind("Press", &Target::ShowPanel);
  target->panel = panel;
  tap(Key::Escape);
  EXPECT_EQ(target->pressed, 2);
  EXPECT_TRUE(panel->activeSelf());
}

}  // namespace
