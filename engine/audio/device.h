#pragma once
// The audio device: a Runtime service that advances every audio source by game
// time and mirrors their state onto an OpenAL device.
//
// Backends:
//  - System:   the platform's default output. When no device opens (no sound
//              card, as on build machines) it falls back to Null with a
//              warning; OpenAL does not fall back by itself.
//  - Loopback: an OpenAL Soft loopback device, mixed only when render() asks;
//              deterministic, for tests of what would be heard.
//  - Null:     no OpenAL at all.
// The sources' logical state is the same under all three (source.h).
//
// install() provides the device to a runtime and advances the sources in the
// Render stage, after the frame's game logic. A source that goes live on a
// runtime without a device gets a Null one (of()), so headless runs never
// need to set one up; a device installed later takes the live sources over.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/clip.h"

namespace engine {

class AudioSource;
class Runtime;

enum class AudioBackend { System, Loopback, Null };

const char* toString(AudioBackend backend);

class AudioDevice {
 public:
  static constexpr int kLoopbackRate = 48000;

  // Opens `backend` (falling back as above) and provides it to the runtime,
  // replacing any device there; the old device's sources move over as they
  // are (playing, paused, position).
  static AudioDevice& install(Runtime& runtime, AudioBackend backend);
  // The runtime's device; installs a Null one when there is none.
  static AudioDevice& of(Runtime& runtime);

  // A device on its own (install() is the usual way): nothing advances its
  // sources but update().
  explicit AudioDevice(AudioBackend backend);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // What was asked for, and what runs (after any fallback).
  AudioBackend requested() const { return requested_; }
  AudioBackend backend() const { return backend_; }

  // Moves every playing source on by dt seconds of game time.
  void update(float dt);

  // The whole output, for when the app goes to the background: sources keep
  // their state but stop advancing and sounding; new plays wait for resume.
  void pauseAll();
  void resumeAll();
  bool isPausedAll() const { return pausedAll_; }

  // Loopback only: mixes the next `frames` output samples (mono, -1..1) now.
  // Other backends give an empty vector.
  std::vector<float> render(std::size_t frames);
  // Output rate of the loopback device; 0 for the others.
  int outputRate() const { return backend_ == AudioBackend::Loopback ? kLoopbackRate : 0; }

  // Uploads the clip now, rendering it if it is deferred, so that its first
  // play does not wait for it; does nothing on the null device. The buffer is
  // kept while the clip lives.
  void prepare(const ClipPtr& clip);

  std::size_t sourceCount() const { return sources_.size(); }
  // Buffers uploaded and still held (clips alive).
  std::size_t bufferCount() const { return buffers_.size(); }

 private:
  friend class AudioSource;
  struct Openal;
  struct Buffer {
    std::weak_ptr<const AudioClip> clip;
    unsigned name = 0;
  };

  // Called by sources.
  void attach(AudioSource& source);
  void detach(AudioSource& source);
  void started(AudioSource& source);
  void stopped(AudioSource& source);
  void paused(AudioSource& source);
  void unpaused(AudioSource& source);
  void settingsChanged(AudioSource& source);

  bool bind();
  unsigned voiceFor(AudioSource& source);
  unsigned bufferFor(const ClipPtr& clip);
  void applySettings(AudioSource& source);
  void collectBuffers();

  AudioBackend requested_;
  AudioBackend backend_;
  std::unique_ptr<Openal> al_;
  bool pausedAll_ = false;
  std::vector<AudioSource*> sources_;
  std::unordered_map<std::uint64_t, Buffer> buffers_;
  std::uint64_t updates_ = 0;
};

}  // namespace engine
