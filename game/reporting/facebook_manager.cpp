/*
 * Registers a single manager and starts the social client through it. Activations come by two
 * ways: InitCallback sends one when the start succeeds, and onHostPause sends one on each return
 * to the app. Both ask the client whether it is initialized first.
 */
#include "game/reporting/facebook_manager.h"

#include "engine/analytics/social.h"
#include "engine/core/log.h"

namespace game {

void FacebookManager::onCreated() {
  if (instance) return;
  FacebookManager* first = runtime().findFirst<FacebookManager>();
  FacebookManager& registered = first ? *first : *this;
  // Claimed before initialize, so a callback that runs at once already finds the registered
  // manager.
  instance.claim(registered);
  // Climbs to the topmost parent, so the whole hierarchy is kept and not just the manager's
  // object.
  engine::SceneObject* root = &registered.object();
  while (root->parent()) root = root->parent();
  runtime().keepAcrossScenes(*root);
#ifdef __ANDROID__
  runtime().setTargetFrameRate(60);
#endif
  // Through the live instance: the client may call back after the manager
  // has gone.
  engine::SocialClient::of(runtime()).initialize([](engine::SocialClient&) {
    if (instance) instance->InitCallback();
  });
}

void FacebookManager::onDestroy() { instance.release(*this); }

void FacebookManager::onHostPause(bool paused) {
  // Unregistered managers stop here, which keeps a return to one activation however many managers
  // are loaded.
  if (paused || instance.get() != this) return;
  engine::SocialClient& social = engine::SocialClient::of(runtime());
  if (social.isInitialized()) social.activateApp();
}

void FacebookManager::InitCallback() {
  engine::SocialClient& social = engine::SocialClient::of(runtime());
  if (social.isInitialized()) {
    social.activateApp();
    engine::debug::log("Başlatıldı Facebook SDK");
  } else {
    engine::debug::log("Failed to Initialize the Facebook SDK");
  }
}

}  // namespace game
