/*
 * Turns the presses of scene controls into analytics events: an operation builds its text and
 * hands it to the runtime's analytics client. Controls reach the operations through the names
 * bound in the constructor, while code with a manager at hand can call them directly. Two shared
 * handles track the managers: Instance follows the newest, and survivor_ holds the one kept across
 * scenes, which takes over when Instance falls empty. RoadMap alone carries state from one call to
 * the next, the time of the previous screen change.
 */
#include "game/reporting/analys_control.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/analytics/analytics.h"
#include "engine/core/local_clock.h"

namespace game {

namespace {

engine::AnalyticsClient& analytics(engine::Runtime& runtime) { return engine::AnalyticsClient::of(runtime); }

// A float in plain decimal notation with up to seven significant digits
// (1.25, 0.001, 12345680), as the analytics texts write one.
std::string floatText(float value) {
  // Sorted out first because the logarithm and the cast to int below need a finite number. NaN is
  // the one value that differs from itself.
  if (!std::isfinite(value)) return value != value ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
  char rounded[32];
  std::snprintf(rounded, sizeof rounded, "%.7g", static_cast<double>(value));
  // The rounded text is read back so that the digits dropped by rounding stay dropped: 12345678
  // becomes 1.234568e+07, then 12345680.
  const double v = std::strtod(rounded, nullptr);
  // Zero is given magnitude 0 by hand, as its logarithm is minus infinity.
  const int magnitude = v == 0.0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(v))));
  // Seven significant digits leave 6 - magnitude decimals: 1.25 has magnitude 0 and gets 6,
  // 0.0001234567 has -4 and gets 10, and 12345680 has 7 and gets none.
  const int decimals = std::max(0, 6 - magnitude);
  // Room for the extremes: the largest float takes 39 digits, and the smallest takes 51 decimals
  // after "0.", each with a possible sign.
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  std::string out = text;
  // Zeros are trimmed only behind a decimal point; without this check 12345680 would lose its last
  // digit. "1.250000" becomes "1.25", and "3.000000" loses the point too.
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  return out;
}

}  // namespace

AnalysControl::AnalysControl() {
  // The string is the key a control calls by, so it must stay as the scenes have it even if the
  // method is renamed.
  bind("NameChange", &AnalysControl::NameChange);
  bind("UpdateRequire", &AnalysControl::UpdateRequire);
  bind("UpdateRequireButton", &AnalysControl::UpdateRequireButton);
  bind("ArkOynaKodPaylasim", &AnalysControl::ArkOynaKodPaylasim);
  bind("ArkOynaYaziGonderim", &AnalysControl::ArkOynaYaziGonderim);
  // The presses the scenes have controls for.
  // Those taking one whole number get it from the control.
  bind("mainMenuClickButtons", &AnalysControl::mainMenuClickButtons);
  bind("AgePick", &AnalysControl::AgePick);
  bind("ArkOynaOdaKurulum", &AnalysControl::ArkOynaOdaKurulum);
  // Others are bound with the texts the scenes' controls press them with.
  bind("RoadMap(School,Shop)", &AnalysControl::RoadMap, std::string("School"), std::string("Shop"));
}

// Each new manager takes Instance, but only one that finds no live survivor becomes the survivor
// and has its object kept.
void AnalysControl::onCreated() {
  Instance.claim(*this);
  if (!survivor_) {
    survivor_.claim(*this);
    runtime().keepAcrossScenes(object());
  }
}

// survivor_ is released before the last check, so a manager that is itself the survivor can't be
// put back into Instance while it is being destroyed. When a later manager goes with its scene,
// Instance falls empty and the survivor claims it again.
void AnalysControl::onDestroy() {
  survivor_.release(*this);
  Instance.release(*this);
  if (!Instance && survivor_) Instance.claim(*survivor_);
}

// Runs for each manager that reaches a first frame, so a later scene's manager calls initialize
// again.
void AnalysControl::onFirstFrame() { analytics(runtime()).initialize(); }

// The empty entry at index 0 lets the button number index the table directly: 6 gives "Magaza".
std::string_view AnalysControl::mainMenuButtonName(int pickedUI) {
  // "NasilOynan?r" ("how to play") is written with a '?', as the dashboards
  // know it.
  static constexpr std::string_view kNames[] = {"",           "Oyna",   "Tekli Oyuncu", "ArkadasOyna", "odulluYarisma",
                                                "gunlukOdul", "Magaza", "NasilOynan?r", "Ayarlar",     "mesajlar"};
  return pickedUI >= 1 && pickedUI <= 9 ? kNames[pickedUI] : std::string_view();
}

// Tested from the oldest down, so each line needs only its lower bound: 54 fails the test for 55
// and stops at 45, giving "45-54".
std::string_view AnalysControl::ageBucket(int age) {
  if (age >= 65) return "65Up";
  if (age >= 55) return "55-64";
  if (age >= 45) return "45-54";
  if (age >= 35) return "35-44";
  if (age >= 25) return "25-34";
  if (age >= 18) return "18-24";
  if (age >= 15) return "15-17";
  if (age >= 12) return "12-14";
  if (age >= 0) return "0-11";
  return "UnknownAge";
}

// One press sends two events with the same name and number. A number without a name is still sent:
// 10 gives "MainMenuButtons:" with the value 10.
void AnalysControl::mainMenuClickButtons(int pickedUI) {
  const std::string name = "MainMenuButtons:" + std::string(mainMenuButtonName(pickedUI));
  analytics(runtime()).designEvent(name, static_cast<double>(pickedUI));
  analytics(runtime()).progressionEvent(engine::ProgressionStatus::Start, name, {}, pickedUI);
}

void AnalysControl::DebugMessage(std::string message) {
  analytics(runtime()).errorEvent(engine::ErrorSeverity::Debug, message);
}

// Custom dimensions are told apart by number alone: 1 is the gender, 2 the age bucket, 3 the
// language.
void AnalysControl::GenderPick(std::string gender) { analytics(runtime()).setCustomDimension(1, gender); }

void AnalysControl::AgePick(int age) { analytics(runtime()).setCustomDimension(2, ageBucket(age)); }

void AnalysControl::NameChange() { analytics(runtime()).designEvent("NameChange"); }

void AnalysControl::languageDimension(std::string lang) { analytics(runtime()).setCustomDimension(3, lang); }

void AnalysControl::languagePick(bool first, std::string lang) {
  analytics(runtime()).designEvent((first ? "LanguagePick:Register:" : "LanguagePick:Settings:") + lang);
}

void AnalysControl::UseCurrency(std::string currency, int amount, std::string itemType, std::string itemId,
                                std::string cartType) {
  analytics(runtime()).businessEvent(currency, amount, itemType, itemId, cartType, "", "");
}

void AnalysControl::InGameCurrencyUse(std::string currency, float amount, std::string itemType, std::string itemId) {
  analytics(runtime()).resourceEvent(engine::ResourceFlow::Sink, currency, amount, itemType, itemId);
}

void AnalysControl::InGameCurrencyAdd(std::string currency, float amount, std::string itemType, std::string itemId) {
  analytics(runtime()).resourceEvent(engine::ResourceFlow::Source, currency, amount, itemType, itemId);
}

// The number becomes part of the event name, so it goes through floatText: 1.25 gives
// "OwlPick:1.25", with no trailing zeros.
void AnalysControl::OwlSelect(float eventValue) {
  analytics(runtime()).designEvent("OwlPick:" + floatText(eventValue));
}

void AnalysControl::UpdateRequire() { analytics(runtime()).designEvent("UpdateRequire:Show"); }

void AnalysControl::UpdateRequireButton() { analytics(runtime()).designEvent("UpdateRequire:Clicked"); }

void AnalysControl::GameFinishShare(std::string location) {
  analytics(runtime()).designEvent("ShareEndGameScene:" + location);
}

// Sends the whole seconds since the previous call, then starts the next interval from now.
void AnalysControl::RoadMap(std::string currentScene, std::string newScene) {
  engine::LocalClock& clock = engine::LocalClock::of(runtime());
  // The clock counts microseconds, so 3.7 seconds is 3700000 and gives 3.
  const std::int64_t seconds = (clock.now() - ScreenChangeTime) / 1000000;  // toward zero
  // Held within the range of int. The first call measures from the zero date-time, and with a
  // present-day clock that is over 63 billion seconds, sent as 2147483647.
  const std::int64_t clamped = std::max<std::int64_t>(INT_MIN, std::min<std::int64_t>(INT_MAX, seconds));
  analytics(runtime()).designEvent("RoadMap:" + currentScene + ":" + newScene, static_cast<double>(clamped));
  ScreenChangeTime = clock.now();
}

void AnalysControl::PopUpKontrol(std::string popupName, std::string popupsonuc) {
  analytics(runtime()).designEvent(popupName + ":" + popupsonuc);
}

// Texts "1" and "2" with 3 stars complete "World1", "Level2" with the value 3.
void AnalysControl::CompleteSoloPlay(std::string text1, std::string text2, int star) {
  analytics(runtime()).progressionEvent(engine::ProgressionStatus::Complete, "World" + text1, "Level" + text2, star);
}

void AnalysControl::OwlSend(std::string location, std::string owlID) {
  analytics(runtime()).designEvent("OwlSend:" + location + ":" + owlID);
}

// The player count goes into the event's name, not its value, and isn't checked: -4 gives
// "ArkOyna:-4".
void AnalysControl::ArkOynaOdaKurulum(int oyuncuSayisi) {
  analytics(runtime()).designEvent("ArkOyna:" + std::to_string(oyuncuSayisi));
}

void AnalysControl::ArkOynaKodPaylasim() { analytics(runtime()).designEvent("ArkOyna:KodPaylasim"); }

void AnalysControl::ArkOynaYaziGonderim() { analytics(runtime()).designEvent("ArkOyna:MesajGonderim"); }

void AnalysControl::AyarlarGezinti(std::string baslik) { analytics(runtime()).designEvent("Ayarlar:" + baslik); }

void AnalysControl::MesajKontrol(std::string index) { analytics(runtime()).designEvent("Mesajlar:" + index); }

void AnalysControl::LogSend(std::string logText) {
  analytics(runtime()).errorEvent(engine::ErrorSeverity::Debug, logText);
}

}  // namespace game
