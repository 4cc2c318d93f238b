#pragma once
// The small behaviours that move with the rider: the camera follower (which
// also holds the finish confetti), the cleaner volume that switches off the
// track behind him, the track ahead that waits outside the physics world, the
// spinning props and the force triggers.
#include <cstdint>
#include <vector>

#include "engine/anim/particle_effect.h"
#include "engine/core/live_instance.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "game/characters/stickman.h"
#include "game/progress/level_generate.h"

namespace game {

// Keeps the main camera at the offset it had from the rider on the first frame.
class CameraFollow : public engine::Cloneable<CameraFollow, engine::Behaviour> {
 public:
  inline static engine::LiveInstance<CameraFollow> instante;

  engine::Ref<engine::SceneObject> Character;  // the first object tagged "Player"
  engine::Vec3 offset{0.0f};
  bool Follow = true;
  engine::Ref<engine::ParticleEffect> Confetti;  // on the camera's first child
  engine::Vec3 vectorDif{0.0f};                  // the last position followed to

  CameraFollow();

  void onCreated() override;
  void onDestroy() override;
  void onFirstFrame() override;
  void onAfterMovement() override;
  void remapRefs(const engine::RefRemap& remap) override;

  // Switches the camera's music source on or off (bound as "SoundStop").
  void SoundStop();
  // The camera stays where it is from now on.
  void stopFollowing() { Follow = false; }
};

// A trigger volume that travels with the rider and deactivates every object
// whose collider leaves it, whatever its tag.
class DeleteObject : public engine::Cloneable<DeleteObject, engine::Behaviour> {
 public:
  inline static engine::LiveInstance<DeleteObject> instante;

  engine::Ref<engine::SceneObject> Character;
  engine::Vec3 offset{0.0f};
  bool Follow = true;
  engine::Vec3 vectorDif{0.0f};

  void onCreated() override;
  void onDestroy() override;
  void onFirstFrame() override;
  void onAfterMovement() override;
  void onTriggerExit(engine::Collider& other) override;
  void remapRefs(const engine::RefRemap& remap) override { remap(Character); }
};

// Spins its object about its own up axis by RotateSpeed degrees every frame,
// whatever the frame time (far ahead of the rider it rests, see TrackAhead).
class WheelRotate : public engine::Cloneable<WheelRotate, engine::Behaviour> {
 public:
  inline static engine::LiveInstance<WheelRotate> instante;  // the last one created

  float RotateSpeed = 0.0f;

  void onCreated() override;
  void onDestroy() override;
  void onFrame() override;
  // Turns it at once as far as it turns in `frames` frames, as one that was
  // switched off makes up for the frames it missed.
  void turnFor(std::uint64_t frames);

 private:
  // The turn of one frame, made again only when RotateSpeed changes.
  float spinSpeed_ = 0.0f;
  engine::Quat spin_{1.0f, 0.0f, 0.0f, 0.0f};
};

// The cleaner's counterpart ahead of the rider. Bullet goes through every
// object it holds every step, met or not: the still colliders of the scene
// (those without a rigid body: the corridor's pieces, walls, pickups,
// obstacles and the finish) further ahead than `reach` wait outside the
// physics world, switched off, and come back a `stride` at a time as the
// rider nears. Within `reach` is what the rider meets and throws, the
// pedestrians (in from 40 ahead) and everything the main camera shows (see
// StickmanPose::sightDistance).
//
// They are switched off as soon as the track builder has laid the level out
// (it tells this through LevelLaidOut, before the level's first physics
// step), so that they never go into Bullet before the stride brings them.
// Laid out again (a tool's rebuild), what still waits of the last level
// comes back and the new one is sorted afresh. With no builder to tell it,
// this sorts the scene on its own first frame.
//
// A dynamic body out there that gravity holds on its floor (a prop that a
// kicker pushes) keeps the track around it: the still colliders within
// `around` of it, along the track, stay in the world, and those it nears as
// it moves come back at once, so that it rests on its floor and against its
// walls as it would with everything in. One that gravity does not pull (a
// pedestrian, whom his animation carries, and who leaves the world on his
// first frame) keeps nothing. Once a body leaves the world out there, the
// track kept for it waits again; so does a body that falls asleep out there,
// with the track kept for it: it comes back with the stride, asleep where it
// lay.
//
// The spinners out there (WheelRotate: the diamonds and keys) stand still,
// switched off from the first frame after the level was laid out, and come
// back with the stride, turned as far as they would have turned by then,
// long before the fog lets them be seen. The pedestrians out there wait too
// (Stickman::waitUnseen), where they stand, and walk on from there when the
// stride comes to them: nobody sees where they were on their walk.
class TrackAhead : public engine::Cloneable<TrackAhead, engine::Behaviour>, public LevelLaidOut {
 public:
  engine::Ref<engine::SceneObject> Character;  // the first object tagged "Player"
  float reach = 130.0f;
  float stride = 20.0f;
  float around = 5.0f;

  void onCreated() override;
  void onDestroy() override;
  void levelLaidOut() override;
  void onFirstFrame() override;
  // Rests the far spinners and pedestrians on the first call after a
  // lay-out; brings back what comes within reach, or what a body far ahead
  // nears (the still colliders only).
  void onFrame() override;
  void remapRefs(const engine::RefRemap& remap) override;

 private:
  struct Waiting {
    engine::Ref<engine::Collider> collider;
    float nearEdge = 0.0f;  // the largest z its shape reaches
    float farEdge = 0.0f;   // the smallest
    bool out = true;        // switched off by this behaviour, not yet back
  };
  // A dynamic body beyond the rider's reach and the stretch of track [lo, hi]
  // (along z) kept in the world around it.
  struct Watched {
    engine::Ref<engine::RigidBody> body;
    float lo = 0.0f;
    float hi = 0.0f;
  };
  // Switches off the far still colliders of the scene as it is now, and
  // notes its spinners and pedestrians for the next frame to rest the far
  // ones (a pedestrian has had his first frame by then).
  void switchOffFarTrack();
  void restFarAhead();
  // Everything this switched off comes back, and nothing waits or is watched.
  void bringAllBack();
  // Calls fn for each collider whose z range overlaps [lo, hi].
  template <class Fn>
  void forEachIn(float lo, float hi, Fn&& fn);
  static void bringBack(Waiting& w);
  // Keeps the track around each watched body in the world as it moves, and
  // stops watching those the rider's reach has come to and those that left
  // the world.
  void followBodies(float front);
  // Switches off again the track kept for the watched bodies that left the
  // world (their body reset), where the stride has not come and no other
  // body keeps it, and stops watching them.
  void letGoOfLeft();
  // A spinner or a pedestrian resting far ahead (one of the two), and its z.
  struct Resting {
    engine::Ref<WheelRotate> spinner;
    engine::Ref<Stickman> walker;
    float z = 0.0f;
  };
  // Sets a resting one going again, a spinner turned by the frames it missed.
  void wake(const Resting& r);
  // Rests the far pedestrians of starting_ who have had their first frame.
  void restStarted(float front);
  // A body asleep far ahead, out of the world with the colliders it had, and
  // its z.
  struct Sleeper {
    engine::Ref<engine::RigidBody> body;
    std::vector<engine::Ref<engine::Collider>> colliders;
    float z = 0.0f;
  };
  void putAway(engine::RigidBody& body);
  static void bringBack(const Sleeper& s);
  bool laidOut_ = false;
  bool restDue_ = false;          // a lay-out whose far spinners and pedestrians still go
  std::vector<Waiting> waiting_;  // nearest first
  std::size_t next_ = 0;
  float deepest_ = 0.0f;  // the largest z extent among waiting_
  std::vector<Watched> watched_;
  std::vector<Resting> resting_;   // nearest first (until they rest, all those laid out)
  std::vector<Resting> starting_;  // far pedestrians yet to have their first frame
  std::size_t nextResting_ = 0;
  std::vector<Sleeper> sleepers_;  // nearest first
  std::size_t nextSleeper_ = 0;
  // The frames this has run, and the one in which the spinners resting now
  // were switched off: whether they had turned in it or not, they have
  // missed every frame since.
  std::uint64_t frames_ = 0;
  std::uint64_t restedAt_ = 0;
};

// Sets Object moving by switching on its constant force when the rider enters.
class Event : public engine::Cloneable<Event, engine::Behaviour> {
 public:
  engine::Ref<engine::SceneObject> Object;
  engine::Ref<engine::ConstantForce> force;  // taken from Object on the first frame

  void onFirstFrame() override;
  void onTriggerEnter(engine::Collider& other) override;
  void remapRefs(const engine::RefRemap& remap) override {
    remap(Object);
    remap(force);
  }
};

}  // namespace game
