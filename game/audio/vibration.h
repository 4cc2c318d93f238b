#pragma once
// The vibration service: one process-wide switch and a short haptic pulse.
//
// `valuee` is 1 while vibration is allowed and 0 while not; it is 0 until the
// sound manager first applies the stored "Vibrate" flag. pulse() does nothing
// while it is 0; otherwise it asks the platform for a short vibration
// (engine::vibrate: the page's vibration interface in a browser, a haptic
// rumble elsewhere), which does nothing where there is none.
#include <functional>

namespace game {

class Vibration {
 public:
  static constexpr int kPulseMilliseconds = 25;

  inline static int valuee = 0;

  // Whether a pulse was handed to a device.
  static bool pulse();

  // What pulse() calls with the length in milliseconds; it answers whether a
  // device took the pulse. The default is engine::vibrate. An empty function
  // puts the default back.
  using Device = std::function<bool(int milliseconds)>;
  static void setDevice(Device device);
};

}  // namespace game
