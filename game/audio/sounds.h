#pragma once
// The game's sounds, synthesized: the eight effect slots of the sound manager,
// the shop's two clips and the level music. The same call always gives the same samples.
#include <vector>

#include "engine/audio/clip.h"
#include "game/audio/sound_slots.h"

namespace game {

// Slot by slot (sound_slots.h): 0 diamond blip, 1 letter blip, 2 key chime, 3 crash, 4 finish
// fanfare, 5 pedestrian "hey", 6 dancer pop, 7 "Boy" beep.
std::vector<engine::ClipPtr> makeSlotClips();
// The shop's own clips: 0 an item bought (a rising run into a chord), 1 a
// reward diamond landing on the counter (a coin's ding).
std::vector<engine::ClipPtr> makeShopClips();
// A finished word: a quick rising chord, played by the HUD beside the slots.
engine::ClipPtr makeWordCompleteClip();
// A short melody over a bass line that loops without a seam: it starts and
// ends on silence, a whole number of bars long.
engine::ClipPtr makeMenuMusic();

}  // namespace game
