#pragma once
// The HUD and round-flow manager of the gameplay scene: the letter panel and
// its words, the energy and distance bars, the start, complete, failed,
// next-level and restart steps, and the pickup and level-end animations.
//
// The scene sets the fields below; the track builder calls LetterBox() once
// the corridor is built (through LevelSetUp), the rider reports pickups
// (LetterSpawn, DiamondImgSpawn, KeyImgSpawn, ChangeWord), the crash
// (LevelFailed) and the finish (LevelComplete) through RiderHud, and the HUD's
// controls run the operations bound by name in the constructor: "StartGame",
// "NextLevel", "RestartLevel", "Shop", "NextButtonActive", "Diamond2X",
// "GameFinish", "SoundSettings", "ChestPanelNext", "RightLetterControl",
// "ChangeWord". As the round goes it keeps its view (round_view.h): besides
// the scenes that wire it, the rest of the game reads the HUD through that.
//
// Panels and labels the scene leaves empty are logged as warnings and skipped,
// so a sparse scene still plays; a missing letter panel, template or level
// record abandons the call that needs it (logged by the engine).
#include <string>
#include <string_view>

#include "engine/analytics/analytics.h"
#include "engine/audio/clip.h"
#include "engine/core/live_instance.h"
#include "engine/core/runtime.h"
#include "engine/tween/ease.h"
#include "engine/ui/widgets.h"
#include "game/hud/round_view.h"
#include "game/progress/level.h"
#include "game/progress/level_generate.h"
#include "game/rider/rider_hud.h"

namespace game {

struct LevelData;

class UIManager : public engine::Cloneable<UIManager, engine::Behaviour>,
                  public LetterPanelWriter,
                  public LevelSetUp,
                  public RiderHud {
 public:
  inline static engine::LiveInstance<UIManager> instante;

  // --- letter panel ---
  engine::Ref<engine::SceneObject> LetterPanel;  // its children are the boxes of the shown word
  engine::ObjectPtr LetterButton;                // box template: an image whose first child is a text label
  engine::ObjectPtr Letter;                      // flying letter template: a text label
  engine::Ref<engine::SceneObject> Canvas;       // HUD root; flying letters are made under it
  engine::Sprite letterGriSprite;                // a box waiting for its letter
  engine::Sprite LetterGreenSprite;              // a box whose letter has arrived
  int RightLetterCount = 0;                      // letters of the shown word matched so far
  int lettercount = 0;                           // index of the next word to build
  // Played on the manager's own audio source when a word is spelled.
  engine::ClipPtr WordCompleteClip;

  // --- energy and distance bars ---
  engine::Ref<engine::Slider> EnerjiBar;  // also the rider's EnergyBar
  int WordCount = 0;                      // letters the energy step is based on
  float ArtisMiktari = 0.0f;              // the energy step
  float value = 0.0f;                     // energy target: the sum of the steps so far
  engine::Ref<engine::Slider> LevelSlider;
  engine::Ref<engine::SceneObject> FinishLine;
  engine::Ref<engine::SceneObject> Player;
  engine::Vec3 StartPos{0.0f};
  float distance = 0.0f;

  // --- round flow ---
  engine::Ref<engine::SceneObject> StartPanel;
  engine::Ref<engine::SceneObject> WordAndEnergyPanel;
  engine::Ref<engine::SceneObject> LevelCompletePanel;
  engine::Ref<engine::SceneObject> NextLevelButton;
  engine::Ref<engine::SceneObject> LevelFailedPanel;
  engine::Ref<engine::SceneObject> ChestSelectPanel;
  bool GameEnd = true;  // the ride has not been started
  int LevelIndex = 0;
  int levelCount = 1;
  int DiamondCount = 0;
  int levelDiamondCount = 0;
  int KeyCount = 0;
  engine::Ref<engine::Text> CompletePanelDiamondText;
  engine::Ref<engine::Text> DiamondXText;
  engine::Ref<engine::Text> CompletePanelLevelText;    // "LEVEL " and the level number
  engine::Ref<engine::Text> CompletePanelLettersText;  // the letters caught of the level's letters
  engine::Ref<engine::Text> currentLevel;
  engine::Ref<engine::Text> nextLevelText;

  // --- pickups ---
  engine::ObjectPtr DiamondImg;                    // flying diamond template
  engine::Ref<engine::SceneObject> DiamondParent;  // parent of the flying diamonds; pulses on arrival
  engine::Ref<engine::SceneObject> DiamondMovePos;
  engine::Ref<engine::SceneObject> TotalDiamondImg;
  engine::Ref<engine::Text> DiamondText;
  engine::Ref<engine::SceneObject> KeyMovePos;  // its children are the key slots, in order
  engine::Sprite ActiveKey;
  engine::tween::Ease ease = engine::tween::kDefaultEase;  // curve of the diamond moves

  // A small notice, hidden in the scene, shown while the store cannot save
  // progress ("progress cannot be saved"): the game plays on from what it
  // read, and the store tries again at every write.
  engine::Ref<engine::SceneObject> SaveNotice;

  UIManager();
  UIManager(const UIManager&) = default;

  void onCreated() override;
  void onDestroy() override;
  // Frame-rate target 45, analytics start-up, stored level index and count,
  // the save notice.
  void onFirstFrame() override;
  // The distance bar follows the rider once the set-up has found him; the
  // save notice follows the store.
  void onFrame() override;
  void remapRefs(const engine::RefRemap& remap) override;

  // --- letter panel ---
  // The HUD set-up for the level the track builder has just built.
  void LetterBox() override;
  // Builds the boxes of the word at lettercount; past the last word, nothing.
  void LetterBoxWrite();
  // A picked letter cube (named by its letter); SpawnPos is the rider, whose
  // screen point is where the flying letter starts.
  void LetterSpawn(engine::SceneObject& CubeName, engine::SceneObject& SpawnPos) override;
  void LetterMove(engine::SceneObject& Letter, engine::SceneObject& MovePos, int LetterIndex,
                  engine::SceneObject& button);
  // The rider entered an armed word gate.
  void ChangeWord() override;
  void RightLetterControl();
  // The variants for the Level holder.
  void First();
  void FirstWord() override;
  engine::SceneObject* letterPanel() override { return LetterPanel.get(); }
  void setLabelText(engine::SceneObject& label, std::string_view text) override;

  // --- bars ---
  void EnerjBar();
  engine::Routine BarValueLerp(float target);

  // --- round flow ---
  void StartGame();
  // ScoreXName: the multiplier block (or finish wall) the rider stopped on.
  void LevelComplete(std::string_view ScoreXName) override;
  void NextButtonActive();
  void LevelFailed() override;
  void NextLevel();
  void RestartLevel();
  void Shop();
  void Diamond2X() {}
  void GameFinish() {}
  // The settings control: opens or closes the sound manager's panel.
  void SoundSettings();
  // The next control of the chest panel: the next level.
  void ChestPanelNext();
  // The background switch to another scene without a loading bar
  // (progress/load_screen.h): activation as soon as the load is held. No
  // control starts it; the round's loads are immediate.
  engine::Routine FarkliSahneyeGecmeIslemleri(std::string _sceneName);

  // --- pickups ---
  // The keys the chest panel left (and stored).
  void setKeyCount(int keys) {
    KeyCount = keys;
    round_.keys = keys;
  }

  void DiamondImgSpawn(engine::SceneObject& SpawnPos) override;
  void KeyImgSpawn(engine::SceneObject& SpawnPos) override;
  void hideStartPanel() override { StartPanel->setActive(false); }
  engine::Routine LevelFinishDiamondSpawn();

  // How often the set-up and the failure ran in this scene.
  int setUpCount() const { return setUpCount_; }
  int failedCount() const { return failedCount_; }
  // The round as it has gone so far (the stored totals aside: see
  // currentRound).
  const RoundView& round() const { return round_; }

 private:
  LevelData& levelData() const;
  void setUpHud();
  void letterArrived(const engine::Ref<engine::SceneObject>& flying, const engine::Ref<engine::SceneObject>& box);
  void arrangeLetterBoxes();
  // The moment of a spelled word, as the panel moves on from it.
  void celebrateWord(engine::SceneObject& panel);
  void spawnLevelEndDiamond();
  engine::Vec3 screenPointOf(const engine::SceneObject& object) const;
  void pulse(const engine::Ref<engine::SceneObject>& target, float to, float seconds);
  // "Level " and the stored level count read with 0 as its default.
  void sendLevelProgress(engine::ProgressionStatus status);
  void showSaveState();

  int setUpCount_ = 0;
  int failedCount_ = 0;
  bool wordDone_ = false;  // the shown word was spelled; the panel changes soon
  RoundView round_;
};

}  // namespace game
