/*
 * Calls the synth functions and inspects the resulting samples directly, with no runtime or
 * device. Pitch is measured from rising zero crossings, and the sweep and arpeggio tests use a
 * flat envelope so that level changes do not disturb it. Other tests follow the envelope by
 * hand-worked points, compare seeded noise, and check that joined clips line up sample by sample.
 * The last two hold the makers to their declared lengths and to one warning per bad argument.
 */
#include "engine/audio/synth.h"

#include <gtest/gtest.h>

#include "engine/audio/tests/measure.h"
#include "engine/core/log.h"

using namespace engine;
using engine::audio_test::measuredFrequency;
using engine::audio_test::peak;

namespace {

TEST(Synth, TonesHaveTheirFrequencyAndLengthForEveryWave) {
  for (synth::Wave wave : {synth::Wave::Sine, synth::Wave::Square, synth::Wave::Triangle, synth::Wave::Saw}) {
    SCOPED_TRACE(static_cast<int>(wave));
    synth::Voice voice;
    voice.wave = wave;
    ClipPtr clip = synth::tone("t", 523.25f, 0.4f, voice);
    // 0.4 s * 44100 = 17640 samples.
    EXPECT_EQ(clip->sampleCount(), 17640u);
    EXPECT_EQ(clip->sampleRate(), synth::kSampleRate);
    EXPECT_NEAR(measuredFrequency(clip->samples(), clip->sampleRate()), 523.25, 0.5);
    EXPECT_LE(peak(clip->samples()), voice.amplitude + 1e-6f);
    // The sustain level is only 0.7, so a peak above 0.9 of the amplitude has to come from the end
    // of the attack.
    EXPECT_GT(peak(clip->samples()), voice.amplitude * 0.9f);
    EXPECT_EQ(clip->samples().front(), 0.0f);  // the envelope starts from silence
  }
  EXPECT_FLOAT_EQ(synth::midiToFrequency(69), 440.0f);
  EXPECT_FLOAT_EQ(synth::midiToFrequency(81), 880.0f);
  EXPECT_FLOAT_EQ(synth::midiToFrequency(57), 220.0f);
}

TEST(Synth, EnvelopeShape) {
  // Over 1 s: attack until 0.1, decay to 0.5 until 0.2, hold until 0.8, then release.
  synth::Envelope env{0.1f, 0.1f, 0.5f, 0.2f};
  struct Case {
    float t;
    float level;
  };
  // 0.15 is halfway through the decay, 1 - 0.5 / 2 = 0.75; 0.9 is halfway through the release, 0.5
  // / 2 = 0.25. The end itself and negative times lie outside the sound and give 0.
  for (Case c : {Case{0.0f, 0.0f}, Case{0.05f, 0.5f}, Case{0.1f, 1.0f}, Case{0.15f, 0.75f}, Case{0.5f, 0.5f},
                 Case{0.9f, 0.25f}, Case{1.0f, 0.0f}, Case{-1.0f, 0.0f}}) {
    EXPECT_NEAR(env.at(c.t, 1.0f), c.level, 1e-5f) << c.t;
  }
  // Phases longer than the sound shrink in proportion (0.4 s into 0.2 s).
  EXPECT_NEAR(env.at(0.05f, 0.2f), 1.0f, 1e-5f);
  // With the phases halved, 0.075 is the middle of the decay and 0.15 the middle of the release.
  EXPECT_NEAR(env.at(0.075f, 0.2f), 0.75f, 1e-5f);
  EXPECT_NEAR(env.at(0.15f, 0.2f), 0.25f, 1e-5f);
}

TEST(Synth, SweepGlidesBetweenItsEnds) {
  synth::Voice voice;
  voice.envelope = {0.0f, 0.0f, 1.0f, 0.0f};
  ClipPtr clip = synth::sweep("s", 200.0f, 800.0f, 1.0f, voice);
  const int rate = clip->sampleRate();
  // Exponential: a quarter of the way in, 200 * 4^0.25 = 283 Hz.
  EXPECT_NEAR(measuredFrequency(clip->samples(), rate, 0, rate / 20), 200.0 * std::pow(4.0, 0.025), 6.0);
  // Each window is a twentieth of a second, and its average is compared with the frequency at its
  // middle: 0.25 here, 0.025 at the start and 0.975 at the end, where 800 * 4^-0.025 is about 773
  // Hz.
  EXPECT_NEAR(measuredFrequency(clip->samples(), rate, rate / 4 - rate / 40, rate / 4 + rate / 40), 283.0, 4.0);
  EXPECT_NEAR(measuredFrequency(clip->samples(), rate, rate - rate / 20), 800.0 * std::pow(4.0, -0.025), 20.0);
}

TEST(Synth, NoiseIsSeededAndBrightnessDullsIt) {
  ClipPtr a = synth::noiseBurst("n", 0.2f, 7);
  ClipPtr b = synth::noiseBurst("n", 0.2f, 7);
  ClipPtr c = synth::noiseBurst("n", 0.2f, 8);
  // Same seed as the first clip, so only the filter differs.
  ClipPtr dull = synth::noiseBurst("n", 0.2f, 7, {}, 0.05f);
  EXPECT_EQ(a->samples(), b->samples());
  EXPECT_NE(a->samples(), c->samples());
  EXPECT_LE(peak(a->samples()), 0.5f);
  EXPECT_GT(peak(a->samples()), 0.2f);
  // Counts sign changes; the low-pass removes fast swings, so duller noise changes sign less
  // often.
  auto crossings = [](const ClipPtr& clip) {
    int n = 0;
    for (std::size_t i = 1; i < clip->sampleCount(); ++i) n += (clip->samples()[i - 1] < 0) != (clip->samples()[i] < 0);
    return n;
  };
  EXPECT_LT(crossings(dull), crossings(a) / 3);
}

TEST(Synth, ChordsArpeggiosAndJoins) {
  ClipPtr triad = synth::chord("c", {261.63f, 329.63f, 392.0f}, 0.5f);
  EXPECT_EQ(triad->sampleCount(), 22050u);
  // Three notes at a third of the amplitude each cannot add up to more than 0.5.
  EXPECT_LE(peak(triad->samples()), 0.5f + 1e-6f);
  EXPECT_GT(peak(triad->samples()), 0.3f);

  synth::Voice voice;
  voice.envelope = {0.0f, 0.0f, 1.0f, 0.0f};
  ClipPtr arp = synth::arpeggio("a", {440.0f, 880.0f}, 0.1f, 3, voice);
  // Two notes in three cycles make six, each of 4410 samples.
  EXPECT_EQ(arp->sampleCount(), 6u * 4410u);
  EXPECT_NEAR(measuredFrequency(arp->samples(), 44100, 0, 4410), 440.0, 1.0);
  EXPECT_NEAR(measuredFrequency(arp->samples(), 44100, 4410, 8820), 880.0, 2.0);
  // The third note is the first of the second cycle, so 440 Hz returns.
  EXPECT_NEAR(measuredFrequency(arp->samples(), 44100, 8820, 13230), 440.0, 1.0);

  ClipPtr joined = synth::concat("j", {triad, arp});
  EXPECT_EQ(joined->sampleCount(), triad->sampleCount() + arp->sampleCount());
  EXPECT_EQ(joined->samples()[triad->sampleCount() + 5], arp->samples()[5]);
  ClipPtr summed = synth::mix("m", {triad, arp});
  // The arpeggio, at 26460 samples, is longer than the 22050 of the chord.
  EXPECT_EQ(summed->sampleCount(), arp->sampleCount());
  // Neither clip exceeds 0.5, so the plain sum holds without limiting.
  EXPECT_FLOAT_EQ(summed->samples()[100], triad->samples()[100] + arp->samples()[100]);

  debug::Capture log;
  ClipPtr odd = synth::tone("odd", 440.0f, 0.1f, synth::Voice{synth::Wave::Sine, {}, 0.5f, 22050});
  // The chord comes first and sets the rate, so the 22050 Hz clip is the one left out, and the
  // null entry is skipped too.
  ClipPtr partial = synth::concat("p", {triad, odd, nullptr});
  EXPECT_EQ(partial->sampleCount(), triad->sampleCount());
  EXPECT_EQ(log.count("synth 'p': part 'odd' is at 22050 Hz, not 44100; left out"), 1);
  EXPECT_TRUE(log.contains("part 2 is missing"));
}

TEST(Synth, EveryClipRendersTheLengthItDeclares) {
  // The lengths here do not come to whole samples: 0.1234 s is 5441.94, rounded to 5442. Declared
  // and rendered counts agree only if both round alike.
  const ClipPtr a = synth::tone("", 440.0f, 0.1234f);
  const ClipPtr b = synth::noiseBurst("", 0.05f, 3u);
  const std::vector<ClipPtr> clips = {
      a,
      b,
      synth::sweep("", 300.0f, 900.0f, 0.0777f),
      synth::chord("", {440.0f, 550.0f}, 0.0311f),
      synth::arpeggio("", {440.0f, 660.0f, 880.0f}, 0.0123f, 2),
      synth::concat("", {a, b}),
      synth::mix("", {a, b}),
  };
  // Capturing starts before the first samples() call, since a clip logs a length mismatch only
  // when it renders.
  debug::Capture log;
  for (const ClipPtr& clip : clips) EXPECT_EQ(clip->samples().size(), clip->sampleCount());
  EXPECT_FALSE(log.contains("rendered"));
}

TEST(Synth, BadArgumentsAreLoggedAndGiveSafeClips) {
  debug::Capture log;
  EXPECT_EQ(synth::tone("neg", 440.0f, -1.0f)->sampleCount(), 0u);
  EXPECT_EQ(synth::tone("nan", 440.0f, std::nanf(""))->sampleCount(), 0u);
  ClipPtr high = synth::tone("high", 1e6f, 0.1f);
  // Only the frequency was lowered; the length stays 0.1 s.
  EXPECT_EQ(high->sampleCount(), 4410u);
  EXPECT_EQ(synth::arpeggio("none", {440.0f}, 0.1f, 0)->sampleCount(), 4410u);
  // One line each for the negative length, the NaN length, the high frequency and the zero cycles.
  EXPECT_EQ(log.lines().size(), 4u);
  for (const auto& line : log.lines()) EXPECT_EQ(line.level, debug::Level::Warning);
}

}  // namespace
