#pragma once
// The sound manager's effect slots by what plays them: the index into
// Audio::Sounds that Audio::SoundPlay(index, pich) takes.
namespace game::sound {

inline constexpr int kDiamond = 0;     // a diamond picked (rising pitch)
inline constexpr int kLetter = 1;      // a letter cube picked (rising pitch)
inline constexpr int kKey = 2;         // a key picked
inline constexpr int kCrash = 3;       // the rider hits an obstacle
inline constexpr int kFinishLine = 4;  // the rider crosses the finish line
inline constexpr int kPedestrian = 5;  // a pedestrian knocked down
inline constexpr int kDancer = 6;      // a dancer knocked away; each level-end diamond
inline constexpr int kBoy = 7;         // an object tagged "Boy" touched

}  // namespace game::sound

namespace game {
inline constexpr int kSoundSlotCount = 8;
}  // namespace game
