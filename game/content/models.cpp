#include "game/content/models.h"

#include <string>

#include "engine/anim/rig_constraint.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh_renderer.h"
#include "game/characters/stickman_pose.h"
#include "game/content/materials.h"
#include "game/content/parts.h"

namespace game::content {

using engine::Quat;
using engine::SceneObject;
using engine::Vec3;
namespace m = materials;

namespace {

Quat aboutZ(float degrees) { return glm::angleAxis(glm::radians(degrees), Vec3(0.0f, 0.0f, 1.0f)); }

// A body part: its own rigid body without gravity, and a solid collider that
// stays off until the rider turns into a ragdoll.
template <class ColliderT, class Setup>
SceneObject& bodyPart(SceneObject& rider, const char* name, engine::MeshPtr mesh, const engine::Material& material,
                      const Vec3& at, const Quat& rotation, Setup setup) {
  SceneObject& part = parts::visual(rider, name, std::move(mesh), material, at, rotation);
  auto& body = part.addComponent<engine::RigidBody>();
  body.setMass(1.0f);
  body.setUseGravity(false);
  auto& collider = part.addComponent<ColliderT>();
  setup(collider);
  collider.setEnabled(false);
  return part;
}

}  // namespace

engine::ObjectPtr makeSkateboardModel(int position) {
  engine::ObjectPtr model = engine::SceneObject::create("Skateboard" + std::to_string(position));
  model->setLocalPosition({0.0f, 0.12f, 0.0f});
  auto& body = model->addComponent<engine::RigidBody>();
  body.setMass(2.0f);
  body.setUseGravity(false);
  auto& box = model->addComponent<engine::BoxCollider>();
  box.setSize({0.5f, 0.2f, 1.3f});
  box.setEnabled(false);

  // The deck comes first: the rider rolls it with the steering.
  SceneObject& deck = parts::visual(*model, "Deck", parts::roundedBox({0.5f, 0.06f, 1.3f}, 0.03f), m::deck(position),
                                    {0.0f, 0.08f, 0.0f});
  // Each model has its own pattern on the deck.
  const int stripes = position % 3 + 1;
  for (int i = 0; i < stripes; ++i) {
    const float x = (static_cast<float>(i) - static_cast<float>(stripes - 1) * 0.5f) * 0.13f;
    parts::visual(deck, "Stripe", parts::box({0.07f, 0.006f, 1.05f}), m::deckStripe(position), {x, 0.032f, 0.0f});
  }
  for (float z : {-0.42f, 0.42f}) {
    parts::visual(deck, "Truck", parts::box({0.36f, 0.04f, 0.08f}), m::metal(), {0.0f, -0.05f, z});
    for (float x : {-0.2f, 0.2f}) {
      parts::visual(deck, "Wheel", parts::cylinder(0.06f, 0.07f), m::wheel(), {x, -0.08f, z}, aboutZ(90.0f));
    }
  }
  model->setActive(false);
  return model;
}

engine::ObjectPtr makeBagModel(int position) {
  engine::ObjectPtr model = engine::SceneObject::create("Bag" + std::to_string(position));
  const engine::Material colour = m::bag(position);
  const engine::Material trim = m::bagTrim(position);
  // Three shapes across the range: backpack, tall rucksack, round pack.
  switch (position % 3) {
    case 0:
      parts::visual(*model, "Body", parts::roundedBox({0.42f, 0.5f, 0.22f}, 0.06f), colour, Vec3(0.0f));
      parts::visual(*model, "Pocket", parts::roundedBox({0.3f, 0.2f, 0.08f}, 0.03f), trim, {0.0f, -0.1f, -0.13f});
      break;
    case 1:
      parts::visual(*model, "Body", parts::roundedBox({0.36f, 0.64f, 0.24f}, 0.05f), colour, {0.0f, 0.05f, 0.0f});
      parts::visual(*model, "Flap", parts::roundedBox({0.37f, 0.22f, 0.26f}, 0.04f), trim, {0.0f, 0.3f, 0.0f});
      break;
    default:
      parts::visual(*model, "Body", parts::sphere(0.26f), colour, Vec3(0.0f));
      parts::visual(*model, "Band", parts::box({0.06f, 0.5f, 0.3f}), trim, Vec3(0.0f));
      break;
  }
  for (float x : {-0.13f, 0.13f}) {
    parts::visual(*model, "Strap", parts::box({0.05f, 0.5f, 0.03f}), trim, {x, 0.0f, 0.13f});
  }
  model->setActive(false);
  return model;
}

RiderBody makeRiderBody() {
  RiderBody out;
  out.root = engine::SceneObject::create("Rider", "Player");
  SceneObject& rider = *out.root;
  auto& body = rider.addComponent<engine::RigidBody>();
  body.setMass(60.0f);
  body.setUseGravity(false);
  auto& capsule = rider.addComponent<engine::CapsuleCollider>();
  capsule.setRadius(0.35f);
  capsule.setHeight(1.9f);
  capsule.setCenter({0.0f, 1.0f, 0.0f});
  capsule.setTrigger(true);

  out.skateboards = &parts::child(rider, "Skateboard", Vec3(0.0f));
  for (int i = 0; i < kShopItemCount; ++i) makeSkateboardModel(i)->setParent(out.skateboards, false);

  bodyPart<engine::CapsuleCollider>(rider, "LegL", parts::capsule(0.07f, 0.7f), m::trousers(), {-0.12f, 0.6f, 0.0f},
                                    aboutZ(-4.0f), [](engine::CapsuleCollider& c) {
                                      c.setRadius(0.07f);
                                      c.setHeight(0.7f);
                                    });
  bodyPart<engine::CapsuleCollider>(rider, "LegR", parts::capsule(0.07f, 0.7f), m::trousers(), {0.12f, 0.6f, 0.0f},
                                    aboutZ(4.0f), [](engine::CapsuleCollider& c) {
                                      c.setRadius(0.07f);
                                      c.setHeight(0.7f);
                                    });
  bodyPart<engine::CapsuleCollider>(rider, "Torso", parts::capsule(0.13f, 0.58f), m::shirt(), {0.0f, 1.31f, 0.0f},
                                    engine::identityRotation(), [](engine::CapsuleCollider& c) {
                                      c.setRadius(0.13f);
                                      c.setHeight(0.58f);
                                    });
  bodyPart<engine::CapsuleCollider>(rider, "ArmL", parts::capsule(0.05f, 0.62f), m::skin(), {-0.3f, 1.32f, 0.0f},
                                    aboutZ(-25.0f), [](engine::CapsuleCollider& c) {
                                      c.setRadius(0.05f);
                                      c.setHeight(0.62f);
                                    });
  bodyPart<engine::CapsuleCollider>(rider, "ArmR", parts::capsule(0.05f, 0.62f), m::skin(), {0.3f, 1.32f, 0.0f},
                                    aboutZ(25.0f), [](engine::CapsuleCollider& c) {
                                      c.setRadius(0.05f);
                                      c.setHeight(0.62f);
                                    });
  SceneObject& head = bodyPart<engine::SphereCollider>(rider, "Head", parts::sphere(0.17f), m::skin(),
                                                       {0.0f, 1.83f, 0.0f}, engine::identityRotation(),
                                                       [](engine::SphereCollider& c) { c.setRadius(0.17f); });
  parts::visual(head, "Cap", parts::sphere(0.175f), m::bag(1), {0.0f, 0.05f, -0.01f});

  out.bags = &parts::child(rider, "Bag", {0.0f, 1.3f, -0.25f});
  for (int i = 0; i < kShopItemCount; ++i) makeBagModel(i)->setParent(out.bags, false);

  out.bodyTarget = &parts::child(rider, "Bodytarget", Vec3(0.0f));
  rider.addComponent<engine::RigConstraint>().target = out.bodyTarget;
  // Poses the parts above from the rider's animator while it runs.
  rider.addComponent<StickmanPose>();

  out.cube = &parts::child(rider, "cube", {0.0f, 0.9f, 0.0f});
  out.cube->addComponent<engine::BoxCollider>().setSize({0.6f, 1.0f, 1.2f});
  return out;
}

std::shared_ptr<const engine::AnimatorController> riderController() {
  using C = engine::AnimatorCondition;
  auto controller = std::make_shared<engine::AnimatorController>();
  controller->name = "Rider";
  engine::AnimatorState win{"Win", {C::isTrue("Win")}, 1.2f, true, {}, 0.0f};
  engine::AnimatorState finish{"Finish", {C::isTrue("Finish")}, 1.0f, true, {}, 0.0f};
  // The riding cycles: the event near the end of each counts one cycle.
  engine::AnimatorState trick{"SkyBoard", {C::isTrue("SkyBoard"), C::isTrue("Move")}, 0.9f, true, {{0.95f, "Anim1"}},
                              0.0f};
  engine::AnimatorState push{"Move", {C::isTrue("Move")}, 0.8f, true, {{0.95f, "Anim1"}}, 0.0f};
  engine::AnimatorState idle{"Idle", {}, 2.0f, true, {}, 0.0f};
  controller->states = {win, finish, trick, push, idle};
  return controller;
}

}  // namespace game::content
