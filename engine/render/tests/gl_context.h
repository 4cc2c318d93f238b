#pragma once
// One hidden window with a GL ES 3 context (the offscreen driver in tests)
// for the whole test program: Mesa's driver is loaded once and stays loaded.
#include <SDL.h>

#include <string>

namespace engine::testing {

struct GlContext {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  std::string failure;
  int width = 0;
  int height = 0;
};

inline const GlContext& glContext() {
  static const GlContext c = [] {
    GlContext made;
    made.width = 270;
    made.height = 480;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      made.failure = std::string("SDL video: ") + SDL_GetError();
      return made;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    made.window = SDL_CreateWindow("render test", 0, 0, made.width, made.height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (made.window) made.gl = SDL_GL_CreateContext(made.window);
    if (!made.gl) made.failure = std::string("video driver ") + SDL_GetCurrentVideoDriver() + ": " + SDL_GetError();
    return made;
  }();
  if (c.gl) SDL_GL_MakeCurrent(c.window, c.gl);
  return c;
}

}  // namespace engine::testing
