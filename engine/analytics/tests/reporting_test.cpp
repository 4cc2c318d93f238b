#include "engine/analytics/reporting.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "engine/analytics/clients.h"
#include "engine/analytics/otlp.h"
#include "engine/core/runtime.h"

using namespace engine;
using nlohmann::json;

namespace {

std::vector<json> records(Reporting& reporting) {
  std::vector<json> out;
  for (const OutboxRecord& r : reporting.outbox().oldest(1000, 1u << 30)) out.push_back(json::parse(r.body));
  return out;
}

// The attributes of a log record by key, as their JSON values.
std::map<std::string, json> attributes(const json& record) {
  std::map<std::string, json> out;
  for (const json& a : record.at("attributes")) out[a.at("key")] = a.at("value");
  return out;
}

struct Fixture {
  Runtime runtime;
  Reporting& reporting =
      installReporting(runtime, {makeMemoryOutbox(), {{"service.name", "skater"}, {"service.version", "9"}}, "app-7"});
  AnalyticsClient& analytics = AnalyticsClient::of(runtime);
  SocialClient& social = SocialClient::of(runtime);
};

TEST(Reporting, NothingIsWrittenBeforeConsentOrAfterItIsTakenBack) {
  Fixture f;
  f.analytics.designEvent("before");
  f.social.activateApp();
  EXPECT_EQ(f.reporting.outbox().count(), 0u);
  EXPECT_EQ(f.reporting.installId(), "");

  f.reporting.setConsent(true);
  f.analytics.designEvent("during");
  const std::string id = f.reporting.installId();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(f.reporting.outbox().count(), 1u);

  f.reporting.setConsent(false);
  EXPECT_EQ(f.reporting.outbox().count(), 0u);
  EXPECT_EQ(f.reporting.installId(), "");
  f.analytics.designEvent("after");
  f.social.logAppEvent("Round Started", 1.0f);
  EXPECT_EQ(f.reporting.outbox().count(), 0u);

  // Agreeing again is a new install as far as anyone downstream can tell.
  f.reporting.setConsent(true);
  f.analytics.designEvent("again");
  EXPECT_NE(f.reporting.installId(), id);
}

TEST(Reporting, EveryEventIsALogRecordWithKindTextValueGameTimeAndAnIdOfItsOwn) {
  Fixture f;
  f.reporting.setConsent(true);
  f.runtime.frame(0.25f);
  f.analytics.designEvent("MainMenuButtons:Magaza", 6.0f);
  f.analytics.progressionEvent(ProgressionStatus::Start, "Level 0");
  f.analytics.progressionEvent(ProgressionStatus::Complete, "World1", "Level2", 3);
  f.analytics.resourceEvent(ResourceFlow::Sink, "Diamond", 2.5f, "Board", "b1");
  f.analytics.businessEvent("USD", 99, "Pack", "p1", "Shop", "", "");
  f.analytics.errorEvent(ErrorSeverity::Warning, "careful");
  f.analytics.setCustomDimension(2, "25-34");
  f.analytics.setCustomDimension(4, "nope");
  f.social.initialize(nullptr);
  f.social.activateApp();
  f.social.logAppEvent("Round Started", 1.0f);

  const std::vector<json> all = records(f.reporting);
  struct Expected {
    const char* kind;
    const char* text;
    std::optional<double> value;
  };
  const std::vector<Expected> expected = {
      {"design", "MainMenuButtons:Magaza", 6.0},
      {"progression", "Level 0", std::nullopt},
      {"progression", "World1:Level2", 3.0},
      {"resource", "Diamond:Board:b1", 2.5},
      {"business", "USD:Pack:p1", 99.0},
      {"error", "careful", std::nullopt},
      {"dimension", "25-34", std::nullopt},
      {"social.initialize", "initialize", std::nullopt},
      {"social.activate_app", "activate app", std::nullopt},
      {"social.app_event", "Round Started", 1.0},
  };
  ASSERT_EQ(all.size(), expected.size());
  std::set<std::string> ids;
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    auto a = attributes(all[i]);
    EXPECT_EQ(a["event.kind"]["stringValue"], expected[i].kind);
    EXPECT_EQ(a["event.text"]["stringValue"], expected[i].text);
    EXPECT_EQ(all[i]["body"]["stringValue"], expected[i].text);
    if (expected[i].value) {
      EXPECT_EQ(a["event.value"]["doubleValue"], *expected[i].value);
    } else {
      EXPECT_EQ(a.count("event.value"), 0u);
    }
    EXPECT_EQ(a["game.time"]["doubleValue"], 0.25);
    ids.insert(a["log.record.uid"]["stringValue"].get<std::string>());
    EXPECT_TRUE(all[i]["timeUnixNano"].is_string());
  }
  EXPECT_EQ(ids.size(), all.size());
  EXPECT_EQ(attributes(all[2])["progression.status"]["stringValue"], "complete");
  EXPECT_EQ(all[5]["severityText"], "WARN");
  EXPECT_EQ(all[5]["severityNumber"], 13);
  EXPECT_EQ(attributes(all[9])["social.app_id"]["stringValue"], "app-7");
}

TEST(Reporting, ABatchIsOneExportLogsRequestWithTheResourceAndTheInstallId) {
  Fixture f;
  f.reporting.setConsent(true);
  f.analytics.designEvent("a");
  f.analytics.designEvent("b");
  std::vector<std::string> texts;
  for (const OutboxRecord& r : f.reporting.outbox().oldest(10, 1u << 20)) texts.push_back(r.body);
  const json request = json::parse(otlp::logsRequest(f.reporting.resource(), "scope", "1",
                                                     std::vector<std::string_view>(texts.begin(), texts.end())));
  const json& resourceLogs = request.at("resourceLogs").at(0);
  std::map<std::string, std::string> resource;
  for (const json& a : resourceLogs.at("resource").at("attributes")) resource[a["key"]] = a["value"]["stringValue"];
  EXPECT_EQ(resource["service.name"], "skater");
  EXPECT_EQ(resource["service.version"], "9");
  EXPECT_EQ(resource["app.installation.id"], f.reporting.installId());
  const json& logs = resourceLogs.at("scopeLogs").at(0).at("logRecords");
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[1]["body"]["stringValue"], "b");
}

TEST(Reporting, TextThatIsNotUtf8IsMendedNotRefused) {
  Fixture f;
  f.reporting.setConsent(true);
  f.analytics.designEvent(std::string("bad \xff byte"));
  ASSERT_EQ(f.reporting.outbox().count(), 1u);
  EXPECT_TRUE(otlp::wellFormed(f.reporting.outbox().oldest(1, 1000).front().body));
}

}  // namespace
