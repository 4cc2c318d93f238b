/*
 * Checks a source's logical state and the sound it produces, and that the two agree. Rig builds a
 * runtime with one speaker; rt.frame() advances game time, while device.render() pulls mixed
 * samples without moving time(). The loopback tests measure pitch and level in those samples, and
 * the AudioState tests repeat on four device setups and look at state and counts alone. The
 * remaining tests cover copying, range checks, buffer lifetime and how clips treat bad or
 * mismatched data.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/audio/device.h"
#include "engine/audio/source.h"
#include "engine/audio/synth.h"
#include "engine/audio/tests/measure.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

using namespace engine;
using engine::audio_test::measuredFrequency;
using engine::audio_test::peak;

namespace {

// A flat tone: no envelope to skew the level or the first crossings.
ClipPtr flatTone(const char* name, float hz, float seconds) {
  synth::Voice voice;
  voice.envelope = {0.0f, 0.0f, 1.0f, 0.0f};
  // Half level leaves room to tell one tone from silence (above 0.3) and from two tones summed
  // (below 0.55).
  voice.amplitude = 0.5f;
  return synth::tone(name, hz, seconds, voice);
}

// The level once a change has settled: OpenAL ramps a gain change over the
// block it mixes next, so the first small block is left out.
float settledPeak(AudioDevice& device) {
  // This render's result is thrown away on purpose; it only carries the mixer past the ramp.
  device.render(960);
  return peak(device.render(2400));
}

// A runtime with one scene holding one speaker; `backend` empty installs no
// device, leaving the source to find (make) one itself.
struct Rig {
  Runtime rt;
  AudioSource* source = nullptr;
  SceneObject* speaker = nullptr;

  // The device goes in before the scene loads, so the source finds it when it is enabled. The
  // builder captures this and fills both pointers during loadScene, so a Rig must stay where it
  // was constructed.
  explicit Rig(std::optional<AudioBackend> backend) {
    if (backend) AudioDevice::install(rt, *backend);
    rt.registerScene("S", [this](Scene& s) {
      speaker = &s.createObject("Speaker");
      source = &speaker->addComponent<AudioSource>();
    });
    rt.loadScene("S");
  }
  AudioDevice& device() { return rt.get<AudioDevice>(); }
  // Frames of 0.1 s until the source stops; -1 if it still plays after `limit`.
  int framesUntilStopped(int limit = 100) {
    // Counting from 1 makes the result the number of frames run, including the one in which the
    // source stopped.
    for (int frame = 1; frame <= limit; ++frame) {
      rt.frame(0.1f);
      if (!source->isPlaying()) return frame;
    }
    return -1;
  }
};

TEST(AudioLoopback, SoundsAtThePitchSet) {
  Rig rig(AudioBackend::Loopback);
  // Fatal, because no other backend would give samples to measure.
  ASSERT_EQ(rig.device().backend(), AudioBackend::Loopback);
  const int rate = rig.device().outputRate();
  // Three seconds outlast each measurement: even at pitch 2 the clip sounds for 1.5 s, and only a
  // quarter second is rendered.
  rig.source->setClip(flatTone("a440", 440.0f, 3.0f));
  struct Case {
    float pitch;
    double hz;
  };
  for (Case c : {Case{0.5f, 220.0}, Case{1.0f, 440.0}, Case{1.5f, 660.0}, Case{2.0f, 880.0}}) {
    SCOPED_TRACE(c.pitch);
    rig.source->setPitch(c.pitch);
    rig.source->play();
    // A quarter second holds about 55 periods at 220 Hz, enough for the 0.2% tolerance below.
    std::vector<float> out = rig.device().render(static_cast<std::size_t>(rate) / 4);
    EXPECT_NEAR(measuredFrequency(out, rate), c.hz, c.hz * 0.002);
    EXPECT_GT(peak(out), 0.3f);
  }
  // A pitch change reaches a clip already sounding.
  rig.source->setPitch(1.0f);
  rig.source->play();
  // Renders a little first so that the clip is already sounding; no play() follows the pitch
  // change, so the device must apply it to the running voice.
  rig.device().render(rate / 10);
  rig.source->setPitch(2.0f);
  EXPECT_NEAR(measuredFrequency(rig.device().render(rate / 4), rate), 880.0, 2.0);
}

TEST(AudioLoopback, VolumeAndMuteApplyAtOnceAndMuteKeepsPlaying) {
  Rig rig(AudioBackend::Loopback);
  const int rate = rig.device().outputRate();
  rig.source->setClip(flatTone("a440", 440.0f, 3.0f));
  rig.source->play();
  // The reference level is measured, so the later checks compare ratios and do not depend on the
  // mixer's overall gain.
  const float full = peak(rig.device().render(rate / 10));
  rig.source->setVolume(0.5f);
  EXPECT_NEAR(settledPeak(rig.device()), full * 0.5f, full * 0.02f);
  rig.source->setMute(true);
  EXPECT_LT(settledPeak(rig.device()), 1e-4f);
  EXPECT_TRUE(rig.source->isPlaying());
  // A frame must pass as well, since the state only advances there and a muted clip must not be
  // ended by it.
  rig.rt.frame(0.1f);
  EXPECT_TRUE(rig.source->isPlaying());
  rig.source->setMute(false);
  // Back to half level, not full: muting leaves the volume setting untouched.
  EXPECT_NEAR(settledPeak(rig.device()), full * 0.5f, full * 0.02f);
}

TEST(AudioLoopback, ANewPlayCutsTheOldOne) {
  Rig rig(AudioBackend::Loopback);
  const int rate = rig.device().outputRate();
  rig.source->setClip(flatTone("a440", 440.0f, 3.0f));
  rig.source->play();
  rig.device().render(rate / 10);
  for (int frame = 0; frame < 3; ++frame) rig.rt.frame(0.1f);
  // Three frames of 0.1 s give 0.3; the tenth of a second rendered above does not count.
  EXPECT_NEAR(rig.source->time(), 0.3, 1e-6);

  rig.source->setClip(flatTone("e660", 660.0f, 3.0f));
  EXPECT_FALSE(rig.source->isPlaying());  // a new clip stops the old one
  rig.source->play();
  EXPECT_EQ(rig.source->time(), 0.0);
  std::vector<float> out = rig.device().render(rate / 4);
  EXPECT_NEAR(measuredFrequency(out, rate), 660.0, 1.5);
  EXPECT_LT(peak(out), 0.55f);  // one tone of level 0.5, not two summed

  // The same clip again starts over.
  rig.rt.frame(0.1f);
  // The frame before this moved the position off 0, otherwise the check for a restart would prove
  // nothing.
  rig.source->play();
  EXPECT_EQ(rig.source->time(), 0.0);
  EXPECT_NEAR(measuredFrequency(rig.device().render(rate / 4), rate), 660.0, 1.5);
}

TEST(AudioLoopback, PausesHoldTheSoundAndThePosition) {
  Rig rig(AudioBackend::Loopback);
  AudioDevice& device = rig.device();
  const int rate = device.outputRate();
  rig.source->setClip(flatTone("a440", 440.0f, 3.0f));
  rig.source->play();
  rig.rt.frame(0.1f);

  rig.source->pause();
  EXPECT_FALSE(rig.source->isPlaying());
  EXPECT_TRUE(rig.source->isPaused());
  EXPECT_LT(settledPeak(device), 1e-4f);
  rig.rt.frame(0.1f);
  // Still 0.1 although another frame ran: a paused source does not advance. After unpause() the
  // next frame brings it to 0.2.
  EXPECT_NEAR(rig.source->time(), 0.1, 1e-6);
  rig.source->unpause();
  EXPECT_GT(peak(device.render(rate / 10)), 0.3f);
  rig.rt.frame(0.1f);
  EXPECT_NEAR(rig.source->time(), 0.2, 1e-6);

  // The whole output, as when the app goes to the background.
  device.pauseAll();
  // pauseAll() leaves the source's own state at playing, yet both sound and position stand still:
  // the next frame keeps time() at 0.2.
  EXPECT_TRUE(rig.source->isPlaying());
  EXPECT_LT(settledPeak(device), 1e-4f);
  rig.rt.frame(0.1f);
  EXPECT_NEAR(rig.source->time(), 0.2, 1e-6);
  // play() is accepted during the pause and resets the position to 0, but stays silent until
  // resumeAll().
  rig.source->play();  // waits for the resume
  EXPECT_LT(peak(device.render(rate / 10)), 1e-4f);
  device.resumeAll();
  EXPECT_GT(peak(device.render(rate / 10)), 0.3f);
  rig.rt.frame(0.1f);
  // One frame after the restart gives 0.1; had play() been ignored, the position would have gone
  // on from 0.2 to 0.3.
  EXPECT_NEAR(rig.source->time(), 0.1, 1e-6);
}

TEST(AudioLoopback, ALaterDeviceTakesOverLiveSources) {
  Rig rig(std::nullopt);
  rig.source->setClip(flatTone("a440", 440.0f, 3.0f));
  rig.source->setLoop(true);
  rig.source->play();
  // No device was installed, yet the runtime has one by now, with the null backend.
  EXPECT_EQ(rig.device().backend(), AudioBackend::Null);
  rig.rt.frame(0.1f);

  AudioDevice& loopback = AudioDevice::install(rig.rt, AudioBackend::Loopback);
  EXPECT_EQ(&rig.device(), &loopback);
  // The live source moves to the new device without being disabled and enabled again, and without
  // a second play().
  EXPECT_EQ(loopback.sourceCount(), 1u);
  EXPECT_TRUE(rig.source->isPlaying());
  const int rate = loopback.outputRate();
  EXPECT_NEAR(measuredFrequency(loopback.render(rate / 4), rate), 440.0, 1.0);
  rig.rt.frame(0.1f);
  // 0.1 s passed on the first device and 0.1 s on the second, so the position survives the
  // handover.
  EXPECT_NEAR(rig.source->time(), 0.2, 1e-6);
}

// The logical state is the same whatever the backend, and with no device set
// up at all.
class AudioState : public testing::TestWithParam<std::optional<AudioBackend>> {};

TEST_P(AudioState, AClipEndsAfterItsLengthOverThePitch) {
  Rig rig(GetParam());
  EXPECT_EQ(rig.device().backend(), GetParam().value_or(AudioBackend::Null));
  rig.source->setClip(flatTone("half", 440.0f, 0.5f));
  struct Case {
    float pitch;
    bool mute;
    int frames;  // of 0.1 s until the source stops
  };
  // A frame moves the 0.5 s clip on by 0.1 * pitch. At pitch 2 two frames reach 0.4, so the third
  // ends it; at 1.5 three reach 0.45, so it takes a fourth. Muting changes nothing.
  for (Case c :
       {Case{1.0f, false, 5}, Case{2.0f, false, 3}, Case{0.5f, false, 10}, Case{1.5f, true, 4}, Case{1.0f, true, 5}}) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " mute " << c.mute);
    rig.source->setPitch(c.pitch);
    rig.source->setMute(c.mute);
    rig.source->play();
    EXPECT_TRUE(rig.source->isPlaying());
    EXPECT_EQ(rig.framesUntilStopped(), c.frames);
    // Running out resets the position, just as a fresh play() does.
    EXPECT_EQ(rig.source->time(), 0.0);
  }
  // A pitch change midway: 0.2 s at pitch 1, then 0.2 s of clip per frame.
  rig.source->setPitch(1.0f);
  rig.source->play();
  rig.rt.frame(0.1f);
  rig.rt.frame(0.1f);
  rig.source->setPitch(2.0f);
  // From 0.2 the first frame reaches 0.4 and the second passes 0.5.
  EXPECT_EQ(rig.framesUntilStopped(), 2);
}

TEST_P(AudioState, LoopsWrapAndDisablingStops) {
  Rig rig(GetParam());
  rig.source->setClip(flatTone("half", 440.0f, 0.5f));
  rig.source->setLoop(true);
  rig.source->play();
  // 1.2 s through a 0.5 s loop wraps twice and leaves 0.2.
  for (int frame = 0; frame < 12; ++frame) rig.rt.frame(0.1f);
  EXPECT_TRUE(rig.source->isPlaying());
  EXPECT_NEAR(rig.source->time(), 0.2, 1e-6);

  rig.source->setEnabled(false);
  EXPECT_FALSE(rig.source->isPlaying());
  debug::Capture log;
  rig.source->play();
  EXPECT_FALSE(rig.source->isPlaying());
  EXPECT_TRUE(log.contains("not active and enabled"));
  rig.source->setEnabled(true);
  EXPECT_FALSE(rig.source->isPlaying());  // no resume on enable

  // Started again so that the deactivation below has something to stop.
  rig.source->play();
  rig.speaker->setActive(false);
  EXPECT_FALSE(rig.source->isPlaying());
  // A source counts only while it is enabled on an active object; reactivating registers it once
  // more but does not start it.
  EXPECT_EQ(rig.device().sourceCount(), 0u);
  rig.speaker->setActive(true);
  EXPECT_EQ(rig.device().sourceCount(), 1u);
  rig.source->play();
  EXPECT_TRUE(rig.source->isPlaying());
  // Destroyed while playing: the source has to leave the device's list as well. Nothing reads
  // rig.source after this.
  rig.speaker->destroyImmediate();
  EXPECT_EQ(rig.device().sourceCount(), 0u);
}

TEST_P(AudioState, ADeferredClipKeepsTimeAndIsRenderedOnceOnlyForADeviceThatSounds) {
  Rig rig(GetParam());
  int renders = 0;
  // 22050 samples at 44100 Hz declare 0.5 s, which is all the timing needs; the counter shows
  // whether the samples were ever asked for.
  rig.source->setClip(makeDeferredClip("later", 22050, 44100, [&] {
    ++renders;
    return std::vector<float>(22050, 0.25f);
  }));
  rig.device().prepare(rig.source->clip());
  // The null backend never needs samples, so it must not render them; the others render once,
  // already in prepare().
  const int sounding = rig.device().backend() == AudioBackend::Null ? 0 : 1;
  EXPECT_EQ(renders, sounding);
  for (int play = 0; play < 2; ++play) {
    rig.source->play();
    EXPECT_EQ(rig.framesUntilStopped(), 5);
  }
  // Two full plays add no further render.
  EXPECT_EQ(renders, sounding);
}

INSTANTIATE_TEST_SUITE_P(Backends, AudioState,
                         testing::Values(std::nullopt, std::optional(AudioBackend::Null),
                                         std::optional(AudioBackend::System), std::optional(AudioBackend::Loopback)),
                         [](const testing::TestParamInfo<std::optional<AudioBackend>>& info) {
                           // Test names must be unique within the suite, so the setup without a
                           // device needs a name that no backend has.
                           return std::string(info.param ? toString(*info.param) : "none");
                         });

TEST(AudioSource, CopiesKeepSettingsNotPlayingState) {
  Rig rig(AudioBackend::Null);
  ClipPtr clip = flatTone("half", 440.0f, 0.5f);
  rig.source->setClip(clip);
  rig.source->setPitch(1.25f);
  rig.source->setVolume(0.4f);
  rig.source->setMute(true);
  rig.source->setLoop(true);
  // Playing before the copy is made, so a twin that is stopped shows that the state was left
  // behind.
  rig.source->play();
  SceneObject& copy = rig.rt.instantiate(*rig.speaker);
  auto* twin = copy.getComponent<AudioSource>();
  ASSERT_NE(twin, nullptr);
  // The same pointer: copies share the clip and do not duplicate its samples.
  EXPECT_EQ(twin->clip(), clip);
  EXPECT_EQ(twin->pitch(), 1.25f);
  EXPECT_EQ(twin->volume(), 0.4f);
  EXPECT_TRUE(twin->mute());
  EXPECT_TRUE(twin->loop());
  EXPECT_FALSE(twin->isPlaying());
  // The copy registers with the device on its own, next to the original.
  EXPECT_EQ(rig.device().sourceCount(), 2u);
}

TEST(AudioSource, BadValuesAreLoggedAndKeptInRange) {
  Rig rig(AudioBackend::Null);
  debug::Capture log;
  rig.source->play();
  EXPECT_TRUE(log.contains("play() with no clip"));
  EXPECT_FALSE(rig.source->isPlaying());

  rig.source->setPitch(-1.0f);
  EXPECT_EQ(rig.source->pitch(), 0.0f);
  rig.source->setPitch(1.5f);
  rig.source->setPitch(std::nanf(""));
  EXPECT_EQ(rig.source->pitch(), 1.5f);
  rig.source->setPitch(10.0f);
  EXPECT_EQ(rig.source->pitch(), AudioSource::kMaxPitch);
  rig.source->setVolume(2.0f);
  EXPECT_EQ(rig.source->volume(), 1.0f);
  // One line each for the missing clip, pitch -1, NaN, pitch 10 and volume 2; the valid pitch 1.5
  // logs nothing.
  EXPECT_EQ(log.lines().size(), 5u);

  // Pitch 0 holds a clip where it is.
  rig.source->setClip(flatTone("half", 440.0f, 0.5f));
  rig.source->setPitch(0.0f);
  rig.source->play();
  // At pitch 0 each frame adds nothing, so the source is still playing after all 20 frames.
  EXPECT_EQ(rig.framesUntilStopped(20), -1);
  EXPECT_EQ(rig.source->time(), 0.0);

  // An empty clip ends on the first frame.
  rig.source->setClip(makeClip("empty", {}, 44100));
  rig.source->setPitch(1.0f);
  rig.source->play();
  EXPECT_EQ(rig.framesUntilStopped(), 1);
}

TEST(AudioDevice, BuffersAreSharedAndFreedWithTheirClips) {
  Rig rig(AudioBackend::Loopback);
  rig.source->setClip(flatTone("a", 440.0f, 0.2f));
  // The second source gets the very same clip pointer, which is what lets the device share one
  // buffer.
  auto& other = rig.speaker->scene()->createObject("Other").addComponent<AudioSource>(rig.source->clip());
  rig.source->play();
  other.play();
  EXPECT_EQ(rig.device().bufferCount(), 1u);
  rig.source->setClip(flatTone("b", 660.0f, 0.2f));
  rig.source->play();
  // Clip "a" is still held by the other source, so both buffers exist.
  EXPECT_EQ(rig.device().bufferCount(), 2u);
  other.setClip(nullptr);
  // Clip "a" is gone; its buffer goes at the next collection.
  for (int frame = 0; frame < 240; ++frame) rig.rt.frame(1.0f / 60.0f);
  EXPECT_EQ(rig.device().bufferCount(), 1u);
}

TEST(AudioClip, BadSampleRateGivesAnEmptyClip) {
  debug::Capture log;
  // A rate of 0 would make the length a division by zero, so the clip drops its samples and
  // reports length 0.
  AudioClip clip("broken", std::vector<float>{0.1f, 0.2f}, 0);
  EXPECT_EQ(clip.sampleCount(), 0u);
  EXPECT_EQ(clip.length(), 0.0);
  EXPECT_TRUE(log.contains("sample rate 0"));
  AudioClip pcm("pcm", std::vector<std::int16_t>{-32768, 0, 16384}, 8000);
  // 16-bit samples are divided by 32768, so -32768 gives exactly -1 and 16384 gives 0.5.
  EXPECT_EQ(pcm.samples(), (std::vector<float>{-1.0f, 0.0f, 0.5f}));
  EXPECT_NEAR(pcm.length(), 3.0 / 8000, 1e-12);
}

TEST(AudioClip, ADeferredClipKeepsTheLengthItDeclared) {
  debug::Capture log;
  AudioClip shortOne("short", 4, 8000, [] { return std::vector<float>{0.5f, 2.0f}; });
  EXPECT_EQ(shortOne.sampleCount(), 4u);
  // An empty log here shows that asking for the count did not render the clip.
  EXPECT_TRUE(log.lines().empty());
  // The 2.0 is limited to 1.0 and the two absent samples are filled with silence.
  EXPECT_EQ(shortOne.samples(), (std::vector<float>{0.5f, 1.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(log.contains("rendered 2 samples, not 4"));
  AudioClip longOne("long", 1, 8000, [] { return std::vector<float>{0.5f, 0.5f}; });
  // Surplus samples are cut, so the length known before rendering still holds.
  EXPECT_EQ(longOne.samples().size(), 1u);
  // An invalid rate overrides the declared count of 4.
  AudioClip broken("broken", 4, 0, [] { return std::vector<float>(4, 0.5f); });
  EXPECT_EQ(broken.sampleCount(), 0u);
  EXPECT_TRUE(broken.samples().empty());
}

}  // namespace
