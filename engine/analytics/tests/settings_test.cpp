#include "engine/analytics/settings.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

using namespace engine;

namespace {

TEST(ReportingSettings, EveryMemberIsRead) {
  const ReportingSettings s = parseReportingSettings(R"({
    "collector": "http://127.0.0.1:4318",
    "collectorHeaders": {"Authorization": "Bearer s3cret"},
    "socialAppId": "1234",
    "upload": {"batchRecords": 5, "batchBytes": 1000, "retrySeconds": 0.5, "retryCapSeconds": 8,
               "timeoutSeconds": 2, "flushSeconds": 1},
    "outbox": {"maxRecords": 50, "maxBytes": 4096}
  })",
                                                     "settings.json");
  EXPECT_EQ(s.upload.collector, "http://127.0.0.1:4318");
  EXPECT_EQ(s.upload.headers, (Attributes{{"Authorization", "Bearer s3cret"}}));
  EXPECT_EQ(s.socialAppId, "1234");
  EXPECT_EQ(s.upload.batchRecords, 5u);
  EXPECT_EQ(s.upload.batchBytes, 1000u);
  EXPECT_EQ(s.upload.retrySeconds, 0.5);
  EXPECT_EQ(s.upload.retryCapSeconds, 8.0);
  EXPECT_EQ(s.upload.timeoutSeconds, 2.0);
  EXPECT_EQ(s.upload.flushSeconds, 1.0);
  EXPECT_EQ(s.outbox.maxRecords, 50u);
  EXPECT_EQ(s.outbox.maxBytes, 4096u);
}

TEST(ReportingSettings, AFaultIsLoggedWithItsPlaceAndLeavesTheDefaultsWithNoCollector) {
  struct Case {
    const char* text;
    const char* logged;
  };
  const Case cases[] = {
      {"{\"collector\": ", "settings.json:1:"},
      {"[1]", "expected an object"},
      {R"({"collector": 7})", "/collector"},
      {R"({"collector": "http://h", "upload": {"retrySeconds": -1}})", "/upload/retrySeconds"},
      {R"({"collector": "http://h", "outbox": {"maxRecords": 0}})", "/outbox/maxRecords"},
      {R"({"collector": "http://h", "collectorHeaders": {"X-Key": "a\nInjected: b"}})", "/collectorHeaders/X-Key"},
      {R"({"collector": "http://h", "collectorHeaders": {"Bad Name": "v"}})", "not a header name"},
      {"{\"collector\": \"http://h\", \"collectorHeaders\": {\"Bad\x7fName\": \"v\"}}", "not a header name"},
      {R"({"collector": "http://h", "upload": [[[[[[1]]]]]]})", "settings.json"},
  };
  for (const Case& c : cases) {
    debug::Capture log;
    const ReportingSettings s = parseReportingSettings(c.text, "settings.json");
    EXPECT_EQ(s.upload.collector, "") << c.text;
    EXPECT_TRUE(log.contains(c.logged)) << c.text;
    EXPECT_TRUE(log.contains("nothing is sent")) << c.text;
    EXPECT_FALSE(log.contains("Injected")) << "a header value is a secret";
  }
}

}  // namespace
