/*
 * Owns the SDL window and its OpenGL ES context, turns SDL events into pointer and key calls on
 * the sink, and runs the game's frames at their pace. After open(), each runFrame() waits for the
 * frame's time if the pacing asks for it and hands the queued events to handleEvent(); then,
 * unless the window is paused or no frame is due, it runs the frame function and swaps the
 * buffers. Events change the pause reasons, the held pointers and the drawable size, which later
 * steps of the same call rely on. Pointer positions are in drawable pixels with y up.
 */
#include "engine/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "engine/core/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

namespace engine {

Window::Window() = default;

Window::~Window() { close(); }

bool Window::open(const WindowSettings& settings) {
  if (window_) close();
  settings_ = settings;
  settings_.width = std::max(settings_.width, 1);
  settings_.height = std::max(settings_.height, 1);
  // Touches stay touches and the mouse stays the mouse: no synthetic copies.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
  if (!videoStarted_ && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    debug::error(std::string("Window: SDL video does not start: ") + SDL_GetError());
    return false;
  }
  videoStarted_ = true;
  // SDL unloads the GL library with the last GL window unless someone else
  // holds it; this reference is never given back (see close()).
  static const bool glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
  if (!glLoaded) {
    debug::error(std::string("Window: no GL library: ") + SDL_GetError());
    return false;
  }
  // SDL reads these when it creates the window and the context, so they have to be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (settings_.resizable) flags |= SDL_WINDOW_RESIZABLE;
#ifndef __EMSCRIPTEN__
  // In the browser the drawing buffer is sized here (updateDrawableSize); SDL
  // would give it the screen's full density.
  if (settings_.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
#endif
  flags |= settings_.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  window_ = SDL_CreateWindow(settings_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings_.width,
                             settings_.height, flags);
  if (!window_) {
    debug::error(std::string("Window: cannot create the window (video driver ") +
                 (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none") + "): " + SDL_GetError());
    close();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    debug::error(std::string("Window: no OpenGL ES 3.0 context: ") + SDL_GetError());
    close();
    return false;
  }
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
  SDL_GL_SetSwapInterval(settings_.vsync ? 1 : 0);
  updateDrawableSize();
  quit_ = false;
  paused_ = false;
  unfocused_ = minimized_ = background_ = false;
  resetClock_ = true;
  setTargetFrameRate(settings_.targetFrameRate);
  return true;
}

// Also cleans up after an open() that failed halfway. Each handle is nulled, so a second call does
// nothing, and the context goes before the window it belongs to.
void Window::close() {
  touches_.clear();
  mouseHeld_ = false;
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  // SDL's video subsystem and the GL driver stay loaded until the process
  // ends: unloading Mesa's driver leaks its allocations, which sanitizer
  // runs then report.
}

// Without pacing the pacer gets 0, which makes each call due, while the settings keep the rate for
// the steps runFrame() hands out.
void Window::setTargetFrameRate(int fps) {
  settings_.targetFrameRate = std::max(fps, 0);
  pacer_.setRate(settings_.pacing == Pacing::None ? 0 : settings_.targetFrameRate);
}

float Window::pixelScale() const {
  if (!window_) return 1.0f;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return w > 0 ? static_cast<float>(drawableWidth_) / static_cast<float>(w) : 1.0f;
}

void Window::updateDrawableSize() {
  if (!window_) return;
  int w = 0, h = 0;
#ifdef __EMSCRIPTEN__
  // The canvas's size on the page times the density; SDL sets the buffer
  // back to the page's size when the page resizes, and is overruled here.
  static constexpr const char* kCanvas = "#canvas";
  double cssWidth = 0.0, cssHeight = 0.0;
  emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
  const float wanted =
      settings_.highDpi ? density_.value(static_cast<float>(emscripten_get_device_pixel_ratio())) : 1.0f;
  // The density stays as it is while the mouse button or a finger is held, so that a press and its
  // moves are measured in one scale; a drop waits for the release.
  if (bufferDensity_ == 0.0f || (!mouseHeld_ && touches_.empty())) bufferDensity_ = wanted;
  // Rounds to the nearest pixel, and never to 0 for a canvas without a size.
  w = std::max(1, static_cast<int>(cssWidth * bufferDensity_ + 0.5));
  h = std::max(1, static_cast<int>(cssHeight * bufferDensity_ + 0.5));
  int bufferWidth = 0, bufferHeight = 0;
  emscripten_get_canvas_element_size(kCanvas, &bufferWidth, &bufferHeight);
  // Setting a canvas's size clears it even when the size is the same, so it is set only on a
  // change.
  if (bufferWidth != w || bufferHeight != h) emscripten_set_canvas_element_size(kCanvas, w, h);
#else
  SDL_GL_GetDrawableSize(window_, &w, &h);
#endif
  if (w == drawableWidth_ && h == drawableHeight_) return;
  drawableWidth_ = w;
  drawableHeight_ = h;
  if (resizeListener_) resizeListener_(w, h);
}

// At scale 2 and a drawable height of 1920, a mouse at (100, 60) is at (200, 1800).
Vec2 Window::mousePosition(int x, int y) const {
  const float s = pixelScale();
  return Vec2(static_cast<float>(x) * s, static_cast<float>(drawableHeight_) - static_cast<float>(y) * s);
}

Vec2 Window::fingerPosition(float x, float y) const {
  return Vec2(x * static_cast<float>(drawableWidth_), (1.0f - y) * static_cast<float>(drawableHeight_));
}

// The small id of a finger: the one it has, else the lowest that no held finger uses, or -1 when
// `create` is false. With 0 and 1 held and 0 lifted, the next finger gets 0.
int Window::touchSlot(std::int64_t finger, bool create) {
  auto it = touches_.find(finger);
  if (it != touches_.end()) return it->second;
  if (!create) return -1;
  int slot = 0;
  while (std::any_of(touches_.begin(), touches_.end(), [&](const auto& t) { return t.second == slot; })) ++slot;
  touches_[finger] = slot;
  return slot;
}

void Window::releasePointers() {
  // Buttons and fingers lifted while the window is away never report their
  // release: end them now so nothing stays held.
  if (mouseHeld_ && sink_) sink_->pointerUp(PointerSink::kMouse, lastMouse_);
  mouseHeld_ = false;
  for (const auto& [finger, slot] : touches_) {
    if (sink_) sink_->pointerUp(slot, lastTouch_[slot]);
  }
  touches_.clear();
  lastTouch_.clear();
}

// The reasons can overlap, as when a window loses focus and is then minimised, so the pause ends
// only when the last is gone. Without the check for a change, each window event would call the
// listener again.
void Window::updatePaused() {
  const bool paused = settings_.pauseWhenInactive && (unfocused_ || minimized_ || background_);
  if (paused == paused_) return;
  paused_ = paused;
  if (paused) {
    releasePointers();
    // The window being judged would otherwise join frames from before and after the pause.
    density_.restart();
  } else {
    resetClock_ = true;  // no giant frame after the pause
  }
  if (pauseListener_) pauseListener_(paused);
}

void Window::handleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      quit_ = true;
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      background_ = true;
      updatePaused();
      break;
    // Still counted as background; SDL_APP_DIDENTERFOREGROUND clears it.
    case SDL_APP_WILLENTERFOREGROUND:
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      background_ = false;
      updatePaused();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
          unfocused_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          unfocused_ = false;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          minimized_ = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          minimized_ = false;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          updateDrawableSize();
          break;
        default:
          break;
      }
      updatePaused();
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || paused_) break;
      mouseHeld_ = true;
      lastMouse_ = mousePosition(e.button.x, e.button.y);
      if (sink_) sink_->pointerDown(PointerSink::kMouse, lastMouse_);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseHeld_) break;
      lastMouse_ = mousePosition(e.motion.x, e.motion.y);
      if (sink_) sink_->pointerMove(PointerSink::kMouse, lastMouse_);
      break;
    case SDL_MOUSEBUTTONUP:
      // After a pause has ended the press, the real release finds nothing held and is not reported
      // a second time.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseHeld_) break;
      mouseHeld_ = false;
      lastMouse_ = mousePosition(e.button.x, e.button.y);
      if (sink_) sink_->pointerUp(PointerSink::kMouse, lastMouse_);
      break;
    case SDL_FINGERDOWN: {
      if (paused_) break;
      const int slot = touchSlot(static_cast<std::int64_t>(e.tfinger.fingerId), true);
      lastTouch_[slot] = fingerPosition(e.tfinger.x, e.tfinger.y);
      if (sink_) sink_->pointerDown(slot, lastTouch_[slot]);
      break;
    }
    case SDL_FINGERMOTION: {
      const int slot = touchSlot(static_cast<std::int64_t>(e.tfinger.fingerId), false);
      if (slot < 0) break;
      lastTouch_[slot] = fingerPosition(e.tfinger.x, e.tfinger.y);
      if (sink_) sink_->pointerMove(slot, lastTouch_[slot]);
      break;
    }
    case SDL_FINGERUP: {
      const int slot = touchSlot(static_cast<std::int64_t>(e.tfinger.fingerId), false);
      if (slot < 0) break;
      // The position comes from the event, and the slot is free again before the sink hears of the
      // release.
      const Vec2 p = fingerPosition(e.tfinger.x, e.tfinger.y);
      touches_.erase(static_cast<std::int64_t>(e.tfinger.fingerId));
      lastTouch_.erase(slot);
      if (sink_) sink_->pointerUp(slot, p);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Keys go through while paused too, unlike new presses, so a key let go during a pause still
      // reports its release.
      if (e.key.repeat || !sink_) break;
      sink_->key(SDL_GetKeyName(e.key.keysym.sym), e.type == SDL_KEYDOWN);
      break;
    default:
      break;
  }
}

// False ends the loop: no window, or a quit. A call that runs no frame, because the window is
// paused or the frame is not due, returns true.
bool Window::runFrame() {
  if (!window_) return false;
  const auto seconds = [](std::uint64_t counter) {
    return static_cast<double>(counter) / static_cast<double>(SDL_GetPerformanceFrequency());
  };
  // After a reset the grid is about to start anew, so the old grid's next time means nothing.
  if (settings_.pacing == Pacing::Wait && !paused_ && !resetClock_) {
    const double wait = pacer_.untilNext(seconds(SDL_GetPerformanceCounter()));
    if (wait > 0.0) {
      // A wait of 15.3 ms sleeps 14 ms, cut to whole milliseconds, and spins for the other 1.3.
      const double until = seconds(SDL_GetPerformanceCounter()) + wait;
      // Sleep most of it, then spin the last bit for a steady grid.
      if (wait > 0.002) SDL_Delay(static_cast<Uint32>((wait - 0.001) * 1000.0));
      while (seconds(SDL_GetPerformanceCounter()) < until) {
      }
    }
  }
  SDL_Event event;
  while (SDL_PollEvent(&event)) handleEvent(event);
  if (quit_) return false;
  if (paused_) {
    // Idle without spinning until something happens.
    if (settings_.pacing == Pacing::Wait) SDL_WaitEventTimeout(nullptr, 100);
    return !quit_;
  }
  const std::uint64_t now = SDL_GetPerformanceCounter();
  if (resetClock_) pacer_.restart();
  // lastCounter_ stays as it is on a skipped call, so the next frame's step covers the whole time
  // since the last one.
  if (!pacer_.due(seconds(now))) return true;
  const int fps = settings_.targetFrameRate;
  // The step of a first frame, at start or after a pause: 1/30 s at rate 30, and 1/60 s when the
  // rate is 0.
  float dt = fps > 0 ? 1.0f / static_cast<float>(fps) : 1.0f / 60.0f;
  if (!resetClock_) dt = static_cast<float>(seconds(now - lastCounter_));
#ifdef __EMSCRIPTEN__
  if (settings_.highDpi && fps > 0 && !resetClock_) {
    // The result is not needed: updateDrawableSize() asks for the density right after, so a drop
    // can take effect in this very frame.
    density_.frameRan(dt, 1.0 / fps, static_cast<float>(emscripten_get_device_pixel_ratio()));
  }
  updateDrawableSize();
#endif
  resetClock_ = false;
  lastCounter_ = now;
  if (frame_) frame_(dt);
  ++framesRun_;
  SDL_GL_SwapWindow(window_);
  return !quit_;
}

void Window::run() {
  while (runFrame()) {
  }
}

}  // namespace engine
