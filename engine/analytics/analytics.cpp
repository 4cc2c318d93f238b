/*
 * Supplies the fallback analytics client and one that records events in memory, along with the
 * lower-case names used to print them. A call on the recorder becomes one AnalyticsEvent, with its
 * strings copied into `texts` in a fixed order for its kind and any number stored in `value`.
 * Events are appended to a single vector, and lines() turns them into text through describe(). The
 * recorder filters nothing except custom dimensions outside 1 to 3.
 */
#include "engine/analytics/analytics.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {

std::string_view toString(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start:
      return "start";
    case ProgressionStatus::Complete:
      return "complete";
    case ProgressionStatus::Fail:
      return "fail";
  }
  // Reached only by a value cast from outside the enumerators. With no default case, compilers can
  // warn when a new status is not handled.
  return "?";
}

// Two-way test: a flow added later would read as "sink" until this is changed.
std::string_view toString(ResourceFlow flow) { return flow == ResourceFlow::Source ? "source" : "sink"; }

std::string_view toString(ErrorSeverity severity) {
  switch (severity) {
    case ErrorSeverity::Debug:
      return "debug";
    case ErrorSeverity::Info:
      return "info";
    case ErrorSeverity::Warning:
      return "warning";
    case ErrorSeverity::Error:
      return "error";
    case ErrorSeverity::Critical:
      return "critical";
  }
  return "?";
}

namespace {

// Where events go when no client was provided: nowhere.
class NoAnalytics final : public AnalyticsClient {
 public:
  void initialize() override {}
  void designEvent(std::string_view, std::optional<double>) override {}
  void progressionEvent(ProgressionStatus, std::string_view, std::string_view, std::optional<int>) override {}
  void resourceEvent(ResourceFlow, std::string_view, float, std::string_view, std::string_view) override {}
  void businessEvent(std::string_view, int, std::string_view, std::string_view, std::string_view, std::string_view,
                     std::string_view) override {}
  void errorEvent(ErrorSeverity, std::string_view) override {}
  void setCustomDimension(int, std::string_view) override {}
};

}  // namespace

// Looks up before providing, so a client registered earlier wins. The fallback is registered too,
// which lets later calls find it and keeps the returned reference valid after the local pointer
// goes.
AnalyticsClient& AnalyticsClient::of(Runtime& runtime) {
  if (AnalyticsClient* client = runtime.find<AnalyticsClient>()) return *client;
  auto none = std::make_shared<NoAnalytics>();
  runtime.provide<AnalyticsClient>(none);
  return *none;
}

// Builds the kind with its status, flow, severity or index, then the texts, then the number. A
// completed progression with texts "Level 0" and "Bonus" and value 3 gives "progression complete
// Level 0 | Bonus = 3".
std::string AnalyticsEvent::describe() const {
  std::string out;
  switch (kind) {
    case Kind::Design:
      out = "design";
      break;
    case Kind::Progression:
      out = "progression " + std::string(toString(status));
      break;
    case Kind::Resource:
      out = "resource " + std::string(toString(flow));
      break;
    case Kind::Business:
      out = "business";
      break;
    case Kind::Error:
      out = "error " + std::string(toString(severity));
      break;
    case Kind::Dimension:
      out = "dimension " + std::to_string(dimension);
      break;
  }
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i == 0 ? " " : " | ") + texts[i];
  if (value) {
    // Large enough for both formats: a whole number below 1e15 needs at most 15 digits, a sign and
    // the terminator, and %.7g is shorter still in the worst case.
    char number[32];
    // Whole numbers (scores, counts, seconds) in full.
    const bool whole = std::abs(*value) < 1e15 && *value == std::floor(*value);
    // %.7g alone would print 1234567890 as 1.234568e+09. For fractions, seven digits hide the
    // noise of a widened float: 0.1f prints as 0.1. NaN and infinity fail the size test and also
    // take %.7g.
    std::snprintf(number, sizeof number, whole ? "%.0f" : "%.7g", *value);
    out += std::string(" = ") + number;
  }
  return out;
}

void RecordingAnalytics::designEvent(std::string_view name, std::optional<double> value) {
  AnalyticsEvent e;
  e.kind = AnalyticsEvent::Kind::Design;
  // The view may point at a temporary, so the text is copied to outlive the call.
  e.texts = {std::string(name)};
  e.value = value;
  events_.push_back(std::move(e));
}

void RecordingAnalytics::progressionEvent(ProgressionStatus status, std::string_view first, std::string_view second,
                                          std::optional<int> score) {
  AnalyticsEvent e;
  e.kind = AnalyticsEvent::Kind::Progression;
  e.status = status;
  e.texts = {std::string(first)};
  // An empty second name adds no entry, so a reader has to check the size of `texts` before using
  // index 1.
  if (!second.empty()) e.texts.emplace_back(second);
  // A score of 0 is still a value; only a missing score leaves the event without one.
  if (score) e.value = *score;
  events_.push_back(std::move(e));
}

void RecordingAnalytics::resourceEvent(ResourceFlow flow, std::string_view currency, float amount,
                                       std::string_view itemType, std::string_view itemId) {
  AnalyticsEvent e;
  e.kind = AnalyticsEvent::Kind::Resource;
  e.flow = flow;
  e.texts = {std::string(currency), std::string(itemType), std::string(itemId)};
  // The amount is kept as given; the direction is in `flow`, not in the sign.
  e.value = amount;
  events_.push_back(std::move(e));
}

void RecordingAnalytics::businessEvent(std::string_view currency, int amount, std::string_view itemType,
                                       std::string_view itemId, std::string_view cartType, std::string_view receipt,
                                       std::string_view signature) {
  AnalyticsEvent e;
  e.kind = AnalyticsEvent::Kind::Business;
  // Empty strings are stored too, so each of the six positions keeps its meaning.
  e.texts = {std::string(currency), std::string(itemType), std::string(itemId),
             std::string(cartType), std::string(receipt),  std::string(signature)};
  e.value = amount;
  events_.push_back(std::move(e));
}

void RecordingAnalytics::errorEvent(ErrorSeverity severity, std::string_view message) {
  AnalyticsEvent e;
  e.kind = AnalyticsEvent::Kind::Error;
  e.severity = severity;
  e.texts = {std::string(message)};
  events_.push_back(std::move(e));
}

void RecordingAnalytics::setCustomDimension(int index, std::string_view value) {
  // Checked before an event is built, so a rejected index leaves the record unchanged.
  if (index < 1 || index > 3) {
    debug::warning("Analytics: custom dimension " + std::to_string(index) + " does not exist (1 to 3); ignored");
    return;
  }
  AnalyticsEvent e;
  e.kind = AnalyticsEvent::Kind::Dimension;
  e.dimension = index;
  e.texts = {std::string(value)};
  events_.push_back(std::move(e));
}

// Formats the events afresh on each call; the result is a copy that later events or clear() do not
// alter.
std::vector<std::string> RecordingAnalytics::lines() const {
  std::vector<std::string> out;
  out.reserve(events_.size());
  for (const AnalyticsEvent& e : events_) out.push_back(e.describe());
  return out;
}

}  // namespace engine
