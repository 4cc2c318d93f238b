/*
 * Runs a FacebookTest reporter in a bare runtime whose social client records what it is sent. The
 * fixture provides that client before a scene is loaded, because the tests expect the reporter to
 * have started it by the time load() returns. Each test then reads the recorded events or the
 * start and activation counts, and reaches the reporter through FacebookTest::Instance.
 */
#include "game/reporting/round_reporter.h"

#include <gtest/gtest.h>

#include "engine/analytics/social.h"

using namespace engine;
using game::FacebookTest;

namespace {

struct Reporting {
  Runtime rt;
  std::shared_ptr<RecordingSocial> social = std::make_shared<RecordingSocial>();
  Reporting() { rt.provide<SocialClient>(social); }
  void load() {
    rt.registerScene("School", [](Scene& s) { s.createObject("FacebookTest").addComponent<FacebookTest>(); });
    rt.loadScene("School");
  }
};

TEST(FacebookTest, RoundEventsCarryTheCounterFromOneOnTheFirstFrame) {
  Reporting r;
  r.load();
  ASSERT_NE(FacebookTest::Instance, nullptr);
  r.rt.frame(1 / 60.f);
  FacebookTest& f = *FacebookTest::Instance;
  EXPECT_EQ(f.rountCount, 1);
  f.LogRoundStarted();
  f.LogRoundComplete();
  f.LogRoundStarted();
  f.LogRoundComplete();
  // Start and completion of a round share a number, and it moves on before the next start.
  EXPECT_EQ(r.social->events(),
            (std::vector<AppEvent>{
                {"Round Started", 1.0f}, {"Round Complete", 1.0f}, {"Round Started", 2.0f}, {"Round Complete", 2.0f}}));
}

TEST(FacebookTest, StartsTheClientOnceAndReportsAnActivationPerReporter) {
  Reporting r;
  r.load();
  EXPECT_EQ(r.social->initializeCount(), 1);
  EXPECT_EQ(r.social->activations(), 1);  // from the start-up callback
  FacebookTest* first = FacebookTest::Instance;

  r.rt.loadScene("School");  // a fresh scene: a new reporter on a started client
  EXPECT_NE(FacebookTest::Instance, first);
  EXPECT_EQ(r.social->initializeCount(), 1);
  EXPECT_EQ(r.social->activations(), 2);

  // The shared callback reports whatever the outcome; after a failed start
  // the next reporter starts the client again.
  Reporting failing;
  // Set before load(), since the client is started during the load itself, without a frame.
  failing.social->failInitialization = true;
  failing.load();
  EXPECT_EQ(failing.social->activations(), 1);
  failing.social->failInitialization = false;
  failing.rt.loadScene("School");
  // One failed start plus the second reporter's retry.
  EXPECT_EQ(failing.social->initializeCount(), 2);
  EXPECT_EQ(failing.social->activations(), 2);
  failing.rt.frame(1 / 60.f);
  EXPECT_EQ(FacebookTest::Instance->rountCount, 1);
}

}  // namespace
