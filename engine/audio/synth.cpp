/*
 * Turns a handful of numbers into audio clips. Each maker first repairs its arguments, logging
 * most of what it changes, then gives makeDeferredClip a sample count and a lambda holding the
 * repaired values by copy. The lambda later fills a vector of that same count, so the count and
 * the rendering loop both go through sampleCount. Pitched makers share render(), which appends one
 * enveloped note to a vector; noise has a loop of its own. The joiners keep their parts in the
 * lambda and read their samples only when the joined clip renders.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"

namespace engine::synth {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Negative, NaN and infinite lengths all become 0, which gives a clip of zero samples. Zero itself
// passes without a warning.
float checkedSeconds(const std::string& name, float seconds) {
  if (std::isfinite(seconds) && seconds >= 0.0f) return seconds;
  debug::warning("synth '" + name + "': length " + std::to_string(seconds) + " s is not valid; the clip is empty");
  return 0.0f;
}

// Needs a positive rate, so checkedVoice has to run first. Above half the rate a wave would alias
// to a lower pitch. At 44100 Hz the ceiling is 22050: 1e6 and +infinity become 22050, while -5 and
// NaN become 0.
float checkedFrequency(const std::string& name, float hz, int sampleRate) {
  const float nyquist = sampleRate / 2.0f;
  if (std::isfinite(hz) && hz >= 0.0f && hz <= nyquist) return hz;
  float fixed = std::isnan(hz) || hz < 0.0f ? 0.0f : nyquist;
  debug::warning("synth '" + name + "': frequency " + std::to_string(hz) + " Hz out of 0.." + std::to_string(nyquist) +
                 ", using " + std::to_string(fixed));
  return fixed;
}

// The rate must end up positive because render() divides by it. Amplitude is repaired without a
// log line: 1.5 becomes 1, NaN or infinity becomes 0.
Voice checkedVoice(const std::string& name, Voice voice) {
  if (voice.sampleRate <= 0) {
    debug::warning("synth '" + name + "': sample rate " + std::to_string(voice.sampleRate) + " not positive, using " +
                   std::to_string(kSampleRate));
    voice.sampleRate = kSampleRate;
  }
  voice.amplitude = std::isfinite(voice.amplitude) ? std::clamp(voice.amplitude, 0.0f, 1.0f) : 0.0f;
  return voice;
}

// Rounds to the nearest sample instead of truncating: 0.7f is slightly below 0.7, so 0.7f * 44100
// falls just short of 30870 and truncation would lose a sample.
std::size_t sampleCount(float seconds, int sampleRate) {
  return static_cast<std::size_t>(std::lround(static_cast<double>(seconds) * sampleRate));
}

// One period of each wave over phase 0..1, all starting at 0 and rising.
double oscillate(Wave wave, double phase) {
  switch (wave) {
    case Wave::Sine:
      return std::sin(kTwoPi * phase);
    case Wave::Square:
      return phase < 0.5 ? 1.0 : -1.0;
    case Wave::Triangle:
      // The 0.75 shift puts the zero crossing at phase 0: |0.75 - 0.5| * 4 - 1 = 0. Phase 0.25
      // gives the top, 1, and phase 0.75 the bottom, -1.
      return 4.0 * std::abs(std::fmod(phase + 0.75, 1.0) - 0.5) - 1.0;
    case Wave::Saw:
      // Shifted by half a period so that phase 0 gives 0; the jump from 1 down to -1 falls at
      // phase 0.5.
      return 2.0 * std::fmod(phase + 0.5, 1.0) - 1.0;
  }
  return 0.0;
}

// Appends a note whose frequency at time t is hz(t).
template <class Frequency>
void render(std::vector<float>& out, const Voice& voice, float seconds, Frequency hz) {
  const std::size_t n = sampleCount(seconds, voice.sampleRate);
  const double step = 1.0 / voice.sampleRate;
  double phase = 0.0;
  out.reserve(out.size() + n);
  for (std::size_t i = 0; i < n; ++i) {
    // Time comes from the index, not from a running sum, so rounding errors do not build up over a
    // long note.
    const float t = static_cast<float>(i * step);
    out.push_back(static_cast<float>(voice.amplitude * voice.envelope.at(t, seconds) * oscillate(voice.wave, phase)));
    // Phase is accumulated step by step so the wave stays continuous while hz(t) changes. At 440
    // Hz and 44100 samples per second it moves about 0.00998 a sample; the wrap keeps it below 1,
    // as oscillate() expects.
    phase = std::fmod(phase + hz(t) * step, 1.0);
  }
}

}  // namespace

float Envelope::at(float t, float duration) const {
  // Written as negated comparisons so that a NaN time or duration also gives 0. A zero duration
  // returns here too, before any division.
  if (!(t >= 0.0f) || !(t < duration)) return 0.0f;
  float a = std::max(attack, 0.0f), d = std::max(decay, 0.0f), r = std::max(release, 0.0f);
  const float level = std::clamp(sustain, 0.0f, 1.0f);
  // Example: phases of 0.1, 0.1 and 0.2 s in a 0.2 s sound are halved to 0.05, 0.05 and 0.1 s,
  // leaving no hold.
  if (a + d + r > duration) {
    const float scale = duration / (a + d + r);
    a *= scale;
    d *= scale;
    r *= scale;
  }
  // The strict comparisons here and below also skip a phase of zero length, so neither a nor d is
  // ever a zero divisor.
  if (t < a) return t / a;
  if (t < a + d) return 1.0f + (level - 1.0f) * (t - a) / d;
  if (t < duration - r) return level;
  return r > 0.0f ? level * (duration - t) / r : level;
}

// Twelve notes double the frequency: note 81 gives 880. The division is in float, so single
// semitones are not truncated away.
float midiToFrequency(int note) { return 440.0f * std::pow(2.0f, (note - 69) / 12.0f); }

ClipPtr tone(std::string name, float frequency, float seconds, const Voice& voiceIn) {
  // The checks use the name in their messages, so they must all come before it is moved into the
  // clip.
  const Voice voice = checkedVoice(name, voiceIn);
  seconds = checkedSeconds(name, seconds);
  const double hz = checkedFrequency(name, frequency, voice.sampleRate);
  return makeDeferredClip(std::move(name), sampleCount(seconds, voice.sampleRate), voice.sampleRate,
                          [voice, seconds, hz] {
                            std::vector<float> samples;
                            render(samples, voice, seconds, [hz](float) { return hz; });
                            return samples;
                          });
}

ClipPtr sweep(std::string name, float fromHz, float toHz, float seconds, const Voice& voiceIn) {
  const Voice voice = checkedVoice(name, voiceIn);
  seconds = checkedSeconds(name, seconds);
  const double from = checkedFrequency(name, fromHz, voice.sampleRate);
  const double to = checkedFrequency(name, toHz, voice.sampleRate);
  return makeDeferredClip(std::move(name), sampleCount(seconds, voice.sampleRate), voice.sampleRate,
                          [voice, seconds, from, to] {
                            // The exponential glide needs a ratio, so an end at 0 Hz falls back to
                            // a straight line: 0 to 600 Hz passes 300 halfway, where 200 to 800 Hz
                            // passes 400.
                            const bool exponential = from > 0.0 && to > 0.0;
                            std::vector<float> samples;
                            render(samples, voice, seconds, [&](float t) {
                              const double u = seconds > 0.0f ? t / seconds : 0.0;
                              return exponential ? from * std::pow(to / from, u) : from + (to - from) * u;
                            });
                            return samples;
                          });
}

ClipPtr noiseBurst(std::string name, float seconds, std::uint32_t seed, const Voice& voiceIn, float brightness) {
  const Voice voice = checkedVoice(name, voiceIn);
  seconds = checkedSeconds(name, seconds);
  // The negated test lets NaN in as well; NaN becomes 1, the unfiltered noise.
  if (!(brightness >= 0.0f && brightness <= 1.0f)) {
    debug::warning("synth '" + name + "': brightness " + std::to_string(brightness) + " clamped to 0..1");
    brightness = std::isnan(brightness) ? 1.0f : std::clamp(brightness, 0.0f, 1.0f);
  }
  const std::size_t n = sampleCount(seconds, voice.sampleRate);
  return makeDeferredClip(std::move(name), n, voice.sampleRate, [voice, seconds, seed, brightness, n] {
    // The generator is created inside the lambda from the captured seed, so the samples do not
    // depend on when the clip renders or on other noise.
    Random random(seed);
    std::vector<float> samples(n);
    float filtered = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
      const float white = random.value() * 2.0f - 1.0f;
      // Moves the given fraction of the way to the new white value: from 0 towards 1 at brightness
      // 0.05 gives 0.05.
      filtered += brightness * (white - filtered);
      const float t = static_cast<float>(static_cast<double>(i) / voice.sampleRate);
      samples[i] = voice.amplitude * voice.envelope.at(t, seconds) * filtered;
    }
    return samples;
  });
}

ClipPtr chord(std::string name, const std::vector<float>& frequencies, float seconds, const Voice& voiceIn) {
  const Voice voice = checkedVoice(name, voiceIn);
  seconds = checkedSeconds(name, seconds);
  std::vector<double> hz;
  for (float f : frequencies) hz.push_back(checkedFrequency(name, f, voice.sampleRate));
  const std::size_t n = sampleCount(seconds, voice.sampleRate);
  return makeDeferredClip(std::move(name), n, voice.sampleRate, [voice, seconds, hz, n] {
    std::vector<float> samples(n, 0.0f);
    // Without notes the clip is silence of the full length; returning here also avoids dividing by
    // zero below.
    if (hz.empty()) return samples;
    Voice part = voice;
    // Even if all notes peak together the sum stays within the amplitude: 0.5 over three notes is
    // about 0.167 each.
    part.amplitude = voice.amplitude / static_cast<float>(hz.size());
    for (double f : hz) {
      std::vector<float> note;
      render(note, part, seconds, [f](float) { return f; });
      for (std::size_t i = 0; i < n; ++i) samples[i] += note[i];
    }
    return samples;
  });
}

ClipPtr arpeggio(std::string name, const std::vector<float>& frequencies, float noteSeconds, int cycles,
                 const Voice& voiceIn) {
  const Voice voice = checkedVoice(name, voiceIn);
  noteSeconds = checkedSeconds(name, noteSeconds);
  if (cycles < 1) {
    debug::warning("synth '" + name + "': " + std::to_string(cycles) + " cycles, playing it once");
    cycles = 1;
  }
  std::vector<double> hz;
  // The cycles are unrolled into one list, so {440, 880} three times gives six entries. A bad
  // frequency is therefore logged once per cycle.
  for (int c = 0; c < cycles; ++c) {
    for (float f : frequencies) hz.push_back(checkedFrequency(name, f, voice.sampleRate));
  }
  // Rounds per note, as render() does. Six notes of 0.0123 s are 6 * 542 = 3252 samples; rounding
  // the total length would give 3255.
  return makeDeferredClip(std::move(name), hz.size() * sampleCount(noteSeconds, voice.sampleRate), voice.sampleRate,
                          [voice, noteSeconds, hz] {
                            std::vector<float> samples;
                            for (double f : hz) render(samples, voice, noteSeconds, [f](float) { return f; });
                            return samples;
                          });
}

namespace {
// The parts that can be joined: present, and at the first part's rate.
std::vector<ClipPtr> joinable(const std::string& name, const std::vector<ClipPtr>& parts, int& rate) {
  std::vector<ClipPtr> out;
  rate = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!parts[i]) {
      debug::error("synth '" + name + "': part " + std::to_string(i) + " is missing; left out");
      continue;
    }
    // The first part that is present sets the rate, even when earlier entries are null. Nothing is
    // resampled, so a part at another rate would play at the wrong pitch.
    if (rate == 0) rate = parts[i]->sampleRate();
    if (parts[i]->sampleRate() != rate) {
      debug::error("synth '" + name + "': part '" + parts[i]->name() + "' is at " +
                   std::to_string(parts[i]->sampleRate()) + " Hz, not " + std::to_string(rate) + "; left out");
      continue;
    }
    out.push_back(parts[i]);
  }
  // With no part left the clip is empty but still gets a valid rate.
  if (rate == 0) rate = kSampleRate;
  return out;
}
}  // namespace

ClipPtr concat(std::string name, const std::vector<ClipPtr>& parts) {
  int rate = 0;
  std::vector<ClipPtr> joined = joinable(name, parts, rate);
  std::size_t n = 0;
  for (const ClipPtr& part : joined) n += part->sampleCount();
  // The captured pointers keep the parts alive until the joined clip has its samples.
  return makeDeferredClip(std::move(name), n, rate, [joined, n] {
    std::vector<float> samples;
    samples.reserve(n);
    for (const ClipPtr& part : joined) samples.insert(samples.end(), part->samples().begin(), part->samples().end());
    return samples;
  });
}

ClipPtr mix(std::string name, const std::vector<ClipPtr>& parts) {
  int rate = 0;
  std::vector<ClipPtr> joined = joinable(name, parts, rate);
  std::size_t n = 0;
  // The longest part sets the length; shorter ones add nothing after their end.
  for (const ClipPtr& part : joined) n = std::max(n, part->sampleCount());
  return makeDeferredClip(std::move(name), n, rate, [joined, n] {
    std::vector<float> samples(n, 0.0f);
    for (const ClipPtr& part : joined) {
      const std::vector<float>& from = part->samples();
      // Sums may pass 1 here; the limit to -1..1 is applied by the clip to what the lambda
      // returns.
      for (std::size_t i = 0; i < from.size(); ++i) samples[i] += from[i];
    }
    return samples;
  });
}

}  // namespace engine::synth
