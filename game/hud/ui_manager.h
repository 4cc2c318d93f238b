#pragma once
// The HUD and round-flow manager of the gameplay scene. For now it holds the
// hand-over from the track builder; the letter panel, the bars and the round
// flow grow here.
#include "engine/core/runtime.h"

namespace game {

class UIManager : public engine::Cloneable<UIManager, engine::Behaviour> {
 public:
  static UIManager* instante;

  // The start panel, shown when the scene starts; the rider hides it on
  // every riding frame.
  engine::Ref<engine::SceneObject> StartPanel;

  void onCreated() override;
  void onDestroy() override;
  void remapRefs(const engine::RefRemap& remap) override { remap(StartPanel); }

  // Level failed: called by the rider's crash. For now it records the call.
  void LevelFailed();
  int failedCount() const { return failedCount_; }

  // Set-up of the HUD for the level the track builder has just built.
  void LetterBox();
  // How often the set-up ran in this scene (once per built level).
  int setUpCount() const { return setUpCount_; }

 private:
  int setUpCount_ = 0;
  int failedCount_ = 0;
};

}  // namespace game
