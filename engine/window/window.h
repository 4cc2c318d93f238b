#pragma once
// The app shell on SDL2: a window with a GL ES 3 context, the event pump and
// the frame loop. One call of runFrame() is one turn of the loop, so a browser
// build can drive the same loop from its animation callback; the window's
// pacing (Pacing) decides which turns run a frame.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/window/frame_pacer.h"
#include "engine/window/pixel_density.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

// Receives pointer and key events from the shell. Positions are drawable
// pixels measured from the bottom-left corner (y up).
class PointerSink {
 public:
  // The left mouse button; touches are numbered from 0 in the order they
  // land, a number freed when its finger lifts.
  static constexpr int kMouse = -1;

  virtual ~PointerSink() = default;
  virtual void pointerDown(int id, Vec2 position) = 0;
  virtual void pointerMove(int id, Vec2 position) = 0;
  virtual void pointerUp(int id, Vec2 position) = 0;
  // SDL's key name ("Left", "Right", "Up", "Down", "A", "Space", "Escape",
  // "AC Back"...); ignored unless overridden.
  virtual void key(std::string_view /*name*/, bool /*down*/) {}
};

// How runFrame keeps to the target frame rate.
enum class Pacing {
  // It sleeps until the frame's time: the app's own loop calls it.
  Wait,
  // The host calls it at every refresh of its display (a browser's animation
  // callback, which must not block); a call before the frame's time runs no
  // frame.
  Skip,
  // Every call runs a frame at once (tools and tests).
  None,
};

struct WindowSettings {
  std::string title = "Skater";
  int width = 540;
  int height = 960;
  bool resizable = true;
  // The drawable at the screen's pixel density. Where the window sizes its
  // own drawing buffer (the browser), the density is capped and adapted
  // (engine::PixelDensity).
  bool highDpi = true;
  // Hidden windows are for tools and tests (screenshots, benchmarks).
  bool hidden = false;
  int targetFrameRate = 60;
  Pacing pacing = Pacing::Wait;
  bool vsync = false;
  // Stop calling the frame function while the window is unfocused or the
  // app is in the background.
  bool pauseWhenInactive = true;
};

class Window {
 public:
  // Called once per running frame with the frame time in seconds.
  using FrameFunction = std::function<void(float deltaTime)>;

  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens the window and makes its context current. False (logged) when SDL
  // or the GL ES 3 context cannot be had.
  bool open(const WindowSettings& settings = {});
  void close();
  bool isOpen() const { return window_ != nullptr; }

  void setFrameFunction(FrameFunction fn) { frame_ = std::move(fn); }
  void setPointerSink(PointerSink* sink) { sink_ = sink; }
  // Told when the app pauses (true) or resumes (false), e.g. for audio.
  void setPauseListener(std::function<void(bool paused)> fn) { pauseListener_ = std::move(fn); }
  // Told the new drawable size in pixels after a resize.
  void setResizeListener(std::function<void(int width, int height)> fn) { resizeListener_ = std::move(fn); }

  // One frame: waits for the frame's time (Pacing::Wait), pumps events, and
  // when a frame is due (see Pacing) and the app is not paused, runs the
  // frame function and swaps the buffers. False once the app should quit;
  // then the loop ends and close() may be called.
  bool runFrame();
  // Runs frames until one returns false.
  void run();
  void requestQuit() { quit_ = true; }
  bool quitRequested() const { return quit_; }

  bool paused() const { return paused_; }
  // Frames per second runFrame paces to (0: no pacing); the app follows
  // the runtime's target with it.
  void setTargetFrameRate(int fps);
  int targetFrameRate() const { return settings_.targetFrameRate; }
  // Frames the frame function has run.
  std::uint64_t framesRun() const { return framesRun_; }

  int drawableWidth() const { return drawableWidth_; }
  int drawableHeight() const { return drawableHeight_; }
  // Drawable pixels per window unit (2 on a high-DPI screen).
  float pixelScale() const;
  SDL_Window* sdlWindow() const { return window_; }

  // Handles one SDL event as the pump would; for tests and embedding.
  void handleEvent(const SDL_Event& event);

 private:
  void updatePaused();
  void releasePointers();
  void updateDrawableSize();
  Vec2 mousePosition(int x, int y) const;
  Vec2 fingerPosition(float x, float y) const;
  int touchSlot(std::int64_t finger, bool create);

  WindowSettings settings_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool videoStarted_ = false;
  FrameFunction frame_;
  PointerSink* sink_ = nullptr;
  std::function<void(bool)> pauseListener_;
  std::function<void(int, int)> resizeListener_;
  bool quit_ = false;
  bool paused_ = false;
  bool unfocused_ = false;
  bool minimized_ = false;
  bool background_ = false;
  bool mouseHeld_ = false;
  Vec2 lastMouse_{0.0f};
  std::map<int, Vec2> lastTouch_;
  bool resetClock_ = true;
  std::uint64_t lastCounter_ = 0;
  FramePacer pacer_;
  std::uint64_t framesRun_ = 0;
  PixelDensity density_;
  // The density the buffer has: a new one waits until no pointer is held, as
  // held pointers keep positions in the old pixels.
  float bufferDensity_ = 0.0f;
  int drawableWidth_ = 0;
  int drawableHeight_ = 0;
  std::map<std::int64_t, int> touches_;
};

}  // namespace engine
