/*
 * Checks what the recording clients keep, which client a runtime hands out, and how initialisation
 * reports its outcome. The recording clients are driven directly and compared with the exact lines
 * or events expected. The runtime test compares addresses and types, so it can tell a provided
 * client from the one made on demand.
 */
#include "engine/analytics/analytics.h"

#include <gtest/gtest.h>

#include "engine/analytics/social.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

using namespace engine;

namespace {

TEST(Analytics, RecordsEveryKindInOrderWithItsFields) {
  debug::Capture log;
  RecordingAnalytics a;
  a.initialize();
  a.designEvent("Shop:Level 1 DIAMOND COUNT: 0");
  a.designEvent("MainMenuButtons:Magaza", 6.0f);
  a.progressionEvent(ProgressionStatus::Complete, "Level 0");
  a.progressionEvent(ProgressionStatus::Start, "World1", "Level2", 3);
  a.resourceEvent(ResourceFlow::Sink, "Diamond", 2.5f, "Board", "b1");
  a.businessEvent("USD", 99, "Pack", "p1", "Shop", "", "");
  a.errorEvent(ErrorSeverity::Debug, "hello");
  a.setCustomDimension(2, "25-34");
  a.setCustomDimension(4, "nope");  // not a dimension: logged, not kept
  EXPECT_EQ(a.initializeCount(), 1);
  // One line for each accepted call, in call order. Whole values print without decimals, so 6.0f
  // becomes "= 6", and the two empty business texts keep their places between the bars.
  const std::vector<std::string> expected = {
      "design Shop:Level 1 DIAMOND COUNT: 0",
      "design MainMenuButtons:Magaza = 6",
      "progression complete Level 0",
      "progression start World1 | Level2 = 3",
      "resource sink Diamond | Board | b1 = 2.5",
      "business USD | Pack | p1 | Shop |  |  = 99",
      "error debug hello",
      "dimension 2 25-34",
  };
  EXPECT_EQ(a.lines(), expected);
  EXPECT_EQ(a.events()[2].status, ProgressionStatus::Complete);
  // A design event without a value stays distinct from one whose value is 0.
  EXPECT_FALSE(a.events()[0].value.has_value());
  EXPECT_TRUE(log.contains("custom dimension 4 does not exist"));
}

TEST(Analytics, TheRuntimeServiceIsTheProvidedClientOrOneThatKeepsNothingMadeOnce) {
  Runtime bare;
  AnalyticsClient& made = AnalyticsClient::of(bare);
  // The same address twice shows that the first lookup left its client in the runtime.
  EXPECT_EQ(&AnalyticsClient::of(bare), &made);
  EXPECT_EQ(dynamic_cast<RecordingAnalytics*>(&made), nullptr);
  made.designEvent("kept nowhere");

  Runtime given;
  auto mine = std::make_shared<RecordingAnalytics>();
  given.provide<AnalyticsClient>(mine);
  AnalyticsClient::of(given).designEvent("x");
  EXPECT_EQ(mine->events().size(), 1u);

  auto social = std::make_shared<RecordingSocial>();
  given.provide<SocialClient>(social);
  EXPECT_EQ(&SocialClient::of(given), social.get());
  SocialClient& none = SocialClient::of(bare);
  EXPECT_EQ(dynamic_cast<RecordingSocial*>(&none), nullptr);
  bool started = false;
  // The callback runs inside initialize(), so `started` can be checked straight afterwards.
  none.initialize([&](SocialClient& c) { started = c.isInitialized(); });
  EXPECT_TRUE(started);
}

TEST(Social, InitialisationCallsBackWithItsOutcome) {
  for (bool fail : {false, true}) {
    RecordingSocial s;
    s.failInitialization = fail;
    bool called = false;
    s.initialize([&](SocialClient& c) {
      called = true;
      EXPECT_EQ(c.isInitialized(), !fail);
    });
    // Without this check a callback that never ran would pass, because the expectation inside it
    // would be skipped.
    EXPECT_TRUE(called);
    EXPECT_EQ(s.isInitialized(), !fail);
    EXPECT_EQ(s.initializeCount(), 1);
  }
  RecordingSocial s;
  s.logAppEvent("Round Started", 1.0f);
  s.logAppEvent("Other");
  s.activateApp();
  EXPECT_EQ(s.events(), (std::vector<AppEvent>{{"Round Started", 1.0f}, {"Other", std::nullopt}}));
  EXPECT_EQ(s.activations(), 1);
}

}  // namespace
