/*
 * Builds the gameplay HUD in a single pass: it creates the widgets on one canvas, binds the
 * buttons to operations by name, and stores references in the UIManager, Audio and PausePanel
 * components as well as pointers in the returned SchoolHud. Letters are made as templates outside
 * the scene. Creation order matters twice: later siblings draw over earlier ones, so the notice
 * and the fade come last, and the settings panel must be built before the pause panel, which is
 * handed its row of switches.
 */
#include "game/scenes/school_hud.h"

#include <string>

#include "engine/audio/source.h"
#include "engine/tween/ease.h"
#include "engine/ui/rect_transform.h"
#include "game/audio/audio.h"
#include "game/audio/sounds.h"
#include "game/content/icons.h"
#include "game/hud/drag_hint.h"
#include "game/hud/pause_panel.h"
#include "game/hud/screen_fade.h"
#include "game/hud/sound_icon.h"
#include "game/hud/ui_manager.h"
#include "game/reporting/round_reporter.h"
#include "game/scenes/chest_screen.h"
#include "game/scenes/screen_parts.h"

namespace game {

namespace {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec4;
using namespace screen;

// The box is created outside any scene, so the caller holds it through the returned pointer. Its
// text child is anchored to the box's opposite corners with no size difference, and so fills the
// box whatever size that is given.
engine::ObjectPtr letterBoxTemplate(const engine::Sprite& grey) {
  engine::ObjectPtr box = SceneObject::create("LetterButton");
  engine::rectOf(*box).setSize(Vec2(56.0f, 64.0f));
  image(*box, grey, kWhite);
  engine::ObjectPtr text = SceneObject::create("Text");
  text->setParent(box.get(), false);
  engine::RectTransform& r = engine::rectOf(*text);
  r.setAnchors(Vec2(0.0f), Vec2(1.0f));
  r.setSizeDelta(Vec2(0.0f));
  auto& t = text->addComponent<engine::Text>();
  t.fontSize = 40.0f;
  t.colour = kInk;
  t.bold = true;
  return box;
}

// The 56 by 64 size repeats that of letterBoxTemplate as well; change the two together, or a
// letter will not match the box it lands on.
engine::ObjectPtr flyingLetterTemplate() {
  engine::ObjectPtr letter = SceneObject::create("Letter");
  engine::rectOf(*letter).setSize(Vec2(56.0f, 64.0f));
  auto& t = letter->addComponent<engine::Text>();
  t.fontSize = 40.0f;  // as the box's own, which it lands on
  t.colour = kInk;
  t.bold = true;
  return letter;
}

// The three switches in a row, each a button whose icon shows its state
// (green when on, grey and struck through when off) over a label naming it.
SceneObject& buildSwitches(engine::Scene& scene, SceneObject& card, Audio& audio) {
  const Vec4 off(0.58f, 0.58f, 0.62f, 1.0f);
  audio.SoundOnImg = tinted("sound_on", kGo);
  audio.SoundOffImg = tinted("sound_off", off);
  audio.MusicOn = tinted("music_on", kGo);
  audio.MusicOff = tinted("music_off", off);
  audio.VibrateOn = tinted("vibration_on", kGo);
  audio.VibrateOff = tinted("vibration_off", off);
  SceneObject& row = node(scene, card, "Switches", Vec2(0.5f), Vec2(0.0f, 45.0f), Vec2(400.0f, 160.0f));
  struct Switch {
    const char* name;
    const char* caption;
    const engine::Sprite& sprite;
    const char* operation;
    engine::Ref<engine::Button>& field;
  };
  // The table holds references into Audio: the sprites must be assigned above before the loop
  // copies them, and writing through `field` sets Audio's own button reference. Each switch starts
  // with its "on" icon.
  const Switch switches[] = {{"Sound", "SOUND", audio.SoundOnImg, "SoundOff", audio.Sound},
                             {"Music", "MUSIC", audio.MusicOn, "MusicOffFunc", audio.Musicc},
                             {"Vibrate", "VIBRATION", audio.VibrateOn, "VibrateClose", audio.Vibrate}};
  // Centres fall at -130, 0 and 130. With buttons 104 wide that leaves gaps of 26, and the outer
  // edges at 182 stay inside the row's half width of 200.
  float x = -130.0f;
  for (const Switch& w : switches) {
    w.field =
        &button(scene, row, w.name, Vec2(0.5f), Vec2(x, 22.0f), Vec2(104.0f), w.sprite, kWhite, audio, w.operation);
    // The button spans -30 to 74 in height and its label -70 to -40, so the two do not touch and
    // both fit the row's 160.
    label(scene, node(scene, row, std::string(w.name) + "Label", Vec2(0.5f), Vec2(x, -55.0f), Vec2(130.0f, 30.0f)),
          "Text", w.caption, 22.0f, kInk);
    x += 130.0f;
  }
  return row;
}

void buildSoundPanel(engine::Scene& scene, SceneObject& canvas, Audio& audio, SchoolHud& hud) {
  SceneObject* card = nullptr;
  SceneObject& panel = modal(scene, canvas, "SoundPanel", card);
  label(scene, node(scene, *card, "Title", Vec2(0.5f, 1.0f), Vec2(0.0f, -70.0f), Vec2(400.0f, 60.0f)), "Text",
        "SETTINGS", 44.0f, kInk);
  // Kept in the HUD because buildPause reads it later to give the same row to the pause panel.
  hud.switches = &buildSwitches(scene, *card, audio);
  textButton(scene, *card, "Close", Vec2(0.0f, -170.0f), "OK", kGo, audio, "soundPanelActive");
  audio.SoundPanel = panel;
  hud.soundPanel = &panel;
}

// A hand dragging left and right in the stick's part of the screen, over
// the words that say so.
void buildDragHint(engine::Scene& scene, SceneObject& start) {
  // Heights count up from the bottom edge to each part's centre. The hand, 88 high at 262, spans
  // 218 to 306: its top overlaps the track at 295 to 305, and its foot meets the caption, which
  // ends at 218.
  const Vec2 bottom(0.5f, 0.0f);
  SceneObject& track = node(scene, start, "DragTrack", bottom, Vec2(0.0f, 300.0f), Vec2(300.0f, 10.0f));
  image(track, engine::Sprite("bar"), Vec4(1.0f, 1.0f, 1.0f, 0.55f));
  SceneObject& hand = node(scene, start, "DragHand", bottom, Vec2(0.0f, 262.0f), Vec2(88.0f));
  image(hand, engine::Sprite("hand"), kWhite);
  hand.addComponent<DragHint>();
  captionStrip(scene, start, "DragToSteer", bottom, Vec2(0.0f, 196.0f), Vec2(250.0f, 44.0f), "DRAG TO STEER", 24.0f);
}

// The pause control, top left while riding, and its panel over everything.
void buildPause(engine::Scene& scene, SceneObject& canvas, SchoolHud& hud) {
  // The component sits on an object of its own, outside the canvas, so hiding the panel built
  // below does not deactivate the object that has to answer Pause and Resume. Both objects carry
  // the name "PausePanel".
  PausePanel& pause = scene.createObject("PausePanel").addComponent<PausePanel>();
  engine::Button& control = button(scene, canvas, "PauseButton", Vec2(0.0f, 1.0f), Vec2(40.0f, -118.0f), Vec2(56.0f),
                                   engine::Sprite("circle"), kCard, pause, "Pause");
  // The Resume button below takes the same two keys, so the key that pauses the ride also resumes
  // it.
  control.keys = {engine::Key::Escape, engine::Key::P};
  image(node(scene, control.object(), "Icon", Vec2(0.5f), Vec2(0.0f), Vec2(30.0f)), engine::Sprite("pause"), kInk);
  control.object().setActive(false);
  pause.PauseButton = control.object();
  hud.pause = &control;

  SceneObject* card = nullptr;
  // On a card 560 high the title ends 190 above the centre and Resume begins 50 below it. Keep
  // that middle stretch in mind when adding parts, since the pause panel is also given the row of
  // switches.
  SceneObject& panel = modal(scene, canvas, "PausePanel", card, Vec2(440.0f, 560.0f));
  label(scene, node(scene, *card, "Title", Vec2(0.5f, 1.0f), Vec2(0.0f, -60.0f), Vec2(400.0f, 60.0f)), "Text", "PAUSED",
        44.0f, kInk);
  hud.resume = &textButton(scene, *card, "Resume", Vec2(0.0f, -95.0f), "RESUME", kGo, pause, "Resume");
  hud.resume->keys = {engine::Key::Escape, engine::Key::P};
  hud.pauseRestart = &textButton(scene, *card, "Restart", Vec2(0.0f, -205.0f), "RESTART", kStop, pause, "Restart");
  pause.Panel = panel;
  pause.Card = *card;
  // Null when the HUD was built without a sound manager, as no row of switches exists then.
  pause.Switches = hud.switches;
  hud.pausePanel = &panel;
}

}  // namespace

// The pointers returned refer to objects the scene owns, so they must not be used after the
// scene's objects are gone.
SchoolHud buildSchoolHud(engine::Scene& scene, Audio* audio) {
  content::registerIcons();
  SchoolHud hud;
  SceneObject& managerObject = scene.createObject("UIManager");
  UIManager& ui = managerObject.addComponent<UIManager>();
  hud.manager = &ui;
  managerObject.addComponent<engine::AudioSource>();
  // A function-local static, made at the first build and shared by later loads of the scene.
  static const engine::ClipPtr word = makeWordCompleteClip();
  ui.WordCompleteClip = word;
  scene.createObject("FacebookTest").addComponent<FacebookTest>();

  SceneObject& canvas = screen::canvas(scene);
  hud.canvas = &canvas;
  ui.Canvas = canvas;

  const Vec2 top(0.5f, 1.0f);

  // The distance bar between the current and next level numbers.
  engine::Slider& distance = bar(scene, canvas, "LevelSlider", Vec2(0.0f, -60.0f), Vec2(340.0f, 22.0f), kGold);
  ui.LevelSlider = distance;
  hud.distanceBar = &distance;
  for (int side : {-1, 1}) {
    // Side -1 is the current level, gold, on the left; side 1 is the next, on the right. At 205
    // from the centre a badge's inner edge is at 177, which clears the bar's end at 170 by 7.
    SceneObject& badge =
        node(scene, canvas, side < 0 ? "CurrentLevel" : "NextLevel", top, Vec2(side * 205.0f, -60.0f), Vec2(56.0f));
    image(badge, engine::Sprite("circle"), side < 0 ? kGold : kCard);
    engine::Text& number = label(scene, badge, "Text", side < 0 ? "1" : "2", 30.0f, kInk);
    (side < 0 ? ui.currentLevel : ui.nextLevelText) = number;
  }

  // The key row, top left; slots dim until lit.
  const engine::Sprite keyDim = tinted("key", kDim);
  // The row starts with the dim sprite in all its slots; the gold one is only handed to the
  // manager here, for lighting them.
  ui.ActiveKey = tinted("key", kGold);
  // Three neighbours share the height -118 at the left: the pause button spans 12 to 68, this row
  // 80 to 220 and the start panel's tip 224 to 360. Widening one means moving the others.
  SceneObject& keys = node(scene, canvas, "KeyMovePos", Vec2(0.0f, 1.0f), Vec2(150.0f, -118.0f), Vec2(140.0f, 44.0f));
  for (int i = 0; i < 3; ++i) {
    image(node(scene, keys, "Key" + std::to_string(i + 1), Vec2(0.5f), Vec2((i - 1) * 46.0f, 0.0f), Vec2(40.0f)),
          keyDim, kWhite);
  }
  ui.KeyMovePos = keys;

  // Letter panel and energy bar.
  SceneObject& wordAndEnergy = stretched(scene, canvas, "WordAndEnergyPanel");
  // One parent holds both the letters and the energy bar, so the pair can be shown or hidden
  // through a single object.
  ui.WordAndEnergyPanel = wordAndEnergy;
  SceneObject& letters = node(scene, wordAndEnergy, "LetterPanel", top, Vec2(0.0f, -185.0f), Vec2(510.0f, 70.0f));
  ui.LetterPanel = letters;
  ui.letterGriSprite = tinted("panel", Vec4(0.8f, 0.8f, 0.82f, 1.0f));
  ui.LetterGreenSprite = tinted("panel", Vec4(0.35f, 0.82f, 0.4f, 1.0f));
  // Reads the grey sprite assigned just above, so that assignment has to come first.
  ui.LetterButton = letterBoxTemplate(ui.letterGriSprite);
  ui.Letter = flyingLetterTemplate();
  engine::Slider& energy = bar(scene, wordAndEnergy, "EnerjiBar", Vec2(0.0f, -245.0f), Vec2(400.0f, 26.0f), kGo);
  // The caption is created after the bar's own fill, and therefore stays readable over it.
  label(scene, stretched(scene, energy.object(), "Caption"), "Text", "ENERGY", 18.0f, kWhite);
  ui.EnerjiBar = energy;
  hud.energyBar = &energy;

  // The start panel: a press anywhere starts; shop and settings on top of it.
  SceneObject& start = stretched(scene, canvas, "StartPanel");
  // The image is fully transparent but takes presses, which makes the whole screen the start
  // button. The controls added to this panel afterwards lie on top and catch their own presses.
  image(start, engine::Sprite(), Vec4(0.0f), true);
  auto& startButton = start.addComponent<engine::Button>();
  startButton.bind(ui, "StartGame");
  hud.start = &startButton;
  // On dark strips the words read on the light floor; they sit in the
  // corridor ahead of the rider and under his board, off his body.
  captionStrip(scene, start, "TapToPlay", top, Vec2(0.0f, -400.0f), Vec2(380.0f, 78.0f), "TAP TO PLAY", 46.0f);
  buildDragHint(scene, start);
  // What a newcomer cannot guess, said once before the ride.
  captionStrip(scene, start, "KeysTip", Vec2(0.0f, 1.0f), Vec2(292.0f, -118.0f), Vec2(136.0f, 30.0f), "3 KEYS = CHEST",
               15.0f);
  // Anchored to the bottom left corner, the 110 wide circle covers 25 to 135 across; the settings
  // button mirrors it from the right corner with x at -80.
  hud.shop = &button(scene, start, "Shop", Vec2(0.0f), Vec2(80.0f, 90.0f), Vec2(110.0f), engine::Sprite("circle"),
                     kGold, ui, "Shop");
  image(node(scene, hud.shop->object(), "Icon", Vec2(0.5f), Vec2(0.0f, 8.0f), Vec2(56.0f)), engine::Sprite("diamond"),
        kDiamondBlue);
  label(scene, node(scene, hud.shop->object(), "Label", Vec2(0.5f, 0.0f), Vec2(0.0f, 22.0f), Vec2(110.0f, 30.0f)),
        "Text", "SHOP", 22.0f, kInk);
  hud.settings = &button(scene, start, "Settings", Vec2(1.0f, 0.0f), Vec2(-80.0f, 90.0f), Vec2(110.0f),
                         engine::Sprite("circle"), kCard, ui, "SoundSettings");
  SceneObject& speaker = node(scene, hud.settings->object(), "Icon", Vec2(0.5f), Vec2(0.0f, 8.0f), Vec2(56.0f));
  image(speaker, engine::Sprite("sound_on"), kInk);
  // The component gets both sprites so that it can swap them; the image itself begins with the
  // "on" one.
  SoundIcon& shown = speaker.addComponent<SoundIcon>();
  shown.on = engine::Sprite("sound_on");
  shown.off = engine::Sprite("sound_off");
  label(scene, node(scene, hud.settings->object(), "Label", Vec2(0.5f, 0.0f), Vec2(0.0f, 22.0f), Vec2(110.0f, 30.0f)),
        "Text", "SOUND", 22.0f, kInk);
  ui.StartPanel = start;

  // Level complete: the level, the letters caught, the diamonds won and the
  // multiplier, the next control.
  SceneObject* card = nullptr;
  SceneObject& complete = modal(scene, canvas, "LevelCompletePanel", card);
  // `card` is overwritten by each modal() call, so everything meant for this panel must be built
  // before the next panel is made. The texts given here are placeholders until the manager sets
  // its own.
  ui.CompletePanelLevelText = label(scene, node(scene, *card, "Level", top, Vec2(0.0f, -52.0f), Vec2(400.0f, 44.0f)),
                                    "Text", "LEVEL 1", 34.0f, kInk);
  label(scene, node(scene, *card, "Title", top, Vec2(0.0f, -102.0f), Vec2(400.0f, 60.0f)), "Text", "COMPLETE", 50.0f,
        kGo);
  ui.CompletePanelLettersText =
      label(scene, node(scene, *card, "Letters", Vec2(0.5f), Vec2(0.0f, 62.0f), Vec2(400.0f, 36.0f)), "Text",
            "LETTERS 0 / 0", 26.0f, kInk);
  SceneObject& won = node(scene, *card, "TotalDiamondImg", Vec2(0.5f), Vec2(-70.0f, 0.0f), Vec2(60.0f));
  image(won, engine::Sprite("diamond"), kDiamondBlue);
  ui.TotalDiamondImg = won;
  engine::Text& wonText =
      label(scene, node(scene, *card, "CompletePanelDiamondText", Vec2(0.5f), Vec2(50.0f, 0.0f), Vec2(160.0f, 60.0f)),
            "Text", "+0", 46.0f, kInk);
  ui.CompletePanelDiamondText = wonText;
  engine::Text& times =
      label(scene, node(scene, *card, "DiamondXText", Vec2(0.5f), Vec2(0.0f, -72.0f), Vec2(200.0f, 64.0f)), "Text",
            "1X", 54.0f, kGold);
  ui.DiamondXText = times;
  engine::Button& next = textButton(scene, *card, "NextLevelButton", Vec2(0.0f, -180.0f), "NEXT", kGo, ui, "NextLevel");
  // Hidden on its own account, apart from the panel: showing the panel does not reveal this
  // button, which has to be activated separately.
  next.object().setActive(false);
  ui.NextLevelButton = next.object();
  hud.next = &next;
  ui.LevelCompletePanel = complete;

  // Level failed: the restart control.
  SceneObject& failed = modal(scene, canvas, "LevelFailedPanel", card);
  // From here `card` is the failed panel's card.
  label(scene, node(scene, *card, "Title", top, Vec2(0.0f, -70.0f), Vec2(400.0f, 60.0f)), "Text", "LEVEL FAILED", 44.0f,
        kStop);
  image(node(scene, *card, "Icon", Vec2(0.5f), Vec2(0.0f, 30.0f), Vec2(120.0f)), engine::Sprite("cross"), kStop);
  hud.restart = &textButton(scene, *card, "RestartButton", Vec2(0.0f, -170.0f), "RESTART", kStop, ui, "RestartLevel");
  ui.LevelFailedPanel = failed;

  // The diamond counter, top right, drawn over the panels so that the
  // level-end diamonds are seen landing on it.
  const Counter counter = diamondCounter(scene, canvas, "DiamondParent", Vec2(1.0f, 1.0f), Vec2(-95.0f, -115.0f));
  ui.DiamondParent = counter.strip;
  ui.DiamondMovePos = counter.icon;
  ui.DiamondText = counter.count;
  // Like the letters, this is a template outside the scene, held by the manager.
  ui.DiamondImg = diamondTemplate("DiamondImg");
  ui.ease = engine::tween::Ease::InOutQuad;

  const ChestScreen chest = buildChestScreen(scene, canvas, ui);
  hud.chestPanel = chest.chests;
  hud.chests = chest.chestControls;
  hud.moreKeys = chest.moreKeys;
  hud.chestNext = chest.next;

  // Must precede buildPause, which copies hud.switches. Without audio the panel is skipped and
  // both of its HUD pointers stay null.
  if (audio) buildSoundPanel(scene, canvas, *audio, hud);
  buildPause(scene, canvas, hud);

  // Last, so that it shows over the panels: a small strip at the foot of the
  // screen while the store refuses writes.
  SceneObject& notice = node(scene, canvas, "SaveNotice", Vec2(0.5f, 0.0f), Vec2(0.0f, 20.0f), Vec2(300.0f, 28.0f));
  image(notice, engine::Sprite("panel"), kShade);
  label(scene, notice, "Text", "progress cannot be saved", 18.0f, kWhite);
  // Starts hidden; the manager receives the object so that it can be shown when saving fails.
  notice.setActive(false);
  ui.SaveNotice = notice;

  // The level opens from dark, over everything, letting presses through.
  SceneObject& fade = stretched(scene, canvas, "ScreenFade");
  // Starts in solid ink, with the ScreenFade component in charge of it from then on. buildSchool
  // later adds the consent question and the joystick to this same canvas, so they follow the fade
  // in sibling order.
  image(fade, engine::Sprite(), kInk);
  fade.addComponent<ScreenFade>();
  return hud;
}

}  // namespace game
