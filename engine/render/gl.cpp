#include "engine/render/gl.h"

#include <SDL.h>

#include <string>

#include "engine/core/log.h"

namespace engine::gl {

#define ENGINE_GL_DEFINE(type, name) type name = nullptr;
ENGINE_GL_FUNCTIONS(ENGINE_GL_DEFINE)
#undef ENGINE_GL_DEFINE

bool load() {
  if (!SDL_GL_GetCurrentContext()) {
    debug::error("GL: no current context");
    return false;
  }
#define ENGINE_GL_LOAD(type, name)                                 \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));     \
  if (!name) {                                                     \
    debug::error(std::string("GL: missing entry point ") + #name); \
    return false;                                                  \
  }
  ENGINE_GL_FUNCTIONS(ENGINE_GL_LOAD)
#undef ENGINE_GL_LOAD
  return true;
}

}  // namespace engine::gl
