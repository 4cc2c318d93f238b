#pragma once
// Audio sources: the component that plays clips on an object.
//
// A source plays one clip at a time: play() starts its clip from the
// beginning and cuts whatever it was playing. Its state (playing, paused,
// position in the clip) is kept here and advanced by game time on the
// runtime's audio device (device.h), whatever the device's backend: a run with
// no sound card, or with no device at all, sees exactly the same isPlaying()
// and time() as one with speakers. The device only mirrors that state.
//
// Pitch is a speed factor: at pitch 2 a clip sounds an octave up and ends in
// half its length. A muted source keeps playing silently. Disabling the source
// or deactivating its object stops it; a source that is not active and enabled
// cannot start (play() is logged and ignored). Changing the clip stops the
// source. Every setter takes effect on the device at once.
#include "engine/audio/clip.h"
#include "engine/core/component.h"

namespace engine {

class AudioDevice;

class AudioSource : public Cloneable<AudioSource, Component> {
 public:
  // Pitch is kept within 0..kMaxPitch and volume within 0..1; a value
  // outside (or NaN) is logged and clamped (NaN keeps the old value).
  static constexpr float kMaxPitch = 3.0f;

  AudioSource() = default;
  explicit AudioSource(ClipPtr clip) : clip_(std::move(clip)) {}
  // A copy keeps the settings, not the playing state.
  AudioSource(const AudioSource& other);
  ~AudioSource() override;

  const ClipPtr& clip() const { return clip_; }
  void setClip(ClipPtr clip);
  float pitch() const { return pitch_; }
  void setPitch(float pitch);
  float volume() const { return volume_; }
  void setVolume(float volume);
  bool mute() const { return mute_; }
  void setMute(bool mute);
  bool loop() const { return loop_; }
  void setLoop(bool loop);

  void play();
  void stop();
  // Holds the position; unpause() goes on from it, play() starts over.
  void pause();
  void unpause();
  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  // Position in the clip, in seconds of the clip (at pitch 1).
  double time() const { return time_; }
  // The clip playing or paused; nullptr when stopped.
  const AudioClip* playingClip() const { return state_ == State::Stopped ? nullptr : clip_.get(); }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class AudioDevice;
  enum class State { Stopped, Playing, Paused };
  std::string describe() const;
  // Moves the position on by `dt` seconds of game time; ends a clip that runs out.
  void advance(double dt);

  ClipPtr clip_;
  float pitch_ = 1.0f;
  float volume_ = 1.0f;
  bool mute_ = false;
  bool loop_ = false;

  State state_ = State::Stopped;
  double time_ = 0.0;

  // Set while registered with a device (enabled on an active object).
  AudioDevice* device_ = nullptr;
  // The device's mirror: an AL source name, and the clip whose buffer it holds
  // (kept alive so the device never frees a buffer still attached).
  unsigned voice_ = 0;
  ClipPtr voiceClip_;
};

}  // namespace engine
