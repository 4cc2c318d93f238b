#pragma once
// Sound clips: mono PCM held in memory, made by the game's content (see
// synth.h) rather than loaded from files. A clip never changes once made, so
// one clip can sit on any number of sources; each audio device uploads it to a
// buffer of its own the first time a source plays it there.
//
// A clip may also be rendered when its samples are first asked for: its
// length is known from the start, so sources keep time with it, but a run
// whose device never uploads it (the null device) never renders it.
#include <cstdint>
#include <functional>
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
  // A clip of sampleCount samples that `render` makes when they are first
  // asked for (at most once). Samples it makes beyond the count are dropped,
  // and missing ones are silence, both with an error in the log.
  AudioClip(std::string name, std::size_t sampleCount, int sampleRate, std::function<std::vector<float>()> render);

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  std::size_t sampleCount() const { return sampleCount_; }
  const std::vector<float>& samples() const {
    if (render_) renderNow();
    return samples_;
  }
  // Seconds at pitch 1.
  double length() const { return sampleRate_ > 0 ? static_cast<double>(sampleCount_) / sampleRate_ : 0.0; }
  // 16-bit PCM, what the devices upload.
  std::vector<std::int16_t> pcm16() const;
  // Unique within the process; devices key their buffers on it.
  std::uint64_t id() const { return id_; }

 private:
  void renderNow() const;
  // Clamps to -1..1 and turns NaN into silence.
  void repair() const;

  std::string name_;
  mutable std::vector<float> samples_;
  mutable std::function<std::vector<float>()> render_;
  std::size_t sampleCount_ = 0;
  int sampleRate_;
  std::uint64_t id_;
};

using ClipPtr = std::shared_ptr<const AudioClip>;

inline ClipPtr makeClip(std::string name, std::vector<float> samples, int sampleRate) {
  return std::make_shared<const AudioClip>(std::move(name), std::move(samples), sampleRate);
}
inline ClipPtr makeDeferredClip(std::string name, std::size_t sampleCount, int sampleRate,
                                std::function<std::vector<float>()> render) {
  return std::make_shared<const AudioClip>(std::move(name), sampleCount, sampleRate, std::move(render));
}

}  // namespace engine
