#pragma once
// The game's sounds, synthesized: the eight effect slots of the sound manager
// and the level music. The same call always gives the same samples.
#include <vector>

#include "engine/audio/clip.h"
#include "game/audio/sound_slots.h"

namespace game {

// Slot by slot (sound_slots.h): 0 diamond blip, 1 letter blip, 2 key chime, 3 crash, 4 finish
// fanfare, 5 pedestrian "hey", 6 dancer pop, 7 "Boy" beep.
std::vector<engine::ClipPtr> makeSlotClips();
// A short melody over a bass line that loops without a seam: it starts and
// ends on silence, a whole number of bars long.
engine::ClipPtr makeMenuMusic();

}  // namespace game
