#pragma once
// The pause of a ride. While the ride is under way the HUD shows a pause
// control (Escape and P press it on a desktop); it stops the game's clock
// (Runtime::setPaused) and the sound behind a panel with resume, restart and
// the sound manager's switches. The host going to the background while the
// ride is under way (a window losing the focus, a phone's home button) pauses
// the same way, so the player comes back to the panel, not to a crash.
//
// The switches are the settings panel's own buttons: the panel borrows their
// row while it shows and gives it back on resume, so one set of buttons shows
// the stored state wherever it is pressed.
//
// Operations bound by name: "Pause", "Resume", "Restart".
#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace game {

class PausePanel : public engine::Cloneable<PausePanel, engine::Behaviour> {
 public:
  engine::Ref<engine::SceneObject> Panel;        // the dimmed panel with its card, hidden
  engine::Ref<engine::SceneObject> Card;         // where the borrowed switches go
  engine::Ref<engine::SceneObject> PauseButton;  // the HUD's pause control
  engine::Ref<engine::SceneObject> Switches;     // the row of switches, at home on the settings panel

  PausePanel();
  PausePanel(const PausePanel&) = default;

  // The pause control shows only while the ride is under way.
  void onFrame() override;
  void onHostPause(bool paused) override;
  void remapRefs(const engine::RefRemap& remap) override;

  // Does nothing unless the ride is under way and not paused already.
  void Pause();
  void Resume();
  // The level-failed panel's restart: the level again, from its start.
  void Restart();

  bool paused() const { return paused_; }

 private:
  bool riding() const;

  bool paused_ = false;
  engine::Ref<engine::SceneObject> switchesHome_;
};

}  // namespace game
