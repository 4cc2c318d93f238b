#pragma once
// The social client's start-up: started once, by the first manager, which
// survives scene switches and reports an app activation when the client has
// started and whenever the app comes back from the background. The class
// name, FacebookManager, is the one the scenes know it by.
#include "engine/core/live_instance.h"
#include "engine/core/runtime.h"

namespace game {

class FacebookManager : public engine::Cloneable<FacebookManager, engine::Behaviour> {
 public:
  // The registered manager: the first one, for as long as it lives.
  inline static engine::LiveInstance<FacebookManager> instance;

  // With no live registered manager: registers the first manager found
  // among the loaded objects (normally this one), keeps its object across
  // scene switches, sets the frame-rate target to 60 on Android and starts
  // the social client with InitCallback. A manager created while one is
  // registered does nothing, now or later, and goes with its scene.
  void onCreated() override;
  void onDestroy() override;
  // Back from the background: an app activation, if the client has started
  // (the registered manager only).
  void onHostPause(bool paused) override;

  // When the client has started: an activation and "Başlatıldı Facebook SDK"
  // ("started"); otherwise "Failed to Initialize the Facebook SDK".
  void InitCallback();
};

}  // namespace game
