#include "engine/analytics/social.h"

#include <memory>

#include "engine/core/runtime.h"

namespace engine {

SocialClient& SocialClient::of(Runtime& runtime) {
  if (SocialClient* client = runtime.find<SocialClient>()) return *client;
  auto recording = std::make_shared<RecordingSocial>();
  runtime.provide<SocialClient>(recording);
  return *recording;
}

void RecordingSocial::initialize(InitCallback onInitialized) {
  ++initializeCount_;
  initialized_ = !failInitialization;
  if (onInitialized) onInitialized(*this);
}

}  // namespace engine
