#pragma once
// The uploader: sends the outbox to an OpenTelemetry collector in batches
// (OTLP/HTTP JSON, POST <collector>/v1/logs), one request at a time, without
// ever waiting for the network: poll() starts a request or takes its answer
// and returns at once (libcurl's multi interface natively, the page's fetch
// in the browser), so it runs on the frame thread.
//
// A batch leaves the outbox only when the collector has taken it (2xx). No
// answer, 408, 429 and 5xx are tried again after a wait that doubles with
// every failure up to a cap (or what Retry-After asks, within the cap); any
// other answer means the batch will never be taken, and it is dropped with a
// log line so that one bad record cannot hold up the queue for ever.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/analytics/reporting.h"

namespace engine {

class HttpTransport {
 public:
  struct Request {
    std::string url;
    std::string body;  // JSON
    Attributes headers;
    double timeoutSeconds = 10.0;
  };
  struct Response {
    int status = 0;  // 0: no answer (error says why)
    std::string body;
    std::string retryAfter;  // the Retry-After header, when there was one
    std::string error;
  };

  virtual ~HttpTransport() = default;
  // Starts a POST; only called while none is out.
  virtual void send(Request request) = 0;
  // Moves the request on; its response once it has finished, else nothing.
  virtual std::optional<Response> poll() = 0;
};

// libcurl natively, fetch() in the browser.
std::unique_ptr<HttpTransport> makeHttpTransport();

struct UploadSettings {
  std::string collector;  // base URL ("http://127.0.0.1:4318") or the full ".../v1/logs"
  Attributes headers;     // sent with every request (keys the collector asks for); never logged
  std::size_t batchRecords = 200;
  std::size_t batchBytes = 256 * 1024;
  double retrySeconds = 1.0;       // the first wait after a failure
  double retryCapSeconds = 300.0;  // the longest
  double timeoutSeconds = 10.0;
  double flushSeconds = 3.0;  // how long the end of a run waits for the outbox to go out
};

// The endpoint of a collector URL: http or https only; "/v1/logs" is added
// to a base URL. Nothing (with the reason in `why`) for anything else.
std::optional<std::string> logsEndpoint(const std::string& collector, std::string* why = nullptr);
// The URL as a log line may show it: without a user name or password.
std::string shownUrl(const std::string& url);

class Uploader {
 public:
  Uploader(Reporting& reporting, UploadSettings settings, std::string endpoint,
           std::unique_ptr<HttpTransport> transport);

  // Takes the answer of the batch out, or starts the next batch when one is
  // due. `now` is in seconds of a steady clock.
  void poll(double now);

  bool sending() const { return inFlight_.has_value(); }
  // When the next batch may start (after a failure; else at once).
  double nextAttempt() const { return nextAttempt_; }
  int failures() const { return failures_; }
  std::size_t batchesSent() const { return sent_; }
  const UploadSettings& settings() const { return settings_; }

 private:
  void start(double now);
  void finish(const HttpTransport::Response& response, double now);
  void retryLater(double now, std::optional<double> retryAfter, const std::string& why);

  Reporting& reporting_;
  UploadSettings settings_;
  std::string endpoint_;
  std::unique_ptr<HttpTransport> transport_;
  std::optional<std::int64_t> inFlight_;  // last sequence of the batch out
  std::size_t inFlightCount_ = 0;
  double nextAttempt_ = 0.0;
  int failures_ = 0;
  std::size_t sent_ = 0;
};

}  // namespace engine
