#include "game/audio/vibration.h"

#include <SDL.h>

#include <string>

#include "engine/core/log.h"

namespace game {

namespace {

constexpr float kStrength = 0.75f;

Vibration::Device& customDevice() {
  static Vibration::Device device;
  return device;
}

// The first haptic device, opened on first use. SDL closes its haptics when
// the subsystem quits, so the handle is only trusted while SDL still lists it
// as open.
bool sdlRumble(int milliseconds) {
  static bool noSupportLogged = false;
  static SDL_Haptic* haptic = nullptr;
  if (SDL_WasInit(SDL_INIT_HAPTIC) == 0 && SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
    if (!noSupportLogged) {
      engine::debug::log(std::string("Vibration: no haptic support here (") + SDL_GetError() + ")");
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

}  // namespace

bool Vibration::pulse() {
  if (valuee == 0) return false;
  const Device& device = customDevice();
  return device ? device(kPulseMilliseconds) : sdlRumble(kPulseMilliseconds);
}

void Vibration::setDevice(Device device) { customDevice() = std::move(device); }

}  // namespace game
