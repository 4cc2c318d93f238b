#include "engine/render/gl.h"

#include <SDL.h>

#include <cstring>
#include <string>
#include <type_traits>

#include "engine/core/log.h"

#ifdef __EMSCRIPTEN__
// In the browser the WebGL entry points are linked in, and emscripten's own
// lookup by name knows every GL function it has, which brings all of them
// into the download (11 KiB gzipped). This lookup, which SDL_GL_GetProcAddress
// reaches through SDL's EGL layer, knows only the engine's; a name it does
// not know gives null, as an absent entry point does.
extern "C" {
#define ENGINE_GL_PROTOTYPE(type, name) std::remove_pointer_t<type> name;
ENGINE_GL_FUNCTIONS(ENGINE_GL_PROTOTYPE)
#undef ENGINE_GL_PROTOTYPE

void (*eglGetProcAddress(const char* name))() {
  struct Entry {
    const char* name;
    void (*address)();
  };
  static const Entry entries[] = {
#define ENGINE_GL_ENTRY(type, name) {#name, reinterpret_cast<void (*)()>(&::name)},
      ENGINE_GL_FUNCTIONS(ENGINE_GL_ENTRY)
#undef ENGINE_GL_ENTRY
  };
  for (const Entry& entry : entries) {
    if (std::strcmp(entry.name, name) == 0) return entry.address;
  }
  return nullptr;
}
}
#endif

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
