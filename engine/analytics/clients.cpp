/*
 * Turns analytics and social calls into ReportEvent values and hands them to the shared Reporting
 * object. The analytics methods call Reporting directly, while the social ones pass through
 * OutboxSocial::report(), which adds the app id. Each event has a short readable text, and where
 * it has several parts they are repeated as separate attributes, so a reader need not split the
 * text. Both clients hold Reporting by reference, so it must outlive them.
 */
#include "engine/analytics/clients.h"

#include "engine/core/log.h"

namespace engine {

namespace {

// Shared builder for both clients. It leaves the severity fields at their defaults; errorEvent()
// fills them in afterwards.
ReportEvent event(std::string kind, std::string_view text, std::optional<double> value = std::nullopt,
                  Attributes attributes = {}) {
  ReportEvent e;
  e.kind = std::move(kind);
  e.text = std::string(text);
  e.value = value;
  e.attributes = std::move(attributes);
  return e;
}

// OpenTelemetry's severity numbers: DEBUG 5, INFO 9, WARN 13, ERROR 17, FATAL 21.
void setSeverity(ReportEvent& e, ErrorSeverity severity) {
  switch (severity) {
    case ErrorSeverity::Debug:
      e.severityNumber = 5;
      e.severityText = "DEBUG";
      break;
    case ErrorSeverity::Info:
      e.severityNumber = 9;
      e.severityText = "INFO";
      break;
    case ErrorSeverity::Warning:
      e.severityNumber = 13;
      e.severityText = "WARN";
      break;
    case ErrorSeverity::Error:
      e.severityNumber = 17;
      e.severityText = "ERROR";
      break;
    case ErrorSeverity::Critical:
      e.severityNumber = 21;
      e.severityText = "FATAL";
      break;
  }
}

}  // namespace

void OutboxAnalytics::designEvent(std::string_view name, std::optional<double> value) {
  // The name is the whole text; no attributes are needed.
  reporting_.report(event("design", name, value));
}

void OutboxAnalytics::progressionEvent(ProgressionStatus status, std::string_view first, std::string_view second,
                                       std::optional<int> score) {
  // The text joins the names with a colon: "World 1" and "Level 2" give "World 1:Level 2". With an
  // empty second name there is neither a colon nor a "progression.second" attribute. The status is
  // found only in the attributes.
  std::string text(first);
  Attributes attributes = {{"progression.status", std::string(toString(status))},
                           {"progression.first", std::string(first)}};
  if (!second.empty()) {
    text += ":" + std::string(second);
    attributes.emplace_back("progression.second", std::string(second));
  }
  std::optional<double> v;
  // A score of 0 is sent as 0, whereas no score sends no value.
  if (score) v = *score;
  reporting_.report(event("progression", text, v, std::move(attributes)));
}

void OutboxAnalytics::resourceEvent(ResourceFlow flow, std::string_view currency, float amount,
                                    std::string_view itemType, std::string_view itemId) {
  // The text does not tell a gain from a spend: spending 5 has the value 5, and only
  // "resource.flow" says "sink".
  reporting_.report(event("resource", std::string(currency) + ":" + std::string(itemType) + ":" + std::string(itemId),
                          amount,
                          {{"resource.flow", std::string(toString(flow))},
                           {"resource.currency", std::string(currency)},
                           {"resource.item_type", std::string(itemType)},
                           {"resource.item_id", std::string(itemId)}}));
}

void OutboxAnalytics::businessEvent(std::string_view currency, int amount, std::string_view itemType,
                                    std::string_view itemId, std::string_view cartType, std::string_view receipt,
                                    std::string_view signature) {
  // Cart type, receipt and signature go into attributes only, which keeps the text to currency,
  // item type and item id. Empty ones are still sent as empty attributes.
  reporting_.report(event("business", std::string(currency) + ":" + std::string(itemType) + ":" + std::string(itemId),
                          amount,
                          {{"business.currency", std::string(currency)},
                           {"business.item_type", std::string(itemType)},
                           {"business.item_id", std::string(itemId)},
                           {"business.cart_type", std::string(cartType)},
                           {"business.receipt", std::string(receipt)},
                           {"business.signature", std::string(signature)}}));
}

void OutboxAnalytics::errorEvent(ErrorSeverity severity, std::string_view message) {
  // The severity is sent twice: in the engine's own word as an attribute and in OpenTelemetry's
  // terms in the severity fields. Critical becomes "critical" there and FATAL, 21, here.
  ReportEvent e = event("error", message, std::nullopt, {{"error.severity", std::string(toString(severity))}});
  setSeverity(e, severity);
  reporting_.report(e);
}

void OutboxAnalytics::setCustomDimension(int index, std::string_view value) {
  // Returns before anything is reported, so a bad index leaves only the warning in the log.
  if (index < 1 || index > 3) {
    debug::warning("Analytics: custom dimension " + std::to_string(index) + " does not exist (1 to 3); ignored");
    return;
  }
  // The range check guarantees one digit, so the prefix always gives two characters: index 2 is
  // sent as "02".
  reporting_.report(event("dimension", value, std::nullopt, {{"dimension.index", "0" + std::to_string(index)}}));
}

// Takes the event by value, so the app id is added to its own copy. An empty id adds no attribute.
void OutboxSocial::report(ReportEvent e) {
  if (!appId_.empty()) e.attributes.emplace_back("social.app_id", appId_);
  reporting_.report(e);
}

void OutboxSocial::initialize(InitCallback onInitialized) {
  // Set before the callback runs, so isInitialized() is already true inside it. A second call is
  // not filtered out: it reports again and runs its callback again.
  initialized_ = true;
  report(event("social.initialize", "initialize"));
  // An empty callback is allowed. Otherwise it runs on the caller's stack, after the event has
  // been reported and before initialize() returns.
  if (onInitialized) onInitialized(*this);
}

void OutboxSocial::activateApp() { report(event("social.activate_app", "activate app")); }

void OutboxSocial::logAppEvent(std::string_view name, std::optional<float> valueToSum) {
  // Stays empty when the caller gives no value, so a missing sum differs from a sum of 0.
  std::optional<double> v;
  if (valueToSum) v = *valueToSum;
  report(event("social.app_event", name, v));
}

}  // namespace engine
