#pragma once
// The OpenTelemetry logs protocol over HTTP with JSON bodies (OTLP/HTTP,
// POST /v1/logs): one reported event is one log record, a batch is one
// ExportLogsServiceRequest.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analytics/reporting.h"

namespace engine::otlp {

// A LogRecord as JSON text: the time (Unix nanoseconds) as timeUnixNano and
// observedTimeUnixNano, the severity, the event's text as the body, and as
// attributes "event.kind", "event.text", "event.value" (when it has one),
// "game.time" (the game's own seconds), "log.record.uid" and the event's own.
std::string logRecord(const ReportEvent& event, std::string_view uid, std::int64_t unixNanos, double gameSeconds);

// An ExportLogsServiceRequest holding the given LogRecords (each a JSON text
// as logRecord() makes it) under one resource and the scope `scope`.
std::string logsRequest(const Attributes& resource, std::string_view scope, std::string_view scopeVersion,
                        const std::vector<std::string_view>& records);

// Whether a record text read back from an outbox is a JSON object (a record
// that is not cannot be sent, and would spoil its whole batch).
bool wellFormed(std::string_view record);

// What a collector's answer means for the batch it answers.
struct Reply {
  enum class Outcome {
    Accepted,  // 2xx: remove the batch (partial rejections are only logged)
    Retry,     // no answer, 408, 429, 5xx: keep it and try again later
    Refused,   // any other status: the batch will never be taken; drop it
  };
  Outcome outcome = Outcome::Retry;
  std::int64_t rejected = 0;         // partialSuccess.rejectedLogRecords of a 2xx
  std::string message;               // the collector's own words, cut short
  std::optional<double> retryAfter;  // seconds, from a Retry-After header in seconds
};

// `status` 0 stands for no answer at all (refused connection, time-out).
// Never throws, whatever the body holds.
Reply readReply(int status, std::string_view body, std::string_view retryAfterHeader);

}  // namespace engine::otlp
