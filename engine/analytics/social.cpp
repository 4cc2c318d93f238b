/*
 * Gives every runtime a social client, installing one that ignores events when none was provided
 * so that callers need no null check, and completes the recording client's initialisation.
 */
#include "engine/analytics/social.h"

#include <memory>

#include "engine/core/runtime.h"

namespace engine {

namespace {

class NoSocial final : public SocialClient {
 public:
  void initialize(InitCallback onInitialized) override {
    initialized_ = true;
    if (onInitialized) onInitialized(*this);
  }
  bool isInitialized() const override { return initialized_; }
  void activateApp() override {}
  void logAppEvent(std::string_view, std::optional<float>) override {}

 private:
  bool initialized_ = false;
};

}  // namespace

SocialClient& SocialClient::of(Runtime& runtime) {
  if (SocialClient* client = runtime.find<SocialClient>()) return *client;
  auto none = std::make_shared<NoSocial>();
  // Provided to the runtime so that later calls find this same client, with its initialised state.
  runtime.provide<SocialClient>(none);
  return *none;
}

void RecordingSocial::initialize(InitCallback onInitialized) {
  ++initializeCount_;
  // Set before the callback runs, because the callback asks isInitialized() for the outcome.
  initialized_ = !failInitialization;
  if (onInitialized) onInitialized(*this);
}

}  // namespace engine
