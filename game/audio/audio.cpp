/*
 * Drives the game's sound output and its settings switches from flags kept in the player's stored
 * data. The first frame finds the two channels, prepares the clips and then applies the stored
 * flags to the mutes, the vibration value and the button images. After that each switch handler
 * flips its own flag and brings the output and image into line with it. Effects share one channel,
 * so its pitch carries over from one play to the next.
 */
#include "game/audio/audio.h"

#include <string>
#include <string_view>

#include "engine/audio/device.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "game/audio/vibration.h"
#include "game/progress/player_prefs_data.h"

namespace game {

namespace {

// A pitch of exactly 1.8 may still take one more step, so the highest pitch is about 1.85, not
// 1.8.
constexpr float kPitchStep = 0.05f;
constexpr float kHighestRisingPitch = 1.8f;

PlayerPrefsData& prefs() { return engine::require(PlayerPrefsData::instante, "PlayerPrefsData.instante"); }

// The stored flag is inverted: 0 means the switch is on, any other value means off.
bool flagIsOff(const std::string& key) { return PlayerPrefsData::readInt(key) != 0; }

// Shows a switch's state: the sprite of the image on the button's object.
void show(const engine::Ref<engine::Button>& button, const engine::Sprite& sprite, std::string_view what) {
  engine::SceneObject& object = engine::require(button.get(), what).object();
  engine::require(object.getComponent<engine::UiImage>(), std::string(what) + " image on " + object.path()).sprite =
      sprite;
}

engine::AudioSource& channel(const engine::Ref<engine::AudioSource>& source, std::string_view what) {
  return engine::require(source.get(), what);
}

}  // namespace

Audio::Audio() {
  bind("SoundOff", &Audio::SoundOff);
  bind("MusicOffFunc", &Audio::MusicOffFunc);
  bind("VibrateClose", &Audio::VibrateClose);
  bind("soundPanelActive", &Audio::soundPanelActive);
}

void Audio::onCreated() { instante.claim(*this); }

void Audio::onDestroy() { instante.release(*this); }

// Lists the references this code works through; one added later must be passed here too, or it is
// left out of the remapping.
void Audio::remapRefs(const engine::RefRemap& remap) {
  remap(audioSource);
  remap(Music);
  remap(Sound);
  remap(Vibrate);
  remap(Musicc);
  remap(SoundPanel);
}

void Audio::onFirstFrame() {
  audioSource.reset(object().getComponent<engine::AudioSource>());
  if (!audioSource) {
    engine::debug::error("Audio " + object().path() + ": no audio source on its own object (the effects channel)");
  }
  engine::Camera* camera = engine::Camera::main(runtime());
  Music.reset(camera ? camera->object().getComponent<engine::AudioSource>() : nullptr);
  if (!Music) {
    engine::debug::error(
        "Audio " + object().path() +
        (camera ? ": the main camera " + camera->object().path() + " has no audio source (the music channel)"
                : std::string(": no main camera (the music channel)")));
  }
  // The clips are made and uploaded now on a device that sounds, not at the
  // first play; a silent device never makes them.
  engine::AudioDevice& device = engine::AudioDevice::of(runtime());
  for (const engine::ClipPtr& clip : Sounds) device.prepare(clip);
  device.prepare(MenuMusic);
  // Must come last: it mutes both channels, which are only looked up above.
  Settings();
}

void Audio::Settings() {
  const PlayerPrefsData& keys = prefs();

  const bool soundOff = flagIsOff(keys._Sound);
  channel(audioSource, "Audio.audioSource").setMute(soundOff);
  show(Sound, soundOff ? SoundOffImg : SoundOnImg, "Audio.Sound");

  const bool musicOff = flagIsOff(keys._Music);
  channel(Music, "Audio.Music").setMute(musicOff);
  show(Musicc, musicOff ? MusicOff : MusicOn, "Audio.Musicc");

  const bool vibrateOff = flagIsOff(keys._Vibrate);
  // Runs opposite to the stored flag: a stored 1 gives 0 here.
  Vibration::valuee = vibrateOff ? 0 : 1;
  show(Vibrate, vibrateOff ? VibrateOff : VibrateOn, "Audio.Vibrate");
}

void Audio::SoundPlay(int index, bool pich) {
  // Checked before the channel changes, so a bad slot leaves the pitch alone.
  const engine::ClipPtr& clip = engine::at(Sounds, index, "Audio.Sounds");
  engine::AudioSource& effects = channel(audioSource, "Audio.audioSource");
  const float p = effects.pitch();
  // With pich set, each play starts from the pitch the last one left: 1.0, 1.05, 1.10 and so on,
  // until a pitch above 1.8 drops back to 1.0. A play without pich also restarts the climb.
  effects.setPitch(pich && p <= kHighestRisingPitch ? p + kPitchStep : 1.0f);
  effects.setClip(clip);
  effects.play();
}

// Toggles by the stored flag, not by the channel's mute: a stored 0 mutes the effects and stores
// 1, and the next call unmutes them and stores 0.
void Audio::SoundOff() {
  const std::string& key = prefs()._Sound;
  if (flagIsOff(key)) {
    channel(audioSource, "Audio.audioSource").setMute(false);
    show(Sound, SoundOnImg, "Audio.Sound");
    PlayerPrefsData::writeInt(key, 0);
  } else {
    channel(audioSource, "Audio.audioSource").setMute(true);
    show(Sound, SoundOffImg, "Audio.Sound");
    PlayerPrefsData::writeInt(key, 1);
  }
}

// Music is the channel and Musicc the button that shows its state.
void Audio::MusicOffFunc() {
  const std::string& key = prefs()._Music;
  if (flagIsOff(key)) {
    channel(Music, "Audio.Music").setMute(false);
    show(Musicc, MusicOn, "Audio.Musicc");
    PlayerPrefsData::writeInt(key, 0);
  } else {
    channel(Music, "Audio.Music").setMute(true);
    show(Musicc, MusicOff, "Audio.Musicc");
    PlayerPrefsData::writeInt(key, 1);
  }
}

void Audio::VibrateClose() {
  const std::string& key = prefs()._Vibrate;
  if (flagIsOff(key)) {
    Vibration::valuee = 1;
    show(Vibrate, VibrateOn, "Audio.Vibrate");
    PlayerPrefsData::writeInt(key, 0);
  } else {
    Vibration::valuee = 0;
    show(Vibrate, VibrateOff, "Audio.Vibrate");
    PlayerPrefsData::writeInt(key, 1);
  }
}

// Unlike the three switches, the panel's state is not written to the stored data.
void Audio::soundPanelActive() {
  engine::SceneObject& panel = engine::require(SoundPanel.get(), "Audio.SoundPanel");
  panel.setActive(!panel.activeSelf());
}

}  // namespace game
