/*
 * Moves the attached sources on by game time and, when an OpenAL context is open, mirrors each
 * onto an OpenAL source (its voice) that plays a buffer shared by all users of the clip. Sources
 * change their own state first and then call in here, where bind() decides whether there is
 * anything to mirror; on the null backend it returns false and only the logical state remains.
 * Voices are made on a source's first start, buffers on a clip's first start or prepare(), and
 * collectBuffers() frees the buffers of clips that have died.
 */
#include "engine/audio/device.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#endif

#include <algorithm>

#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {

namespace {
// Buffers of clips that are gone are freed every so many updates.
constexpr std::uint64_t kCollectEvery = 120;

// alGetError() also clears the error it returns, so a failure seen here may come from any OpenAL
// call since the last check.
bool alFailed(const char* what) {
  ALenum e = alGetError();
  if (e == AL_NO_ERROR) return false;
  debug::error(std::string("audio: ") + what + " failed (OpenAL error " + std::to_string(e) + ")");
  return true;
}
}  // namespace

const char* toString(AudioBackend backend) {
  switch (backend) {
    case AudioBackend::System:
      return "system";
    case AudioBackend::Loopback:
      return "loopback";
    case AudioBackend::Null:
      return "null";
  }
  return "?";
}

struct AudioDevice::Openal {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  int channels = 1;
#ifdef ALC_SOFT_loopback
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
#endif
};

// al_ is set only once both device and context are open, so a null al_ is what marks a device
// without sound. backend_ drops to Null in that case while requested_ keeps what was asked for.
AudioDevice::AudioDevice(AudioBackend backend) : requested_(backend), backend_(backend) {
  if (backend == AudioBackend::System) {
    ALCdevice* device = alcOpenDevice(nullptr);
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    if (context) {
      al_ = std::make_unique<Openal>();
      al_->device = device;
      al_->context = context;
    } else {
      // al_ does not own the device yet, so one without a context must be closed here.
      if (device) alcCloseDevice(device);
      debug::warning("audio: no sound device could be opened; running without sound");
      backend_ = AudioBackend::Null;
    }
  } else if (backend == AudioBackend::Loopback) {
#ifdef ALC_SOFT_loopback
    auto open =
        alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")
            ? reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"))
            : nullptr;
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    // The extension's functions are looked up at run time; the device is opened only if all three
    // were found.
    ALCdevice* device = open && supported && render ? open(nullptr) : nullptr;
    ALCcontext* context = nullptr;
    int channels = 1;
    if (device) {
      // Mono is preferred because render() returns mono; with a stereo mix it picks out one
      // channel.
      ALCint layout = ALC_MONO_SOFT;
      if (!supported(device, kLoopbackRate, ALC_MONO_SOFT, ALC_FLOAT_SOFT)) {
        layout = ALC_STEREO_SOFT;
        channels = 2;
      }
      std::vector<ALCint> attributes{ALC_FORMAT_CHANNELS_SOFT, layout,        ALC_FORMAT_TYPE_SOFT,
                                     ALC_FLOAT_SOFT,           ALC_FREQUENCY, kLoopbackRate};
#ifdef ALC_HRTF_SOFT
      attributes.insert(attributes.end(), {ALC_HRTF_SOFT, ALC_FALSE});
#endif
#ifdef ALC_OUTPUT_LIMITER_SOFT
      attributes.insert(attributes.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
#endif
      // OpenAL reads the attributes as key and value pairs up to a terminating 0.
      attributes.push_back(0);
      context = alcCreateContext(device, attributes.data());
      if (!context) alcCloseDevice(device);
    }
    if (context) {
      al_ = std::make_unique<Openal>();
      al_->device = device;
      al_->context = context;
      al_->channels = channels;
      al_->renderSamples = render;
    }
#endif
    // Also reached when the headers lack the loopback extension, as the block above is then left
    // out.
    if (!al_) {
      debug::error("audio: the OpenAL loopback device is not available; running without sound");
      backend_ = AudioBackend::Null;
    }
  }
  if (al_) {
    bind();
    // Drops any error left from setup so that the first alFailed() does not report it as its own.
    alGetError();
  }
}

// The order matters: OpenAL refuses to delete a buffer still attached to a source, and to close a
// device that still has a context. Sources can outlive the device, so their device_ is cleared to
// keep them from calling back into it.
AudioDevice::~AudioDevice() {
  const bool bound = bind();
  for (AudioSource* source : sources_) {
    if (bound && source->voice_) alDeleteSources(1, &source->voice_);
    source->voice_ = 0;
    source->voiceClip_.reset();
    source->device_ = nullptr;
  }
  sources_.clear();
  for (auto& [id, buffer] : buffers_) {
    if (bound && buffer.name) alDeleteBuffers(1, &buffer.name);
  }
  buffers_.clear();
  if (al_) {
    if (alcGetCurrentContext() == al_->context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(al_->context);
    alcCloseDevice(al_->device);
  }
}

AudioDevice& AudioDevice::install(Runtime& runtime, AudioBackend backend) {
  auto device = std::make_shared<AudioDevice>(backend);
  if (AudioDevice* old = runtime.find<AudioDevice>()) {
    // A copy, because detach() erases from old->sources_ during the loop.
    std::vector<AudioSource*> moving = old->sources_;
    for (AudioSource* source : moving) {
      old->detach(*source);
      device->attach(*source);
      if (!source->isPlaying() && !source->isPaused()) continue;
      // started() plays from the beginning, so the voice is then moved to the source's own
      // position. A source paused at 1.5 s is started, set to 1.5 s and paused again; detach() and
      // attach() leave its state and time alone.
      device->started(*source);
      if (source->voice_ && device->bind()) {
        alSourcef(source->voice_, AL_SEC_OFFSET, static_cast<float>(source->time_));
        if (source->isPaused()) alSourcePause(source->voice_);
      }
    }
  }
  runtime.provide<AudioDevice>(device);
  // A strong reference would keep a replaced device alive in the stage; with a weak one the
  // callback does nothing once the device is gone.
  std::weak_ptr<AudioDevice> weak = device;
  runtime.addStage(Stage::Render, [weak](float dt) {
    if (auto d = weak.lock()) d->update(dt);
  });
  return *device;
}

AudioDevice& AudioDevice::of(Runtime& runtime) {
  if (AudioDevice* device = runtime.find<AudioDevice>()) return *device;
  return install(runtime, AudioBackend::Null);
}

// Makes this device's context current, since OpenAL calls act on whichever context is current and
// several devices may exist. Returns false when there is no context, and callers must then make no
// OpenAL calls.
bool AudioDevice::bind() {
  if (!al_) return false;
  if (alcGetCurrentContext() != al_->context) alcMakeContextCurrent(al_->context);
  return true;
}

void AudioDevice::update(float dt) {
  if (!pausedAll_ && dt > 0.0f) {
    for (std::size_t i = 0; i < sources_.size(); ++i) sources_[i]->advance(dt);
  }
  // Counts while paused too, so buffers of dropped clips are still freed, on updates 120, 240 and
  // so on.
  if (++updates_ % kCollectEvery == 0) collectBuffers();
}

void AudioDevice::collectBuffers() {
  const bool bound = bind();
  for (auto it = buffers_.begin(); it != buffers_.end();) {
    if (!it->second.clip.expired()) {
      ++it;
      continue;
    }
    // No voice holds it: a voice keeps its clip alive (AudioSource::voiceClip_).
    if (bound && it->second.name) alDeleteBuffers(1, &it->second.name);
    it = buffers_.erase(it);
  }
}

void AudioDevice::pauseAll() {
  if (pausedAll_) return;
  pausedAll_ = true;
  if (!bind()) return;
  for (AudioSource* source : sources_) {
    // The source's own state stays Playing, which is how resumeAll() tells it from one the game
    // paused itself.
    if (source->voice_ && source->isPlaying()) alSourcePause(source->voice_);
  }
}

void AudioDevice::resumeAll() {
  if (!pausedAll_) return;
  // Must be cleared before the loop, because unpaused() returns early while it is set.
  pausedAll_ = false;
  for (AudioSource* source : sources_) {
    if (source->isPlaying()) unpaused(*source);
  }
}

std::vector<float> AudioDevice::render(std::size_t frames) {
  std::vector<float> out;
#ifdef ALC_SOFT_loopback
  if (backend_ != AudioBackend::Loopback || !bind() || frames == 0) return out;
  std::vector<float> mixed(frames * static_cast<std::size_t>(al_->channels));
  al_->renderSamples(al_->device, mixed.data(), static_cast<ALCsizei>(frames));
  if (al_->channels == 1) return mixed;
  out.resize(frames);
  // Stereo frames are interleaved, so indices 0, 2, 4 are the first channel of frames 0, 1, 2.
  for (std::size_t i = 0; i < frames; ++i) out[i] = mixed[i * 2];
#else
  (void)frames;
#endif
  return out;
}

void AudioDevice::attach(AudioSource& source) {
  if (source.device_ == this) return;
  if (source.device_) source.device_->detach(source);
  sources_.push_back(&source);
  source.device_ = this;
}

// Leaves the source's state and time untouched, so install() can carry them to another device.
void AudioDevice::detach(AudioSource& source) {
  if (source.voice_ && bind()) alDeleteSources(1, &source.voice_);
  source.voice_ = 0;
  source.voiceClip_.reset();
  source.device_ = nullptr;
  sources_.erase(std::remove(sources_.begin(), sources_.end(), &source), sources_.end());
}

unsigned AudioDevice::voiceFor(AudioSource& source) {
  if (source.voice_) return source.voice_;
  ALuint voice = 0;
  alGenSources(1, &voice);
  if (alFailed("creating a source")) return 0;
  // Placed at the listener with no distance falloff, so the listener's position does not change
  // the volume.
  alSourcei(voice, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(voice, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSourcef(voice, AL_ROLLOFF_FACTOR, 0.0f);
  source.voice_ = voice;
  return voice;
}

void AudioDevice::prepare(const ClipPtr& clip) {
  if (clip && bind()) bufferFor(clip);
}

unsigned AudioDevice::bufferFor(const ClipPtr& clip) {
  auto it = buffers_.find(clip->id());
  if (it != buffers_.end()) return it->second.name;
  ALuint name = 0;
  if (clip->sampleCount() > 0) {
    alGenBuffers(1, &name);
    if (alFailed("creating a buffer")) {
      name = 0;
    } else {
      const std::vector<std::int16_t> pcm = clip->pcm16();
      alBufferData(name, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)),
                   clip->sampleRate());
      if (alFailed(("uploading clip '" + clip->name() + "'").c_str())) {
        alDeleteBuffers(1, &name);
        name = 0;
      }
    }
  }
  // A name of 0, for an empty clip or a failed upload, is stored as well, so later plays neither
  // retry nor log the error again.
  buffers_[clip->id()] = Buffer{clip, name};
  return name;
}

void AudioDevice::applySettings(AudioSource& source) {
  alSourcef(source.voice_, AL_PITCH, source.pitch_);
  // Muting only sets the gain to 0; the voice keeps running, so unmuting picks up at the current
  // position.
  alSourcef(source.voice_, AL_GAIN, source.mute_ ? 0.0f : source.volume_);
  alSourcei(source.voice_, AL_LOOPING, source.loop_ ? AL_TRUE : AL_FALSE);
}

void AudioDevice::started(AudioSource& source) {
  if (!bind()) return;
  ALuint voice = voiceFor(source);
  if (!voice) return;
  // clip_ is not null here: play() refuses to start without a clip, and setClip() stops the source
  // before changing it.
  const ALuint buffer = bufferFor(source.clip_);
  // OpenAL rejects a new buffer on a playing or paused source, so the voice is stopped first.
  alSourceStop(voice);
  alSourcei(voice, AL_BUFFER, static_cast<ALint>(buffer));
  source.voiceClip_ = source.clip_;
  applySettings(source);
  // During pauseAll() the voice is left unstarted; resumeAll() later finds it not paused and
  // starts it at time_.
  if (!pausedAll_ && buffer) alSourcePlay(voice);
  alFailed("starting a source");
}

void AudioDevice::stopped(AudioSource& source) {
  // The buffer is let go so that a clip the game drops can be freed.
  if (source.voice_ && bind()) {
    alSourceStop(source.voice_);
    alSourcei(source.voice_, AL_BUFFER, 0);
  }
  source.voiceClip_.reset();
}

void AudioDevice::paused(AudioSource& source) {
  if (source.voice_ && bind()) alSourcePause(source.voice_);
}

void AudioDevice::unpaused(AudioSource& source) {
  if (pausedAll_ || !source.voice_ || !bind()) return;
  ALint state = AL_STOPPED;
  alGetSourcei(source.voice_, AL_SOURCE_STATE, &state);
  // A voice that ran out before the game's clock said so starts again where
  // the source is.
  if (state != AL_PAUSED) alSourcef(source.voice_, AL_SEC_OFFSET, static_cast<float>(source.time_));
  alSourcePlay(source.voice_);
  // Drops errors from the seek, such as an offset past the buffer's end, so they are not blamed on
  // a later call.
  alGetError();
}

void AudioDevice::settingsChanged(AudioSource& source) {
  if (source.voice_ && bind()) applySettings(source);
}

}  // namespace engine
