/*
 * Picks the icon's sprite anew in every frame from the mute state of the two sound channels.
 */
#include "game/hud/sound_icon.h"

#include "game/audio/audio.h"

namespace game {

void SoundIcon::onFrame() {
  auto* image = object().getComponent<engine::UiImage>();
  const Audio* audio = Audio::instante;
  if (!image || !audio) return;
  // A channel that is not set counts as silent.
  const auto sounding = [](const engine::Ref<engine::AudioSource>& channel) { return channel && !channel->mute(); };
  image->sprite = sounding(audio->audioSource) || sounding(audio->Music) ? on : off;
}

}  // namespace game
