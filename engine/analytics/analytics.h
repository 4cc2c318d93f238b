#pragma once
// The analytics service as game code sees it: progress, design, resource,
// business and error events and three custom dimensions.
//
// The client is a runtime service, reached with AnalyticsClient::of(runtime):
// the one provided as engine::AnalyticsClient (the outbox's, see
// reporting.h), or else one that of() provides on first use and that keeps
// nothing. RecordingAnalytics keeps every event in order, for tests.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Runtime;

enum class ProgressionStatus { Start, Complete, Fail };
enum class ResourceFlow { Source, Sink };
enum class ErrorSeverity { Debug, Info, Warning, Error, Critical };

std::string_view toString(ProgressionStatus status);
std::string_view toString(ResourceFlow flow);
std::string_view toString(ErrorSeverity severity);

class AnalyticsClient {
 public:
  virtual ~AnalyticsClient() = default;

  virtual void initialize() = 0;
  virtual void designEvent(std::string_view name, std::optional<double> value = std::nullopt) = 0;
  // `second` empty: a progression with one name.
  virtual void progressionEvent(ProgressionStatus status, std::string_view first, std::string_view second = {},
                                std::optional<int> score = std::nullopt) = 0;
  virtual void resourceEvent(ResourceFlow flow, std::string_view currency, float amount, std::string_view itemType,
                             std::string_view itemId) = 0;
  virtual void businessEvent(std::string_view currency, int amount, std::string_view itemType, std::string_view itemId,
                             std::string_view cartType, std::string_view receipt, std::string_view signature) = 0;
  virtual void errorEvent(ErrorSeverity severity, std::string_view message) = 0;
  // index 1, 2 or 3; any other index is logged and ignored.
  virtual void setCustomDimension(int index, std::string_view value) = 0;

  // The runtime's client (see above).
  static AnalyticsClient& of(Runtime& runtime);
};

struct AnalyticsEvent {
  enum class Kind { Design, Progression, Resource, Business, Error, Dimension };
  Kind kind = Kind::Design;
  ProgressionStatus status = ProgressionStatus::Start;  // progression
  ResourceFlow flow = ResourceFlow::Source;             // resource
  ErrorSeverity severity = ErrorSeverity::Debug;        // error
  int dimension = 0;                                    // dimension: 1..3
  // design: {name}; progression: {first[, second]}; resource: {currency,
  // itemType, itemId}; business: {currency, itemType, itemId, cartType,
  // receipt, signature}; error: {message}; dimension: {value}.
  std::vector<std::string> texts;
  // design value, progression score, resource or business amount.
  std::optional<double> value;

  // One line, for tests and reports: "progression complete Level 0",
  // "design Shop:Level 4 DIAMOND COUNT: 7", "design Name = 6", ...
  std::string describe() const;
};

// Keeps every event in the order sent, for ever: for tests only.
class RecordingAnalytics : public AnalyticsClient {
 public:
  void initialize() override { ++initializeCount_; }
  void designEvent(std::string_view name, std::optional<double> value = std::nullopt) override;
  void progressionEvent(ProgressionStatus status, std::string_view first, std::string_view second = {},
                        std::optional<int> score = std::nullopt) override;
  void resourceEvent(ResourceFlow flow, std::string_view currency, float amount, std::string_view itemType,
                     std::string_view itemId) override;
  void businessEvent(std::string_view currency, int amount, std::string_view itemType, std::string_view itemId,
                     std::string_view cartType, std::string_view receipt, std::string_view signature) override;
  void errorEvent(ErrorSeverity severity, std::string_view message) override;
  void setCustomDimension(int index, std::string_view value) override;

  int initializeCount() const { return initializeCount_; }
  const std::vector<AnalyticsEvent>& events() const { return events_; }
  // describe() of every event, in order.
  std::vector<std::string> lines() const;
  void clear() { events_.clear(); }

 private:
  int initializeCount_ = 0;
  std::vector<AnalyticsEvent> events_;
};

}  // namespace engine
