#pragma once
// Small synthesizers for the game's sounds: tones, glides, noise bursts,
// chords and arpeggios, each shaped by an ADSR envelope, and ways to join
// clips. Everything is computed from its arguments (noise from a seed), so the
// same call always gives the same samples. The clips render their samples
// when those are first asked for (see clip.h): making them costs nothing
// until a device uploads them. Arguments are checked, and logged, at once.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/clip.h"

namespace engine::synth {

constexpr int kSampleRate = 44100;

enum class Wave { Sine, Square, Triangle, Saw };

// Attack to full level, decay to the sustain level, hold, and release to
// silence over the last `release` seconds. When the three phases are longer
// than the sound they are shortened in proportion.
struct Envelope {
  float attack = 0.005f;
  float decay = 0.05f;
  float sustain = 0.7f;
  float release = 0.05f;
  // Level (0..1) at `t` seconds into a sound lasting `duration` seconds.
  float at(float t, float duration) const;
};

struct Voice {
  Wave wave = Wave::Sine;
  Envelope envelope{};
  float amplitude = 0.5f;
  int sampleRate = kSampleRate;
};

// Equal temperament, note 69 = A4 = 440 Hz.
float midiToFrequency(int note);

ClipPtr tone(std::string name, float frequency, float seconds, const Voice& voice = {});
// A tone whose frequency glides exponentially from `fromHz` to `toHz`.
ClipPtr sweep(std::string name, float fromHz, float toHz, float seconds, const Voice& voice = {});
// White noise through a one-pole low-pass: brightness 1 is white, smaller is
// duller (0 is silence). voice.wave is not used.
ClipPtr noiseBurst(std::string name, float seconds, std::uint32_t seed, const Voice& voice = {},
                   float brightness = 1.0f);
// Tones sounding together, scaled so the sum stays within the amplitude.
ClipPtr chord(std::string name, const std::vector<float>& frequencies, float seconds, const Voice& voice = {});
// The notes one after another, each `noteSeconds` long with its own envelope,
// the whole run repeated `cycles` times.
ClipPtr arpeggio(std::string name, const std::vector<float>& frequencies, float noteSeconds, int cycles = 1,
                 const Voice& voice = {});
// Clips end to end / summed (clipped to -1..1). Every part must have the
// first part's sample rate; a part that does not is left out with an error.
ClipPtr concat(std::string name, const std::vector<ClipPtr>& parts);
ClipPtr mix(std::string name, const std::vector<ClipPtr>& parts);

}  // namespace engine::synth
