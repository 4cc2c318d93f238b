#include "engine/analytics/uploader.h"

#include <algorithm>
#include <cmath>

#include "engine/analytics/otlp.h"
#include "engine/core/log.h"

namespace engine {

namespace {

constexpr const char* kScope = "skater.reporting";

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::optional<std::string> logsEndpoint(const std::string& collector, std::string* why) {
  auto refuse = [&](const char* reason) -> std::optional<std::string> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (!startsWith(collector, "http://") && !startsWith(collector, "https://")) {
    return refuse("a collector URL begins with http:// or https://");
  }
  const std::size_t host = collector.find("://") + 3;
  if (host >= collector.size() || collector[host] == '/') return refuse("the collector URL names no host");
  for (unsigned char c : collector) {
    if (c <= ' ' || c >= 0x7f) return refuse("the collector URL holds spaces or control characters");
  }
  std::string url = collector;
  const std::string path = "/v1/logs";
  if (url.size() >= path.size() && url.compare(url.size() - path.size(), path.size(), path) == 0) return url;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + path;
}

std::string shownUrl(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const std::size_t host = scheme + 3;
  const std::size_t end = url.find_first_of("/?#", host);
  const std::size_t at = url.rfind('@', end == std::string::npos ? std::string::npos : end);
  if (at == std::string::npos || at < host) return url;
  return url.substr(0, host) + url.substr(at + 1);
}

Uploader::Uploader(Reporting& reporting, UploadSettings settings, std::string endpoint,
                   std::unique_ptr<HttpTransport> transport)
    : reporting_(reporting),
      settings_(std::move(settings)),
      endpoint_(std::move(endpoint)),
      transport_(std::move(transport)) {
  settings_.batchRecords = std::max<std::size_t>(settings_.batchRecords, 1);
  settings_.retrySeconds = std::max(settings_.retrySeconds, 0.001);
  settings_.retryCapSeconds = std::max(settings_.retryCapSeconds, settings_.retrySeconds);
}

void Uploader::poll(double now) {
  if (inFlight_) {
    if (std::optional<HttpTransport::Response> response = transport_->poll()) finish(*response, now);
    return;
  }
  if (now >= nextAttempt_ && reporting_.consented() && reporting_.outbox().count() > 0) start(now);
}

void Uploader::start(double now) {
  Outbox& outbox = reporting_.outbox();
  std::vector<OutboxRecord> batch = outbox.oldest(settings_.batchRecords, settings_.batchBytes);
  std::vector<std::string_view> records;
  std::int64_t last = 0;
  std::size_t spoilt = 0;
  for (const OutboxRecord& r : batch) {
    last = r.sequence;
    if (otlp::wellFormed(r.body)) {
      records.push_back(r.body);
    } else {
      ++spoilt;
    }
  }
  if (spoilt) debug::warning("upload: " + std::to_string(spoilt) + " damaged records in the outbox were dropped");
  if (batch.empty()) return;
  if (records.empty()) {
    outbox.removeThrough(last);
    return;
  }
  HttpTransport::Request request;
  request.url = endpoint_;
  request.body = otlp::logsRequest(reporting_.resource(), kScope, "1", records);
  request.headers = settings_.headers;
  request.timeoutSeconds = settings_.timeoutSeconds;
  inFlight_ = last;
  inFlightCount_ = records.size();
  transport_->send(std::move(request));
  poll(now);
}

void Uploader::finish(const HttpTransport::Response& response, double now) {
  const std::int64_t last = *inFlight_;
  inFlight_.reset();
  const otlp::Reply reply = otlp::readReply(response.status, response.body, response.retryAfter);
  switch (reply.outcome) {
    case otlp::Reply::Outcome::Accepted:
      reporting_.outbox().removeThrough(last);
      ++sent_;
      if (failures_ > 0) debug::log("upload: the collector takes events again");
      failures_ = 0;
      nextAttempt_ = now;
      if (reply.rejected > 0) {
        debug::warning("upload: the collector took the batch but rejected " + std::to_string(reply.rejected) + " of " +
                       std::to_string(inFlightCount_) + " records" +
                       (reply.message.empty() ? std::string() : ": " + reply.message));
      }
      return;
    case otlp::Reply::Outcome::Refused:
      reporting_.outbox().removeThrough(last);
      failures_ = 0;
      nextAttempt_ = now;
      debug::error("upload: the collector refused a batch of " + std::to_string(inFlightCount_) + " records with " +
                   std::to_string(response.status) + (reply.message.empty() ? std::string() : " " + reply.message) +
                   "; the batch is dropped");
      return;
    case otlp::Reply::Outcome::Retry:
      retryLater(
          now, reply.retryAfter,
          response.status == 0 ? "no answer (" + response.error + ")" : "status " + std::to_string(response.status));
      return;
  }
}

void Uploader::retryLater(double now, std::optional<double> retryAfter, const std::string& why) {
  ++failures_;
  const double backOff = settings_.retrySeconds * std::pow(2.0, std::min(failures_ - 1, 30));
  double wait = std::min(backOff, settings_.retryCapSeconds);
  if (retryAfter) wait = std::clamp(*retryAfter, wait, settings_.retryCapSeconds);
  nextAttempt_ = now + wait;
  // Once per outage, and then at every tenth failure.
  if (failures_ == 1 || failures_ % 10 == 0) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3g", wait);
    debug::warning("upload: the collector at " + shownUrl(endpoint_) + " gave " + why + "; trying again in " + seconds +
                   " s (failure " + std::to_string(failures_) + ")");
  }
}

}  // namespace engine
