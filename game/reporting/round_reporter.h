#pragma once
// The round reporter of the gameplay scene: makes sure the social client is
// started and sends the "Round Started" and "Round Complete" app events with
// the round counter as their value. Its class name, FacebookTest, is the one
// the scenes know it by (binding), not a test.
#include "engine/core/live_instance.h"
#include "engine/core/runtime.h"

namespace game {

class FacebookTest : public engine::Cloneable<FacebookTest, engine::Behaviour> {
 public:
  // The most recently created reporter; cleared when it is destroyed (if no
  // later one has taken its place).
  inline static engine::LiveInstance<FacebookTest> Instance;

  int rountCount = 0;  // 1 from the reporter's first frame

  // Reports an app activation when the client is already started; otherwise
  // starts it with a callback that reports one when it has started.
  void onCreated() override;
  void onDestroy() override;
  void onFirstFrame() override { rountCount = 1; }

  void LogRoundStarted();
  // Sends the event, then counts the round.
  void LogRoundComplete();
};

}  // namespace game
