#pragma once
// The sound manager of the gameplay scene.
//
// Two channels: the effects channel (`audioSource`, the audio source on the
// manager's own object) plays the game's short sounds by slot, and the music
// channel (`Music`, the audio source on the main camera's object). Both are
// taken on the first frame.
//
// Slots of `Sounds`: the constants of sound_slots.h (0 diamond, 1 letter
// cube, 2 key, 3 crash, 4 finish line, 5 pedestrian, 6 dancer / level-end
// diamond, 7 "Boy").
//
// Three switches (effects, music, vibration) are stored as the flags "Sound",
// "Music" and "Vibrate" (1 = off, 0 or absent = on), applied on the first
// frame and turned over by their buttons, which call the operations bound by
// name: "SoundOff", "MusicOffFunc", "VibrateClose", "soundPanelActive".
#include <vector>

#include "engine/audio/clip.h"
#include "engine/audio/source.h"
#include "engine/core/live_instance.h"
#include "engine/core/runtime.h"
#include "engine/ui/widgets.h"
#include "game/audio/sound_slots.h"

namespace game {

class Audio : public engine::Cloneable<Audio, engine::Behaviour> {
 public:
  // The live sound manager: set when the engine creates it, cleared when it
  // is destroyed (if no later manager has taken its place).
  inline static engine::LiveInstance<Audio> instante;

  // Taken on the first frame.
  engine::Ref<engine::AudioSource> audioSource;
  engine::Ref<engine::AudioSource> Music;

  // Scene data.
  engine::ClipPtr MenuMusic;
  std::vector<engine::ClipPtr> Sounds;
  // The switch buttons; each shows its state on the image of its object.
  engine::Ref<engine::Button> Sound;
  engine::Ref<engine::Button> Vibrate;
  engine::Ref<engine::Button> Musicc;
  engine::Sprite SoundOffImg, SoundOnImg;
  engine::Sprite MusicOn, MusicOff;
  engine::Sprite VibrateOn, VibrateOff;
  engine::Ref<engine::SceneObject> SoundPanel;

  Audio();
  Audio(const Audio&) = default;

  void onCreated() override;
  void onDestroy() override;
  void onFirstFrame() override;
  void remapRefs(const engine::RefRemap& remap) override;

  // Plays slot `index` on the effects channel, cutting off what it plays.
  // With `pich` the pitch rises by 0.05 from its current value while that is
  // at most 1.8; any other play sets it back to 1. A muted channel still
  // plays (silently), so the pitch keeps following the rule. An index outside
  // the slots throws IndexOutOfRange.
  void SoundPlay(int index, bool pich);

  // The switch buttons: each reads its stored flag afresh, turns the switch
  // over, shows it and stores the new flag.
  void SoundOff();
  void MusicOffFunc();
  void VibrateClose();
  // Shows the settings panel when hidden, hides it otherwise.
  void soundPanelActive();

 private:
  // Applies the three stored flags.
  void Settings();
};

}  // namespace game
