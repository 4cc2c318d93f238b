#pragma once
// The player's answer to whether the game may report how it is played: kept
// in the progress store (keys::ReportingConsent: 1 yes, 0 no, absent while
// not asked) and told to the engine's Reporting, which writes nothing
// without it.
#include <optional>
#include <string>

#include "engine/core/runtime.h"
#include "engine/render/sprites.h"
#include "engine/ui/widgets.h"

namespace game {

// Whether the game may ask the question itself: only when a player is
// there to answer it (a window without the bot). Provided by the app;
// absent, the question is never put.
struct ConsentQuestion {
  bool ask = false;
};

// The stored answer; nothing when not asked yet (or unreadable, logged).
std::optional<bool> storedConsent(engine::Runtime& runtime);
// Stores the answer and tells Reporting (if there is one).
void setConsent(engine::Runtime& runtime, bool agreed);
// Tells Reporting the stored answer; no answer counts as no.
void applyStoredConsent(engine::Runtime& runtime);

// The question on first launch and the switch in the settings panel.
class ReportingConsent : public engine::Cloneable<ReportingConsent, engine::Behaviour> {
 public:
  engine::Ref<engine::SceneObject> QuestionPanel;  // shown until answered
  engine::Ref<engine::Text> SwitchText;            // the switch's label
  std::string OnText = "ON";
  std::string OffText = "OFF";

  ReportingConsent();
  ReportingConsent(const ReportingConsent&) = default;
  void remapRefs(const engine::RefRemap& remap) override;

  // The switch shows the stored answer; the question is shown when there is
  // none and ConsentQuestion says it may be asked.
  void onFirstFrame() override;

  void Agree();    // the question's yes
  void Decline();  // the question's no
  void Toggle();   // the settings switch

 private:
  void answer(bool agreed);
  void show(bool agreed);
};

}  // namespace game
