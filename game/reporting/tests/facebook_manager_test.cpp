/*
 * Checks the manager against a recording social client that counts starts and activations and can
 * be told to fail. Scenes are loaded with and without a manager, and the app is sent to the
 * background and back.
 */
#include "game/reporting/facebook_manager.h"

#include <gtest/gtest.h>

#include "engine/analytics/social.h"
#include "engine/core/log.h"

using namespace engine;
using game::FacebookManager;

namespace {

// The failure flag is set before any scene loads, since creating the manager already starts the
// client.
struct Fixture {
  Runtime rt;
  std::shared_ptr<RecordingSocial> social = std::make_shared<RecordingSocial>();
  explicit Fixture(bool fail = false) {
    social->failInitialization = fail;
    rt.provide<SocialClient>(social);
    rt.registerScene("School", [](Scene& s) { s.createObject("FacebookManager").addComponent<FacebookManager>(); });
    rt.registerScene("Shop", [](Scene&) {});
  }
};

TEST(FacebookManager, StartsOnceReportsAnActivationAndSurvivesSceneSwitches) {
  debug::Capture log;
  Fixture f;
  f.rt.loadScene("School");
  EXPECT_EQ(f.social->initializeCount(), 1);
  EXPECT_EQ(f.social->activations(), 1);
  EXPECT_EQ(log.count("Başlatıldı Facebook SDK"), 1);
  // Remembered so that the scene loads below can be shown to leave the same manager registered.
  FacebookManager* registered = FacebookManager::instance;
  ASSERT_NE(registered, nullptr);

  f.rt.loadScene("School");  // a newcomer: nothing
  f.rt.loadScene("Shop");
  EXPECT_EQ(FacebookManager::instance, registered);
  EXPECT_EQ(f.social->initializeCount(), 1);
  EXPECT_EQ(f.social->activations(), 1);
}

// The start gives the first activation. Going to the background adds none and each return adds
// one, so two round trips end at 3 even with a second manager loaded.
TEST(FacebookManager, OneActivationOnEveryReturnFromTheBackground) {
  Fixture f;
  f.rt.loadScene("School");
  f.rt.loadScene("School");  // a newcomer is there too, and stays quiet
  f.rt.frame(1 / 60.f);
  f.rt.hostPaused(true);
  EXPECT_EQ(f.social->activations(), 1);
  f.rt.hostPaused(false);
  EXPECT_EQ(f.social->activations(), 2);
  f.rt.hostPaused(true);
  f.rt.hostPaused(false);
  EXPECT_EQ(f.social->activations(), 3);
}

// After a failed start the client stays uninitialized, so the later return from the background
// must not send an activation either.
TEST(FacebookManager, AFailedStartIsOnlyLogged) {
  debug::Capture log;
  Fixture f(true);
  f.rt.loadScene("School");
  EXPECT_EQ(f.social->activations(), 0);
  EXPECT_EQ(log.count("Failed to Initialize the Facebook SDK"), 1);
  f.rt.hostPaused(true);
  f.rt.hostPaused(false);
  EXPECT_EQ(f.social->activations(), 0);
}

}  // namespace
