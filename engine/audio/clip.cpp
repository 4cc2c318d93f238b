/*
 * Holds mono float samples, given up front or made by a renderer on first access, and converts
 * them to 16-bit PCM. Given samples go through repair() in the constructor; deferred ones wait
 * until samples() finds render_ set and calls renderNow(), which repairs them too, so readers get
 * values in -1..1 either way.
 */
#include "engine/audio/clip.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {
// Ids start at 1 and are not reused, so a buffer keyed on a dead clip's id is not taken for a
// newer clip's.
std::uint64_t nextClipId() {
  static std::uint64_t next = 0;
  return ++next;
}
}  // namespace

AudioClip::AudioClip(std::string name, std::vector<float> samples, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), sampleRate_(sampleRate), id_(nextClipId()) {
  if (sampleRate_ <= 0) {
    debug::error("AudioClip '" + name_ + "': sample rate " + std::to_string(sampleRate_) +
                 " is not positive; the clip is empty");
    samples_.clear();
    // Keeps the rate positive for anything that divides by it.
    sampleRate_ = 44100;
  }
  sampleCount_ = samples_.size();
  repair();
}

AudioClip::AudioClip(std::string name, std::size_t sampleCount, int sampleRate,
                     std::function<std::vector<float>()> render)
    : name_(std::move(name)),
      render_(std::move(render)),
      sampleCount_(sampleCount),
      sampleRate_(sampleRate),
      id_(nextClipId()) {
  if (sampleRate_ <= 0) {
    debug::error("AudioClip '" + name_ + "': sample rate " + std::to_string(sampleRate_) +
                 " is not positive; the clip is empty");
    render_ = nullptr;
    sampleCount_ = 0;
    sampleRate_ = 44100;
  }
  // Without a renderer samples() stays empty, so the count must agree.
  if (!render_) sampleCount_ = 0;
}

void AudioClip::renderNow() const {
  // Taken out first: the renderer's captures (parts of a joined clip) go
  // once it has run.
  auto render = std::move(render_);
  // A moved-from std::function has an unspecified value; left set, it would make samples() render
  // again.
  render_ = nullptr;
  samples_ = render();
  if (samples_.size() != sampleCount_) {
    debug::error("AudioClip '" + name_ + "': rendered " + std::to_string(samples_.size()) + " samples, not " +
                 std::to_string(sampleCount_) + "; cut or padded with silence");
    samples_.resize(sampleCount_, 0.0f);
  }
  repair();
}

void AudioClip::repair() const {
  bool repaired = false;
  for (float& s : samples_) {
    // NaN fails both range comparisons, so it needs a test of its own.
    if (std::isnan(s)) {
      s = 0.0f;
      repaired = true;
    } else if (s > 1.0f || s < -1.0f) {
      s = std::clamp(s, -1.0f, 1.0f);
    }
  }
  if (repaired) debug::warning("AudioClip '" + name_ + "': NaN samples replaced by silence");
}

AudioClip::AudioClip(std::string name, const std::vector<std::int16_t>& samples, int sampleRate)
    : AudioClip(
          std::move(name),
          [&] {
            std::vector<float> out(samples.size());
            for (std::size_t i = 0; i < samples.size(); ++i) out[i] = samples[i] / 32768.0f;
            return out;
          }(),
          sampleRate) {}

std::vector<std::int16_t> AudioClip::pcm16() const {
  const std::vector<float>& in = samples();
  std::vector<std::int16_t> out(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Full scale is 32767 both ways: 1.0 gives 32767, -1.0 gives -32767 and 0.5 gives 16384
    // (16383.5 rounded away from zero).
    out[i] = static_cast<std::int16_t>(std::lround(std::clamp(in[i] * 32767.0f, -32768.0f, 32767.0f)));
  }
  return out;
}

}  // namespace engine
