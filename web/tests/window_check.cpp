// The engine's window in a page: opened on the page's canvas, its frames run
// from the browser's animation callback, and every pointer event it passes
// on printed as "down|move|up ID X Y" in drawable pixels (y up), for
// browser_test.mjs to check. Each release also asks for a vibration of 25 ms
// and prints "vibrate 1" when the page took it, "vibrate 0" when not.
#include <emscripten.h>

#include <cstdio>

#include "engine/window/vibration.h"
#include "engine/window/window.h"

namespace {

struct PrintingSink : engine::PointerSink {
  void print(const char* what, int id, engine::Vec2 p) {
    std::printf("%s %d %.0f %.0f\n", what, id, p.x, p.y);
    std::fflush(stdout);
  }
  void pointerDown(int id, engine::Vec2 p) override { print("down", id, p); }
  void pointerMove(int id, engine::Vec2 p) override { print("move", id, p); }
  void pointerUp(int id, engine::Vec2 p) override {
    print("up", id, p);
    std::printf("vibrate %d\n", engine::vibrate(25) ? 1 : 0);
    std::fflush(stdout);
  }
};

// They outlive main(): the browser keeps calling frame() after it returns.
engine::Window* window = nullptr;
PrintingSink sink;
int frames = 0;

void frame() {
  if (!window->runFrame()) emscripten_force_exit(0);
}

}  // namespace

int main() {
  window = new engine::Window();
  engine::WindowSettings settings;
  settings.width = 390;
  settings.height = 844;
  settings.pacing = engine::Pacing::None;
  if (!window->open(settings)) return 1;
  std::printf("drawable %dx%d\n", window->drawableWidth(), window->drawableHeight());
  window->setPointerSink(&sink);
  window->setFrameFunction([](float) {
    if (++frames == 3) {
      std::printf("frames running\n");
      std::fflush(stdout);
    }
  });
  emscripten_set_main_loop(frame, 0, 1);
  return 0;
}
