#pragma once
// The analytics and social clients that write through Reporting: each call
// becomes one event in the outbox (once the player has agreed).
#include <string>

#include "engine/analytics/analytics.h"
#include "engine/analytics/reporting.h"
#include "engine/analytics/social.h"

namespace engine {

// Event kinds "design", "progression", "resource", "business", "error" and
// "dimension"; the parts of each as attributes ("progression.status",
// "resource.currency", ...). initialize() writes nothing: it is not an event.
class OutboxAnalytics final : public AnalyticsClient {
 public:
  explicit OutboxAnalytics(Reporting& reporting) : reporting_(reporting) {}

  void initialize() override {}
  void designEvent(std::string_view name, std::optional<double> value = std::nullopt) override;
  void progressionEvent(ProgressionStatus status, std::string_view first, std::string_view second = {},
                        std::optional<int> score = std::nullopt) override;
  void resourceEvent(ResourceFlow flow, std::string_view currency, float amount, std::string_view itemType,
                     std::string_view itemId) override;
  void businessEvent(std::string_view currency, int amount, std::string_view itemType, std::string_view itemId,
                     std::string_view cartType, std::string_view receipt, std::string_view signature) override;
  void errorEvent(ErrorSeverity severity, std::string_view message) override;
  void setCustomDimension(int index, std::string_view value) override;

 private:
  Reporting& reporting_;
};

// Event kinds "social.initialize", "social.activate_app" and
// "social.app_event" (its name as the text, the value to sum as the value).
// Initialisation is local and finishes within the call.
class OutboxSocial final : public SocialClient {
 public:
  OutboxSocial(Reporting& reporting, std::string appId) : reporting_(reporting), appId_(std::move(appId)) {}

  void initialize(InitCallback onInitialized) override;
  bool isInitialized() const override { return initialized_; }
  void activateApp() override;
  void logAppEvent(std::string_view name, std::optional<float> valueToSum = std::nullopt) override;

 private:
  void report(ReportEvent event);

  Reporting& reporting_;
  std::string appId_;
  bool initialized_ = false;
};

}  // namespace engine
