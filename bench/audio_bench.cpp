// Audio: the per-frame cost of advancing sources, and the cost of one effect
// play (clip, pitch, start) on a mixing device.
#include <benchmark/benchmark.h>

#include "engine/audio/device.h"
#include "engine/audio/source.h"
#include "engine/audio/synth.h"
#include "engine/core/runtime.h"

using namespace engine;

namespace {

// Loading the scene in the constructor fills `sources`, so a benchmark can use them straight away.
// The scene builder holds the constructor's `count` by reference, which is why the load has to
// happen before the constructor returns.
struct AudioBenchRig {
  Runtime rt;
  AudioDevice* device;
  std::vector<AudioSource*> sources;
  AudioBenchRig(AudioBackend backend, int count) {
    device = &AudioDevice::install(rt, backend);
    rt.registerScene("S", [&](Scene& s) {
      for (int i = 0; i < count; ++i) sources.push_back(&s.createObject("Speaker").addComponent<AudioSource>());
    });
    rt.loadScene("S");
  }
};

void BM_AudioUpdate(benchmark::State& state) {
  AudioBenchRig rig(AudioBackend::Null, static_cast<int>(state.range(0)));
  ClipPtr clip = synth::tone("loop", 440.0f, 1.0f);
  for (AudioSource* s : rig.sources) {
    s->setClip(clip);
    // Looping keeps the sources sounding however many updates run; otherwise later iterations
    // could time sources that had reached the clip's end.
    s->setLoop(true);
    s->play();
  }
  for (auto _ : state) rig.device->update(1.0f / 60.0f);
}
BENCHMARK(BM_AudioUpdate)->Arg(8)->Arg(256);

void BM_AudioEffectPlay(benchmark::State& state) {
  AudioBenchRig rig(static_cast<AudioBackend>(state.range(0)), 1);
  std::vector<ClipPtr> slots;
  // Eight tones from 300 to 720 Hz; taking them in turn makes each play swap the clip.
  for (int i = 0; i < 8; ++i) slots.push_back(synth::tone("slot", 300.0f + 60.0f * i, 0.3f));
  AudioSource& effects = *rig.sources.front();
  int slot = 0;
  for (auto _ : state) {
    const float p = effects.pitch();
    // The pitch climbs by 0.05 per play and returns to 1.0 once past 1.8, so it stays bounded in
    // long runs.
    effects.setPitch(p <= 1.8f ? p + 0.05f : 1.0f);
    effects.setClip(slots[slot]);
    effects.play();
    slot = (slot + 1) % 8;
  }
  state.SetLabel(toString(rig.device->backend()));
}
BENCHMARK(BM_AudioEffectPlay)->Arg(static_cast<int>(AudioBackend::Null))->Arg(static_cast<int>(AudioBackend::Loopback));

}  // namespace
