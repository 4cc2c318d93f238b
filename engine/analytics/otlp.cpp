#include "engine/analytics/otlp.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace engine::otlp {

namespace {

using nlohmann::json;

// Messages quote at most this much of what a collector says.
constexpr std::size_t kMessageBytes = 200;
// Answers larger than this are not parsed (nothing we need is ever that long).
constexpr std::size_t kReplyBytes = 64 * 1024;

json stringAttribute(std::string_view key, std::string_view value) {
  return {{"key", key}, {"value", {{"stringValue", value}}}};
}

json doubleAttribute(std::string_view key, double value) {
  return {{"key", key}, {"value", {{"doubleValue", std::isfinite(value) ? value : 0.0}}}};
}

// A short, valid UTF-8 piece of outside text for a log line.
std::string cut(std::string_view text) {
  std::string out(text.substr(0, kMessageBytes));
  // Back off to a character boundary.
  while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
  if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
  if (text.size() > out.size()) out += "...";
  return json(out).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::string logRecord(const ReportEvent& event, std::string_view uid, std::int64_t unixNanos, double gameSeconds) {
  json attributes = json::array();
  attributes.push_back(stringAttribute("event.kind", event.kind));
  attributes.push_back(stringAttribute("event.text", event.text));
  if (event.value) attributes.push_back(doubleAttribute("event.value", *event.value));
  attributes.push_back(doubleAttribute("game.time", gameSeconds));
  attributes.push_back(stringAttribute("log.record.uid", uid));
  for (const auto& [key, value] : event.attributes) attributes.push_back(stringAttribute(key, value));
  const std::string nanos = std::to_string(unixNanos);
  json record = {{"timeUnixNano", nanos},
                 {"observedTimeUnixNano", nanos},
                 {"severityNumber", event.severityNumber},
                 {"severityText", event.severityText},
                 {"body", {{"stringValue", event.text}}},
                 {"attributes", std::move(attributes)}};
  // Texts from outside that are not UTF-8 are mended rather than refused.
  return record.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string logsRequest(const Attributes& resource, std::string_view scope, std::string_view scopeVersion,
                        const std::vector<std::string_view>& records) {
  json attributes = json::array();
  for (const auto& [key, value] : resource) attributes.push_back(stringAttribute(key, value));
  json head = {
      {"resource", {{"attributes", std::move(attributes)}}},
      {"scopeLogs",
       json::array({{{"scope", {{"name", scope}, {"version", scopeVersion}}}, {"logRecords", json::array()}}})}};
  // The records are already JSON: spliced in as they are, not parsed again.
  std::string text = head.dump(-1, ' ', false, json::error_handler_t::replace);
  const std::string empty = "\"logRecords\":[]";
  const std::size_t at = text.find(empty);
  std::string list;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i) list += ',';
    list += records[i];
  }
  text.replace(at, empty.size(), "\"logRecords\":[" + list + "]");
  return "{\"resourceLogs\":[" + text + "]}";
}

bool wellFormed(std::string_view record) {
  if (record.empty() || record.front() != '{') return false;
  return json::accept(record);
}

Reply readReply(int status, std::string_view body, std::string_view retryAfterHeader) {
  Reply reply;
  if (status >= 200 && status < 300) {
    reply.outcome = Reply::Outcome::Accepted;
  } else if (status == 0 || status == 408 || status == 429 || status >= 500) {
    reply.outcome = Reply::Outcome::Retry;
  } else {
    reply.outcome = Reply::Outcome::Refused;
  }

  if (!retryAfterHeader.empty() && retryAfterHeader.size() <= 10 &&
      retryAfterHeader.find_first_not_of("0123456789") == std::string_view::npos) {
    reply.retryAfter = std::stod(std::string(retryAfterHeader));
  }

  if (body.empty()) return reply;
  if (body.size() > kReplyBytes) {
    reply.message = "(an answer of " + std::to_string(body.size()) + " bytes)";
    return reply;
  }
  // A 2xx may tell of records it rejected; any other answer may say why in
  // a Status ({"code", "message"}) or in plain text.
  const json parsed = json::parse(body, nullptr, false);
  if (parsed.is_object()) {
    const json* message = nullptr;
    auto partial = parsed.find("partialSuccess");
    if (partial != parsed.end() && partial->is_object()) {
      auto rejected = partial->find("rejectedLogRecords");
      if (rejected != partial->end()) {
        // int64 fields are strings in OTLP's JSON; numbers are accepted too.
        if (rejected->is_number_integer()) {
          reply.rejected = rejected->get<std::int64_t>();
        } else if (rejected->is_string()) {
          const std::string& digits = rejected->get_ref<const std::string&>();
          if (!digits.empty() && digits.size() <= 18 && digits.find_first_not_of("0123456789") == std::string::npos) {
            reply.rejected = std::stoll(digits);
          }
        }
      }
      auto m = partial->find("errorMessage");
      if (m != partial->end()) message = &*m;
    } else {
      auto m = parsed.find("message");
      if (m != parsed.end()) message = &*m;
    }
    if (message && message->is_string()) reply.message = cut(message->get_ref<const std::string&>());
  } else if (reply.outcome != Reply::Outcome::Accepted) {
    reply.message = cut(body);
  }
  if (reply.rejected < 0) reply.rejected = 0;
  return reply;
}

}  // namespace engine::otlp
