// The game's autoplay reporting to a collector on loopback, as an
// OpenTelemetry Collector would receive it (OTLP/HTTP JSON, POST /v1/logs).
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "app/reporting.h"
#include "app/run.h"
#include "engine/analytics/outbox.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Records every request; answers 500 to the first `failures` of them.
class Collector {
 public:
  // The handler runs on the server's threads while the test reads from its own, hence the lock.
  // The answer is chosen before the request is stored: with failures = 3, sizes 0, 1 and 2 get 500
  // and the fourth request gets 200. The port is bound before the thread starts, so url() is valid
  // once the constructor returns.
  explicit Collector(int failures) : failures_(failures) {
    server_.Post("/v1/logs", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard<std::mutex> lock(mutex_);
      const bool fail = static_cast<int>(requests_.size()) < failures_;
      requests_.push_back({request.body, request.get_header_value("Content-Type"), fail});
      response.status = fail ? 500 : 200;
      response.set_content(fail ? "busy" : "{}", fail ? "text/plain" : "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~Collector() {
    // Stopping makes listen_after_bind return; without it the join would wait forever, and
    // destroying a thread that was not joined ends the program.
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  struct Request {
    std::string body;
    std::string contentType;
    // The answer this request got, so that tests can tell refused deliveries from taken ones.
    bool failed;
  };
  // Returns a copy made under the lock, so the caller can walk it while the server goes on
  // recording.
  std::vector<Request> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  int failures_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Request> requests_;
};

// OTLP attributes are an array of key and value objects, so the key is searched for. A missing key
// gives "", but one whose value is not a string throws; event.value, a double, is therefore read
// separately.
std::string attribute(const json& attributes, const std::string& key) {
  for (const json& a : attributes) {
    if (a.at("key") == key) return a.at("value").at("stringValue");
  }
  return "";
}

class ReportingEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder, which keeps the outbox and settings of one test away
    // from another's.
    dir_ = fs::temp_directory_path() /
           ("skater-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    // Quick retries, and room at the end of the run to send everything.
    std::ofstream(dir_ / "data" / "settings.json")
        << R"({"upload": {"retrySeconds": 0.05, "retryCapSeconds": 0.2, "flushSeconds": 20}})";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Plays two levels in this process and returns what app::run returns. Calls within one test
  // share the data folder, so a second call finds the events the first left queued.
  int autoplay(const std::string& collector, bool analytics) {
    app::Options o;
    o.headless = true;
    o.autoplay = true;
    o.levels = 2;
    o.data = dir_ / "data";
    o.collector = collector;
    o.analytics = analytics;
    return app::run(o, dir_ / "bin" / "skater", out_, err_);
  }
  // Opens the outbox file afresh, so it counts what is on disk after the run has ended.
  std::size_t queued() { return engine::openSqliteOutbox(app::outboxFile(dir_ / "data"))->count(); }

  fs::path dir_;
  std::ostringstream out_, err_;
};

TEST_F(ReportingEndToEnd, EveryLevelEventArrivesInOrderAsAnOtlpLogRecordOnceTheCollectorRecovers) {
  Collector collector(3);
  ASSERT_EQ(autoplay(collector.url(), true), 0) << err_.str();

  std::vector<json> records;
  std::set<std::string> installs;
  int refused = 0;
  for (const Collector::Request& r : collector.requests()) {
    EXPECT_EQ(r.contentType, "application/json");
    if (r.failed) {
      ++refused;
      // A refused body is left out because its events are sent again; counting both would repeat
      // their ids and lines.
      continue;
    }
    const json request = json::parse(r.body);
    const json& resourceLogs = request.at("resourceLogs").at(0);
    const json& resource = resourceLogs.at("resource").at("attributes");
    EXPECT_EQ(attribute(resource, "service.name"), "skater");
    EXPECT_FALSE(attribute(resource, "service.version").empty());
    installs.insert(attribute(resource, "app.installation.id"));
    for (const json& record : resourceLogs.at("scopeLogs").at(0).at("logRecords")) records.push_back(record);
  }
  EXPECT_EQ(refused, 3);
  // All taken requests carry one installation id, so the set holds a single entry, 32 characters
  // long.
  EXPECT_EQ(installs.size(), 1u);
  EXPECT_EQ(installs.begin()->size(), 32u);

  std::vector<std::string> levelEvents;
  std::set<std::string> ids;
  for (const json& record : records) {
    // OTLP's JSON form writes 64-bit integers as strings, since nanosecond times exceed what a
    // double holds exactly.
    ASSERT_TRUE(record.at("timeUnixNano").is_string());
    ASSERT_TRUE(record.at("body").at("stringValue").is_string());
    const json& a = record.at("attributes");
    ids.insert(attribute(a, "log.record.uid"));
    const std::string kind = attribute(a, "event.kind");
    if (kind == "progression" || kind == "social.app_event") {
      // App events have no progression.status, so attribute() gives "" and two spaces stand in a
      // row, as in the expected "social.app_event  Round Started = 1".
      std::string line = kind + " " + attribute(a, "progression.status") + " " + attribute(a, "event.text");
      for (const json& x : a) {
        if (x.at("key") == "event.value") line += " = " + std::to_string(x.at("value").at("doubleValue").get<int>());
      }
      levelEvents.push_back(line);
    }
  }
  EXPECT_EQ(ids.size(), records.size()) << "every record has an id of its own";
  // Four lines for each of the two levels played plus the start of the third make nine, compared
  // in order of arrival.
  const std::vector<std::string> expected = {
      "progression start Level 0",
      "social.app_event  Round Started = 1",
      "social.app_event  Round Complete = 1",
      "progression complete Level 0",
      "progression start Level 2",
      "social.app_event  Round Started = 1",
      "social.app_event  Round Complete = 1",
      "progression complete Level 2",
      // The bot leads on from the last level too: the next one is set up.
      "progression start Level 3",
  };
  EXPECT_EQ(levelEvents, expected);
  EXPECT_EQ(queued(), 0u);
}

TEST_F(ReportingEndToEnd, WithTheSwitchOffNothingArrivesAndTheOutboxStaysEmpty) {
  // This collector would accept everything, so an empty list means nothing was sent. The empty
  // outbox then shows that events are not held back for later either.
  Collector collector(0);
  ASSERT_EQ(autoplay(collector.url(), false), 0) << err_.str();
  EXPECT_TRUE(collector.requests().empty());
  EXPECT_EQ(queued(), 0u);
}

TEST_F(ReportingEndToEnd, EventsACollectorNeverTookAreThereAtTheNextStartAndGoOutThen) {
  // Replaces the fixture's settings: half a second to flush keeps the run from waiting 20 seconds
  // on a collector that refuses.
  std::ofstream(dir_ / "data" / "settings.json") << R"({"upload": {"retrySeconds": 0.05, "flushSeconds": 0.5}})";
  {
    Collector down(1000);
    // Refused uploads do not fail the run; it still returns 0.
    ASSERT_EQ(autoplay(down.url(), true), 0) << err_.str();
  }
  const std::size_t kept = queued();
  // The nine level lines expected in the first test are already more than eight.
  EXPECT_GT(kept, 8u);

  std::ostringstream lines, summary;
  EXPECT_EQ(app::printOutbox(dir_ / "data", lines, summary), 0);
  std::istringstream in(lines.str());
  std::size_t printed = 0;
  // Each queued event is one line of JSON on the first stream, while the count goes to the summary
  // stream; the loop counts the lines as it checks them.
  for (std::string line; std::getline(in, line); ++printed) EXPECT_TRUE(json::accept(line)) << line;
  EXPECT_EQ(printed, kept);
  EXPECT_NE(summary.str().find(std::to_string(kept) + " events queued"), std::string::npos) << summary.str();

  std::ofstream(dir_ / "data" / "settings.json") << R"({"upload": {"flushSeconds": 20}})";
  Collector up(0);
  ASSERT_EQ(autoplay(up.url(), true), 0) << err_.str();
  EXPECT_EQ(queued(), 0u);
  std::size_t arrived = 0;
  for (const Collector::Request& r : up.requests()) {
    // A request can carry several records, so records are counted, not requests.
    arrived += json::parse(r.body)["resourceLogs"][0]["scopeLogs"][0]["logRecords"].size();
  }
  // Strictly more, because the second run adds events of its own to those kept from the first.
  EXPECT_GT(arrived, kept);
}

}  // namespace
