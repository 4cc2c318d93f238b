// The browser build's SDL2, WebGL 2 and OpenAL in a page: a high-density GL
// ES 3 window on the page's canvas, a clear read back, an audio context, and
// then the first finger that lands. Each step prints one line for
// browser_test.mjs to check.
#include <AL/alc.h>
#include <GLES3/gl3.h>
#include <SDL.h>
#include <emscripten.h>

#include <cstdio>

namespace {

SDL_Window* window = nullptr;

void frame() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_FINGERDOWN) {
      std::printf("finger %.3f %.3f\n", event.tfinger.x, event.tfinger.y);
      std::fflush(stdout);
      // Plain exit() leaves a page with a running main loop alive.
      emscripten_force_exit(0);
    }
  }
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(window);
}

}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::printf("SDL_Init failed: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  window = SDL_CreateWindow("smoke", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 390, 844,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::printf("no GL context: %s\n", SDL_GetError());
    return 1;
  }
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  std::printf("drawable %dx%d\n", w, h);
  std::printf("gl %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));

  glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  unsigned char pixel[4] = {};
  glReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  std::printf("pixel %d %d %d\n", pixel[0], pixel[1], pixel[2]);

  ALCdevice* device = alcOpenDevice(nullptr);
  ALCcontext* audio = device ? alcCreateContext(device, nullptr) : nullptr;
  std::printf("openal %s\n", audio && alcMakeContextCurrent(audio) ? "ok" : "failed");
  std::fflush(stdout);

  emscripten_set_main_loop(frame, 0, 1);
  return 0;
}
