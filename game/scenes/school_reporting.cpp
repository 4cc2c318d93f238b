/*
 * Creates the reporting components and connects the HUD to them. The managers are made before the
 * HUD and the controls after it, since the controls need its canvas, buttons and settings panel;
 * the AnalysControl returned by the first step is passed to the second. One ReportingConsent
 * object answers both the question and the settings switch.
 */
#include "game/scenes/school_reporting.h"

#include "game/reporting/analys_control.h"
#include "game/reporting/consent.h"
#include "game/reporting/facebook_manager.h"
#include "game/scenes/screen_parts.h"

namespace game {

using engine::SceneObject;
using engine::Vec2;
using namespace screen;

AnalysControl& buildReportingManagers(engine::Scene& scene) {
  scene.createObject("FacebookManager").addComponent<FacebookManager>();
  return scene.createObject("AnalysControl").addComponent<AnalysControl>();
}

void buildReportingControls(engine::Scene& scene, const SchoolHud& hud, AnalysControl& analytics) {
  ReportingConsent& consent = scene.createObject("ReportingConsent").addComponent<ReportingConsent>();

  SceneObject* card = nullptr;
  SceneObject& question = modal(scene, *hud.canvas, "ConsentPanel", card);
  label(scene, node(scene, *card, "Title", Vec2(0.5f, 1.0f), Vec2(0.0f, -70.0f), Vec2(400.0f, 60.0f)), "Text",
        "PLAY DATA", 44.0f, kInk);
  const char* lines[] = {"May the game send how", "you play (levels, taps)", "to its makers? Nothing",
                         "about you. Change it in", "the settings any time."};
  // Line centres run from -120 down to -280 in steps of 40, equal to the line height, so the lines
  // neither overlap nor leave gaps.
  for (int i = 0; i < 5; ++i) {
    label(scene,
          node(scene, *card, "Line" + std::to_string(i + 1), Vec2(0.5f, 1.0f), Vec2(0.0f, -120.0f - 40.0f * i),
               Vec2(400.0f, 40.0f)),
          "Text", lines[i], 28.0f, kInk);
  }
  textButton(scene, *card, "Yes", Vec2(0.0f, -100.0f), "YES", kGo, consent, "Agree");
  textButton(scene, *card, "No", Vec2(0.0f, -200.0f), "NO", kStop, consent, "Decline");
  consent.QuestionPanel = question;

  if (hud.soundPanel) {
    // Relies on modal() naming its card "Card"; renaming it there would silently drop this switch.
    if (SceneObject* settings = hud.soundPanel->findChild("Card")) {
      label(scene, node(scene, *settings, "PlayDataLabel", Vec2(0.5f), Vec2(-70.0f, -80.0f), Vec2(200.0f, 60.0f)),
            "Text", "PLAY DATA", 30.0f, kInk);
      engine::Button& toggle = button(scene, *settings, "PlayData", Vec2(0.5f), Vec2(110.0f, -80.0f),
                                      Vec2(120.0f, 60.0f), engine::Sprite("panel"), kInk, consent, "Toggle");
      consent.SwitchText = label(scene, toggle.object(), "Text", "OFF", 30.0f, kWhite);
    }
  }

  // alsoCall adds to the operation the button is already bound to, so the shop still opens through
  // the UIManager.
  if (hud.shop) {
    hud.shop->alsoCall(analytics, "mainMenuClickButtons", 6);
    hud.shop->alsoCall(analytics, "RoadMap(School,Shop)");
  }
  if (hud.settings) hud.settings->alsoCall(analytics, "mainMenuClickButtons", 8);
}

}  // namespace game
