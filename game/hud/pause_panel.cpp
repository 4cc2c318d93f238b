/*
 * Freezes and unfreezes a ride. Pause and Resume mirror each other around paused_: clock, sound,
 * switch row and panel change together, and a repeated call does nothing. Restart goes through
 * Resume before it hands over to the HUD manager.
 */
#include "game/hud/pause_panel.h"

#include "engine/audio/device.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/hud/ui_manager.h"

namespace game {

PausePanel::PausePanel() {
  bind("Pause", &PausePanel::Pause);
  bind("Resume", &PausePanel::Resume);
  bind("Restart", &PausePanel::Restart);
}

void PausePanel::remapRefs(const engine::RefRemap& remap) {
  remap(Panel);
  remap(Card);
  remap(PauseButton);
  remap(Switches);
  remap(switchesHome_);
}

bool PausePanel::riding() const {
  const UIManager* ui = UIManager::instante;
  // No manager counts as not riding.
  return ui && ui->round().result == RoundResult::Playing;
}

void PausePanel::onFrame() {
  if (PauseButton) PauseButton->setActive(riding() && !paused_);
}

void PausePanel::onHostPause(bool paused) {
  // Coming back to the foreground is ignored.
  if (paused) Pause();
}

void PausePanel::Pause() {
  if (paused_ || !riding()) return;
  // Looked up before any state changes.
  engine::SceneObject& panel = engine::require(Panel.get(), "PausePanel.Panel");
  paused_ = true;
  runtime().setPaused(true);
  engine::AudioDevice::of(runtime()).pauseAll();
  if (Switches && Card) {
    // Remembered before the move, since Resume needs the old parent.
    switchesHome_.reset(Switches->parent());
    Switches->setParent(Card.get(), false);
  } else {
    engine::debug::warning("PausePanel: no switches or card; the panel shows without the sound switches");
  }
  if (PauseButton) PauseButton->setActive(false);
  panel.setActive(true);
}

void PausePanel::Resume() {
  if (!paused_) return;
  paused_ = false;
  if (Switches && switchesHome_) Switches->setParent(switchesHome_.get(), false);
  if (Panel) Panel->setActive(false);
  engine::AudioDevice::of(runtime()).resumeAll();
  runtime().setPaused(false);
}

void PausePanel::Restart() {
  // Ends the pause first, so the new scene starts with the clock running; without a pause it does
  // nothing.
  Resume();
  engine::require(UIManager::instante.get(), "UIManager.instante").RestartLevel();
}

}  // namespace game
