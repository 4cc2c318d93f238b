#pragma once
// The loading screen and the switch to another scene in the background.
//
// FarkliSahneyeGecmeIslemleri (Turkish: "moving to another scene") is the
// routine of the switch: at low loading priority it loads the scene in the
// background with its activation held; once the load has reached 0.9 it
// fills the loading bar by 0.015 a fixed time step up to at least 0.99 (the
// fill phase, which only the loading screen has), releases the activation,
// waits for the load to be done, makes the scene the active one and unloads
// the scene it started in. From an empty bar the fill phase takes 67 steps.
// Each wait comes after its check, so a condition already met costs none.
//
// A routine belongs to a behaviour of the scene it starts in, and in this
// engine a single-mode load destroys that scene: the routine ends with it at
// the activation, as a platform's would. Its last steps run only for an
// owner that outlives the switch.
#include <string>

#include "engine/core/live_instance.h"
#include "engine/core/runtime.h"
#include "engine/ui/widgets.h"

namespace game {

// With `fill`, the fill phase runs on `bar` (skipped with a warning when the
// bar is missing: the switch still happens).
engine::Routine FarkliSahneyeGecmeIslemleri(engine::Runtime& runtime, std::string sceneName,
                                            engine::Ref<engine::UiImage> bar, bool fill);

// Shows the worn skateboard and bag and switches to "School" behind the bar.
class LoadScreen : public engine::Cloneable<LoadScreen, engine::Behaviour> {
 public:
  engine::Ref<engine::UiImage> Skataboard;       // the loading bar ("Skateboard", misspelt); its fill is the progress
  engine::Ref<engine::SceneObject> Skateboards;  // one model per position
  engine::Ref<engine::SceneObject> Bags;         // one model per position

  // The worn items from the store; then the switch to "School". A holder
  // that is missing, or a stored position that names no model, is logged and
  // does not keep the player on this screen.
  void onFirstFrame() override;
  void remapRefs(const engine::RefRemap& remap) override;

  engine::Routine FarkliSahneyeGecmeIslemleri(std::string _sceneName);

 private:
  void showWorn(const engine::Ref<engine::SceneObject>& holder, const std::string& key, const char* what);
};

}  // namespace game
