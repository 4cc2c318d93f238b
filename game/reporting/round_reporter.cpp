/*
 * Sends round events to the social client with a running round number as their value. Creating a
 * reporter yields an activation either at once or, through the shared callback, after the client
 * has started.
 */
#include "game/reporting/round_reporter.h"

#include "engine/analytics/social.h"
#include "engine/core/saturating.h"

namespace game {

namespace {

// Made once and shared by every reporter.
const engine::SocialClient::InitCallback& activationCallback() {
  // Captures nothing and works on the client it is given, so it doesn't depend on any reporter
  // still being alive.
  static const engine::SocialClient::InitCallback callback = [](engine::SocialClient& client) { client.activateApp(); };
  return callback;
}

}  // namespace

void FacebookTest::onCreated() {
  engine::SocialClient& social = engine::SocialClient::of(runtime());
  if (social.isInitialized()) {
    social.activateApp();
  } else {
    social.initialize(activationCallback());
  }
  Instance.claim(*this);
}

void FacebookTest::onDestroy() { Instance.release(*this); }

void FacebookTest::LogRoundStarted() {
  engine::SocialClient::of(runtime()).logAppEvent("Round Started", static_cast<float>(rountCount));
}

// Sending before counting gives a round's start and completion the same number: 1 and 1, then 2
// and 2.
void FacebookTest::LogRoundComplete() {
  engine::SocialClient::of(runtime()).logAppEvent("Round Complete", static_cast<float>(rountCount));
  engine::saturatingIncrement(rountCount);
}

}  // namespace game
