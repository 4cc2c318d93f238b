#pragma once
// Sound clips: mono PCM held in memory, made by the game's content (see
// synth.h) rather than loaded from files. A clip never changes once made, so
// one clip can sit on any number of sources; each audio device uploads it to a
// buffer of its own the first time a source plays it there.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  // Samples in -1..1 (values outside are clipped, NaN reads as silence). A
  // sample rate that is not positive is an error: the clip is empty.
  AudioClip(std::string name, std::vector<float> samples, int sampleRate);
  AudioClip(std::string name, const std::vector<std::int16_t>& samples, int sampleRate);

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  std::size_t sampleCount() const { return samples_.size(); }
  const std::vector<float>& samples() const { return samples_; }
  // Seconds at pitch 1.
  double length() const { return sampleRate_ > 0 ? static_cast<double>(samples_.size()) / sampleRate_ : 0.0; }
  // 16-bit PCM, what the devices upload.
  std::vector<std::int16_t> pcm16() const;
  // Unique within the process; devices key their buffers on it.
  std::uint64_t id() const { return id_; }

 private:
  std::string name_;
  std::vector<float> samples_;
  int sampleRate_;
  std::uint64_t id_;
};

using ClipPtr = std::shared_ptr<const AudioClip>;

inline ClipPtr makeClip(std::string name, std::vector<float> samples, int sampleRate) {
  return std::make_shared<const AudioClip>(std::move(name), std::move(samples), sampleRate);
}

}  // namespace engine
