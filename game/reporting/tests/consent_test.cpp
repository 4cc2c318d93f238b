/*
 * Checks the consent question and switch against an in-memory store and a Reporting with an
 * in-memory outbox. The fixture takes whether the question may be asked and what is already
 * stored. The tests then press the answers and compare the store, the label, the panel and the
 * number of queued events.
 */
#include "game/reporting/consent.h"

#include <gtest/gtest.h>

#include "engine/analytics/analytics.h"
#include "engine/analytics/reporting.h"
#include "engine/core/log.h"
#include "engine/store/store.h"
#include "game/progress/store_keys.h"

using namespace engine;
using game::ReportingConsent;

namespace {

// reporting is built from rt and so must stay declared after it, as members are initialized in
// order of declaration.
struct Fixture {
  Runtime rt;
  std::shared_ptr<store::KeyValueStore> store = store::makeMemoryStore();
  Reporting& reporting = installReporting(rt, {makeMemoryOutbox(), {}, ""});
  ReportingConsent* consent = nullptr;
  SceneObject* question = nullptr;
  Text* label = nullptr;

  explicit Fixture(bool ask, std::optional<int> stored = std::nullopt) {
    rt.provide(store);
    // The stored value has to be in place before applyStoredConsent reads it below.
    if (stored) store->setInt(game::keys::ReportingConsent, *stored);
    rt.provide(std::make_shared<game::ConsentQuestion>(game::ConsentQuestion{ask}));
    game::applyStoredConsent(rt);
    rt.registerScene("School", [this](Scene& s) {
      question = &s.createObject("ConsentPanel");
      // The panel starts hidden and the label starts as "?", so a visible panel or an "OFF" can
      // only come from the behaviour.
      question->setActive(false);
      label = &s.createObject("Switch").addComponent<Text>("?");
      consent = &s.createObject("ReportingConsent").addComponent<ReportingConsent>();
      consent->QuestionPanel = question;
      consent->SwitchText = label;
    });
    rt.loadScene("School");
    rt.frame(1 / 60.f);
  }
  void event() { AnalyticsClient::of(rt).designEvent("press"); }
};

// The same event is sent before and after the yes: the first leaves the outbox at 0, the second
// brings it to 1.
TEST(ReportingConsent, TheQuestionIsPutOnceWhenAPlayerIsThereAndNothingIsWrittenUntilYes) {
  Fixture f(true);
  EXPECT_TRUE(f.question->activeSelf());
  EXPECT_EQ(f.label->text, "OFF");
  f.event();
  EXPECT_EQ(f.reporting.outbox().count(), 0u);

  f.consent->Agree();
  EXPECT_FALSE(f.question->activeSelf());
  EXPECT_EQ(f.store->getInt(game::keys::ReportingConsent), 1);
  EXPECT_EQ(f.label->text, "ON");
  f.event();
  EXPECT_EQ(f.reporting.outbox().count(), 1u);

  // Answered: the next scene asks nothing.
  f.rt.loadScene("School");
  // The reloaded scene has a new panel and behaviour but the same store, so the answer must come
  // from there.
  f.rt.frame(1 / 60.f);
  EXPECT_FALSE(f.question->activeSelf());
  EXPECT_EQ(f.label->text, "ON");
}

// Switching off empties the outbox and clears the install id, and a later event queues nothing.
// Pressing again restores consent.
TEST(ReportingConsent, TheSwitchTurnsReportingOffAndForgetsWhatWasQueued) {
  Fixture f(false, 1);
  EXPECT_TRUE(f.reporting.consented());
  f.event();
  EXPECT_EQ(f.reporting.outbox().count(), 1u);
  f.consent->Toggle();
  EXPECT_EQ(f.store->getInt(game::keys::ReportingConsent), 0);
  EXPECT_EQ(f.label->text, "OFF");
  EXPECT_EQ(f.reporting.outbox().count(), 0u);
  EXPECT_EQ(f.reporting.installId(), "");
  f.event();
  EXPECT_EQ(f.reporting.outbox().count(), 0u);
  f.consent->Toggle();
  EXPECT_TRUE(f.reporting.consented());
}

TEST(ReportingConsent, NoQuestionWithoutAPlayerAndABadStoredValueCountsAsNotAsked) {
  Fixture headless(false);
  EXPECT_FALSE(headless.question->activeSelf());
  EXPECT_FALSE(headless.reporting.consented());
  // Treating no answer as no must not write a 0, or the question would count as answered.
  EXPECT_FALSE(headless.store->hasKey(game::keys::ReportingConsent));

  // Capturing starts before the fixture is built, because the stored 7 is already read, and warned
  // about, in its constructor.
  debug::Capture log;
  Fixture odd(true, 7);
  EXPECT_FALSE(odd.reporting.consented());
  EXPECT_TRUE(odd.question->activeSelf());
  EXPECT_TRUE(log.contains("neither 0 nor 1"));
}

}  // namespace
