#include "game/scenes/school.h"

#include <algorithm>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/particle_effect.h"
#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/data/templates.h"
#include "engine/input/joystick.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/audio/audio.h"
#include "game/audio/sounds.h"
#include "game/content/models.h"
#include "game/content/track.h"
#include "game/hud/ui_manager.h"
#include "game/progress/level_generate.h"
#include "game/progress/player_prefs_data.h"
#include "game/rider/followers.h"
#include "game/rider/reach.h"
#include "game/rider/skate.h"
#include "game/rider/skate_board.h"
#include "game/scenes/school_hud.h"
#include "game/scenes/school_reporting.h"

namespace game {

using engine::SceneObject;
using engine::Vec3;

namespace {

// Where the rider starts; the first word's letters begin 15 units ahead of z = 0.
const Vec3 kRiderStart{0.0f, 0.0f, 5.0f};
// The camera sits behind and above the rider, looking down the corridor.
const Vec3 kCameraOffset{0.0f, 3.3f, 5.5f};
// The cleaner volume trails behind the camera: what leaves its far end is out
// of sight. It follows the rider across too, so it reaches past both walls
// (a prop kicked against the far one) wherever he steers: narrower, it
// passed by what stood at the wall he kept away from, which then stayed in
// the world for good and fell through it once the track around it was off.
const Vec3 kCleanerOffset{0.0f, 2.0f, 25.0f};
constexpr float kCleanerHalfWidth = content::kWallInnerX + 1.0f + std::max(-reach::kMinX, reach::kMaxX);
const Vec3 kCleanerSize{2.0f * kCleanerHalfWidth, 5.0f, 30.0f};

Audio& buildSoundManager(engine::Scene& scene) {
  SceneObject& object = scene.createObject("Audio");
  object.addComponent<engine::AudioSource>();
  Audio& audio = object.addComponent<Audio>();
  // Made once, rendered when a device that sounds first takes them; every
  // load of the scene plays the same clips.
  static const std::vector<engine::ClipPtr> slots = makeSlotClips();
  static const engine::ClipPtr music = makeMenuMusic();
  audio.Sounds = slots;
  audio.MenuMusic = music;
  return audio;
}

SceneObject& buildRider(engine::Scene& scene, const SchoolHud& hud) {
  content::RiderBody body = content::makeRiderBody();
  SceneObject& rider = scene.add(body.root);
  rider.setPosition(kRiderStart);
  // The track runs toward -z: the rider faces it.
  rider.setEulerAngles({0.0f, 180.0f, 0.0f});
  auto& animator = rider.addComponent<engine::Animator>(content::riderController());
  animator.applyRootMotion = false;

  SkateBoard& skater = rider.addComponent<SkateBoard>();
  skater.Speed = kRiderSpeed;
  skater.Skateboard = body.skateboards;
  skater.Bag = body.bags;
  skater.EnergyBar = hud.energyBar;
  skater.LastXPos = kRiderStart.x;
  skater.Bodytarget = body.bodyTarget;
  skater.cube = body.cube;
  // The solid box around board and legs reports obstacle hits.
  body.cube->addComponent<Skate>();
  return rider;
}

void buildCamera(engine::Scene& scene) {
  SceneObject& camera = scene.createObject("Main Camera", "MainCamera");
  camera.setPosition(kRiderStart + kCameraOffset);
  camera.setEulerAngles({16.0f, 180.0f, 0.0f});
  auto& lens = camera.addComponent<engine::Camera>();
  lens.fieldOfView = 62.0f;
  lens.farClip = 400.0f;
  camera.addComponent<engine::AudioSource>().setLoop(true);
  camera.addComponent<CameraFollow>();

  // The confetti bursts a few units in front of the camera (its first child).
  SceneObject& confetti = scene.createObject("Confetti", "Untagged", &camera);
  confetti.setLocalPosition({0.0f, -0.5f, 5.0f});
  auto& effect = confetti.addComponent<engine::ParticleEffect>();
  effect.count = 160;
  effect.lifetime = 2.5f;
  effect.lifetimeVariation = 0.4f;
  effect.speed = 7.0f;
  effect.speedVariation = 0.5f;
  effect.spreadDegrees = 40.0f;
  effect.gravity = 6.0f;
  effect.size = 0.08f;
  effect.colours = {{1.0f, 0.3f, 0.3f, 1.0f},
                    {1.0f, 0.85f, 0.2f, 1.0f},
                    {0.3f, 0.8f, 1.0f, 1.0f},
                    {0.4f, 1.0f, 0.5f, 1.0f},
                    {0.9f, 0.4f, 1.0f, 1.0f}};
}

void buildCleaner(engine::Scene& scene) {
  SceneObject& cleaner = scene.createObject("DeleteObject");
  cleaner.setPosition(kRiderStart + kCleanerOffset);
  auto& volume = cleaner.addComponent<engine::BoxCollider>();
  volume.setSize(kCleanerSize);
  volume.setTrigger(true);
  // It covers pieces of floor, ceiling and walls all the time: their boxes
  // are all it needs to see, not their shapes.
  volume.setMeetsByBounds(true);
  auto& body = cleaner.addComponent<engine::RigidBody>();
  body.setKinematic(true);
  body.setUseGravity(false);
  cleaner.addComponent<DeleteObject>();
  cleaner.addComponent<TrackAhead>();
}

void buildTrack(engine::Scene& scene, const engine::data::TemplateCatalogue* catalogue) {
  content::FinishArea finish = content::makeFinishArea();
  SceneObject& area = scene.add(finish.area);
  SceneObject& row = scene.add(finish.row);

  SceneObject& object = scene.createObject("LevelGenerate");
  LevelGenerate& builder = object.addComponent<LevelGenerate>();
  builder.Letters = content::makeLetterMeshes();
  builder.letter = content::makeLetterCubeTemplate();
  builder.BigDoor = content::makeWordGate();
  builder.ScoreXpos = &area;
  builder.ScoreX = &row;
  builder.LastWall = finish.lastWall;
  builder.wordpos.x = 0.0f;
  builder.LevelName = "Level";
  // What the procedural builder draws from: the main hall's walls and the
  // three diamond groups.
  if (catalogue) {
    for (const char* name : {"Wall6", "Wall10", "Wall13"}) builder.Window.push_back(catalogue->find(name));
    for (const content::DiamondKind& kind : content::kDiamondKinds)
      builder.Diamonds.push_back(catalogue->find(kind.name));
  }
}

}  // namespace

void buildSchool(engine::Scene& scene) {
  engine::Runtime& runtime = scene.runtime();
  auto* catalogue = runtime.find<engine::data::TemplateCatalogue>();
  if (catalogue) {
    content::registerTemplates(*catalogue);
  } else {
    engine::debug::error("School: the runtime has no template catalogue; level records cannot name their templates");
  }

  AnalysControl& analytics = buildReportingManagers(scene);
  scene.createObject("PlayerPrefsData").addComponent<PlayerPrefsData>();
  scene.add(content::makeCorridorShell());
  // The HUD builds the sound manager's settings panel and switches.
  Audio& audio = buildSoundManager(scene);
  SchoolHud hud = buildSchoolHud(scene, &audio);
  buildReportingControls(scene, hud, analytics);
  scene.createObject("Joystick", "Untagged", hud.canvas).addComponent<engine::Joystick>();
  buildTrack(scene, catalogue);
  buildRider(scene, hud);
  buildCamera(scene);
  buildCleaner(scene);
}

}  // namespace game
