/*
 * Puts the player's worn items on show, then starts the routine that switches to "School" behind
 * the loading bar. The steps of the switch live in the free function, which works on any runtime
 * and bar; the member function only supplies this screen's own.
 */
#include "game/progress/load_screen.h"

#include "engine/core/log.h"
#include "game/progress/player_prefs_data.h"
#include "game/progress/worn_items.h"

namespace game {

namespace {

constexpr float kLoadedAndHeld = 0.9f;
// On paper 66 steps of 0.015 make 0.99, but the float sum falls just short, so a 67th step is
// needed.
constexpr float kFull = 0.99f;
constexpr float kFillStep = 0.015f;

}  // namespace

engine::Routine FarkliSahneyeGecmeIslemleri(engine::Runtime& runtime, std::string sceneName,
                                            engine::Ref<engine::UiImage> bar, bool fill) {
  runtime.setBackgroundLoadingPriority(engine::LoadPriority::Low);
  const engine::Scene* start = runtime.activeScene();
  // The id is kept, not the pointer, because the scene may be gone after a wait; it is looked up
  // again for the unload.
  const std::uint64_t curScene = start ? start->id() : 0;
  const std::shared_ptr<engine::SceneLoad> async = runtime.loadSceneAsync(sceneName);
  if (!async) co_return;  // the runtime said why
  async->allowSceneActivation = false;
  while (async->progress() < kLoadedAndHeld) co_await engine::nextFrame();
  if (fill && !bar) engine::debug::warning("LoadScreen: no loading bar (Skataboard) to fill; switching at once");
  // The bar is tested again after each wait, since it can disappear with its scene.
  while (fill && bar && bar->fillAmount() < kFull) {
    bar->setFillAmount(bar->fillAmount() + kFillStep);
    co_await engine::waitSeconds(runtime.fixedDeltaTime());
  }
  async->allowSceneActivation = true;
  while (!async->isDone()) co_await engine::nextFrame();
  // The new scene becomes active before the old one is unloaded, so the unload does not hit the
  // active scene.
  runtime.setActiveScene(sceneName);
  const std::shared_ptr<engine::SceneLoad> unload = runtime.unloadSceneAsync(runtime.findScene(curScene));
  while (!unload->isDone()) co_await engine::nextFrame();
}

void LoadScreen::remapRefs(const engine::RefRemap& remap) {
  remap(Skataboard);
  remap(Skateboards);
  remap(Bags);
}

void LoadScreen::showWorn(const engine::Ref<engine::SceneObject>& holder, const std::string& key, const char* what) {
  if (!holder) {
    engine::debug::warning(std::string("LoadScreen: no ") + what + " models to show");
    return;
  }
  wornModel(*holder, PlayerPrefsData::readInt(key, 0), what).setActive(true);
}

void LoadScreen::onFirstFrame() {
  if (const PlayerPrefsData* prefs = PlayerPrefsData::instante) {
    showWorn(Skateboards, prefs->_SkateboardIndex, "skateboard");
    showWorn(Bags, prefs->_BagIndex, "bag");
  } else {
    engine::debug::warning("LoadScreen: no PlayerPrefsData to read the worn items from");
  }
  startRoutine(FarkliSahneyeGecmeIslemleri("School"), "FarkliSahneyeGecmeIslemleri");
}

engine::Routine LoadScreen::FarkliSahneyeGecmeIslemleri(std::string _sceneName) {
  return game::FarkliSahneyeGecmeIslemleri(runtime(), std::move(_sceneName), Skataboard, true);
}

}  // namespace game
