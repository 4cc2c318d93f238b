#include "engine/analytics/uploader.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/analytics/clients.h"
#include "engine/analytics/otlp.h"
#include "engine/core/log.h"

using namespace engine;
using nlohmann::json;

namespace {

// Answers each request with the next scripted response when polled; keeps
// the requests.
class ScriptedTransport : public HttpTransport {
 public:
  struct Shared {
    std::vector<Request> requests;
    std::deque<Response> answers;
    bool hold = false;  // no answer yet
  };
  explicit ScriptedTransport(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  void send(Request request) override { shared_->requests.push_back(std::move(request)); }
  std::optional<Response> poll() override {
    if (shared_->hold || shared_->answers.empty()) return std::nullopt;
    Response r = shared_->answers.front();
    shared_->answers.pop_front();
    return r;
  }

 private:
  std::shared_ptr<Shared> shared_;
};

HttpTransport::Response answer(int status, std::string body = {}, std::string retryAfter = {}) {
  HttpTransport::Response r;
  r.status = status;
  r.body = std::move(body);
  r.retryAfter = std::move(retryAfter);
  if (status == 0) r.error = "Couldn't connect to server";
  return r;
}

struct Fixture {
  explicit Fixture(std::unique_ptr<Outbox> box = makeMemoryOutbox(), UploadSettings settings = {})
      : reporting(std::move(box), [] { return 0.0; }, {{"service.name", "skater"}}), analytics(reporting) {
    reporting.setConsent(true);
    settings.batchRecords = 2;
    reporting.setUploader(std::make_unique<Uploader>(reporting, settings, "http://collector/v1/logs",
                                                     std::make_unique<ScriptedTransport>(net)));
  }
  Uploader& uploader() { return *reporting.uploader(); }
  std::size_t sentRecords(std::size_t request) {
    return json::parse(net->requests.at(request).body)["resourceLogs"][0]["scopeLogs"][0]["logRecords"].size();
  }
  std::shared_ptr<ScriptedTransport::Shared> net = std::make_shared<ScriptedTransport::Shared>();
  Reporting reporting;
  OutboxAnalytics analytics;
};

TEST(Uploader, SendsInBatchesAndRemovesABatchOnlyOnceTheCollectorTookIt) {
  Fixture f;
  for (const char* e : {"1", "2", "3"}) f.analytics.designEvent(e);
  f.net->hold = true;
  f.reporting.poll(0.0);
  ASSERT_EQ(f.net->requests.size(), 1u);
  EXPECT_EQ(f.net->requests[0].url, "http://collector/v1/logs");
  EXPECT_EQ(f.sentRecords(0), 2u);
  f.reporting.poll(0.1);
  EXPECT_EQ(f.net->requests.size(), 1u);  // one request at a time
  EXPECT_EQ(f.reporting.outbox().count(), 3u);

  f.net->hold = false;
  f.net->answers = {answer(200, "{}"), answer(200, "{\"partialSuccess\":{}}")};
  f.reporting.poll(0.2);
  EXPECT_EQ(f.reporting.outbox().count(), 1u);
  f.reporting.poll(0.3);  // the last record, answered at once
  EXPECT_EQ(f.net->requests.size(), 2u);
  EXPECT_EQ(f.sentRecords(1), 1u);
  EXPECT_EQ(f.reporting.outbox().count(), 0u);
}

TEST(Uploader, FailuresAreTriedAgainAfterAWaitThatDoublesUpToTheCap) {
  debug::Capture log;
  UploadSettings settings;
  settings.retrySeconds = 1.0;
  settings.retryCapSeconds = 5.0;
  Fixture f(makeMemoryOutbox(), settings);
  f.analytics.designEvent("kept");
  f.net->answers = {answer(500), answer(0), answer(503), answer(429, "", "4"), answer(502), answer(200)};
  double now = 0.0;
  std::vector<double> waits;
  for (int i = 0; i < 5; ++i) {
    f.reporting.poll(now);
    waits.push_back(f.uploader().nextAttempt() - now);
    now = f.uploader().nextAttempt();
    f.reporting.poll(now - 0.01);  // not yet due: nothing is sent
  }
  // 1, 2, 4, then Retry-After 4 is shorter than the doubled 8 capped to 5.
  EXPECT_EQ(waits, (std::vector<double>{1.0, 2.0, 4.0, 5.0, 5.0}));
  EXPECT_EQ(f.net->requests.size(), 5u);
  EXPECT_EQ(f.reporting.outbox().count(), 1u);
  f.reporting.poll(now);
  EXPECT_EQ(f.reporting.outbox().count(), 0u);
  EXPECT_EQ(f.uploader().failures(), 0);
  EXPECT_TRUE(log.contains("gave status 500; trying again in 1 s"));
  EXPECT_TRUE(log.contains("takes events again"));
}

TEST(Uploader, ARefusedBatchIsDroppedWithALogLineAndTheQueueMovesOn) {
  debug::Capture log;
  Fixture f;
  for (const char* e : {"bad", "bad too", "good"}) f.analytics.designEvent(e);
  f.net->answers = {answer(400, "{\"code\":3,\"message\":\"invalid record\"}"), answer(200)};
  f.reporting.poll(0.0);
  EXPECT_EQ(f.reporting.outbox().count(), 1u);
  EXPECT_TRUE(log.contains("refused a batch of 2 records with 400 \"invalid record\"; the batch is dropped"));
  f.reporting.poll(0.0);
  EXPECT_EQ(f.reporting.outbox().count(), 0u);
}

TEST(Uploader, ABatchOutWhenTheProcessDiesIsStillInTheOutboxAtTheNextStart) {
  const auto file =
      std::filesystem::temp_directory_path() / ("skater-kill-" + std::to_string(::getpid())) / "outbox.sqlite";
  std::filesystem::remove_all(file.parent_path());
  {
    Fixture f(openSqliteOutbox(file));
    for (const char* e : {"1", "2", "3"}) f.analytics.designEvent(e);
    f.net->hold = true;
    f.reporting.poll(0.0);
    ASSERT_EQ(f.net->requests.size(), 1u);
    // Gone before any answer, as a killed process would be.
  }
  Fixture again(openSqliteOutbox(file));
  EXPECT_EQ(again.reporting.outbox().count(), 3u);
  again.net->answers = {answer(200), answer(200)};
  again.reporting.poll(0.0);
  again.reporting.poll(0.0);
  EXPECT_EQ(again.reporting.outbox().count(), 0u);
  EXPECT_EQ(again.net->requests.size(), 2u);
}

TEST(Uploader, DamagedRecordsAreDroppedBeforeTheySpoilABatch) {
  debug::Capture log;
  auto box = makeMemoryOutbox();
  box->append("{not json");
  Fixture f(std::move(box));
  f.analytics.designEvent("fine");
  f.net->answers = {answer(200)};
  f.reporting.poll(0.0);
  EXPECT_EQ(f.sentRecords(0), 1u);
  EXPECT_EQ(f.reporting.outbox().count(), 0u);
  EXPECT_TRUE(log.contains("1 damaged records in the outbox were dropped"));
}

TEST(Uploader, TheCollectorUrlBecomesItsLogsEndpoint) {
  struct Case {
    const char* url;
    std::optional<std::string> endpoint;
  };
  const Case cases[] = {
      {"http://127.0.0.1:4318", "http://127.0.0.1:4318/v1/logs"},
      {"https://collector.example/", "https://collector.example/v1/logs"},
      {"http://host:4318/v1/logs", "http://host:4318/v1/logs"},
      {"ftp://host", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"http://", std::nullopt},
      {"http://host/a b", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(logsEndpoint(c.url), c.endpoint) << c.url;
  EXPECT_EQ(shownUrl("https://user:secret@host:4318/v1/logs"), "https://host:4318/v1/logs");
  EXPECT_EQ(shownUrl("http://host/v1/logs?a=b@c"), "http://host/v1/logs?a=b@c");
}

TEST(CollectorReply, StatusesAndBodiesAreReadSafely) {
  using O = otlp::Reply::Outcome;
  struct Case {
    int status;
    const char* body;
    const char* retryAfter;
    O outcome;
    std::int64_t rejected;
    std::optional<double> wait;
  };
  const Case cases[] = {
      {200, "", "", O::Accepted, 0, std::nullopt},
      {200, "{\"partialSuccess\":{\"rejectedLogRecords\":\"2\",\"errorMessage\":\"x\"}}", "", O::Accepted, 2,
       std::nullopt},
      {200, "{\"partialSuccess\":{\"rejectedLogRecords\":-5}}", "", O::Accepted, 0, std::nullopt},
      {204, "[[[[", "", O::Accepted, 0, std::nullopt},
      {0, "", "", O::Retry, 0, std::nullopt},
      {408, "", "", O::Retry, 0, std::nullopt},
      {429, "", "30", O::Retry, 0, 30.0},
      {503, "", "Wed, 21 Oct 2015 07:28:00 GMT", O::Retry, 0, std::nullopt},
      {400, "not json", "", O::Refused, 0, std::nullopt},
      {413, "", "", O::Refused, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const otlp::Reply r = otlp::readReply(c.status, c.body, c.retryAfter);
    EXPECT_EQ(r.outcome, c.outcome) << c.status << " " << c.body;
    EXPECT_EQ(r.rejected, c.rejected) << c.body;
    EXPECT_EQ(r.retryAfter, c.wait) << c.retryAfter;
  }
  EXPECT_EQ(otlp::readReply(500, std::string(300, 'x'), "").message.size(), 200u + 2 + 3);
}

}  // namespace
