/*
 * Keeps a source's state and position in game time and tells the device of each change after
 * updating its own fields, which the device reads. The end of a clip is decided in advance(), not
 * by OpenAL, so playback runs the same without sound. onEnable() attaches to the runtime's device
 * and onDisable() stops and detaches; play() needs the source to be attached.
 */
#include "engine/audio/source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/device.h"
#include "engine/core/log.h"
#include "engine/core/object.h"

namespace engine {

namespace {
// Game time is summed from float frame times: a clip that lasts exactly a
// whole number of frames must end on that frame, not one later.
constexpr double kEndEpsilon = 1e-6;
}  // namespace

// Copies settings only. The voice and device link belong to the original; a shared voice would be
// deleted twice.
AudioSource::AudioSource(const AudioSource& other)
    : Cloneable(other),
      clip_(other.clip_),
      pitch_(other.pitch_),
      volume_(other.volume_),
      mute_(other.mute_),
      loop_(other.loop_) {}

AudioSource::~AudioSource() {
  // The device holds raw pointers to its sources, so this one must leave its list.
  if (device_) device_->detach(*this);
}

std::string AudioSource::describe() const {
  std::string where = isActiveAndEnabled() ? " on '" + object().path() + "'" : "";
  std::string what = clip_ ? " (clip '" + clip_->name() + "')" : "";
  return "AudioSource" + where + what;
}

void AudioSource::setClip(ClipPtr clip) {
  if (clip == clip_) return;
  // Stopping first makes the voice release the old clip, and keeps a playing source from having a
  // null clip.
  stop();
  clip_ = std::move(clip);
}

void AudioSource::setPitch(float pitch) {
  // NaN would pass the range check below, as its comparisons are false.
  if (std::isnan(pitch)) {
    debug::warning(describe() + ": pitch NaN ignored");
    return;
  }
  if (pitch < 0.0f || pitch > kMaxPitch) {
    debug::warning(describe() + ": pitch " + std::to_string(pitch) + " clamped to 0.." + std::to_string(kMaxPitch));
    pitch = std::clamp(pitch, 0.0f, kMaxPitch);
  }
  pitch_ = pitch;
  if (device_) device_->settingsChanged(*this);
}

void AudioSource::setVolume(float volume) {
  if (std::isnan(volume)) {
    debug::warning(describe() + ": volume NaN ignored");
    return;
  }
  if (volume < 0.0f || volume > 1.0f) {
    debug::warning(describe() + ": volume " + std::to_string(volume) + " clamped to 0..1");
    volume = std::clamp(volume, 0.0f, 1.0f);
  }
  volume_ = volume;
  if (device_) device_->settingsChanged(*this);
}

void AudioSource::setMute(bool mute) {
  mute_ = mute;
  if (device_) device_->settingsChanged(*this);
}

void AudioSource::setLoop(bool loop) {
  loop_ = loop;
  if (device_) device_->settingsChanged(*this);
}

void AudioSource::play() {
  if (!isActiveAndEnabled() || !device_) {
    debug::warning(describe() + ": play() ignored, the source is not active and enabled");
    return;
  }
  if (!clip_) {
    debug::warning(describe() + ": play() with no clip");
    return;
  }
  state_ = State::Playing;
  time_ = 0.0;
  device_->started(*this);
}

void AudioSource::stop() {
  // Reset even when already stopped, while the device is told only on a real change.
  time_ = 0.0;
  if (state_ == State::Stopped) return;
  state_ = State::Stopped;
  if (device_) device_->stopped(*this);
}

void AudioSource::pause() {
  if (state_ != State::Playing) return;
  state_ = State::Paused;
  if (device_) device_->paused(*this);
}

void AudioSource::unpause() {
  if (state_ != State::Paused) return;
  state_ = State::Playing;
  if (device_) device_->unpaused(*this);
}

void AudioSource::advance(double dt) {
  if (state_ != State::Playing) return;
  const double length = clip_ ? clip_->length() : 0.0;
  time_ += dt * pitch_;
  // On a 1 s clip, 0.9999995 already counts as the end.
  if (time_ + kEndEpsilon < length) return;
  // An empty clip stops even when looping, since fmod by 0 gives NaN.
  if (loop_ && length > 0.0) {
    // Keeps the overshoot: 2.25 s into a 2 s loop becomes 0.25.
    time_ = std::fmod(time_, length);
    // An end reached slightly early is still just below length after fmod, so it is moved to the
    // start.
    if (length - time_ <= kEndEpsilon) time_ = 0.0;
    return;
  }
  stop();
}

void AudioSource::onEnable() {
  Runtime* runtime = object().runtime();
  if (!runtime) return;
  AudioDevice::of(*runtime).attach(*this);
}

void AudioSource::onDisable() {
  // detach() does not change the state, so without this the source would stay Playing with no
  // device.
  stop();
  if (device_) device_->detach(*this);
}

}  // namespace engine
