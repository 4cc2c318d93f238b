/*
 * Gates a pulse on the switch, then hands it to the device set last, or to the engine's own while
 * the stored function is empty.
 */
#include "game/audio/vibration.h"

#include <utility>

#include "engine/window/vibration.h"

namespace game {

namespace {

Vibration::Device& customDevice() {
  static Vibration::Device device;
  return device;
}

}  // namespace

bool Vibration::pulse() {
  if (valuee == 0) return false;
  const Device& device = customDevice();
  return device ? device(kPulseMilliseconds) : engine::vibrate(kPulseMilliseconds);
}

void Vibration::setDevice(Device device) { customDevice() = std::move(device); }

}  // namespace game
