#pragma once
// The analytics vocabulary: the events the scenes' controls send, through the
// runtime's analytics client (engine/analytics), with their texts exactly as
// the analytics dashboards know them (Turkish words included: "Oyna" play,
// "Magaza" shop, "Ayarlar" settings, "ArkOyna" play with a friend...). The
// class name, AnalysControl ("analysis" misspelt), is the one the scenes know
// it by.
//
// No game code calls these operations; controls do, by name. One that takes
// a whole number gets it from the control (the shop's button calls
// "mainMenuClickButtons" with 6); one with texts is bound under its name
// with the texts a control presses it with ("RoadMap(School,Shop)"; see the
// constructor).
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/live_instance.h"
#include "engine/core/runtime.h"

namespace game {

class AnalysControl : public engine::Cloneable<AnalysControl, engine::Behaviour> {
 public:
  // The most recently created manager; when it goes, the one that survives
  // scene switches takes its place again.
  inline static engine::LiveInstance<AnalysControl> Instance;

  // The local date-time (engine::LocalClock) of the last RoadMap; the zero
  // date-time, midnight of 1 January of year 1, before the first.
  std::int64_t ScreenChangeTime = 0;

  AnalysControl();
  AnalysControl(const AnalysControl&) = default;

  // Claims Instance. The first manager survives scene switches; one created
  // while it lives stays with its scene (one surviving manager more per
  // scene load would pile up for ever).
  void onCreated() override;
  void onDestroy() override;
  // Starts the analytics client.
  void onFirstFrame() override;

  void mainMenuClickButtons(int pickedUI);
  void DebugMessage(std::string message);
  void GenderPick(std::string gender);
  void AgePick(int age);
  void NameChange();
  void languageDimension(std::string lang);
  void languagePick(bool first, std::string lang);
  void UseCurrency(std::string currency, int amount, std::string itemType, std::string itemId, std::string cartType);
  void InGameCurrencyUse(std::string currency, float amount, std::string itemType, std::string itemId);
  void InGameCurrencyAdd(std::string currency, float amount, std::string itemType, std::string itemId);
  void OwlSelect(float eventValue);
  void UpdateRequire();
  void UpdateRequireButton();
  void GameFinishShare(std::string location);
  void RoadMap(std::string currentScene, std::string newScene);
  void PopUpKontrol(std::string popupName, std::string popupsonuc);
  void CompleteSoloPlay(std::string text1, std::string text2, int star);
  void OwlSend(std::string location, std::string owlID);
  void ArkOynaOdaKurulum(int oyuncuSayisi);
  void ArkOynaKodPaylasim();
  void ArkOynaYaziGonderim();
  void AyarlarGezinti(std::string baslik);
  void MesajKontrol(std::string index);
  void LogSend(std::string logText);

  // The main-menu button name of 1 to 9; empty for any other number.
  static std::string_view mainMenuButtonName(int pickedUI);
  // "65Up", "55-64", ..., "0-11", or "UnknownAge" below 0.
  static std::string_view ageBucket(int age);

 private:
  inline static engine::LiveInstance<AnalysControl> survivor_;
};

}  // namespace game
