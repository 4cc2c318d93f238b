#pragma once
// A short vibration of the device, where it has a way to make one: in a
// browser, the page's vibration interface (navigator.vibrate) where the
// browser has it and the player has touched the page (browsers refuse it
// before that); elsewhere a rumble of the first haptic device SDL finds (a
// phone's vibrator, a controller). Nothing happens where there is none.
namespace engine {

// Whether a device took the pulse.
bool vibrate(int milliseconds);

}  // namespace engine
