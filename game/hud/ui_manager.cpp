/*
 * Runs the screen of one round: the level's words as rows of letter boxes, the diamond and key
 * counters, the two bars, and the start, complete, failed and chest panels. LetterBox or First
 * sets up the counters; a matched letter then goes through LetterSpawn, LetterMove and
 * letterArrived, and the last letter of a word schedules RightLetterControl, which brings in the
 * next word. Set-up reads the stored progress, LevelComplete stores the diamonds, and NextLevel
 * stores the keys and level numbers before the scene is left. round_ follows the outcome, which
 * the free functions at the end hand out together with the usable buttons.
 */
#include "game/hud/ui_manager.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "engine/audio/source.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/saturating.h"
#include "engine/core/text.h"
#include "engine/render/camera.h"
#include "engine/store/store.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "game/audio/audio.h"
#include "game/hud/chest_panel.h"
#include "game/progress/load_screen.h"
#include "game/progress/player_prefs_data.h"
#include "game/reporting/round_reporter.h"
#include "game/rider/finish_roll.h"
#include "game/rider/followers.h"
#include "game/rider/skate_board.h"

namespace game {

namespace {

using finish::kEnergyMaximum;
// In seconds. It is also the delay before the panel changes words, so that the last letter lands
// as its word leaves.
constexpr float kLetterFlight = 0.5f;
// In seconds for each half of a pulse: 0.3 up and 0.3 back make 0.6 in all.
constexpr float kLetterPulse = 0.3f;
constexpr float kDiamondFlight = 0.7f;
constexpr float kDiamondPulse = 0.2f;
// In seconds from LevelComplete. The level-end diamonds start after 1.0 s at steps of 0.1 s, so
// the tenth nominally leaves at 1.9 s, just before the button appears.
constexpr float kNextButtonDelay = 2.0f;
constexpr int kLevelEndDiamonds = 10;
// NextLevel opens the chest panel from this count upwards; below it the next scene loads directly.
constexpr int kKeysForChest = 3;
// Space between neighbouring boxes, in the panel's own units; n boxes have n - 1 gaps.
constexpr float kLetterBoxGap = 8.0f;
// The spelled word's moment: it grows to kWordScale while it drops kWordDrop
// reference pixels, holds, and shrinks away (1.05 s in all).
constexpr float kWordScale = 1.6f;
constexpr float kWordDrop = 190.0f;
constexpr float kWordGrow = 0.35f;
constexpr float kWordHold = 0.45f;
constexpr float kWordShrink = 0.25f;

constexpr const char* kCannotSave = "progress cannot be saved";  // also the notice's text, set by the scene

// Whether this run has said that progress cannot be saved; one per runtime.
struct SaveStateTold {
  // Holds the state seen last. It falls back to false when saving works again, so a later failure
  // gets its own log line.
  bool cannotSave = false;
};

// The fields of this object are the store's key names, not the stored values; each value is read
// through readInt with a default of the caller's choice.
const PlayerPrefsData& prefs() { return engine::require(PlayerPrefsData::instante, "PlayerPrefsData.instante"); }

// Counts the pieces splitCharacters yields, not bytes. LetterBoxWrite makes its boxes from the
// same split, so the count and the number of boxes agree even for letters that take several bytes.
int letterCount(std::string_view word) { return static_cast<int>(engine::splitCharacters(word).size()); }

// A missing object costs a warning, not the round: callers go on with their remaining steps.
void show(const engine::Ref<engine::SceneObject>& object, bool shown, std::string_view what) {
  if (object) {
    object->setActive(shown);
  } else {
    engine::debug::warning(std::string("UIManager: no ") + std::string(what) + " to " + (shown ? "show" : "hide"));
  }
}

// As with show, a missing label is logged and skipped; the log line keeps the text that would have
// been displayed.
void write(const engine::Ref<engine::Text>& label, const std::string& text, std::string_view what) {
  if (label) {
    label->text = text;
  } else {
    engine::debug::warning("UIManager: no label " + std::string(what) + " to show \"" + text + "\"");
  }
}

engine::Text& labelOf(engine::SceneObject& object) {
  return engine::require(object.getComponent<engine::Text>(), "text label on " + object.path());
}

// Handed out as const, so that callers copy a template through instantiate and leave the original
// alone.
const engine::SceneObject& templateOf(const engine::ObjectPtr& t, std::string_view what) {
  return engine::require(t.get(), std::string("UIManager.") + std::string(what) + " (template)");
}

// The music channel: the main camera's audio source.
engine::AudioSource* musicChannel(engine::Runtime& runtime) {
  // A missing camera and a camera without a source both end in null after one warning, so callers
  // have to test the result.
  engine::Camera* camera = engine::Camera::main(runtime);
  engine::AudioSource* source = camera ? camera->object().getComponent<engine::AudioSource>() : nullptr;
  if (!source) engine::debug::warning("UIManager: no audio source on a main camera (the music channel)");
  return source;
}

// Accepts a text only if all of it is one decimal int: "3" gives 3 and "-2" gives -2, while "",
// "3X", " 3", "+3" and numbers too large for int give nothing.
std::optional<int> wholeNumber(std::string_view text) {
  int n = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, n);
  // from_chars stops quietly at the first foreign character, so "3X" parses as 3 with no error;
  // comparing ptr with the end is what rejects it.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return n;
}

}  // namespace

UIManager::UIManager() {
  // invoke finds a method by the name bound here, and buttons carry such a name as their
  // operation. Renaming one means changing the strings in the invoke calls and in currentScreen as
  // well.
  bind("StartGame", &UIManager::StartGame);
  bind("NextLevel", &UIManager::NextLevel);
  bind("RestartLevel", &UIManager::RestartLevel);
  bind("Shop", &UIManager::Shop);
  bind("NextButtonActive", &UIManager::NextButtonActive);
  bind("Diamond2X", &UIManager::Diamond2X);
  bind("GameFinish", &UIManager::GameFinish);
  bind("SoundSettings", &UIManager::SoundSettings);
  bind("ChestPanelNext", &UIManager::ChestPanelNext);
  bind("RightLetterControl", &UIManager::RightLetterControl);
  bind("ChangeWord", &UIManager::ChangeWord);
}

// One object serves behind three static slots. Each claim here has its release in onDestroy; a
// slot added to one needs its line in the other, or it would outlive the manager.
void UIManager::onCreated() {
  instante.claim(*this);
  LevelSetUp::current.claim(*this);
  RiderHud::current.claim(*this);
}

void UIManager::onDestroy() {
  instante.release(*this);
  LevelSetUp::current.release(*this);
  RiderHud::current.release(*this);
}

// Covers the references to scene objects; the templates LetterButton, Letter and DiamondImg are
// not among them. A new scene reference field needs its own line here to be remapped with the
// rest.
void UIManager::remapRefs(const engine::RefRemap& remap) {
  remap(LetterPanel);
  remap(Canvas);
  remap(EnerjiBar);
  remap(LevelSlider);
  remap(FinishLine);
  remap(Player);
  remap(StartPanel);
  remap(WordAndEnergyPanel);
  remap(LevelCompletePanel);
  remap(NextLevelButton);
  remap(LevelFailedPanel);
  remap(ChestSelectPanel);
  remap(CompletePanelDiamondText);
  remap(CompletePanelLevelText);
  remap(CompletePanelLettersText);
  remap(DiamondXText);
  remap(currentLevel);
  remap(nextLevelText);
  remap(DiamondParent);
  remap(DiamondMovePos);
  remap(TotalDiamondImg);
  remap(DiamondText);
  remap(KeyMovePos);
  remap(SaveNotice);
}

void UIManager::onFirstFrame() {
  runtime().setTargetFrameRate(45);
  engine::AnalyticsClient::of(runtime()).initialize();
  const PlayerPrefsData& keys = prefs();
  // With nothing stored the index is 0 and levelNumberFor receives 1. LetterBox reads both again,
  // so neither method depends on the other having run.
  LevelIndex = PlayerPrefsData::readInt(keys._LevelIndex, 0);
  levelCount = LevelGenerate::levelNumberFor(PlayerPrefsData::readInt(keys._LevelCount, 1));
  showSaveState();
}

void UIManager::onFrame() {
  showSaveState();
  // setUpHud clears Player when either tagged object is missing, so this return also covers a
  // level without a finish line.
  if (!Player) return;
  // Grows as the player moves towards smaller z: a start at z = 10 and a player at z = -40 give
  // 50.
  distance = StartPos.z - Player->position().z;
  if (LevelSlider) LevelSlider->setValue(distance);
}

void UIManager::showSaveState() {
  auto* store = runtime().find<engine::store::KeyValueStore>();
  const bool cannotSave = store && store->saveState() == engine::store::SaveState::CannotSave;
  // Said once in the log for as long as it lasts, however many scenes come;
  // the store's own lines say why.
  auto* told = runtime().find<SaveStateTold>();
  if (!told) {
    // Created on first use and kept by the runtime, not the manager, because a scene load replaces
    // the manager and would forget what has been said.
    runtime().provide(std::make_shared<SaveStateTold>());
    told = runtime().find<SaveStateTold>();
  }
  if (cannotSave && !told->cannotSave) {
    engine::debug::warning(std::string("UIManager: ") + kCannotSave +
                           "; the game plays on from what it read, and every later write tries again");
  }
  told->cannotSave = cannotSave;
  // This runs every frame, so the notice is switched only when its state differs from the wanted
  // one.
  if (SaveNotice && SaveNotice->activeSelf() != cannotSave) SaveNotice->setActive(cannotSave);
}

// Returns a mutable reference although the method is const: LetterBoxWrite stores the split
// letters of the shown word in it.
LevelData& UIManager::levelData() const {
  return engine::require(LevelGenerate::instante, "LevelGenerate.instante").levelData;
}

void UIManager::sendLevelProgress(engine::ProgressionStatus status) {
  // Takes the stored number as it is, without levelNumberFor, so the event can differ from
  // levelCount on the labels. With nothing stored it reports "Level 0".
  const int stored = PlayerPrefsData::readInt(prefs()._LevelCount, 0);
  engine::AnalyticsClient::of(runtime()).progressionEvent(status, "Level " + std::to_string(stored));
}

// ------------------------------------------------------------ letter panel

void UIManager::LetterBox() {
  // Until this is above zero, currentResult and currentRound leave round_ aside and report a round
  // that is still loading.
  ++setUpCount_;
  const PlayerPrefsData& keys = prefs();
  LevelIndex = PlayerPrefsData::readInt(keys._LevelIndex, 0);
  levelCount = LevelGenerate::levelNumberFor(PlayerPrefsData::readInt(keys._LevelCount, 1));
  sendLevelProgress(engine::ProgressionStatus::Start);
  // Sums letters, not words: "CAT" and "BIRD" add 7. It has to come before setUpHud, which derives
  // the energy step from the sum.
  for (const std::string& word : levelData().Words) WordCount += letterCount(word);
  setUpHud();
  // Filled in after setUpHud, because KeyCount gets its stored value there.
  round_.record = LevelGenerate::instante->recordPath;
  round_.level = levelCount;
  round_.lettersTotal = WordCount;
  round_.keys = KeyCount;
  // GameEnd is true while the round waits for StartGame. Only the loading state is replaced, so a
  // result reached earlier is kept.
  if (round_.result == RoundResult::Loading) round_.result = GameEnd ? RoundResult::Ready : RoundResult::Playing;
  LetterBoxWrite();
}

// Takes its words from Level instead of the level data and counts them as if each were as long as
// the first: four words with a first word of 3 letters make 12. No words give 0. It makes no
// boxes; FirstWord does that.
void UIManager::First() {
  sendLevelProgress(engine::ProgressionStatus::Start);
  const Level& holder = engine::require(Level::instante, "Level.instante");
  const int firstLength = holder.Word.empty() ? 0 : letterCount(holder.Word.front());
  WordCount = static_cast<int>(holder.Word.size()) * firstLength;
  setUpHud();
}

// Steps shared by LetterBox and First: the bars, the level labels, the
// diamond counter and the stored keys.
void UIManager::setUpHud() {
  if (EnerjiBar) {
    EnerjiBar->setMaxValue(kEnergyMaximum);
  } else {
    engine::debug::warning("UIManager: no energy bar (EnerjiBar)");
  }
  // A level without letters never takes a step.
  ArtisMiktari = finish::energyStep(WordCount);

  FinishLine.reset(runtime().findWithTag("FinishLine"));
  Player.reset(runtime().findWithTag("Player"));
  if (FinishLine && Player) {
    StartPos = Player->position();
    // The straight line from start to finish becomes the slider's full length, while onFrame
    // measures progress along z alone.
    distance = glm::length(FinishLine->position() - StartPos);
    if (LevelSlider) LevelSlider->setMaxValue(distance);
  } else {
    engine::debug::warning(std::string("UIManager: no object tagged \"") + (FinishLine ? "Player" : "FinishLine") +
                           "\"; the distance bar stays still");
    // Without this, a level that lacks only its finish line would still have onFrame move the
    // slider, against a maximum that was not set here.
    Player.reset();
  }

  write(currentLevel, std::to_string(levelCount), "currentLevel");
  // Saturating, so that the highest int stays as it is instead of overflowing.
  write(nextLevelText, std::to_string(engine::saturatingAdd(levelCount, 1)), "nextLevelText");

  const PlayerPrefsData& keys = prefs();
  // The stored total. Diamonds picked up in this level gather in levelDiamondCount and join the
  // total in LevelComplete.
  DiamondCount = PlayerPrefsData::readInt(keys._TotalDiamond, 0);
  write(DiamondText, std::to_string(DiamondCount), "DiamondText");

  KeyCount = PlayerPrefsData::readInt(keys._KeyCount, 0);
  if (KeyMovePos) {
    // More stored keys than slots (left over from a chest panel that was
    // never finished) light every slot.
    const std::size_t lit = std::min(static_cast<std::size_t>(std::max(KeyCount, 0)), KeyMovePos->childCount());
    // Slots light from child 0 upwards: two keys light children 0 and 1, and a negative count
    // lights none.
    for (std::size_t i = 0; i < lit; ++i)
      engine::imageOf(KeyMovePos->child(static_cast<long long>(i))).sprite = ActiveKey;
  }
}

// Shows the word at lettercount and then advances it, so that afterwards lettercount names the
// next word and lettercount - 1 the one on screen. Past the last word it returns and leaves the
// panel as it is.
void UIManager::LetterBoxWrite() {
  LevelData& data = levelData();
  if (lettercount < 0 || lettercount >= static_cast<int>(data.Words.size())) return;
  // Kept in the level data because LetterMove compares its count of picked-up letters with the
  // size of this list.
  data.letter = engine::splitCharacters(data.Words[static_cast<std::size_t>(lettercount)]);
  engine::SceneObject& panel = engine::require(LetterPanel.get(), "UIManager.LetterPanel");
  const engine::SceneObject& boxTemplate = templateOf(LetterButton, "LetterButton");
  for (std::size_t i = 0; i < data.letter.size(); ++i) {
    runtime().instantiate(boxTemplate, &panel);
    // Index i finds the new box only if the panel was empty before the loop; RightLetterControl
    // therefore takes the old boxes out of the panel first.
    engine::SceneObject& box = panel.child(static_cast<long long>(i));
    engine::imageOf(box).sprite = letterGriSprite;
    // Tag and name together say which letter a box waits for: LetterSpawn looks for this tag with
    // the letter as name, and currentScreen lists the same boxes.
    box.setTag("Selected");
    box.setName(data.letter[i]);
    labelOf(box.child(0)).text = data.letter[i];
  }
  arrangeLetterBoxes();
  ++lettercount;
}

// The counterpart of LetterBoxWrite for words from Level. It writes no label text and leaves
// lettercount alone. Level.letter needs at least as many entries as the first word has characters.
void UIManager::FirstWord() {
  const Level& holder = engine::require(Level::instante, "Level.instante");
  const int length = letterCount(engine::at(holder.Word, 0, "Level.Word"));
  engine::SceneObject& panel = engine::require(LetterPanel.get(), "UIManager.LetterPanel");
  const engine::SceneObject& boxTemplate = templateOf(LetterButton, "LetterButton");
  for (int i = 0; i < length; ++i) {
    runtime().instantiate(boxTemplate, &panel);
    engine::SceneObject& box = panel.child(i);
    engine::imageOf(box).sprite = letterGriSprite;
    box.setTag("Selected");
    box.setName(engine::at(holder.letter, i, "Level.letter"));
  }
  arrangeLetterBoxes();
}

void UIManager::setLabelText(engine::SceneObject& label, std::string_view text) {
  labelOf(label).text = std::string(text);
}

// Centres the boxes in a row across the panel, narrowing them when a long
// word would not fit. Only for a panel and boxes laid out by rect transforms.
void UIManager::arrangeLetterBoxes() {
  engine::SceneObject& panel = *LetterPanel;
  const auto* panelRect = panel.getComponent<engine::RectTransform>();
  const std::size_t n = panel.childCount();
  if (!panelRect || n == 0) return;
  const float room = panelRect->size().x;
  for (std::size_t i = 0; i < n; ++i) {
    // Checked for the whole row before anything is changed, so that a single box without a rect
    // transform leaves the row untouched instead of half arranged.
    if (!panel.child(static_cast<long long>(i)).getComponent<engine::RectTransform>()) return;
  }
  engine::RectTransform& first = engine::rectOf(panel.child(0));
  // The first box's size stands for all of them, since they come from one template.
  engine::Vec2 size = first.size();
  const float gaps = kLetterBoxGap * static_cast<float>(n - 1);
  const float widest = (room - gaps) / static_cast<float>(n);
  // With 432 units of room and five boxes 100 wide, the gaps take 32, each box may be 80 wide, and
  // shrink is 0.8. Boxes that fit keep their size, and a zero width is not divided by.
  const float shrink = size.x > widest && size.x > 0.0f ? widest / size.x : 1.0f;
  size *= shrink;
  const float step = size.x + kLetterBoxGap;
  // Centre of the first box, measured from the panel's middle. For five boxes of 80 the step is 88
  // and the row 432 wide, so this is -216 + 40 = -176 and the centres run -176, -88, 0, 88, 176.
  const float left = -(step * static_cast<float>(n) - kLetterBoxGap) * 0.5f + size.x * 0.5f;
  for (std::size_t i = 0; i < n; ++i) {
    engine::SceneObject& box = panel.child(static_cast<long long>(i));
    engine::RectTransform& rect = engine::rectOf(box);
    rect.setAnchor(engine::Vec2(0.5f));
    rect.setSize(size);
    rect.setAnchoredPosition(engine::Vec2(left + step * static_cast<float>(i), 0.0f));
    // The letter shrinks by the same factor as its box; otherwise it would stand too large in a
    // narrowed one.
    if (shrink < 1.0f && box.childCount() > 0) {
      if (auto* label = box.child(0).getComponent<engine::Text>()) label->fontSize *= shrink;
    }
  }
}

engine::Vec3 UIManager::screenPointOf(const engine::SceneObject& object) const {
  const engine::Camera& camera = engine::require(engine::Camera::main(runtime()), "main camera");
  const engine::Vec3 p = camera.worldToScreenPoint(object.position());
  // Drops the depth, which worldToScreenPoint returns in z, because the point becomes the start of
  // a flat image on the screen.
  return engine::Vec3(p.x, p.y, 0.0f);
}

// Gives the letter to the first box that bears its name and still waits. For "BOOK" the first O
// goes to box 1 and the second to box 2. A letter no box waits for changes nothing.
void UIManager::LetterSpawn(engine::SceneObject& CubeName, engine::SceneObject& SpawnPos) {
  engine::SceneObject& panel = engine::require(LetterPanel.get(), "UIManager.LetterPanel");
  for (std::size_t i = 0; i < panel.childCount(); ++i) {
    engine::SceneObject& box = panel.child(static_cast<long long>(i));
    if (box.name() != CubeName.name() || !box.compareTag("Selected")) continue;
    // The camera and the template are demanded before the box is touched, so a missing one leaves
    // the box still waiting.
    const engine::Vec3 start = screenPointOf(SpawnPos);
    const engine::SceneObject& letterTemplate = templateOf(Letter, "Letter");
    // Done at pick-up, not at landing, so that a second equal letter caught during the flight goes
    // on to the next box.
    box.setTag("Untagged");
    // The box's own letter gives way to the flying one until it lands, so
    // that the two never show one over the other.
    if (box.childCount() > 0) box.child(0).setActive(false);
    ++round_.lettersMatched;
    engine::SceneObject& flying =
        runtime().instantiate(letterTemplate, Canvas.get(), start, engine::identityRotation());
    labelOf(flying).text = box.name();
    LetterMove(flying, box, static_cast<int>(i), box);
    return;
  }
}

void UIManager::LetterMove(engine::SceneObject& Letter, engine::SceneObject& MovePos, int /*LetterIndex*/,
                           engine::SceneObject& button) {
  ++RightLetterCount;
  // The landing comes half a second later, when either object may be gone. These handles can be
  // tested then; plain references could not.
  const engine::Ref<engine::SceneObject> flying(Letter), box(button);
  engine::tween::move(Letter, MovePos.position(), kLetterFlight)
      .setEase(engine::tween::Ease::OutQuad)
      .onComplete(*this, [this, flying, box] { letterArrived(flying, box); });

  // The word is complete at the pick-up of its last letter, not at arrival.
  if (RightLetterCount >= static_cast<int>(levelData().letter.size())) {
    // The gate has to open as soon as the word is complete, so the rider is told here and not
    // after the flight.
    if (SkateBoard::instante) {
      SkateBoard::instante->disarmWordGate();
    } else {
      engine::debug::warning("UIManager: no rider to disarm the word gate");
    }
    RightLetterCount = 0;
    // Carries the fact that the word was spelled across the delay: RightLetterControl celebrates
    // only when it finds this set.
    wordDone_ = true;
    invoke("RightLetterControl", kLetterFlight);
  }
}

// Runs when the flight ends, and tests both handles because a box may have left the panel
// meanwhile. Energy is added here, so the bar rises on landing although the letter was counted at
// pick-up.
void UIManager::letterArrived(const engine::Ref<engine::SceneObject>& flying,
                              const engine::Ref<engine::SceneObject>& box) {
  if (box) {
    engine::imageOf(*box).sprite = LetterGreenSprite;
    if (box->childCount() > 0) box->child(0).setActive(true);
  }
  if (flying) flying->setActive(false);
  pulse(box, 1.2f, kLetterPulse);
  EnerjBar();
}

// Scales to the given size and back to 1, each way taking the given seconds. The target is tested
// again in between, since it may be gone by then. The end size is 1 whatever the size was at the
// start.
void UIManager::pulse(const engine::Ref<engine::SceneObject>& target, float to, float seconds) {
  if (!target) return;
  engine::tween::scale(*target, to, seconds).onComplete(*this, [target, seconds] {
    if (target) engine::tween::scale(*target, 1.0f, seconds);
  });
}

void UIManager::ChangeWord() {
  // Letters caught for the skipped word would otherwise count for the next one: with two carried
  // over, a five-letter word would end after three.
  RightLetterCount = 0;
  wordDone_ = false;  // skipped, not spelled
  RightLetterControl();
}

void UIManager::RightLetterControl() {
  const LevelData& data = levelData();
  // LetterBoxWrite has already moved lettercount on, so the word on screen is one before it.
  const int shown = letterCount(engine::at(data.Words, lettercount - 1, "LevelData.Words (the shown word)"));
  engine::SceneObject& panel = engine::require(LetterPanel.get(), "UIManager.LetterPanel");
  // Comes before the boxes are taken out, because the celebration copies the panel as it stands.
  if (wordDone_) {
    wordDone_ = false;
    celebrateWord(panel);
  }
  for (int i = 0; i < shown && panel.childCount() > 0; ++i) {
    engine::debug::log("KUTU SİLİNDİ");
    // Out of the panel but kept: a letter still flying to it colours it.
    engine::SceneObject& box = panel.child(0);
    box.setActive(false);
    box.setParent(nullptr);
  }
  LetterBoxWrite();
}

void UIManager::celebrateWord(engine::SceneObject& panel) {
  engine::SceneObject* group = panel.parent() ? panel.parent() : Canvas.get();
  if (!group) return;
  // A copy of the spelled word, every box green (the last letter lands as
  // the panel changes), drops from the panel into the corridor, large, while
  // the panel already shows the next word, and shrinks away. It stays with
  // the panel's group, under the panels drawn over the HUD (pause, level end).
  engine::SceneObject& word = runtime().instantiate(panel, group);
  word.setName("WordComplete");
  engine::rectOf(word).setAnchoredPosition(engine::rectOf(panel).anchoredPosition());
  for (const auto& box : word.children()) {
    box->setTag("Untagged");
    // An earlier letter's box can be copied in the middle of its pulse. That tween goes on scaling
    // the original, so the copy would keep the odd size.
    box->setLocalScale(engine::Vec3(1.0f));
    engine::imageOf(*box).sprite = LetterGreenSprite;
    if (box->childCount() > 0) box->child(0).setActive(true);
  }
  const engine::Vec2 below = engine::rectOf(word).anchoredPosition() + engine::Vec2(0.0f, -kWordDrop);
  // Runs beside the sequence below and takes as long as its first step, so the word stops dropping
  // just as it reaches full size.
  engine::tween::moveAnchored(word, below, kWordGrow).setEase(engine::tween::Ease::OutQuad);
  const engine::Ref<engine::SceneObject> shown(word);
  engine::tween::sequence(runtime())
      .append(engine::tween::scale(word, kWordScale, kWordGrow).setEase(engine::tween::Ease::OutBack))
      .appendInterval(kWordHold)
      .append(engine::tween::scale(word, 0.0f, kWordShrink).setEase(engine::tween::Ease::InQuad))
      .onComplete(*this, [shown] {
        if (shown) shown->destroy();
      });
  if (auto* voice = object().getComponent<engine::AudioSource>(); voice && WordCompleteClip) {
    // Beside the sound slots, so that the letters' rising pitch goes on; the
    // effects switch holds for it all the same.
    const Audio* audio = Audio::instante;
    voice->setMute(audio && audio->audioSource && audio->audioSource->mute());
    voice->setClip(WordCompleteClip);
    voice->play();
  }
}

// ------------------------------------------------------------------- bars

void UIManager::EnerjBar() {
  // value is the exact target and the slider only follows it, so letters that land close together
  // add up fully even while the bar is still moving.
  value += ArtisMiktari;
  startRoutine(BarValueLerp(value), "BarValueLerp");
}

engine::Routine UIManager::BarValueLerp(float target) {
  // Six passes: 1, 0.8, 0.6, 0.4, 0.2 and a tiny positive remainder.
  for (float counter = 1.0f; counter >= 0.0f; counter -= 0.2f) {
    if (EnerjiBar) {
      engine::Slider& bar = *EnerjiBar;
      // The share of the remaining gap closed in this pass. A frame of 10 ms or longer gives 1 and
      // reaches the target at once; a 5 ms frame gives 0.5, and six such passes leave 1/64 of the
      // gap.
      const float t = std::clamp(runtime().deltaTime() * 100.0f, 0.0f, 1.0f);
      bar.setValue(bar.value() + (target - bar.value()) * t);
    }
    co_await engine::nextFrame();
  }
  // Ends the other bar routines and the level-end diamond routine as well.
  stopAllRoutines();
}

// ------------------------------------------------------------- round flow

void UIManager::StartGame() {
  // GameEnd is cleared below, so a second press neither logs the round again nor restarts the
  // ride.
  if (!GameEnd) return;
  if (FacebookTest::Instance) {
    FacebookTest::Instance->LogRoundStarted();
  } else {
    engine::debug::warning("UIManager: no FacebookTest for the round-started event");
  }
  GameEnd = false;
  // If LetterBox has not run yet the result stays at loading, and LetterBox then picks playing
  // because GameEnd is already false.
  if (round_.result == RoundResult::Ready) round_.result = RoundResult::Playing;
  show(StartPanel, false, "StartPanel");
  if (SkateBoard::instante) {
    SkateBoard::instante->startRide();
  } else {
    engine::debug::warning("UIManager: no rider to start");
  }
  engine::AudioSource* music = musicChannel(runtime());
  if (music && Audio::instante) {
    music->setClip(Audio::instante->MenuMusic);
    music->play();
  } else if (!Audio::instante) {
    engine::debug::warning("UIManager: no sound manager for the music");
  }
}

// The name is the multiplier as text. With 12 diamonds gathered, "3" gives 36, shown as "+36" and
// "3X", and a stored total of 100 becomes 136.
void UIManager::LevelComplete(std::string_view ScoreXName) {
  // A second call would multiply and store the level's diamonds again.
  if (round_.result == RoundResult::Complete) {
    engine::debug::warning("UIManager: the level is already complete; multiplier \"" + std::string(ScoreXName) +
                           "\" ignored");
    return;
  }
  show(WordAndEnergyPanel, false, "WordAndEnergyPanel");
  if (CameraFollow::instante) {
    CameraFollow::instante->stopFollowing();
  } else {
    engine::debug::warning("UIManager: no camera follower to stop");
  }
  std::optional<int> multiplier = wholeNumber(ScoreXName);
  if (!multiplier) {
    engine::debug::warning("UIManager: multiplier name \"" + std::string(ScoreXName) +
                           "\" is not a whole number; the level's diamonds count once");
  }
  const int m = multiplier.value_or(1);
  round_.multiplier = m;
  round_.result = RoundResult::Complete;
  levelDiamondCount = engine::saturatingMultiply(levelDiamondCount, m);
  write(CompletePanelDiamondText, "+" + std::to_string(levelDiamondCount), "CompletePanelDiamondText");
  write(DiamondXText, (multiplier ? std::string(ScoreXName) : std::to_string(m)) + "X", "DiamondXText");
  write(CompletePanelLevelText, "LEVEL " + std::to_string(levelCount), "CompletePanelLevelText");
  write(CompletePanelLettersText,
        "LETTERS " + std::to_string(round_.lettersMatched) + " / " + std::to_string(round_.lettersTotal),
        "CompletePanelLettersText");
  DiamondCount = engine::saturatingAdd(DiamondCount, levelDiamondCount);
  // Stored at once, so that the diamonds are kept even if the player leaves while the complete
  // panel is up.
  PlayerPrefsData::writeInt(prefs()._TotalDiamond, DiamondCount);
  show(LevelCompletePanel, true, "LevelCompletePanel");
  invoke("NextButtonActive", kNextButtonDelay);
  // The counter label still shows the old sum here; the routine writes the new total after its
  // last diamond has been sent off.
  startRoutine(LevelFinishDiamondSpawn(), "LevelFinishDiamondSpawn");
}

void UIManager::NextButtonActive() { show(NextLevelButton, true, "NextLevelButton"); }

// Writes nothing to the store. Diamonds not yet added by LevelComplete, and keys not yet stored by
// NextLevel, go with this manager when the scene is loaded again.
void UIManager::LevelFailed() {
  ++failedCount_;
  // A rider who lands and then crashes has still completed the level.
  if (round_.result != RoundResult::Complete) round_.result = RoundResult::Failed;
  if (engine::AudioSource* music = musicChannel(runtime())) music->stop();
  show(WordAndEnergyPanel, false, "WordAndEnergyPanel");
  show(LevelFailedPanel, true, "LevelFailedPanel");
}

void UIManager::NextLevel() {
  if (FacebookTest::Instance) {
    FacebookTest::Instance->LogRoundComplete();
  } else {
    engine::debug::warning("UIManager: no FacebookTest for the round-complete event");
  }
  if (LevelGenerate::instante && LevelGenerate::instante->Level) LevelGenerate::instante->Level->destroy();
  // Has to precede the write below: it reads the stored count, and afterwards would report the
  // next level as complete.
  sendLevelProgress(engine::ProgressionStatus::Complete);
  const PlayerPrefsData& keys = prefs();
  // Together, so that a process killed here neither picks the level's keys
  // up again nor leaves the index out of step with the count. Stored before
  // the scene load is asked for: outside a frame the load replaces the scene
  // (and this manager) at once.
  PlayerPrefsData::write(engine::store::Batch()
                             .setInt(keys._KeyCount, KeyCount)
                             .setInt(keys._LevelIndex, engine::saturatingAdd(LevelIndex, 1))
                             .setInt(keys._LevelCount, engine::saturatingAdd(levelCount, 1)));
  // Two keys load the scene at once. Three open the chest panel, and ChestPanelNext loads the
  // scene from there.
  if (KeyCount < kKeysForChest) {
    runtime().loadScene("School");
  } else {
    show(ChestSelectPanel, true, "ChestSelectPanel");
  }
}

// Leaves the stored level numbers alone, so the reloaded scene reads the same level again.
void UIManager::RestartLevel() {
  sendLevelProgress(engine::ProgressionStatus::Fail);
  runtime().loadScene("School");
}

void UIManager::Shop() {
  const int stored = PlayerPrefsData::readInt(prefs()._LevelCount, 0);
  // DiamondCount leaves out diamonds picked up in the current level until LevelComplete has added
  // them.
  engine::AnalyticsClient::of(runtime()).designEvent("Shop:Level " + std::to_string(engine::saturatingAdd(stored, 1)) +
                                                     " DIAMOND COUNT: " + std::to_string(DiamondCount));
  runtime().loadScene("Shop");
}

void UIManager::SoundSettings() {
  if (Audio::instante) Audio::instante->soundPanelActive();
}

// NextLevel stored the level numbers before it showed the chest panel, so just the load remains.
void UIManager::ChestPanelNext() { runtime().loadScene("School"); }

engine::Routine UIManager::FarkliSahneyeGecmeIslemleri(std::string _sceneName) {
  // The qualifier is needed: this method has the same name and would be found first.
  return game::FarkliSahneyeGecmeIslemleri(runtime(), std::move(_sceneName), {}, false);
}

// ---------------------------------------------------------------- pickups

void UIManager::DiamondImgSpawn(engine::SceneObject& SpawnPos) {
  // The pick-up lies in the world and the counter on the screen, so the start is converted while
  // the goal is used as it stands.
  const engine::Vec3 start = screenPointOf(SpawnPos);
  engine::SceneObject& parent = engine::require(DiamondParent.get(), "UIManager.DiamondParent");
  const engine::Vec3 goal = engine::require(DiamondMovePos.get(), "UIManager.DiamondMovePos").position();
  engine::SceneObject& copy =
      runtime().instantiate(templateOf(DiamondImg, "DiamondImg"), &parent, start, engine::identityRotation());
  const engine::Ref<engine::SceneObject> flying(copy);
  engine::tween::move(copy, goal, kDiamondFlight).setEase(ease).onComplete(*this, [this, flying] {
    engine::saturatingIncrement(levelDiamondCount);
    engine::saturatingIncrement(round_.diamonds);
    // A preview of the total: with 100 stored and 7 landed in this level it reads 107, while
    // DiamondCount itself stays at 100.
    write(DiamondText, std::to_string(engine::saturatingAdd(DiamondCount, levelDiamondCount)), "DiamondText");
    if (flying) flying->setActive(false);
    pulse(DiamondParent, 1.4f, kDiamondPulse);
  });
}

// Unlike a diamond, a key counts at once and without a flight, so the spawn position goes unused.
// The new count reaches the store in NextLevel.
void UIManager::KeyImgSpawn(engine::SceneObject& /*SpawnPos*/) {
  show(KeyMovePos, true, "KeyMovePos");
  engine::saturatingIncrement(KeyCount);
  round_.keys = KeyCount;
  // With every slot already lit the count still rises; no slot changes.
  if (KeyMovePos && KeyCount >= 1 && static_cast<std::size_t>(KeyCount) <= KeyMovePos->childCount()) {
    // The second key lights child 1. The test for at least 1 comes before the cast to an unsigned
    // type, where a negative count would turn into a huge one.
    engine::imageOf(KeyMovePos->child(KeyCount - 1)).sprite = ActiveKey;
  }
}

engine::Routine UIManager::LevelFinishDiamondSpawn() {
  co_await engine::waitSeconds(1.0f);
  // These diamonds are for show: the total was added up and stored in LevelComplete, and no
  // counter changes here.
  for (int i = 0; i < kLevelEndDiamonds; ++i) {
    spawnLevelEndDiamond();
    co_await engine::waitSeconds(0.1f);
  }
  write(DiamondText, std::to_string(DiamondCount), "DiamondText");
}

void UIManager::spawnLevelEndDiamond() {
  engine::SceneObject& parent = engine::require(DiamondParent.get(), "UIManager.DiamondParent");
  const engine::Vec3 from = engine::require(TotalDiamondImg.get(), "UIManager.TotalDiamondImg").position();
  const engine::Vec3 goal = engine::require(DiamondMovePos.get(), "UIManager.DiamondMovePos").position();
  engine::SceneObject& copy =
      runtime().instantiate(templateOf(DiamondImg, "DiamondImg"), &parent, from, engine::identityRotation());
  const engine::Ref<engine::SceneObject> flying(copy);
  engine::tween::move(copy, goal, 0.4f).setEase(ease);
  // Flight and shrinking both take 0.4 s, so the end of the shrinking also marks the arrival and
  // one callback serves for both.
  engine::tween::scale(copy, 0.8f, 0.4f).onComplete(*this, [this, flying] {
    if (Audio::instante) Audio::instante->SoundPlay(sound::kDancer, false);
    if (flying) flying->destroy();
    pulse(DiamondParent, 1.1f, 0.1f);
  });
}

// ------------------------------------------------------------- round view

const char* resultName(RoundResult result) {
  switch (result) {
    case RoundResult::Loading:
      return "loading";
    case RoundResult::Ready:
      return "ready";
    case RoundResult::Playing:
      return "playing";
    case RoundResult::Complete:
      return "complete";
    case RoundResult::Failed:
      return "failed";
  }
  // Reached only by a value outside the named results, which then reads as loading.
  return "loading";
}

RoundResult currentResult() {
  const UIManager* ui = UIManager::instante;
  return ui && ui->setUpCount() > 0 ? ui->round().result : RoundResult::Loading;
}

RoundView currentRound(const engine::Runtime& runtime) {
  RoundView view;
  // Copies the whole of round_ into the view, so it has to come before the chest and store fields
  // are filled, or it would overwrite them.
  if (const UIManager* ui = UIManager::instante; ui && ui->setUpCount() > 0) view = ui->round();
  if (const ChestPanel* chests = ChestPanel::instante) view.chestDiamonds = chests->paid();
  // Read straight from the store, so these two are available even when there is no manager.
  if (auto* store = runtime.find<engine::store::KeyValueStore>()) {
    view.storedLevels = store->getInt(keys::LevelCount, 0);
    view.storedDiamonds = store->getInt(keys::TotalDiamond, 0);
  }
  return view;
}

namespace {

// An object's own switch is not enough, since a hidden parent hides it too; this asks for the
// whole chain. An empty reference counts as not showing.
bool showing(const engine::Ref<engine::SceneObject>& object) { return object && object->activeInHierarchy(); }

// The first active, enabled button under `root` bound to `operation`.
engine::Button* controlUnder(const engine::Ref<engine::SceneObject>& root, std::string_view operation) {
  // A hidden or missing panel offers no button, so callers can pass any panel without testing it
  // first.
  if (!showing(root)) return nullptr;
  for (engine::Button* b : root->getComponentsInChildren<engine::Button>()) {
    if (b->isActiveAndEnabled() && b->operation == operation) return b;
  }
  return nullptr;
}

}  // namespace

// Collects what the player can use at this moment. What is not on offer keeps its default value,
// and without a manager the whole result does. The pointers belong to the current scene, so take a
// new snapshot after a load.
RoundScreen currentScreen() {
  RoundScreen screen;
  UIManager* ui = UIManager::instante;
  if (!ui) return screen;
  screen.keeper = ui;
  screen.levelCount = ui->levelCount;
  if (showing(ui->StartPanel)) screen.start = ui->StartPanel->getComponent<engine::Button>();
  // NextLevel shows the chest panel instead of loading the scene when three
  // keys are held.
  if (showing(ui->ChestSelectPanel)) {
    screen.next = controlUnder(ui->ChestSelectPanel, "ChestPanelNext");
    const ChestPanel* chests = ChestPanel::instante;
    if (chests && chests->hasStarted()) {
      // Without keys the chests are left out of the list even if their buttons are still active.
      if (chests->keycount > 0) {
        for (engine::Button* control : chests->object().getComponentsInChildren<engine::Button>()) {
          if (control->operation == "RandomChestDiamon" && control->isActiveAndEnabled()) {
            screen.chests.push_back(control);
          }
        }
      }
      screen.moreKeys = controlUnder(chests->KeyRewardButton, "AgainKeyBuy");
    }
  } else if (showing(ui->NextLevelButton)) {
    screen.next = ui->NextLevelButton->getComponent<engine::Button>();
  }
  screen.restart = controlUnder(ui->LevelFailedPanel, "RestartLevel");
  // A box of the shown word waits for its letter while it is "Selected".
  if (ui->LetterPanel) {
    const auto& boxes = ui->LetterPanel->children();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i]->activeInHierarchy() && boxes[i]->compareTag("Selected")) {
        // Both lists grow together, so equal indices belong to one box. The position counts filled
        // boxes as well: "BOOK" with its B in place gives O, O, K at 1, 2, 3.
        screen.awaited.push_back(boxes[i]->name());
        screen.awaitedAt.push_back(static_cast<int>(i));
      }
    }
  }
  return screen;
}

}  // namespace game
