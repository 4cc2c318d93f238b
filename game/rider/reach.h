#pragma once
// How far across the corridor the rider gets: one place for the rider, the
// content, the bot, the tests and scripts/make-level (which reads these lines).
namespace game::reach {

// While he rides his x is kept within kMinX..kMaxX.
inline constexpr float kMinX = -2.7f;
inline constexpr float kMaxX = 2.3f;
// How far the joystick at full tilt pulls him from his lateral anchor. A push
// to the right lowers x: the track runs toward -z.
inline constexpr float kStick = 2.5f;

}  // namespace game::reach
