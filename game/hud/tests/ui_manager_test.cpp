/*
 * Drives the HUD manager through whole rounds on the Round fixture and checks what the player, the
 * store and the analytics get to see. Most tests set up a round with start(), act on it by taps,
 * letter picks or direct calls, then advance a counted number of frames before they look. Timings
 * are exact to the frame: at the fixture's 60 frames a second, 30 frames are a letter's flight
 * (0.5 s), 42 a picked diamond's (0.7 s) and 120 the wait for the next control (2 s). A tap
 * through press() itself runs one frame, which counts towards these sums.
 */
#include "game/hud/ui_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/analytics/analytics.h"
#include "engine/analytics/social.h"
#include "engine/anim/particle_effect.h"
#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/store/store.h"
#include "engine/ui/ui_system.h"
#include "game/audio/audio.h"
#include "game/audio/sounds.h"
#include "game/hud/round_view.h"
#include "game/hud/tests/round_fixture.h"
#include "game/progress/level.h"
#include "game/progress/level_generate.h"
#include "game/progress/player_prefs_data.h"
#include "game/rider/followers.h"
#include "game/rider/skate_board.h"
#include "game/scenes/school_hud.h"

using namespace engine;
using game::UIManager;
using hudtest::kDt;
using hudtest::Round;

namespace {

// Picks letters out of order and with repeats. A box that still waits carries the tag "Selected";
// a pick clears the tag of the leftmost waiting box with that letter, at once and not on arrival.
TEST(LetterPanel, RepeatedLettersFillFromTheLeftAndTheLastPickCompletesTheWord) {
  Round r({"ANNA", "SU"});
  r.start();
  EXPECT_EQ(r.names(), "ANNA");
  EXPECT_EQ(r.tags(), (std::vector<std::string>(4, "Selected")));
  EXPECT_EQ(r.builder->levelData.letter, (std::vector<std::string>{"A", "N", "N", "A"}));
  EXPECT_EQ(r.ui->lettercount, 1);

  const SceneObject& canvas = *r.hud.canvas;
  // Flying letters are added to the canvas after its other children, so this count is also the
  // index of the first one.
  const std::size_t before = canvas.childCount();
  r.pick("N");
  EXPECT_EQ(r.tags(), (std::vector<std::string>{"Selected", "Untagged", "Selected", "Selected"}));
  r.pick("A");
  EXPECT_EQ(r.tags(), (std::vector<std::string>{"Untagged", "Untagged", "Selected", "Selected"}));
  r.pick("N");
  EXPECT_EQ(r.tags(), (std::vector<std::string>{"Untagged", "Untagged", "Untagged", "Selected"}));
  r.pick("N");  // no N waits any more: nothing flies
  r.pick("x");  // no such letter
  // The two failed picks left the count at the three letters matched so far.
  EXPECT_EQ(r.ui->RightLetterCount, 3);
  EXPECT_TRUE(r.rider->LetterCollider);
  r.pick("A");
  EXPECT_EQ(r.tags(), (std::vector<std::string>(4, "Untagged")));
  // Complete at the pick-up: gate disarmed, count back to 0, letters in flight.
  EXPECT_EQ(r.ui->RightLetterCount, 0);
  EXPECT_FALSE(r.rider->LetterCollider);
  // Four matches made four flying copies; the surplus N and the x made none.
  ASSERT_EQ(canvas.childCount(), before + 4);
  for (std::size_t i = before; i < before + 4; ++i) {
    EXPECT_TRUE(canvas.child(static_cast<long long>(i)).activeSelf());
  }
  EXPECT_EQ(canvas.child(static_cast<long long>(before)).getComponent<Text>()->text, "N");

  // The flights and the word change end together, 0.5 s after the pick-up.
  r.frames(29);
  EXPECT_EQ(r.names(), "ANNA");
  EXPECT_FALSE(Round::isGreen(r.panel().child(0)));
  EXPECT_FLOAT_EQ(r.ui->value, 0.0f);
  // Taken while the box is still in the panel: the word change replaces the panel's children, and
  // the old box's sprite and pulse are checked after that.
  const Ref<SceneObject> firstBox(r.panel().child(0));
  r.frames(1);
  EXPECT_EQ(r.names(), "SU");
  EXPECT_EQ(r.tags(), (std::vector<std::string>(2, "Selected")));
  EXPECT_TRUE(Round::isGreen(*firstBox));
  EXPECT_FALSE(Round::isGreen(r.panel().child(0)));
  // Six letters share a full bar of 33, so each is worth 5.5 and the four of ANNA make 22.
  EXPECT_FLOAT_EQ(r.ui->value, 4 * 33.0f / 6.0f);
  for (std::size_t i = before; i < before + 4; ++i) {
    EXPECT_FALSE(canvas.child(static_cast<long long>(i)).activeSelf());  // hidden on arrival
  }
  // The box pulses to 1.2 over 0.3 s and back.
  r.frames(18);
  EXPECT_NEAR(firstBox->localScale().x, 1.2f, 1e-4f);
  r.frames(18);
  EXPECT_NEAR(firstBox->localScale().x, 1.0f, 1e-4f);
}

// Follows the copy of a finished word that appears beside the panel, grows and drops, while the
// panel already shows the next word.
TEST(LetterPanel, ASpelledWordShowsGreenOverTheCorridorWhileThePanelMovesOn) {
  Round r({"AB", "SU"});
  r.start();
  SceneObject& group = *r.ui->WordAndEnergyPanel;
  // Searched for anew on each call, because the object comes and goes during the test.
  auto shownWord = [&]() -> SceneObject* { return group.findChild("WordComplete"); };
  const SceneObject& boxB = r.panel().child(1);
  r.pick("B");
  // The box's own letter gives way while its copy flies, and is back on arrival.
  EXPECT_FALSE(boxB.child(0).activeSelf());
  // Sets the two flights 10 frames apart, so that one letter can be seen landed while the other is
  // still on its way.
  r.frames(10);
  r.pick("A");
  // B has now flown 30 frames and landed; A has flown 20, so the word is not finished and no copy
  // shows yet.
  r.frames(20);
  EXPECT_TRUE(boxB.child(0).activeSelf());
  EXPECT_EQ(shownWord(), nullptr);
  r.frames(10);  // 0.5 s after the last pick: the panel moves on, on time
  EXPECT_EQ(r.names(), "SU");
  SceneObject* word = shownWord();
  ASSERT_NE(word, nullptr);
  ASSERT_EQ(word->childCount(), 2u);
  for (auto& box : word->children()) {
    EXPECT_TRUE(Round::isGreen(*box));
    EXPECT_TRUE(box->child(0).activeSelf());
    EXPECT_EQ(box->tag(), "Untagged") << "nothing takes it for a waiting box";
  }
  EXPECT_EQ(word->child(0).child(0).getComponent<Text>()->text, "A");
  // Read in the frame the word appears, as the base for the drop measured 30 frames later.
  const float startY = rectOf(*word).anchoredPosition().y;
  EXPECT_EQ(r.ui->object().getComponent<AudioSource>()->clip(), r.ui->WordCompleteClip);
  r.frames(30);
  EXPECT_GT(word->localScale().x, 1.3f);
  EXPECT_LT(rectOf(*word).anchoredPosition().y, startY - 100.0f) << "it drops into the corridor";
  r.frames(40);
  EXPECT_EQ(shownWord(), nullptr) << "gone after its moment";

  // A gate skips the word without the moment.
  r.pick("S");
  r.ui->ChangeWord();
  r.frames(2);
  EXPECT_EQ(shownWord(), nullptr);
}

// Skips a word while two of its letters are still in flight: the panel must change in the same
// call, yet the flights must finish without harm to the new word.
TEST(LetterPanel, AGateWithTwoOfFiveLettersDropsTheWordAtOnce) {
  debug::Capture log;
  Round r({"KALEM", "SU"});
  r.start();
  r.pick("K");
  r.pick("L");
  r.ui->ChangeWord();
  // The message is logged once for each box dropped, matched or not, hence five for KALEM.
  EXPECT_EQ(log.count("KUTU SİLİNDİ"), 5);
  EXPECT_EQ(r.names(), "SU");
  EXPECT_EQ(r.tags(), (std::vector<std::string>(2, "Selected")));
  for (auto& box : r.panel().children()) EXPECT_FALSE(Round::isGreen(*box));
  EXPECT_EQ(r.ui->RightLetterCount, 0);
  EXPECT_EQ(r.ui->lettercount, 2);
  EXPECT_EQ(r.builder->levelData.letter, (std::vector<std::string>{"S", "U"}));

  // The two letters still land on their dropped boxes and charge the bar.
  r.frames(30);
  // KALEM and SU have 7 letters together, so one is worth 33 / 7, about 4.71, and the two that
  // land bring about 9.43.
  EXPECT_FLOAT_EQ(r.ui->value, 2 * 33.0f / 7.0f);
  EXPECT_NEAR(r.ui->EnerjiBar->value(), 2 * 33.0f / 7.0f, 1e-4f);
  EXPECT_EQ(r.names(), "SU");
}

// Completes the level's one word and then passes another gate: the word count and the stored
// letters stay at the last word instead of running past the list.
TEST(LetterPanel, AfterTheLastWordThePanelStaysEmpty) {
  debug::Capture log;
  Round r({"AB"});
  r.start();
  r.pick("B");
  r.pick("A");
  r.frames(30);
  EXPECT_EQ(r.panel().childCount(), 0u);
  EXPECT_EQ(r.ui->lettercount, 1);
  EXPECT_EQ(r.builder->levelData.letter, (std::vector<std::string>{"A", "B"}));
  r.ui->ChangeWord();  // a gate past the last word
  r.frames(60);
  EXPECT_EQ(r.panel().childCount(), 0u);
  // Both messages stem from the boxes of AB; the extra gate found none to drop.
  EXPECT_EQ(log.count("KUTU SİLİNDİ"), 2);
  for (const debug::Line& line : log.lines()) EXPECT_NE(line.level, debug::Level::Error) << line.text;
}

// Word lengths differ, but the worth of a letter comes from the total: 33 / (4 + 7) = 3, so all
// eleven fill the bar exactly.
TEST(EnergyBar, AllElevenLettersOfFourAndSevenReachThirtyThree) {
  Round r({"ABCD", "EFGHIJK"});
  r.start();
  EXPECT_EQ(r.ui->WordCount, 11);
  EXPECT_FLOAT_EQ(r.ui->ArtisMiktari, 3.0f);
  EXPECT_FLOAT_EQ(r.ui->EnerjiBar->maxValue(), 33.0f);
  for (const char* l : {"A", "B", "C", "D"}) r.pick(l);
  // Lets the first word's flights end, so that the boxes of the second exist before its letters
  // are picked.
  r.frames(30);
  EXPECT_EQ(r.names(), "EFGHIJK");
  for (const char* l : {"E", "F", "G", "H", "I", "J", "K"}) r.pick(l);
  r.frames(40);
  EXPECT_FLOAT_EQ(r.ui->value, 33.0f);
  EXPECT_NEAR(r.ui->EnerjiBar->value(), 33.0f, 1e-4f);
  EXPECT_EQ(r.panel().childCount(), 0u);
}

// Pins down how routines on the manager share one stop: the first bar routine to finish ends every
// routine of the manager, the other bar's and the level-end diamonds' included.
TEST(EnergyBar, TheFirstBarRoutineToEndStopsTheOthersAndTheLevelEndDiamonds) {
  Round r({"ABCD", "EFGHIJK"});
  r.start();
  UIManager& ui = *r.ui;
  ui.LevelComplete("2");  // the level-end diamond routine runs
  EXPECT_EQ(r.rt.runningRoutineCount(ui), 1);
  ui.EnerjBar();
  // One letter is worth 3 here, and at 60 frames a second a single pass covers the whole way.
  EXPECT_FLOAT_EQ(ui.EnerjiBar->value(), 3.0f);  // the first pass, at once
  r.frames(2);
  ui.EnerjBar();
  EXPECT_FLOAT_EQ(ui.EnerjiBar->value(), 6.0f);
  // The diamond routine and two bar routines.
  EXPECT_EQ(r.rt.runningRoutineCount(ui), 3);
  r.frames(3);
  EXPECT_EQ(r.rt.runningRoutineCount(ui), 3);
  // Counted from the first EnerjBar call: 2 + 3 + 1 = 6. The second one started two frames later
  // and is cut short, but its bar already stands at 6.
  r.frames(1);  // six frames after the first started: it stops them all
  EXPECT_EQ(r.rt.runningRoutineCount(ui), 0);
  EXPECT_FLOAT_EQ(ui.EnerjiBar->value(), 6.0f);
  // Longer than the 2 s a level end takes, so diamonds or a counter jump still to come would have
  // shown by now.
  r.frames(150);
  EXPECT_EQ(ui.DiamondParent->childCount(), 2u);  // icon and label: no diamond left
  EXPECT_EQ(ui.DiamondText->text, "0");
}

// At 200 frames a second one pass no longer reaches the target, so the limit on the number of
// passes shows.
TEST(EnergyBar, AboveOneHundredFramesPerSecondTheBarMovesSixTimes) {
  Round r({"ABC"}, 1.0f / 200.0f);
  r.start();
  r.ui->EnerjBar();  // target 11, half the way each pass
  // More frames than the six passes need. Each pass halves what is left, so 1/64 of 11 (about
  // 0.17) is still missing when the routine ends, and the bar rests near 10.83.
  r.frames(10);
  EXPECT_NEAR(r.ui->EnerjiBar->value(), 11.0f * (1.0f - 1.0f / 64.0f), 1e-4f);
  EXPECT_EQ(r.rt.runningRoutineCount(*r.ui), 0);
}

// The finish line lies at z = -100 and the rider heads towards negative z; the step to x = 1 does
// not count as distance.
TEST(DistanceBar, FollowsTheRidersZFromTheStart) {
  Round r({"AB"});
  r.start();
  EXPECT_FLOAT_EQ(r.ui->LevelSlider->maxValue(), 100.0f);
  EXPECT_FLOAT_EQ(r.ui->LevelSlider->value(), 0.0f);
  r.player->setPosition(Vec3(1, 0, -40));
  r.frames(1);
  EXPECT_FLOAT_EQ(r.ui->LevelSlider->value(), 40.0f);
  r.player->setPosition(Vec3(0, 0, -130));  // past the finish line
  r.frames(1);
  // The distance itself runs on to 130, while the slider stops at its maximum of 100.
  EXPECT_FLOAT_EQ(r.ui->distance, 130.0f);
  EXPECT_FLOAT_EQ(r.ui->LevelSlider->value(), 100.0f);
}

// Walks one round from an empty store to the start of the next level, with the texts, the stored
// values, the events and the timing of the level-end diamonds.
TEST(RoundFlow, FirstLaunchCompleteWithTwelveDiamondsOnBlockThree) {
  Round r({"AB"});
  r.start();
  EXPECT_EQ(r.rt.targetFrameRate(), 45);
  EXPECT_EQ(r.analytics->initializeCount(), 1);
  EXPECT_EQ(r.ui->currentLevel->text, "1");
  EXPECT_EQ(r.ui->nextLevelText->text, "2");
  // Analytics gets the stored level count, which is 0 while nothing is stored, although the HUD
  // shows level 1.
  EXPECT_EQ(r.analytics->lines(), (std::vector<std::string>{"progression start Level 0"}));

  r.press(r.hud.start);
  EXPECT_FALSE(r.ui->GameEnd);
  EXPECT_FALSE(r.rider->GameEnd);
  EXPECT_FALSE(r.ui->StartPanel->activeSelf());
  EXPECT_TRUE(r.music->isPlaying());
  EXPECT_EQ(r.music->clip(), r.audio->MenuMusic);
  r.ui->StartGame();  // already under way: nothing more
  EXPECT_EQ(r.social->events(), (std::vector<AppEvent>{{"Round Started", 1.0f}}));

  for (int i = 0; i < 12; ++i) r.ui->DiamondImgSpawn(*r.player);
  r.pick("A");
  // 42 frames are enough for the twelve diamonds (0.7 s) and for the letter (0.5 s).
  r.frames(42);
  EXPECT_EQ(r.ui->levelDiamondCount, 12);
  EXPECT_EQ(r.ui->DiamondText->text, "12");

  // The block's name is the multiplier: 12 x 3 = 36. Had the second call counted, the total would
  // no longer be 36.
  r.ui->LevelComplete("3");
  r.ui->LevelComplete("9");  // only the first completion of a round counts
  EXPECT_EQ(r.ui->CompletePanelDiamondText->text, "+36");
  EXPECT_EQ(r.ui->DiamondXText->text, "3X");
  EXPECT_EQ(r.ui->CompletePanelLevelText->text, "LEVEL 1");
  EXPECT_EQ(r.ui->CompletePanelLettersText->text, "LETTERS 1 / " + std::to_string(r.ui->round().lettersTotal));
  EXPECT_EQ(r.stored("TotalDiamon"), 36);
  EXPECT_EQ(r.ui->round().multiplier, 3);
  EXPECT_TRUE(r.ui->LevelCompletePanel->activeSelf());
  EXPECT_FALSE(r.ui->WordAndEnergyPanel->activeSelf());
  EXPECT_FALSE(game::CameraFollow::instante->Follow);
  EXPECT_FALSE(r.ui->NextLevelButton->activeSelf());

  // Ten diamonds leave from 1.0 s to 1.9 s; the counter jumps at 2.0 s, when
  // the next control shows.
  SceneObject& parent = *r.ui->DiamondParent;
  // Landed pick-ups stay as children of the counter, so the level-end diamonds are measured
  // against this count and not against the two resting children.
  const std::size_t resting = parent.childCount();  // icon, label and the 12 landed
  r.frames(59);
  EXPECT_EQ(parent.childCount(), resting);
  r.frames(1);
  EXPECT_EQ(parent.childCount(), resting + 1);
  // One leaves every 6 frames, from frame 60 to frame 114. At frame 114 all ten are out and four
  // are still flying.
  r.frames(54);
  EXPECT_EQ(parent.childCount(), resting + 4);  // all ten left, the first six landed and went
  // Frame 119, the last one before the 2 s are over.
  r.frames(5);
  EXPECT_EQ(r.ui->DiamondText->text, "12");
  EXPECT_FALSE(r.ui->NextLevelButton->activeSelf());
  r.frames(1);
  EXPECT_EQ(r.ui->DiamondText->text, "36");
  EXPECT_TRUE(r.ui->NextLevelButton->activeSelf());
  r.frames(30);
  EXPECT_EQ(parent.childCount(), resting);

  r.analytics->clear();
  // Drops the earlier saves, that of the level's end among them, so that the list below holds just
  // what the press writes.
  r.journal->saves.clear();
  r.press(r.hud.next);
  // One all-or-none step: a process killed in it keeps all three or none.
  EXPECT_EQ(r.journal->savedKeys(), (std::vector<std::vector<std::string>>{{"Key", "LevelCount", "LevelIndex"}}));
  EXPECT_EQ(r.analytics->lines(), (std::vector<std::string>{"progression complete Level 0"}));
  EXPECT_EQ(r.social->events().back(), (AppEvent{"Round Complete", 1.0f}));
  EXPECT_EQ(r.stored("LevelCount"), 2);
  EXPECT_EQ(r.stored("LevelIndex"), 1);
  EXPECT_EQ(r.stored("Key"), 0);
  EXPECT_EQ(r.schoolLoads, 2);  // at the end of the press's frame
  // The press has already loaded the scene again; start() would load it once more. This claims the
  // new rider and builder and builds the boxes.
  r.afterLoad();
  EXPECT_EQ(r.ui->currentLevel->text, "2");
  EXPECT_EQ(r.ui->nextLevelText->text, "3");
  // The new scene's counter starts from the stored total.
  EXPECT_EQ(r.ui->DiamondText->text, "36");
  EXPECT_EQ(r.analytics->lines().back(), "progression start Level 2");
}

// The round's view and screen as the round goes: letters matched over every
// word, diamonds before the multiplier, keys, the outcome (a crash after the
// landing leaves it complete), and the controls a player sees.
TEST(RoundView, FollowsTheRoundAsItGoes) {
  // Five letters in two words, so a count over the whole level can be told from a count over the
  // shown word.
  Round r({"AB", "CDE"});
  r.prefs->setInt("Key", 1);
  r.start();
  game::RoundView v = game::currentRound(r.rt);
  EXPECT_EQ(v.result, game::RoundResult::Ready);
  EXPECT_EQ(v.level, 1);
  EXPECT_EQ(v.lettersTotal, 5);
  EXPECT_EQ(v.keys, 1);
  game::RoundScreen screen = game::currentScreen();
  EXPECT_EQ(screen.keeper, r.ui);
  EXPECT_EQ(screen.start, r.hud.start);
  EXPECT_EQ(screen.next, nullptr);
  EXPECT_EQ(screen.awaited, (std::vector<std::string>{"A", "B"}));

  r.press(r.hud.start);
  EXPECT_EQ(game::currentRound(r.rt).result, game::RoundResult::Playing);
  EXPECT_EQ(game::currentResult(), game::RoundResult::Playing);
  EXPECT_EQ(game::currentScreen().start, nullptr);
  r.pick("B");
  EXPECT_EQ(game::currentScreen().awaited, (std::vector<std::string>{"A"}));
  r.pick("A");
  // Past the 30 frames of the flight, since D has no box to match before CDE is shown.
  r.frames(40);  // the next word's boxes
  r.pick("D");
  for (int i = 0; i < 3; ++i) r.ui->DiamondImgSpawn(*r.player);
  r.ui->KeyImgSpawn(*r.player);
  r.frames(42);
  v = game::currentRound(r.rt);
  // B and A from the first word and D from the second.
  EXPECT_EQ(v.lettersMatched, 3);
  EXPECT_EQ(v.diamonds, 3);
  // One key stored before the round and one picked in it.
  EXPECT_EQ(v.keys, 2);
  EXPECT_EQ(game::currentScreen().awaited, (std::vector<std::string>{"C", "E"}));

  r.ui->LevelComplete("4");
  // Comes after the completion and must not turn the result into a failure.
  r.ui->LevelFailed();
  v = game::currentRound(r.rt);
  EXPECT_EQ(v.result, game::RoundResult::Complete);
  EXPECT_EQ(game::currentResult(), game::RoundResult::Complete);
  EXPECT_EQ(v.multiplier, 4);
  // The view keeps the 3 picked, while the manager's own count is multiplied to 3 x 4 = 12, which
  // is also what gets stored.
  EXPECT_EQ(v.diamonds, 3);
  EXPECT_EQ(r.ui->levelDiamondCount, 12);
  EXPECT_EQ(v.storedDiamonds, 12);
  // One frame more than the 2 s after which the next control shows.
  r.frames(121);
  EXPECT_EQ(game::currentScreen().next, r.hud.next);
}

// Covers the two ends the test above leaves out: the view before any scene is loaded, and a round
// that fails.
TEST(RoundView, ACrashFailsTheRoundWithItsDiamondsAndNoMultiplier) {
  Round r({"AB"});
  EXPECT_EQ(game::currentRound(r.rt).result, game::RoundResult::Loading);
  EXPECT_EQ(game::currentResult(), game::RoundResult::Loading);
  r.start();
  r.press(r.hud.start);
  r.ui->DiamondImgSpawn(*r.player);
  r.frames(42);
  r.ui->LevelFailed();
  const game::RoundView v = game::currentRound(r.rt);
  EXPECT_EQ(v.result, game::RoundResult::Failed);
  EXPECT_EQ(v.diamonds, 1);
  // Tells a failed round from one completed at a multiplier of 1.
  EXPECT_EQ(v.multiplier, 0);
  EXPECT_STREQ(game::resultName(v.result), "failed");
  EXPECT_EQ(game::currentScreen().restart, r.hud.restart);
}

// Tries both sides of the limit of three keys: 0 stored + 2 picked goes on to the next level, 2
// stored + 1 picked opens the chests.
TEST(RoundFlow, ThreeKeysOpenTheChestPanelInsteadOfTheNextLevel) {
  struct Case {
    int storedKeys;
    int picked;
    bool chest;
  };
  for (const Case c : {Case{0, 2, false}, Case{2, 1, true}}) {
    SCOPED_TRACE(c.storedKeys);
    Round r({"AB"});
    if (c.storedKeys) r.prefs->setInt("Key", c.storedKeys);
    r.start();
    const SceneObject& row = *r.ui->KeyMovePos;
    for (int i = 0; i < 3; ++i) {
      // Slots light from the first on: with 2 keys stored, slots 0 and 1 are lit and slot 2 is
      // not. The loop after the pick-ups checks the same with the picked keys added.
      EXPECT_EQ(row.child(i).getComponent<UiImage>()->sprite == r.ui->ActiveKey, i < c.storedKeys) << i;
    }
    for (int i = 0; i < c.picked; ++i) r.ui->KeyImgSpawn(*r.player);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(row.child(i).getComponent<UiImage>()->sprite == r.ui->ActiveKey, i < c.storedKeys + c.picked) << i;
    }
    r.ui->LevelComplete("2");
    r.frames(120);
    // The reference turns empty when its object is destroyed, so it can be tested after the press
    // where a plain pointer could not.
    const Ref<SceneObject> root(r.levelRoot);
    r.press(r.hud.next);
    EXPECT_FALSE(root);  // destroyed with the level
    EXPECT_EQ(r.stored("Key"), c.storedKeys + c.picked);
    // The finished level is stored in both cases, before any chest is opened.
    EXPECT_EQ(r.stored("LevelCount"), 2);
    EXPECT_EQ(r.ui->ChestSelectPanel->activeSelf(), c.chest);
    EXPECT_EQ(r.schoolLoads, c.chest ? 1 : 2);
    if (c.chest) {
      // Gives a delayed load the time to show itself; the count must stay at one.
      r.frames(10);
      EXPECT_EQ(r.schoolLoads, 1);
      EXPECT_FALSE(r.hud.chestNext->object().activeInHierarchy()) << "shown once the keys are spent";
    }
  }
}

// A fourth key finds no dark slot left in the row of three: the key count rises to 4, the pictures
// stay as they are and no error is logged.
TEST(RoundFlow, AKeyWithEverySlotLitCountsAndChangesNoSlot) {
  debug::Capture log;
  Round r({"AB"});
  r.prefs->setInt("Key", 3);
  r.start();
  r.ui->KeyImgSpawn(*r.player);
  EXPECT_EQ(r.ui->KeyCount, 4);
  for (auto& slot : r.ui->KeyMovePos->children()) EXPECT_EQ(slot->getComponent<UiImage>()->sprite, r.ui->ActiveKey);
  for (const debug::Line& line : log.lines()) EXPECT_NE(line.level, debug::Level::Error) << line.text;
}

// Names that merely begin with a number, "3.5" and "2x", are not read as 3 or 2. Like "abc" and
// the empty name they give a multiplier of 1, so the 4 diamonds add 4 to the stored 10.
TEST(RoundFlow, AMultiplierNameThatIsNotAWholeNumberCountsOnce) {
  for (const char* name : {"abc", "3.5", "", "2x"}) {
    SCOPED_TRACE(name);
    debug::Capture log;
    Round r({"AB"});
    r.prefs->setInt("TotalDiamon", 10);
    r.start();
    for (int i = 0; i < 4; ++i) r.ui->DiamondImgSpawn(*r.player);
    r.frames(42);
    r.ui->LevelComplete(name);
    EXPECT_EQ(r.ui->CompletePanelDiamondText->text, "+4");
    EXPECT_EQ(r.ui->DiamondXText->text, "1X");
    EXPECT_EQ(r.stored("TotalDiamon"), 14);
    EXPECT_TRUE(log.contains("multiplier name \"" + std::string(name) + "\" is not a whole number"));
    // The level end must still run to its finish: next control shown, counter at the new total.
    r.frames(120);
    EXPECT_TRUE(r.ui->NextLevelButton->activeSelf());
    EXPECT_EQ(r.ui->DiamondText->text, "14");
  }
}

// Runs the manager's scene-change routine directly, without a control, to see the exact frame in
// which the new scene takes over: still School after eight frames, Shop in the ninth.
TEST(RoundFlow, TheManagersOwnSwitchReleasesTheSceneOnceItIsHeld) {
  Round r({"AB"});
  r.start();
  r.ui->startRoutine(r.ui->FarkliSahneyeGecmeIslemleri("Shop"), "FarkliSahneyeGecmeIslemleri");
  r.frames(8);  // a low-priority load is held at 0.9 after eight frames
  EXPECT_EQ(r.rt.activeScene()->name(), "School");
  r.frames(1);
  EXPECT_EQ(r.rt.activeScene()->name(), "Shop");
}

// Fails a level with a diamond still in the air, then restarts it: same level number, no diamonds
// stored.
TEST(RoundFlow, ACrashStopsTheMusicAndTheRestartReplaysTheSameLevel) {
  Round r({"AB"});
  r.prefs->setInt("LevelCount", 4);
  r.start();
  r.press(r.hud.start);
  r.ui->DiamondImgSpawn(*r.player);
  // Two of the diamond's 42 flight frames, so the crash comes while it is flying; the 60 frames
  // after the crash cover the rest.
  r.frames(2);
  r.ui->LevelFailed();
  EXPECT_FALSE(r.music->isPlaying());
  EXPECT_TRUE(r.ui->LevelFailedPanel->activeSelf());
  EXPECT_FALSE(r.ui->WordAndEnergyPanel->activeSelf());
  r.frames(60);
  EXPECT_EQ(r.ui->DiamondText->text, "1");  // still lands on the HUD
  r.analytics->clear();
  r.press(r.hud.restart);
  EXPECT_EQ(r.analytics->lines(), (std::vector<std::string>{"progression fail Level 4"}));
  r.afterLoad();
  EXPECT_EQ(r.schoolLoads, 2);
  EXPECT_EQ(r.stored("LevelCount"), 4);
  // -1 is what stored() gives for a key that was never written.
  EXPECT_EQ(r.stored("TotalDiamon"), -1);  // nothing stored on failure
  EXPECT_EQ(r.ui->currentLevel->text, "4");
}

// The number in the event is the stored level count plus one: 3 gives Level 4, and an empty store
// counts as 0 and gives Level 1.
TEST(RoundFlow, TheShopEventNamesTheShownLevelPlusOne) {
  struct Case {
    int storedCount;  // 0: nothing stored
    const char* event;
  };
  for (const Case c :
       {Case{3, "design Shop:Level 4 DIAMOND COUNT: 57"}, Case{0, "design Shop:Level 1 DIAMOND COUNT: 0"}}) {
    Round r({"AB"});
    if (c.storedCount) {
      r.prefs->setInt("LevelCount", c.storedCount);
      r.prefs->setInt("TotalDiamon", 57);
    }
    r.start();
    r.analytics->clear();
    r.press(r.hud.shop);
    EXPECT_EQ(r.analytics->lines(), (std::vector<std::string>{c.event}));
    EXPECT_EQ(r.shopLoads, 1);
    // A press that had reached the start area as well would have sent "Round Started".
    EXPECT_TRUE(r.social->events().empty());  // the press reached the shop control only
  }
}

// Overlapping flights each keep their own clock. The picks come at frames 0, 5 and 10, so with 42
// frames of flight they land at frames 42, 47 and 52.
TEST(Pickups, ThreeDiamondsLandSevenTenthsOfASecondAfterEachPick) {
  Round r({"AB"});
  r.prefs->setInt("TotalDiamon", 10);
  r.start();
  SceneObject& parent = *r.ui->DiamondParent;
  const Vec3 goal = r.ui->DiamondMovePos->position();
  for (int i = 0; i < 3; ++i) {
    r.ui->DiamondImgSpawn(*r.player);
    if (i < 2) r.frames(5);
  }
  // The 2 are the counter's icon and label, which are always shown here.
  EXPECT_EQ(r.activeChildren(parent), 2 + 3);  // three in flight at once
  // 10 frames have passed since the first pick; 32 more make its 42.
  r.frames(32);                                // 0.7 s after the first pick
  EXPECT_EQ(r.ui->DiamondText->text, "11");
  EXPECT_EQ(r.activeChildren(parent), 2 + 2);
  // Child 2 is the first diamond, right after icon and label. It is hidden by now but rests at the
  // goal.
  EXPECT_EQ(parent.child(2).position(), goal);
  r.frames(4);
  EXPECT_EQ(r.ui->DiamondText->text, "11");
  r.frames(1);
  EXPECT_EQ(r.ui->DiamondText->text, "12");
  r.frames(5);
  EXPECT_EQ(r.ui->DiamondText->text, "13");
  EXPECT_EQ(r.ui->levelDiamondCount, 3);
  EXPECT_EQ(r.stored("TotalDiamon"), 10);  // stored only at level complete
  r.frames(3);
  EXPECT_GT(parent.localScale().x, 1.0f);  // the counter pulses
  r.frames(30);
  EXPECT_NEAR(parent.localScale().x, 1.0f, 1e-4f);
}

// Presses the switches one at a time to show that the speaker follows both channels together,
// while each switch's picture follows its own.
TEST(Settings, TheSettingsControlOpensTheSoundPanelWhoseSwitchesWork) {
  Round r({"AB"});
  r.start();
  ASSERT_NE(r.hud.soundPanel, nullptr);
  EXPECT_FALSE(r.hud.soundPanel->activeSelf());
  r.press(r.hud.settings);
  EXPECT_TRUE(r.hud.soundPanel->activeSelf());
  // The press opened the settings without also starting the round.
  EXPECT_TRUE(r.ui->GameEnd);
  // Each switch shows its state; the settings control's speaker shows
  // sound on while the effects or the music still sound.
  const auto shown = [](const engine::Ref<Button>& b) { return b->object().getComponent<UiImage>()->sprite; };
  const UiImage& speaker = *r.hud.settings->object().findChild("Icon")->getComponent<UiImage>();
  r.press(r.audio->Musicc.get());
  // A stored 1 stands for music switched off, as the picture checked next shows.
  EXPECT_EQ(r.stored("Music"), 1);
  EXPECT_EQ(shown(r.audio->Musicc), r.audio->MusicOff);
  EXPECT_NE(r.audio->MusicOff, r.audio->MusicOn);
  // The effects are still on, so muting the music alone leaves the speaker as it was.
  EXPECT_EQ(speaker.sprite.name, "sound_on");
  r.press(r.audio->Sound.get());
  EXPECT_EQ(shown(r.audio->Sound), r.audio->SoundOffImg);
  // The speaker reads the channels in its own frame step, so one more frame lets it catch up with
  // the press.
  r.frames(1);
  EXPECT_EQ(speaker.sprite.name, "sound_off");
  r.press(r.audio->Musicc.get());
  EXPECT_EQ(shown(r.audio->Musicc), r.audio->MusicOn);
  r.frames(1);
  EXPECT_EQ(speaker.sprite.name, "sound_on");
}

// Samples the hand's x over a full drag, then puts a finger down without lifting it, which hides
// the hand but does not start the round.
TEST(StartScreen, TheHintHandDragsUntilTheFirstTouch) {
  Round r({"AB"});
  Input& input = Input::install(r.rt);
  r.start();
  SceneObject& hand = *r.ui->StartPanel->findChild("DragHand");
  std::vector<float> xs;
  // 1.6 s are 96 frames, so 100 samples hold both turning points whatever the phase.
  for (int i = 0; i < 100; ++i) {  // one drag there and back, 1.6 s
    r.frames(1);
    xs.push_back(rectOf(hand).anchoredPosition().x);
  }
  EXPECT_LT(*std::min_element(xs.begin(), xs.end()), -50.0f);
  EXPECT_GT(*std::max_element(xs.begin(), xs.end()), 50.0f) << "it drags both ways";
  input.pointerDown(0, Vec2(270.0f, 200.0f));
  r.frames(1);
  EXPECT_FALSE(hand.activeSelf());
  EXPECT_TRUE(r.ui->StartPanel->activeSelf()) << "the panel waits for the release";
}

// Goes through the ways in and out of a pause: control, keys, host and restart. Along the way it
// checks that the clock stands still and that the borrowed switches go back.
TEST(Pause, ThePauseControlStopsTheRideBehindAPanelWithResumeRestartAndTheSwitches) {
  Round r({"AB"});
  Input& input = Input::install(r.rt);
  r.start();
  auto key = [&](Key k) {
    input.keyDown(k);
    r.frames(1);
    input.keyUp(k);
    r.frames(1);  // the HUD reads the key a frame after it lands
  };
  // Nothing to pause before the ride: no control, and the keys and the host
  // going away leave the game running.
  EXPECT_FALSE(r.hud.pause->object().activeInHierarchy());
  // Pressed before the round has started, when the pause has to refuse.
  key(Key::Escape);
  r.rt.hostPaused(true);
  r.rt.hostPaused(false);
  EXPECT_FALSE(r.rt.paused());

  r.press(r.hud.start);
  r.frames(1);
  ASSERT_TRUE(r.hud.pause->object().activeInHierarchy());
  SceneObject& switches = *r.hud.switches;
  // The row's parent before the pause moves it; the resume has to bring it back here.
  SceneObject* home = switches.parent();
  r.press(r.hud.pause);
  ASSERT_TRUE(r.rt.paused());
  EXPECT_TRUE(r.hud.pausePanel->activeInHierarchy());
  EXPECT_FALSE(r.hud.pause->object().activeInHierarchy());
  EXPECT_TRUE(switches.activeInHierarchy()) << "the switches show on the pause panel";
  // No game time passes and nothing scheduled runs; the switches still work.
  const double time = r.rt.time();
  // A delay shorter than one frame: with the clock running, the call would come well within the 30
  // frames below. It stays pending until the game resumes.
  r.ui->invoke("NextButtonActive", 0.01f);
  r.frames(30);
  EXPECT_EQ(r.rt.time(), time);
  EXPECT_FALSE(r.ui->NextLevelButton->activeSelf());
  r.press(r.audio->Vibrate.get());
  EXPECT_EQ(r.stored("Vibrate"), 1);

  // Escape resumes (the same key does not pause again in that frame), P
  // pauses, and the resume control resumes.
  key(Key::Escape);
  EXPECT_FALSE(r.rt.paused());
  EXPECT_FALSE(r.hud.pausePanel->activeInHierarchy());
  EXPECT_EQ(switches.parent(), home);
  r.frames(2);
  EXPECT_GT(r.rt.time(), time);
  EXPECT_TRUE(r.ui->NextLevelButton->activeSelf()) << "the delayed call ran once the game went on";
  // Hides the control the delayed call has just shown, so it does not stay on the screen for the
  // taps that follow.
  r.ui->NextLevelButton->setActive(false);
  key(Key::P);
  EXPECT_TRUE(r.rt.paused());
  r.press(r.hud.resume);
  EXPECT_FALSE(r.rt.paused());

  // The host going to the background mid-ride pauses behind the same panel,
  // and coming back leaves it paused until the player resumes.
  r.rt.hostPaused(true);
  EXPECT_TRUE(r.rt.paused());
  EXPECT_TRUE(r.hud.pausePanel->activeSelf());
  r.rt.hostPaused(false);
  // Frames after the host's return, to show that nothing ends the pause by itself.
  r.frames(2);
  EXPECT_TRUE(r.rt.paused());

  // Restart plays the level again in a fresh scene, running.
  const int loads = r.schoolLoads;
  // Pressed while still paused: the restart has to end the pause too, or the new scene would stand
  // still.
  r.press(r.hud.pauseRestart);
  r.frames(1);
  EXPECT_EQ(r.schoolLoads, loads + 1);
  EXPECT_FALSE(r.rt.paused());
  EXPECT_EQ(r.analytics->lines().back(), "progression fail Level 0");
}

// Builds the boxes from a word holder in the scene. The fixture's afterLoad is left out on purpose
// of the set-up here, so its builder is not the live instance and the words come from the holder.
TEST(LetterPanel, TheWordHolderVariantBuildsAndTheHolderLabels) {
  Round r({"AB"});
  r.rt.loadScene("School");
  r.frames(1);
  ObjectPtr holderObject = SceneObject::create("Level");
  auto& holder = holderObject->addComponent<game::Level>();
  holder.Word = {"ŞAKA", "ABCD", "XY"};
  r.rt.activeScene()->add(holderObject);
  r.frames(1);  // the holder's first frame
  EXPECT_EQ(r.names(), "ŞAKA");
  ASSERT_EQ(r.panel().childCount(), 4u);
  // Ş takes two bytes in UTF-8; a word split by bytes would give five boxes and a broken first
  // label.
  EXPECT_EQ(r.panel().child(0).child(0).getComponent<Text>()->text, "Ş");
  EXPECT_EQ(r.tags(), (std::vector<std::string>(4, "Selected")));
  r.ui->First();
  // The real letters number 4 + 4 + 2 = 10, but this variant takes the first word's length for
  // every word: 3 x 4 = 12, and 33 / 12 = 2.75 for each letter.
  EXPECT_EQ(r.ui->WordCount, 12);  // three words times the first word's four letters
  EXPECT_FLOAT_EQ(r.ui->ArtisMiktari, 33.0f / 12.0f);
  EXPECT_EQ(r.ui->lettercount, 0);
}

}  // namespace
