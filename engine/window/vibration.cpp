#include "engine/window/vibration.h"

#include <SDL.h>

#include <string>

#include "engine/core/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {

namespace {

#ifdef __EMSCRIPTEN__

// clang-format off
EM_JS(int, engine_vibrate, (int milliseconds), {
  if (typeof navigator != "object" || typeof navigator.vibrate != "function") return 0;
  if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return 0;
  try {
    return navigator.vibrate(milliseconds) ? 1 : 0;
  } catch (e) {
    return 0;
  }
});
// clang-format on

#else

constexpr float kStrength = 0.75f;

// The first haptic device, opened on first use. SDL closes its haptics when
// the subsystem quits, so the handle is only trusted while SDL still lists it
// as open.
bool rumble(int milliseconds) {
  static bool noSupportLogged = false;
  static SDL_Haptic* haptic = nullptr;
  if (SDL_WasInit(SDL_INIT_HAPTIC) == 0 && SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
    if (!noSupportLogged) {
      debug::log(std::string("Vibration: no haptic support here (") + SDL_GetError() + ")");
      noSupportLogged = true;
    }
    return false;
  }
  if (haptic && !SDL_HapticOpened(0)) haptic = nullptr;
  if (!haptic) {
    if (SDL_NumHaptics() < 1) return false;
    SDL_Haptic* opened = SDL_HapticOpen(0);
    if (!opened) return false;
    if (SDL_HapticRumbleSupported(opened) != SDL_TRUE || SDL_HapticRumbleInit(opened) != 0) {
      SDL_HapticClose(opened);
      return false;
    }
    haptic = opened;
  }
  return SDL_HapticRumblePlay(haptic, kStrength, static_cast<Uint32>(milliseconds)) == 0;
}

#endif

}  // namespace

bool vibrate(int milliseconds) {
  if (milliseconds <= 0) return false;
#ifdef __EMSCRIPTEN__
  return engine_vibrate(milliseconds) != 0;
#else
  return rumble(milliseconds);
#endif
}

}  // namespace engine
