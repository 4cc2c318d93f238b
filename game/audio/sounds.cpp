#include "game/audio/sounds.h"

#include "engine/audio/synth.h"

namespace game {

namespace {

using engine::synth::Envelope;
using engine::synth::midiToFrequency;
using engine::synth::Voice;
using engine::synth::Wave;

Voice voice(Wave wave, float amplitude, Envelope envelope) {
  Voice v;
  v.wave = wave;
  v.amplitude = amplitude;
  v.envelope = envelope;
  return v;
}

float note(int midi) { return midiToFrequency(midi); }

engine::ClipPtr diamond() {
  const Voice bell = voice(Wave::Triangle, 0.5f, {0.002f, 0.03f, 0.5f, 0.05f});
  return engine::synth::concat("Diamond", {engine::synth::tone("", note(88), 0.05f, bell),    // E6
                                           engine::synth::tone("", note(95), 0.09f, bell)});  // B6
}

engine::ClipPtr letter() {
  return engine::synth::sweep("Letter", 620.0f, 1050.0f, 0.08f,
                              voice(Wave::Square, 0.25f, {0.002f, 0.02f, 0.6f, 0.04f}));
}

engine::ClipPtr keyChime() {
  const Voice ring = voice(Wave::Sine, 0.6f, {0.003f, 0.1f, 0.45f, 0.45f});
  const Voice shimmer = voice(Wave::Triangle, 0.2f, {0.002f, 0.03f, 0.5f, 0.05f});
  return engine::synth::mix(
      "Key", {engine::synth::chord("", {note(84), note(88), note(91)}, 0.7f, ring),
              engine::synth::arpeggio("", {note(96), note(100), note(103), note(108)}, 0.06f, 1, shimmer)});
}

engine::ClipPtr crash() {
  return engine::synth::mix(
      "Crash", {engine::synth::noiseBurst("", 0.45f, 7u, voice(Wave::Sine, 0.6f, {0.001f, 0.08f, 0.4f, 0.3f}), 0.55f),
                engine::synth::sweep("", 170.0f, 45.0f, 0.35f, voice(Wave::Saw, 0.35f, {0.001f, 0.05f, 0.5f, 0.2f}))});
}

engine::ClipPtr fanfare() {
  const Voice brass = voice(Wave::Square, 0.3f, {0.005f, 0.03f, 0.7f, 0.03f});
  const Voice held = voice(Wave::Square, 0.4f, {0.005f, 0.08f, 0.6f, 0.35f});
  return engine::synth::concat(
      "Finish", {engine::synth::arpeggio("", {note(72), note(76), note(79)}, 0.12f, 1, brass),  // C5 E5 G5
                 engine::synth::chord("", {note(72), note(76), note(79), note(84)}, 0.6f, held)});
}

// A breath of noise, then a voiced glide upward with a brighter formant above it.
engine::ClipPtr hey() {
  const Envelope vowel{0.01f, 0.05f, 0.7f, 0.08f};
  return engine::synth::concat(
      "Hey",
      {engine::synth::noiseBurst("", 0.04f, 11u, voice(Wave::Sine, 0.25f, {0.005f, 0.01f, 0.8f, 0.01f}), 0.35f),
       engine::synth::mix("", {engine::synth::sweep("", 190.0f, 290.0f, 0.2f, voice(Wave::Saw, 0.35f, vowel)),
                               engine::synth::sweep("", 700.0f, 1900.0f, 0.2f, voice(Wave::Sine, 0.2f, vowel))})});
}

engine::ClipPtr pop() {
  return engine::synth::mix(
      "Pop", {engine::synth::sweep("", 280.0f, 1300.0f, 0.07f, voice(Wave::Sine, 0.6f, {0.001f, 0.02f, 0.5f, 0.04f})),
              engine::synth::noiseBurst("", 0.02f, 3u, voice(Wave::Sine, 0.3f, {0.001f, 0.005f, 0.3f, 0.01f}))});
}

engine::ClipPtr boyBeep() {
  return engine::synth::tone("Boy", 880.0f, 0.15f, voice(Wave::Square, 0.25f, {0.003f, 0.02f, 0.8f, 0.03f}));
}

// One line of the music: (MIDI note or 0 for a rest, length in beats).
struct Step {
  int midi;
  float beats;
};

engine::ClipPtr line(const std::vector<Step>& steps, float beatSeconds, const Voice& v) {
  std::vector<engine::ClipPtr> parts;
  parts.reserve(steps.size());
  for (const Step& s : steps) {
    Voice part = v;
    if (s.midi == 0) part.amplitude = 0.0f;
    parts.push_back(engine::synth::tone("", s.midi == 0 ? 0.0f : note(s.midi), s.beats * beatSeconds, part));
  }
  return engine::synth::concat("", parts);
}

}  // namespace

std::vector<engine::ClipPtr> makeSlotClips() {
  return {diamond(), letter(), keyChime(), crash(), fanfare(), hey(), pop(), boyBeep()};
}

std::vector<engine::ClipPtr> makeShopClips() {
  // An item bought: a bright rising run and a held major chord.
  const Voice bell = voice(Wave::Triangle, 0.45f, {0.002f, 0.04f, 0.55f, 0.06f});
  const Voice held = voice(Wave::Triangle, 0.4f, {0.004f, 0.1f, 0.6f, 0.4f});
  engine::ClipPtr bought = engine::synth::concat(
      "Bought", {engine::synth::arpeggio("", {note(76), note(79), note(84), note(88)}, 0.07f, 1, bell),  // E5 G5 C6 E6
                 engine::synth::chord("", {note(84), note(88), note(91)}, 0.5f, held)});
  // A reward diamond lands: a short coin ding, two notes a fourth apart.
  const Voice coin = voice(Wave::Square, 0.22f, {0.001f, 0.02f, 0.5f, 0.08f});
  engine::ClipPtr ding = engine::synth::concat(
      "Coin", {engine::synth::tone("", note(83), 0.04f, coin), engine::synth::tone("", note(88), 0.12f, coin)});
  return {bought, ding};
}

engine::ClipPtr makeWordCompleteClip() {
  // Three quick notes up a major chord and a bright one held over them.
  const Voice pluck = voice(Wave::Triangle, 0.45f, {0.002f, 0.03f, 0.55f, 0.05f});
  const Voice held = voice(Wave::Sine, 0.5f, {0.003f, 0.08f, 0.5f, 0.3f});
  return engine::synth::concat(
      "Word", {engine::synth::arpeggio("", {note(79), note(83), note(86)}, 0.06f, 1, pluck),  // G5 B5 D6
               engine::synth::chord("", {note(86), note(91)}, 0.35f, held)});
}

engine::ClipPtr makeMenuMusic() {
  constexpr float kBeat = 0.3f;  // seconds: 200 beats a minute, a quick and light tune
  // Four bars of four beats each, C major: C - Am - F - G.
  const std::vector<Step> melody = {
      {72, 0.5f}, {76, 0.5f}, {79, 0.5f}, {76, 0.5f}, {77, 0.5f}, {76, 0.5f}, {74, 1.0f},  // bar 1
      {69, 0.5f}, {72, 0.5f}, {76, 0.5f}, {72, 0.5f}, {74, 0.5f}, {72, 0.5f}, {71, 1.0f},  // bar 2
      {65, 0.5f}, {69, 0.5f}, {72, 0.5f}, {69, 0.5f}, {74, 0.5f}, {72, 0.5f}, {69, 1.0f},  // bar 3
      {67, 0.5f}, {71, 0.5f}, {74, 0.5f}, {77, 0.5f}, {76, 0.5f}, {74, 0.5f}, {0, 1.0f},   // bar 4
  };
  const std::vector<Step> bass = {
      {48, 1.0f}, {55, 1.0f}, {48, 1.0f}, {55, 1.0f},  // C
      {45, 1.0f}, {52, 1.0f}, {45, 1.0f}, {52, 1.0f},  // Am
      {41, 1.0f}, {48, 1.0f}, {41, 1.0f}, {48, 1.0f},  // F
      {43, 1.0f}, {50, 1.0f}, {43, 1.0f}, {50, 1.0f},  // G
  };
  const engine::ClipPtr lead = line(melody, kBeat, voice(Wave::Triangle, 0.35f, {0.005f, 0.04f, 0.6f, 0.04f}));
  const engine::ClipPtr low = line(bass, kBeat, voice(Wave::Sine, 0.4f, {0.005f, 0.08f, 0.5f, 0.1f}));
  return engine::synth::mix("MenuMusic", {lead, low});
}

}  // namespace game
