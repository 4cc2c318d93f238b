#pragma once
// The HUD of "School" over a hand-made level, for the HUD's tests.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/analytics/analytics.h"
#include "engine/analytics/social.h"
#include "engine/anim/particle_effect.h"
#include "engine/audio/source.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/store/store.h"
#include "engine/ui/ui_system.h"
#include "game/audio/audio.h"
#include "game/audio/sounds.h"
#include "game/hud/ui_manager.h"
#include "game/progress/level_generate.h"
#include "game/progress/player_prefs_data.h"
#include "game/progress/tests/recording_store.h"
#include "game/rider/followers.h"
#include "game/rider/skate_board.h"
#include "game/scenes/school_hud.h"

namespace hudtest {

using namespace engine;
using game::UIManager;

inline constexpr float kDt = 1.0f / 60.0f;

inline RuntimeSettings settings() {
  RuntimeSettings s;
  s.fixedDeltaTime = kDt;
  return s;
}

// The HUD of "School" over a hand-made level: the words, a rider object
// tagged "Player" at the origin, the finish line 100 ahead, a main camera
// with the music channel, the sound manager and the HUD builder's objects.
// The rider's and the track builder's state sit on inactive objects (no
// lifecycle of their own), registered as the live instances by hand.
class Round {
 public:
  explicit Round(std::vector<std::string> words, float frameTime = kDt) : words_(std::move(words)), dt_(frameTime) {
    rt.provide<store::KeyValueStore>(prefs);
    rt.provide<AnalyticsClient>(analytics);
    rt.provide<SocialClient>(social);
    UiSystem::install(rt);
    rt.addStage(Stage::Input, [this](float) {
      if (!pressAt_) return;
      pressed_ = rt.get<UiSystem>().pressAt(*pressAt_);
      pressAt_.reset();
    });
    rt.registerScene("School", [this](Scene& s) { populate(s); });
    rt.registerScene("Shop", [this](Scene&) { ++shopLoads; });
  }
  ~Round() {
    if (rider) game::SkateBoard::instante.release(*rider);
    if (builder) game::LevelGenerate::instante.release(*builder);
  }

  // Loads "School", runs its first frame and the HUD set-up.
  void start() {
    rt.loadScene("School");
    afterLoad();
  }
  void afterLoad() {
    if (rider) game::SkateBoard::instante.claim(*rider);
    if (builder) game::LevelGenerate::instante.claim(*builder);
    frames(1);
    ui->LetterBox();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.frame(dt_);
  }
  // A press and release on the control's centre, in the input stage of the
  // next frame, as a player's tap arrives.
  void press(Button* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->object().activeInHierarchy()) << button->object().path();
    pressAt_ = rectOf(button->object()).screenRect().centre();
    pressed_ = false;
    frames(1);
    EXPECT_TRUE(pressed_) << button->object().path();
  }

  void pick(const std::string& letter) {
    ObjectPtr cube = SceneObject::create(letter, "Box");
    ui->LetterSpawn(*cube, *player);
  }
  SceneObject& panel() const { return *ui->LetterPanel; }
  std::string names() const {
    std::string out;
    for (auto& box : panel().children()) out += box->name();
    return out;
  }
  std::vector<std::string> tags() const {
    std::vector<std::string> out;
    for (auto& box : panel().children()) out.push_back(box->tag());
    return out;
  }
  static bool isGreen(const SceneObject& box) {
    return box.getComponent<UiImage>()->sprite == UIManager::instante->LetterGreenSprite;
  }
  int stored(const char* key) { return prefs->getInt(key, -1); }
  int activeChildren(const SceneObject& o) const {
    int n = 0;
    for (auto& c : o.children()) n += c->activeSelf() ? 1 : 0;
    return n;
  }

  std::shared_ptr<game::testing::RecordingStore> journal = std::make_shared<game::testing::RecordingStore>();
  std::shared_ptr<store::KeyValueStore> prefs = journal;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<RecordingSocial> social = std::make_shared<RecordingSocial>();
  Runtime rt{settings()};
  game::SchoolHud hud;
  UIManager* ui = nullptr;
  game::SkateBoard* rider = nullptr;
  game::LevelGenerate* builder = nullptr;
  game::Audio* audio = nullptr;
  SceneObject* player = nullptr;
  SceneObject* levelRoot = nullptr;
  AudioSource* music = nullptr;
  int schoolLoads = 0;
  int shopLoads = 0;

 private:
  void populate(Scene& s) {
    ++schoolLoads;
    s.createObject("Prefs").addComponent<game::PlayerPrefsData>();
    SceneObject& camera = s.createObject("Main Camera", "MainCamera");
    camera.setPosition(Vec3(0, 4, 6));
    camera.setEulerAngles(Vec3(20, 180, 0));
    camera.addComponent<Camera>();
    music = &camera.addComponent<AudioSource>();
    camera.addComponent<game::CameraFollow>();
    s.createObject("Confetti", "Untagged", &camera).addComponent<ParticleEffect>();

    player = &s.createObject("Rider", "Player");
    s.createObject("FinishLine", "FinishLine").setPosition(Vec3(0, 0, -100));
    levelRoot = &s.createObject("Level");

    SceneObject& state = s.createObject("State");
    state.setActive(false);
    rider = &state.addComponent<game::SkateBoard>();
    builder = &state.addComponent<game::LevelGenerate>();
    builder->levelData.Words = words_;
    builder->Level = levelRoot;

    SceneObject& sound = s.createObject("Sound");
    sound.addComponent<AudioSource>();
    audio = &sound.addComponent<game::Audio>();
    audio->Sounds = game::makeSlotClips();
    audio->MenuMusic = game::makeMenuMusic();

    hud = game::buildSchoolHud(s, audio);
    ui = hud.manager;
  }

  std::vector<std::string> words_;
  float dt_;
  std::optional<Vec2> pressAt_;
  bool pressed_ = false;
};

}  // namespace hudtest
