/*
 * Keeps the player's yes or no in the progress store and passes it on to Reporting. The free
 * functions do the reading, writing and applying; the behaviour puts the question panel and the
 * settings switch on top of them. Agree, Decline and Toggle all end in answer, which stores first
 * and then updates what the player sees.
 */
#include "game/reporting/consent.h"

#include "engine/analytics/reporting.h"
#include "engine/core/log.h"
#include "engine/store/store.h"
#include "game/progress/store_keys.h"

namespace game {

std::optional<bool> storedConsent(engine::Runtime& runtime) {
  auto* store = runtime.find<engine::store::KeyValueStore>();
  if (!store) return std::nullopt;
  const std::optional<int> value = store->getInt(keys::ReportingConsent);
  if (!value) return std::nullopt;
  if (*value != 0 && *value != 1) {
    engine::debug::warning("reporting: the stored consent holds " + std::to_string(*value) +
                           ", neither 0 nor 1; read as not asked");
    return std::nullopt;
  }
  return *value == 1;
}

void setConsent(engine::Runtime& runtime, bool agreed) {
  // The store and Reporting are looked up separately, so either may be absent without stopping the
  // other from getting the answer.
  if (auto* store = runtime.find<engine::store::KeyValueStore>()) store->setInt(keys::ReportingConsent, agreed ? 1 : 0);
  if (engine::Reporting* reporting = engine::Reporting::find(runtime)) reporting->setConsent(agreed);
}

void applyStoredConsent(engine::Runtime& runtime) {
  if (engine::Reporting* reporting = engine::Reporting::find(runtime)) {
    reporting->setConsent(storedConsent(runtime).value_or(false));
  }
}

ReportingConsent::ReportingConsent() {
  bind("Agree", &ReportingConsent::Agree);
  bind("Decline", &ReportingConsent::Decline);
  bind("Toggle", &ReportingConsent::Toggle);
}

// Holds one line for each Ref field; a new reference needs its line here to be remapped as well.
void ReportingConsent::remapRefs(const engine::RefRemap& remap) {
  remap(QuestionPanel);
  remap(SwitchText);
}

void ReportingConsent::onFirstFrame() {
  const std::optional<bool> stored = storedConsent(runtime());
  show(stored.value_or(false));
  const ConsentQuestion* question = runtime().find<ConsentQuestion>();
  // The panel is touched only when the question is due; otherwise it stays as the scene set it.
  if (!stored && question && question->ask) engine::require(QuestionPanel.get(), "QuestionPanel").setActive(true);
}

void ReportingConsent::Agree() { answer(true); }

void ReportingConsent::Decline() { answer(false); }

// Flips the stored answer, not the label; with nothing valid stored, the first press means yes.
void ReportingConsent::Toggle() { answer(!storedConsent(runtime()).value_or(false)); }

void ReportingConsent::answer(bool agreed) {
  setConsent(runtime(), agreed);
  if (QuestionPanel) QuestionPanel->setActive(false);
  show(agreed);
}

void ReportingConsent::show(bool agreed) {
  if (SwitchText) SwitchText->text = agreed ? OnText : OffText;
}

}  // namespace game
