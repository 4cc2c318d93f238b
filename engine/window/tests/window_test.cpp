/*
 * Feeds hand-made SDL events to a real, hidden window and checks what comes out: the pointer and
 * key calls noted by a Recorder, the frame function's steps and the pause listener's changes. The
 * tests share one window; the fixture resets its callbacks and pacing before each test and takes
 * the sink away after it. It does not undo a quit request, so the test that quits has to come
 * last.
 */
#include "engine/window/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

struct Recorder : PointerSink {
  struct Call {
    std::string what;
    int id;
    Vec2 position;
  };
  std::vector<Call> calls;
  std::vector<std::string> keys;
  void pointerDown(int id, Vec2 p) override { calls.push_back({"down", id, p}); }
  void pointerMove(int id, Vec2 p) override { calls.push_back({"move", id, p}); }
  void pointerUp(int id, Vec2 p) override { calls.push_back({"up", id, p}); }
  // A press of the left arrow is noted as "Left+" and its release as "Left-".
  void key(std::string_view name, bool down) override { keys.push_back(std::string(name) + (down ? "+" : "-")); }
};

// A `which` of 0 passes for a real mouse; SDL_TOUCH_MOUSEID marks a mouse event that SDL derived
// from a touch.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}

SDL_Event mouseMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// SDL gives finger positions as fractions of the window, 0 to 1 with y down, not in window units
// as for the mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event windowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

SDL_Event appEvent(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

// One window for the program: the GL driver is loaded once.
Window& window() {
  static Window w;
  if (!w.isOpen()) {
    WindowSettings s;
    s.hidden = true;
    s.targetFrameRate = 60;
    w.open(s);
  }
  return w;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window().isOpen()) << SDL_GetError();
    window().setPointerSink(&sink);
    // An earlier test's functions captured its local variables by reference, and those are gone by
    // now.
    window().setFrameFunction(nullptr);
    window().setPauseListener(nullptr);
    // Drain whatever the driver queued on opening.
    window().setTargetFrameRate(0);
    // Rate 0 makes this frame due at once, and the change back to 60 starts a new grid, so a
    // test's first runFrame() does not wait on the grid of the test before.
    window().runFrame();
    window().setTargetFrameRate(60);
  }
  // The sink goes with the fixture while the window lives on.
  void TearDown() override { window().setPointerSink(nullptr); }
  Recorder sink;
};

TEST_F(WindowTest, OpensAPortraitWindowWithAGlesContext) {
  Window& w = window();
  // window() asks for no size, so 540 by 960 comes from the defaults of WindowSettings.
  EXPECT_EQ(w.drawableWidth(), 540);
  EXPECT_EQ(w.drawableHeight(), 960);
  EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);
  int profile = 0, major = 0;
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
  EXPECT_EQ(profile, SDL_GL_CONTEXT_PROFILE_ES);
  EXPECT_EQ(major, 3);
  const Uint32 flags = SDL_GetWindowFlags(w.sdlWindow());
  EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
  EXPECT_TRUE(flags & SDL_WINDOW_ALLOW_HIGHDPI);
  EXPECT_EQ(SDL_GetHint(SDL_HINT_TOUCH_MOUSE_EVENTS), std::string("0"));
  EXPECT_EQ(SDL_GetHint(SDL_HINT_MOUSE_TOUCH_EVENTS), std::string("0"));
}

TEST_F(WindowTest, MouseIsThePrimaryPointerWithYUp) {
  Window& w = window();
  w.handleEvent(mouseMotion(10, 10));  // hovering reports nothing
  w.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 100, 60));
  w.handleEvent(mouseMotion(120, 80));
  w.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT));  // other buttons ignored
  w.handleEvent(mouseButton(SDL_MOUSEBUTTONUP, 130, 900));
  w.handleEvent(mouseMotion(140, 90));
  // A mouse event SDL made up from a touch is not the mouse.
  w.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
  ASSERT_EQ(sink.calls.size(), 3u);
  EXPECT_EQ(sink.calls[0].what, "down");
  EXPECT_EQ(sink.calls[0].id, PointerSink::kMouse);
  // Mouse y runs down and the sink's runs up: 60 from the top of 960 is 900 from the bottom.
  EXPECT_EQ(sink.calls[0].position, Vec2(100, 900));
  EXPECT_EQ(sink.calls[1].what, "move");
  EXPECT_EQ(sink.calls[1].position, Vec2(120, 880));
  EXPECT_EQ(sink.calls[2].what, "up");
  EXPECT_EQ(sink.calls[2].position, Vec2(130, 60));
}

TEST_F(WindowTest, FingersGetSmallIdsReusedAfterRelease) {
  Window& w = window();
  // Finger 9001 takes id 0 and 42 takes id 1; once 9001 lifts, 7 gets the freed 0 while 42 keeps
  // its 1. Positions scale by 540 and 960: (0.25, 0.75) becomes (135, 240).
  w.handleEvent(finger(SDL_FINGERDOWN, 9001, 0.25f, 0.75f));
  w.handleEvent(finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f));
  w.handleEvent(finger(SDL_FINGERMOTION, 9001, 0.5f, 0.25f));
  w.handleEvent(finger(SDL_FINGERUP, 9001, 0.5f, 0.25f));
  w.handleEvent(finger(SDL_FINGERDOWN, 7, 0.0f, 0.0f));
  w.handleEvent(finger(SDL_FINGERMOTION, 12345, 0.1f, 0.1f));  // never went down
  w.handleEvent(finger(SDL_FINGERUP, 42, 1.0f, 1.0f));
  w.handleEvent(finger(SDL_FINGERUP, 7, 0.0f, 0.0f));
  struct Expect {
    const char* what;
    int id;
    Vec2 position;
  };
  const std::vector<Expect> expected = {
      {"down", 0, {135, 240}}, {"down", 1, {270, 480}}, {"move", 0, {270, 720}}, {"up", 0, {270, 720}},
      {"down", 0, {0, 960}},   {"up", 1, {540, 0}},     {"up", 0, {0, 960}},
  };
  ASSERT_EQ(sink.calls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sink.calls[i].what, expected[i].what);
    EXPECT_EQ(sink.calls[i].id, expected[i].id);
    EXPECT_EQ(sink.calls[i].position, expected[i].position);
  }
}

TEST_F(WindowTest, PausesWhileInactiveReleasesHeldPointersAndResumesWithoutAHugeFrame) {
  Window& w = window();
  std::vector<float> frames;
  std::vector<bool> pauses;
  w.setFrameFunction([&](float dt) { frames.push_back(dt); });
  w.setPauseListener([&](bool p) { pauses.push_back(p); });
  ASSERT_TRUE(w.runFrame());
  ASSERT_EQ(frames.size(), 1u);

  w.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));
  w.handleEvent(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
  // The release of what is held now may never reach the window, so the pause has to end both
  // pointers itself.
  w.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_TRUE(w.paused());
  // Both held pointers end at their last positions.
  ASSERT_EQ(sink.calls.size(), 4u);
  EXPECT_EQ(sink.calls[2].what, "up");
  EXPECT_EQ(sink.calls[3].what, "up");
  w.handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10));  // not while paused
  EXPECT_EQ(sink.calls.size(), 4u);

  ASSERT_TRUE(w.runFrame());
  EXPECT_EQ(frames.size(), 1u);
  // Background and focus are separate reasons: both must clear.
  w.handleEvent(appEvent(SDL_APP_DIDENTERBACKGROUND));
  w.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_TRUE(w.paused());
  // Long enough that a frame measured across the pause would fail the 0.1 s limit below.
  SDL_Delay(300);
  w.handleEvent(appEvent(SDL_APP_DIDENTERFOREGROUND));
  EXPECT_FALSE(w.paused());
  ASSERT_TRUE(w.runFrame());
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_LT(frames[1], 0.1f);
  // Entering the background while already paused is no change, so the listener hears of one pause
  // and one resume.
  EXPECT_EQ(pauses, (std::vector<bool>{true, false}));

  w.handleEvent(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
  EXPECT_TRUE(w.paused());
  w.handleEvent(windowEvent(SDL_WINDOWEVENT_RESTORED));
  EXPECT_FALSE(w.paused());
}

TEST_F(WindowTest, PacesFramesToTheTargetRate) {
  Window& w = window();
  int frames = 0;
  w.setFrameFunction([&](float) { ++frames; });
  w.setTargetFrameRate(30);
  const Uint64 start = SDL_GetPerformanceCounter();
  for (int i = 0; i < 7; ++i) {
    // If an equal rate started a new grid, each frame would be due at once and the seven would not
    // be held to 0.2 s.
    w.setTargetFrameRate(30);  // set again every frame, as an app following its runtime does
    ASSERT_TRUE(w.runFrame());
  }
  const double seconds = double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
  EXPECT_EQ(frames, 7);
  // Seven frames on a 30 Hz grid span at least six periods.
  EXPECT_GE(seconds, 6.0 / 30.0 - 0.005);
}

TEST_F(WindowTest, KeysReachTheSinkAndQuitEndsTheLoop) {
  Window& w = window();
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_LEFT;
  w.handleEvent(key);
  key.key.repeat = 1;
  w.handleEvent(key);
  key.type = SDL_KEYUP;
  key.key.repeat = 0;
  w.handleEvent(key);
  EXPECT_EQ(sink.keys, (std::vector<std::string>{"Left+", "Left-"}));

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // Queued rather than handed to handleEvent(), so that runFrame() has to poll it and stop in the
  // same call.
  SDL_PushEvent(&quit);
  EXPECT_FALSE(w.runFrame());
  EXPECT_TRUE(w.quitRequested());
}

}  // namespace
}  // namespace engine
