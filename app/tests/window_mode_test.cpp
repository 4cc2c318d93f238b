/*
 * Plays the School scene in a window one frame at a time, hands it SDL events directly, and checks
 * what reaches the engine: screen sizes, pointer and key state, the round's start, sound and the
 * frame count. The fixture prepares a fresh data folder, the services and the loaded scene before
 * it opens the window, since opening looks up the input and the UI in the runtime. An event sent
 * by a helper is followed by at least one frame before the input is checked.
 */
#include "app/window_mode.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/run.h"
#include "engine/audio/device.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"
#include "engine/window/window.h"
#include "game/rider/skate_board.h"
#include "game/scenes/scenes.h"

namespace {

namespace fs = std::filesystem;

// The School scene in a window (the offscreen driver under test), driven
// one frame at a time with events handed to the window as its pump would.
class WindowModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per test: CTest runs them side by side.
    data_ = fs::temp_directory_path() /
            ("skater-window-mode-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an earlier run left behind if it ended before its TearDown.
    fs::remove_all(data_);
    fs::create_directories(data_);
    app::provideServices(runtime_, data_, kAssets);
    game::registerScenes(runtime_);
    ASSERT_TRUE(runtime_.loadScene("School"));
    std::ostringstream err;
    ASSERT_TRUE(mode_.open(err)) << err.str();
  }
  void TearDown() override { fs::remove_all(data_); }

  // The event is taken by value, so the stamp goes on a copy and a test can send the same struct
  // again.
  void send(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    mode_.window().handleEvent(e);
  }
  void windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    send(e);
  }
  // A left click at window coordinates from the top-left corner.
  void mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    send(e);
  }
  void frames(int n) {
    // A failed ASSERT leaves only this helper; the test that called it carries on.
    for (int i = 0; i < n; ++i) ASSERT_TRUE(mode_.frame());
  }

  // The order of these members matters: `mode_` is built from the ones above it and, being last,
  // is destroyed first, while the runtime its destructor uses still exists.
  const fs::path kAssets = fs::path(SKATER_SOURCE_DIR) / "assets";
  fs::path data_;
  app::Options options_;
  engine::Runtime runtime_;
  app::WindowMode mode_{options_, runtime_, kAssets};
};

TEST_F(WindowModeTest, AClickOnTheStartPanelStartsTheRoundAndKeysReachTheInput) {
  const int w = mode_.window().drawableWidth(), h = mode_.window().drawableHeight();
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
  auto& input = runtime_.get<engine::Input>();
  EXPECT_EQ(input.screenSize(), engine::Vec2(w, h));
  EXPECT_EQ(runtime_.get<engine::UiSystem>().screenSize(), engine::Vec2(w, h));
  EXPECT_EQ(mode_.renderer().width(), w);
  frames(2);
  ASSERT_NE(game::SkateBoard::instante, nullptr);
  EXPECT_TRUE(game::SkateBoard::instante->GameEnd);

  // Window coordinates count from the top; the engine's from the bottom.
  mouse(SDL_MOUSEBUTTONDOWN, 270, 600);
  frames(1);
  ASSERT_NE(input.primary(), nullptr);
  EXPECT_EQ(input.primary()->id, engine::Input::kMouse);
  // The window is 960 high, so 600 from the top is 960 - 600 = 360 from the bottom; x stays 270.
  EXPECT_EQ(input.primary()->position, engine::Vec2(270, 360));
  mouse(SDL_MOUSEBUTTONUP, 270, 600);
  frames(3);
  EXPECT_FALSE(game::SkateBoard::instante->GameEnd) << "the start panel took the click";
  EXPECT_GT(mode_.renderer().stats().drawCalls, 10);

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_LEFT;
  send(key);
  frames(1);
  EXPECT_TRUE(input.keyHeld(engine::Key::Left));
  key.type = SDL_KEYUP;
  send(key);
  frames(1);
  EXPECT_FALSE(input.keyHeld(engine::Key::Left));
}

TEST_F(WindowModeTest, InTheBackgroundTheGameAndItsSoundWaitAndComeBackWithoutALongFrame) {
  frames(3);
  auto& audio = runtime_.get<engine::AudioDevice>();
  EXPECT_FALSE(audio.isPausedAll());
  const auto before = runtime_.frameCount();
  const double time = runtime_.time();

  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_TRUE(audio.isPausedAll());
  frames(3);
  EXPECT_EQ(runtime_.frameCount(), before) << "no game frames while away";
  // Well above the 0.05 s allowed below, so that time away leaking into the first frame back would
  // fail the test.
  SDL_Delay(300);

  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_FALSE(audio.isPausedAll());
  frames(1);
  EXPECT_EQ(runtime_.frameCount(), before + 1);
  // The first frame back is one frame long, not the time spent away.
  EXPECT_LT(runtime_.time() - time, 0.05);

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  send(quit);
  EXPECT_FALSE(mode_.frame());
  std::ostringstream out, err;
  EXPECT_EQ(mode_.finish(out, err), 0);
  // Three frames before the focus was lost, none while away and one after make 4; the frame() call
  // after the quit adds nothing.
  EXPECT_NE(out.str().find("ran 4 frames"), std::string::npos) << out.str();
}

TEST_F(WindowModeTest, AResizedWindowResizesTheScreenOfInputUiAndRenderer) {
  // SDL resizes the window itself; the event sent next carries no size, its data fields being
  // zero.
  SDL_SetWindowSize(mode_.window().sdlWindow(), 360, 720);
  windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
  frames(1);
  const int w = mode_.window().drawableWidth(), h = mode_.window().drawableHeight();
  ASSERT_EQ(w, 360);
  ASSERT_EQ(h, 720);
  EXPECT_EQ(runtime_.get<engine::Input>().screenSize(), engine::Vec2(w, h));
  EXPECT_EQ(runtime_.get<engine::UiSystem>().screenSize(), engine::Vec2(w, h));
  EXPECT_EQ(mode_.renderer().width(), w);
  EXPECT_EQ(mode_.renderer().height(), h);
  EXPECT_EQ(mode_.renderer().readPixels().width, w);
}

}  // namespace
