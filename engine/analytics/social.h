#pragma once
// A social network's app-event service: initialise with a completion
// callback, is-initialised, app activations and app events with an optional
// value to sum.
//
// Like the analytics client it is a runtime service: SocialClient::of gives
// the one provided as engine::SocialClient, or provides one that starts at
// once and keeps nothing. RecordingSocial keeps everything, for tests.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Runtime;

class SocialClient {
 public:
  // Called on the main thread when initialisation has finished, with the
  // client that finished it; isInitialized() tells how it went.
  using InitCallback = std::function<void(SocialClient&)>;

  virtual ~SocialClient() = default;
  virtual void initialize(InitCallback onInitialized) = 0;
  virtual bool isInitialized() const = 0;
  virtual void activateApp() = 0;
  virtual void logAppEvent(std::string_view name, std::optional<float> valueToSum = std::nullopt) = 0;

  static SocialClient& of(Runtime& runtime);
};

struct AppEvent {
  std::string name;
  std::optional<float> value;
  bool operator==(const AppEvent& o) const { return name == o.name && value == o.value; }
};

// Initialisation finishes within the call (succeeding unless failInitialization
// is set); activations and events are kept in order, for ever: for tests.
class RecordingSocial : public SocialClient {
 public:
  bool failInitialization = false;

  void initialize(InitCallback onInitialized) override;
  bool isInitialized() const override { return initialized_; }
  void activateApp() override { ++activations_; }
  void logAppEvent(std::string_view name, std::optional<float> valueToSum = std::nullopt) override {
    events_.push_back({std::string(name), valueToSum});
  }

  int initializeCount() const { return initializeCount_; }
  int activations() const { return activations_; }
  const std::vector<AppEvent>& events() const { return events_; }

 private:
  bool initialized_ = false;
  int initializeCount_ = 0;
  int activations_ = 0;
  std::vector<AppEvent> events_;
};

}  // namespace engine
