/*
 * Assembles the corridor's people and their props as object trees. student makes the common
 * pedestrian; makePedestrian picks outfit and mode by name, and for the kick kinds goes through
 * kicker, which groups a student with a prop and a point to face. makeDancers puts the finish
 * dancers together separately, with their own animator and behaviour, and links them to the
 * trigger object through its Finish component. Both animator controllers are built on first use
 * and shared from then on.
 */
#include "game/content/people.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "game/characters/dancers.h"
#include "game/characters/stickman.h"
#include "game/characters/stickman_pose.h"
#include "game/content/materials.h"
#include "game/content/models.h"
#include "game/content/parts.h"

namespace game::content {

using engine::Quat;
using engine::SceneObject;
using engine::Vec3;
namespace m = materials;

namespace {

// Positive angles turn +z toward +x: 90 makes a figure that faced +z face +x.
Quat aboutY(float degrees) { return engine::portable::angleAxis(glm::radians(degrees), Vec3(0.0f, 1.0f, 0.0f)); }

// A student: his own rigid body and solid capsule (tagged "Engel"), the
// pedestrians' animator, the pose and the Stickman behaviour.
SceneObject& student(SceneObject* parent, engine::ObjectPtr* root, const std::string& name, int outfit, mode what) {
  // With a parent, the parent holds the student and root is not touched, so it may be null;
  // without one, root must point somewhere, as it receives the pointer that keeps him.
  engine::ObjectPtr made = SceneObject::create(name, "Engel");
  SceneObject& self = *made;
  if (parent) {
    made->setParent(parent, false);
  } else {
    *root = made;
  }
  auto& body = self.addComponent<engine::RigidBody>();
  body.setMass(50.0f);
  // The capsule below ends at 0.95 - 0.875 = 0.075 above the floor, so nothing would hold him up
  // against gravity.
  body.setUseGravity(false);
  auto& capsule = self.addComponent<engine::CapsuleCollider>();
  capsule.setRadius(kPedestrianRadius);
  capsule.setHeight(1.75f);
  // Clear of the floor: a solid capsule touching it would be pushed up.
  capsule.setCenter({0.0f, 0.95f, 0.0f});
  addStickmanBody(self, m::studentOutfit(outfit), kOnFootLift, BodyParts::Limp);
  self.addComponent<engine::Animator>(pedestrianController());
  self.addComponent<StickmanPose>();
  Stickman& walker = self.addComponent<Stickman>();
  walker.CharacterMode = what;
  return self;
}

// A prop a kick can push: solid, resting on the floor, tagged "Boy" (the
// rider only makes it sound), with a constant force that has no force yet.
SceneObject& prop(SceneObject& group, const std::string& name, const Vec3& at, const Vec3& size, float mass) {
  SceneObject& p = parts::child(group, name, at, "Boy");
  auto& box = p.addComponent<engine::BoxCollider>();
  box.setSize(size);
  box.setCenter({0.0f, size.y * 0.5f, 0.0f});
  p.addComponent<engine::RigidBody>().setMass(mass);
  p.addComponent<engine::ConstantForce>();
  return p;
}

void table(SceneObject& t) {
  parts::visual(t, "Top", parts::box({0.6f, 0.05f, 1.2f}), m::tableTop(), {0.0f, 0.72f, 0.0f});
  for (float x : {-0.25f, 0.25f}) {
    for (float z : {-0.55f, 0.55f}) {
      parts::visual(t, "Leg", parts::box({0.05f, 0.7f, 0.05f}), m::metal(), {x, 0.35f, z});
    }
  }
}

void chair(SceneObject& c, const engine::Material& seat) {
  parts::visual(c, "Seat", parts::box({0.45f, 0.05f, 0.45f}), seat, {0.0f, 0.45f, 0.0f});
  // The back is on the -x side, so a chair used as a prop has its back toward the kicker, who
  // stands at smaller x.
  parts::visual(c, "Back", parts::box({0.05f, 0.45f, 0.45f}), seat, {-0.2f, 0.7f, 0.0f});
  for (float x : {-0.19f, 0.19f}) {
    for (float z : {-0.19f, 0.19f}) {
      parts::visual(c, "Leg", parts::box({0.04f, 0.45f, 0.04f}), m::metal(), {x, 0.225f, z});
    }
  }
}

// Meshes only: the kicker's trolley gets its collider and body from prop, while the janitor's has
// neither and moves as his child.
void trolley(SceneObject& t) {
  parts::visual(t, "Cart", parts::box({0.55f, 0.5f, 0.8f}), m::trolleyBody(), {0.0f, 0.45f, 0.0f});
  parts::visual(t, "Bucket", parts::cylinder(0.2f, 0.3f), m::bucketBlue(), {0.0f, 0.85f, 0.15f});
  parts::visual(t, "Mop", parts::cylinder(0.02f, 1.2f), m::metal(), {0.1f, 1.0f, -0.2f});
  for (float z : {-0.3f, 0.3f}) {
    for (float x : {-0.22f, 0.22f}) {
      parts::visual(t, "Wheel", parts::sphere(0.08f), m::wheel(), {x, 0.08f, z});
    }
  }
}

engine::ObjectPtr kicker(const std::string& name, KickObject what, int outfit) {
  // Student, prop and aim point are siblings under the group, so the prop and the point do not
  // follow him when he turns or moves.
  engine::ObjectPtr group = SceneObject::create(name);
  SceneObject& self = student(group.get(), nullptr, "Kicker", outfit, mode::Kick);
  self.setLocalRotation(aboutY(90.0f));  // facing +x, toward his prop
  Stickman& kick = *self.getComponent<Stickman>();
  kick.Objects = what;
  // The table's near side is at 0.9 - 0.3 = 0.6 and his capsule reaches 0.3, so the two start
  // apart.
  const Vec3 at{0.9f, 0.0f, 0.0f};
  // Just the pointer that matches Objects is set here; the other two keep their defaults.
  switch (what) {
    case KickObject::Table: {
      SceneObject& t = prop(*group, "Table", at, {0.6f, 0.75f, 1.2f}, 10.0f);
      table(t);
      kick.Table = &t;
      break;
    }
    case KickObject::Chair: {
      SceneObject& c = prop(*group, "Chair", at, {0.45f, 0.9f, 0.45f}, 6.0f);
      chair(c, m::chairSeat());
      kick.Chair = &c;
      break;
    }
    case KickObject::Cleaning: {
      SceneObject& t = prop(*group, "Cleaning", at, {0.55f, 1.0f, 0.8f}, 12.0f);
      trolley(t);
      kick.Cleaining = &t;
      break;
    }
  }
  // He turns to this point and stays facing it.
  kick.PathPoint = {&parts::child(*group, "Aim", {6.0f, 0.0f, 0.0f})};
  return group;
}

}  // namespace

std::shared_ptr<const engine::AnimatorController> pedestrianController() {
  static const std::shared_ptr<const engine::AnimatorController> controller = [] {
    using C = engine::AnimatorCondition;
    auto c = std::make_shared<engine::AnimatorController>();
    c->name = "Pedestrian";
    // Order matters, since more than one bool can be true: Run stands ahead of Walk and wins when
    // both are set. Kick has no condition and would hide a state listed after it.
    c->states = {
        {"Dance", {C::isTrue("Dance")}, 0.9f, true, {}, 0.0f},
        {"Kicked", {C::isTrue("Kick")}, 1.0f, false, {}, 0.0f},
        {"Run", {C::isTrue("Run")}, 0.62f, true, {}, kRunSpeed},
        {"Push", {C::isTrue("Push")}, 1.2f, true, {}, kPushSpeed},
        {"Walk", {C::isTrue("Walk")}, 1.0f, true, {}, kWalkSpeed},
        {"Kick", {}, 1.5f, true, {{0.6f, "Kick"}}, 0.0f},
    };
    return c;
  }();
  return controller;
}

std::shared_ptr<const engine::AnimatorController> dancerController() {
  static const std::shared_ptr<const engine::AnimatorController> controller = [] {
    auto c = std::make_shared<engine::AnimatorController>();
    c->name = "Dancer";
    c->states = {{"Dance", {}, 0.8f, true, {}, 0.0f}};
    return c;
  }();
  return controller;
}

engine::ObjectPtr makePedestrian(const std::string& name) {
  engine::ObjectPtr root;
  if (name == "Walker") {
    student(nullptr, &root, name, 0, mode::Walk);
  } else if (name == "Runner") {
    student(nullptr, &root, name, 1, mode::Run);
  } else if (name == "Janitor") {
    SceneObject& janitor = student(nullptr, &root, name, 6, mode::Push);
    // The cart is 0.8 deep, so at 0.75 ahead its near side is at 0.35, just clear of his capsule's
    // 0.3.
    trolley(parts::child(janitor, "Trolley", {0.0f, 0.0f, 0.75f}));
  } else if (name == "DancingStudent") {
    Stickman& dancer = *student(nullptr, &root, name, 4, mode::Dance).getComponent<Stickman>();
    dancer.Dance = true;
    dancer.DanceBlendValue = 0.7f;
  } else if (name == "KickTable") {
    root = kicker(name, KickObject::Table, 2);
  } else if (name == "KickChair") {
    root = kicker(name, KickObject::Chair, 3);
  } else if (name == "KickTrolley") {
    root = kicker(name, KickObject::Cleaning, 5);
  } else {
    engine::debug::error("makePedestrian: no pedestrian is called \"" + name + "\"");
  }
  return root;
}

Dancers makeDancers(const std::vector<Vec3>& spots) {
  Dancers out;
  out.group = SceneObject::create("DanceStudent");
  for (std::size_t i = 0; i < spots.size(); ++i) {
    SceneObject& dancer = parts::child(*out.group, "Dancer" + std::to_string(i), spots[i]);
    // They face the track, toward the rider coming down it.
    dancer.setLocalRotation(aboutY(spots[i].x < 0.0f ? 60.0f : -60.0f));
    auto& reach = dancer.addComponent<engine::CapsuleCollider>();
    reach.setRadius(0.35f);
    reach.setHeight(1.9f);
    reach.setCenter({0.0f, 0.95f, 0.0f});
    // As a trigger it may reach right down to the floor (0.95 - 0.95 = 0) without being pushed up,
    // unlike the students' solid capsule.
    reach.setTrigger(true);
    addStickmanBody(dancer, m::studentOutfit(static_cast<int>(i) + 2), kOnFootLift, BodyParts::Resting);
    dancer.addComponent<engine::Animator>(dancerController()).setEnabled(false);
    dancer.addComponent<StickmanPose>();
    auto& dance = dancer.addComponent<StickmanDance>();
    // The values repeat 0, 0.5, 1, so dancers next to each other in the list get different mixes.
    dance.BlendValue = static_cast<float>(i % 3) * 0.5f;
    dance.setEnabled(false);
  }
  out.trigger = SceneObject::create("Finish");
  auto& zone = out.trigger->addComponent<engine::BoxCollider>();
  zone.setSize({8.0f, 3.0f, 1.0f});
  zone.setCenter({0.0f, 1.5f, 0.0f});
  zone.setTrigger(true);
  // This link ties the trigger to its dancers, as the two objects are returned without a common
  // parent, for the caller to place. With no spots the group is merely empty.
  out.trigger->addComponent<Finish>().DanceStudent = out.group;
  return out;
}

}  // namespace game::content
