/*
 * Checks AnalysControl through a recording analytics client and a clock moved by hand. The tests
 * load small scenes, drive the live manager directly or by bound name, and compare the recorded
 * lines or events. They cover the exact event texts, the age limits, the screen-change timing and
 * which manager holds Instance as scenes come and go.
 */
#include "game/reporting/analys_control.h"

#include <gtest/gtest.h>

#include "engine/analytics/analytics.h"
#include "engine/core/local_clock.h"

using namespace engine;
using game::AnalysControl;

namespace {

// Brings up a runtime whose "School" scene creates a manager, with both services provided before
// the scene loads.
struct Fixture {
  Runtime rt;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  // The start is 63.8 billion seconds in microseconds, more than 2021 years after the zero
  // date-time, so the first RoadMap is sure to exceed the range of int.
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(63'800'000'000LL * 1'000'000);
  Fixture() {
    rt.provide<AnalyticsClient>(analytics);
    rt.provide<LocalClock>(clock);
    rt.registerScene("School", [](Scene& s) { s.createObject("AnalysControl").addComponent<AnalysControl>(); });
    rt.registerScene("Empty", [](Scene&) {});
    rt.loadScene("School");
    // One frame is needed for onFirstFrame to run and initialize the client.
    rt.frame(1 / 60.f);
  }
  AnalysControl& manager() { return *AnalysControl::Instance; }
};

// The calls stand in the same order as the expected lines; mainMenuClickButtons accounts for two
// lines per call.
TEST(AnalysControl, SendsTheVocabularyWithItsExactTexts) {
  Fixture f;
  EXPECT_EQ(f.analytics->initializeCount(), 1);
  AnalysControl& a = f.manager();
  a.mainMenuClickButtons(6);
  // 10 and -1 lie outside the named buttons 1 to 9, so the text ends after the colon while the
  // number is still sent.
  a.mainMenuClickButtons(10);
  a.mainMenuClickButtons(-1);
  a.languagePick(false, "");
  a.languagePick(true, "tr");
  a.DebugMessage("m");
  a.GenderPick("x");
  a.AgePick(30);
  a.NameChange();
  a.languageDimension("en");
  a.UseCurrency("USD", 5, "Pack", "p", "Shop");
  a.InGameCurrencyUse("Diamond", 2.5f, "Board", "b");
  a.InGameCurrencyAdd("Diamond", 500, "Reward", "r");
  a.OwlSelect(1.25f);
  // Eight digits round to seven and come out as 12345680, without an exponent; the small negative
  // value below must avoid one too.
  a.OwlSelect(12345678.0f);
  a.OwlSelect(-0.0001234567f);
  a.UpdateRequire();
  a.UpdateRequireButton();
  a.GameFinishShare("End");
  a.PopUpKontrol("Rate", "Yes");
  a.CompleteSoloPlay("1", "2", 3);
  a.OwlSend("Home", "o7");
  a.ArkOynaOdaKurulum(-4);
  a.ArkOynaKodPaylasim();
  a.ArkOynaYaziGonderim();
  a.AyarlarGezinti("Ses");
  a.MesajKontrol("2");
  a.LogSend("l");
  const std::vector<std::string> expected = {
      "design MainMenuButtons:Magaza = 6",
      "progression start MainMenuButtons:Magaza = 6",
      "design MainMenuButtons: = 10",
      "progression start MainMenuButtons: = 10",
      "design MainMenuButtons: = -1",
      "progression start MainMenuButtons: = -1",
      "design LanguagePick:Settings:",
      "design LanguagePick:Register:tr",
      "error debug m",
      "dimension 1 x",
      "dimension 2 25-34",
      "design NameChange",
      "dimension 3 en",
      "business USD | Pack | p | Shop |  |  = 5",
      "resource sink Diamond | Board | b = 2.5",
      "resource source Diamond | Reward | r = 500",
      "design OwlPick:1.25",
      "design OwlPick:12345680",
      "design OwlPick:-0.0001234567",
      "design UpdateRequire:Show",
      "design UpdateRequire:Clicked",
      "design ShareEndGameScene:End",
      "design Rate:Yes",
      "progression complete World1 | Level2 = 3",
      "design OwlSend:Home:o7",
      "design ArkOyna:-4",
      "design ArkOyna:KodPaylasim",
      "design ArkOyna:MesajGonderim",
      "design Ayarlar:Ses",
      "design Mesajlar:2",
      "error debug l",
  };
  // Comparing the whole list also catches an extra, missing or reordered event.
  EXPECT_EQ(f.analytics->lines(), expected);
}

TEST(AnalysControl, AgeBucketsAtTheirBoundaries) {
  // Values sit on either side of the limits, such as 11 and 12 or 64 and 65, with 200 and -1 for
  // the open ends.
  const std::pair<int, const char*> cases[] = {
      {11, "0-11"},  {0, "0-11"},   {12, "12-14"}, {14, "12-14"}, {15, "15-17"},      {17, "15-17"},
      {18, "18-24"}, {24, "18-24"}, {25, "25-34"}, {35, "35-44"}, {45, "45-54"},      {54, "45-54"},
      {55, "55-64"}, {64, "55-64"}, {65, "65Up"},  {200, "65Up"}, {-1, "UnknownAge"},
  };
  for (const auto& [age, bucket] : cases) EXPECT_EQ(AnalysControl::ageBucket(age), bucket) << age;
}

// The first call hits the upper limit of int. After 3.7 seconds the second sends 3 and restarts
// the interval, so the next 0.999 seconds give 0; carrying over the unused 0.7 would have given 1.
TEST(AnalysControl, RoadMapCountsWholeSecondsFromTheZeroDateTimeThenFromTheLastCall) {
  Fixture f;
  AnalysControl& a = f.manager();
  a.RoadMap("School", "Shop");
  f.clock->advance(3.7);
  a.RoadMap("Shop", "First");
  f.clock->advance(0.999);
  a.RoadMap("First", "School");
  // Stops the test here if an event is missing, since the lines below index the list.
  ASSERT_EQ(f.analytics->events().size(), 3u);
  EXPECT_EQ(f.analytics->events()[0].texts[0], "RoadMap:School:Shop");
  EXPECT_EQ(*f.analytics->events()[0].value, 2147483647.0);
  EXPECT_EQ(*f.analytics->events()[1].value, 3.0);
  EXPECT_EQ(*f.analytics->events()[2].value, 0.0);
}

// The second load puts a newer manager in Instance beside the survivor. Loading "Empty" removes
// the scene's manager without bringing another, which is when the survivor must return.
TEST(AnalysControl, TheFirstManagerSurvivesSceneSwitchesAndLaterOnesGoWithTheirScene) {
  Fixture f;
  AnalysControl* first = AnalysControl::Instance;
  f.rt.loadScene("School");
  AnalysControl* second = AnalysControl::Instance;
  EXPECT_NE(second, first);
  f.rt.loadScene("School");
  f.rt.loadScene("Empty");
  // Back to the survivor: one manager, however many scenes were loaded.
  EXPECT_EQ(AnalysControl::Instance, first);
  int managers = 0;
  // Only the persistent scene is counted, so a second manager kept there by mistake would show up
  // as 2.
  f.rt.persistentScene().forEachObject([&](SceneObject& o) { managers += o.getComponent<AnalysControl>() != nullptr; });
  EXPECT_EQ(managers, 1);
}

// Goes through call, as a control does: the number is passed along for mainMenuClickButtons, while
// RoadMap needs no argument because its two texts were bound with it.
TEST(AnalysControl, ControlsPressItsOperationsWithTheirArguments) {
  Fixture f;
  AnalysControl& a = f.manager();
  EXPECT_TRUE(a.call("mainMenuClickButtons", 6));
  EXPECT_TRUE(a.call("mainMenuClickButtons", 8));
  EXPECT_TRUE(a.call("RoadMap(School,Shop)"));
  EXPECT_EQ(
      f.analytics->lines(),
      (std::vector<std::string>{"design MainMenuButtons:Magaza = 6", "progression start MainMenuButtons:Magaza = 6",
                                "design MainMenuButtons:Ayarlar = 8", "progression start MainMenuButtons:Ayarlar = 8",
                                "design RoadMap:School:Shop = 2147483647"}));
}

}  // namespace
