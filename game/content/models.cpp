/*
 * Assembles the skateboards, bags and stick figures from simple meshes, and sets up the rider's
 * animation states. makeRiderBody joins most of it: a root with the physics body, a holder with
 * every board, the limbs from addStickmanBody, a holder with every bag, and the helper objects for
 * the rig and for reach. Boards and bags are built inactive, so none shows until one is switched
 * on. Positions are local to the parent, with +z ahead of the rider and -z behind him. Shop
 * positions index the designs here and the colour tables in materials alike, so their orders must
 * agree.
 */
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

// These take degrees, and glm wants radians and a unit axis. Positive angles follow the right-hand
// rule; aboutZ(90) lays an upright cylinder along x, as the wheels need.
Quat aboutX(float degrees) { return glm::angleAxis(glm::radians(degrees), Vec3(1.0f, 0.0f, 0.0f)); }
Quat aboutY(float degrees) { return glm::angleAxis(glm::radians(degrees), Vec3(0.0f, 1.0f, 0.0f)); }
Quat aboutZ(float degrees) { return glm::angleAxis(glm::radians(degrees), Vec3(0.0f, 0.0f, 1.0f)); }

// A body part with its own rigid body and collider.
template <class ColliderT, class Setup>
SceneObject& bodyPart(SceneObject& character, const char* name, engine::MeshPtr mesh, const engine::Material& material,
                      const Vec3& at, const Quat& rotation, BodyParts state, Setup setup) {
  SceneObject& part = parts::visual(character, name, std::move(mesh), material, at, rotation);
  auto& body = part.addComponent<engine::RigidBody>();
  // A resting body is only ever knocked away: heavier, it flies slowly enough
  // for the walls to stop it.
  body.setMass(state == BodyParts::Limp ? 1.0f : 6.0f);
  // The shape is set before the part is switched off or put to sleep. A limp part has no gravity
  // and no working collider, so physics leaves it to whatever poses it; a resting one keeps its
  // collider and sleeps until something hits it.
  auto& collider = part.addComponent<ColliderT>();
  setup(collider);
  if (state == BodyParts::Limp) {
    body.setUseGravity(false);
    collider.setEnabled(false);
  } else {
    body.sleep();
  }
  return part;
}

}  // namespace

namespace {

// The look of one skateboard: the deck's size, whether its ends turn up, the
// pattern on it and the colour of the wheels.
enum class DeckPattern { Worn, TwoStripes, CentreBand, ThreeStripes, Chevrons, Cross };
struct BoardDesign {
  engine::Vec3 deck;
  bool kicktails;
  DeckPattern pattern;
  engine::Vec4 wheels;
};
// In the shop's order: the worn wooden board everyone starts with, a blue
// street deck, a red longboard, a green cruiser, a black deck with orange
// chevrons and a purple one crossed in cyan.
const BoardDesign kBoards[kShopItemCount] = {
    {{0.5f, 0.06f, 1.3f}, false, DeckPattern::Worn, {0.9f, 0.86f, 0.72f, 1.0f}},
    {{0.5f, 0.06f, 1.3f}, true, DeckPattern::TwoStripes, {0.98f, 0.85f, 0.2f, 1.0f}},
    {{0.46f, 0.06f, 1.62f}, false, DeckPattern::CentreBand, {0.12f, 0.12f, 0.12f, 1.0f}},
    {{0.58f, 0.07f, 1.06f}, false, DeckPattern::ThreeStripes, {0.55f, 0.95f, 0.6f, 1.0f}},
    {{0.5f, 0.06f, 1.3f}, true, DeckPattern::Chevrons, {0.95f, 0.45f, 0.1f, 1.0f}},
    {{0.5f, 0.06f, 1.36f}, true, DeckPattern::Cross, {0.3f, 0.95f, 0.9f, 1.0f}},
};

void deckPattern(SceneObject& deck, const BoardDesign& d, int position) {
  const engine::Material mark = m::deckStripe(position);
  // Just above the deck's surface, so the marks don't flicker against it. On a 0.06 deck this is
  // 0.032: a scuff 0.004 thick rests exactly on the surface at 0.03, and a stripe 0.006 thick
  // sinks in by 0.001.
  const float top = d.deck.y * 0.5f + 0.002f;
  // Lengthwise marks cover at most 80% of the deck, which keeps them clear of its rounded ends:
  // 1.04 on a 1.3 deck.
  const float along = d.deck.z * 0.8f;
  switch (d.pattern) {
    case DeckPattern::Worn:
      // Scuffs where the feet go, and a chipped nose.
      for (float z : {-0.38f, 0.3f}) {
        parts::visual(deck, "Scuff", parts::box({0.3f, 0.004f, 0.16f}), mark, {0.03f, top, z}, aboutY(12.0f));
      }
      parts::visual(deck, "Chip", parts::box({0.12f, 0.004f, 0.06f}), mark, {-0.14f, top, -0.6f});
      break;
    case DeckPattern::TwoStripes:
      for (float x : {-0.1f, 0.1f})
        parts::visual(deck, "Stripe", parts::box({0.06f, 0.006f, along}), mark, {x, top, 0.0f});
      break;
    case DeckPattern::CentreBand:
      // Band and stripe cross at the same height; they share one material, so the overlap doesn't
      // show.
      parts::visual(deck, "Band", parts::box({d.deck.x * 0.96f, 0.006f, 0.3f}), mark, {0.0f, top, 0.0f});
      parts::visual(deck, "Stripe", parts::box({0.05f, 0.006f, along}), mark, {0.0f, top, 0.0f});
      break;
    case DeckPattern::ThreeStripes:
      for (float x : {-0.16f, 0.0f, 0.16f}) {
        parts::visual(deck, "Stripe", parts::box({0.05f, 0.006f, along * 0.9f}), mark, {x, top, 0.0f});
      }
      break;
    case DeckPattern::Chevrons:
      for (float z : {-0.3f, 0.0f, 0.3f}) {
        for (float side : {-1.0f, 1.0f}) {
          // Two bars make one V with its tip towards +z. Half a bar reaches 0.13 * cos 35° = 0.106
          // sideways, a little more than the 0.1 offset, so the pair meets in the middle.
          parts::visual(deck, "Chevron", parts::box({0.26f, 0.006f, 0.06f}), mark, {side * 0.1f, top, z},
                        aboutY(side * 35.0f));
        }
      }
      break;
    case DeckPattern::Cross:
      // At 24 degrees the ends of the stripes, about 1.03 long, come to roughly 0.24 from the
      // middle with their width included, just inside the half width of 0.25. A larger angle or a
      // longer stripe would stick out over the edge.
      for (float angle : {24.0f, -24.0f}) {
        parts::visual(deck, "Stripe", parts::box({0.06f, 0.006f, along * 0.95f}), mark, {0.0f, top, 0.0f},
                      aboutY(angle));
      }
      break;
  }
}

// The straps on the back of a bag: their length and how far behind its
// centre the back lies.
struct Straps {
  float length;
  float back;
};

// The worn bag everyone starts with, a tall rucksack with a flap, a round
// pack, a flat satchel, a sports holdall lying across the back and a hiking
// pack with a rolled mat on top; the front (pocket side) faces -z.
Straps bagShape(SceneObject& model, int position) {
  const engine::Material colour = m::bag(position);
  const engine::Material trim = m::bagTrim(position);
  // The cases follow the order of the bag colours. Each returns the strap length and the depth of
  // its own back, so a changed body needs its return value changed too: the 0.22 deep body here
  // gives 0.11.
  switch (position % kShopItemCount) {
    case 0:
      parts::visual(model, "Body", parts::roundedBox({0.42f, 0.5f, 0.22f}, 0.06f), colour, Vec3(0.0f));
      parts::visual(model, "Pocket", parts::roundedBox({0.3f, 0.2f, 0.08f}, 0.03f), trim, {0.0f, -0.1f, -0.13f});
      // Borrows the last bag's yellow, so the patch stands out from this bag's own colours.
      parts::visual(model, "Patch", parts::box({0.1f, 0.1f, 0.01f}), m::bag(5), {0.11f, 0.12f, -0.115f}, aboutZ(15.0f));
      return {0.44f, 0.11f};
    case 1:
      parts::visual(model, "Body", parts::roundedBox({0.36f, 0.64f, 0.24f}, 0.05f), colour, {0.0f, 0.05f, 0.0f});
      parts::visual(model, "Flap", parts::roundedBox({0.37f, 0.22f, 0.26f}, 0.04f), trim, {0.0f, 0.3f, 0.0f});
      parts::visual(model, "Buckle", parts::box({0.08f, 0.05f, 0.02f}), m::metal(), {0.0f, 0.2f, -0.135f});
      return {0.56f, 0.12f};
    case 2:
      parts::visual(model, "Body", parts::sphere(0.26f), colour, Vec3(0.0f));
      parts::visual(model, "Band", parts::box({0.06f, 0.5f, 0.3f}), trim, Vec3(0.0f));
      // Less than the radius of 0.26, because the ball curves away from the middle. At the straps'
      // x of 0.13 its surface is at about 0.225, and a strap from 0.2 to 0.23 just shows there.
      return {0.34f, 0.2f};
    case 3:
      parts::visual(model, "Body", parts::roundedBox({0.52f, 0.36f, 0.14f}, 0.04f), colour, {0.0f, -0.05f, 0.0f});
      parts::visual(model, "Flap", parts::roundedBox({0.53f, 0.22f, 0.03f}, 0.015f), trim, {0.0f, 0.03f, -0.08f});
      parts::visual(model, "Clasp", parts::box({0.07f, 0.05f, 0.02f}), m::metal(), {0.0f, -0.07f, -0.1f});
      return {0.3f, 0.07f};
    case 4:
      parts::visual(model, "Body", parts::cylinder(0.17f, 0.62f), colour, Vec3(0.0f), aboutZ(90.0f));
      // The caps sit at half the roll's length of 0.62 and are slightly wider than it, so they
      // cover its ends.
      for (float x : {-0.31f, 0.31f}) {
        parts::visual(model, "End", parts::cylinder(0.175f, 0.04f), trim, {x, 0.0f, 0.0f}, aboutZ(90.0f));
      }
      parts::visual(model, "Handle", parts::box({0.3f, 0.03f, 0.05f}), trim, {0.0f, 0.19f, -0.04f});
      return {0.28f, 0.16f};
    default:
      parts::visual(model, "Body", parts::roundedBox({0.38f, 0.6f, 0.26f}, 0.07f), colour, {0.0f, -0.04f, 0.0f});
      parts::visual(model, "Mat", parts::cylinder(0.09f, 0.46f), trim, {0.0f, 0.34f, 0.0f}, aboutZ(90.0f));
      for (float x : {-0.21f, 0.21f}) {
        parts::visual(model, "SidePocket", parts::roundedBox({0.07f, 0.22f, 0.16f}, 0.03f), trim, {x, -0.15f, 0.0f});
      }
      return {0.5f, 0.13f};
  }
}

}  // namespace

engine::ObjectPtr makeSkateboardModel(int position) {
  // Wraps in both directions, so -1 gives the last board; the name below keeps the number as
  // passed.
  const BoardDesign& d = kBoards[((position % kShopItemCount) + kShopItemCount) % kShopItemCount];
  engine::ObjectPtr model = engine::SceneObject::create("Skateboard" + std::to_string(position));
  // With the deck at 0.08 and half its thickness of 0.06 added, the top comes to 0.12 + 0.08 +
  // 0.03 = 0.23, the height the rider's legs are built for. Moving the board means moving the
  // legs.
  model->setLocalPosition({0.0f, 0.12f, 0.0f});
  auto& body = model->addComponent<engine::RigidBody>();
  body.setMass(2.0f);
  body.setUseGravity(false);
  auto& box = model->addComponent<engine::BoxCollider>();
  box.setSize({d.deck.x, 0.2f, d.deck.z});
  // While it is ridden, the board neither falls nor collides; its body and collider are there for
  // when they are switched on.
  box.setEnabled(false);

  // The deck comes first: the rider rolls it with the steering.
  SceneObject& deck =
      parts::visual(*model, "Deck", parts::roundedBox(d.deck, 0.03f), m::deck(position), {0.0f, 0.08f, 0.0f});
  if (d.kicktails) {
    for (float end : {-1.0f, 1.0f}) {
      // Tilts the outer end up at either end of the deck, since the angle changes sign with the
      // side. The tail's centre is 0.09 past the edge but half its length is 0.11, so it overlaps
      // the deck and leaves no crack.
      parts::visual(deck, "Tail", parts::roundedBox({d.deck.x, d.deck.y, 0.22f}, 0.03f), m::deck(position),
                    {0.0f, 0.035f, end * (d.deck.z * 0.5f + 0.09f)}, aboutX(end * -22.0f));
    }
  }
  deckPattern(deck, d, position);
  const engine::Material wheel{d.wheels, "", false};
  // Keeps the axles 0.23 in from the ends whatever the length: 0.42 from the middle on a 1.3 deck,
  // 0.58 on the longboard. Trucks and wheels hang on the deck, so they roll with it.
  const float axle = d.deck.z * 0.5f - 0.23f;
  for (float z : {-axle, axle}) {
    parts::visual(deck, "Truck", parts::box({d.deck.x * 0.72f, 0.04f, 0.08f}), m::metal(), {0.0f, -0.05f, z});
    for (float x : {-1.0f, 1.0f}) {
      parts::visual(deck, "Wheel", parts::cylinder(0.06f, 0.07f), wheel, {x * d.deck.x * 0.4f, -0.08f, z},
                    aboutZ(90.0f));
    }
  }
  model->setActive(false);
  return model;
}

engine::ObjectPtr makeBagModel(int position) {
  engine::ObjectPtr model = engine::SceneObject::create("Bag" + std::to_string(position));
  const Straps straps = bagShape(*model, position);
  for (float x : {-0.13f, 0.13f}) {
    // Half the strap's 0.03 thickness is added, so its inner face touches the back: on the worn
    // bag its centre is at 0.11 + 0.015 = 0.125.
    parts::visual(*model, "Strap", parts::box({0.05f, straps.length, 0.03f}), m::bagTrim(position),
                  {x, 0.0f, straps.back + 0.015f});
  }
  model->setActive(false);
  return model;
}

// Makes one child per shop position, in order, so child i is item i. The model function must
// accept every number from 0 to kShopItemCount - 1.
engine::ObjectPtr makeModelHolder(std::string name, engine::ObjectPtr (*model)(int)) {
  engine::ObjectPtr holder = engine::SceneObject::create(std::move(name));
  for (int i = 0; i < kShopItemCount; ++i) model(i)->setParent(holder.get(), false);
  return holder;
}

void addStickmanBody(SceneObject& character, const m::Outfit& outfit, float lift, BodyParts state) {
  auto limb = [&](const char* name, float radius, float height, const engine::Material& material, const Vec3& at,
                  const Quat& rotation) -> SceneObject& {
    // The same radius and height go to the mesh and the collider, so the two can't drift apart.
    // lift is added here once; shoes and cap are children of their parts and rise with them.
    return bodyPart<engine::CapsuleCollider>(character, name, parts::capsule(radius, height), material,
                                             at + Vec3(0, lift, 0), rotation, state, [&](engine::CapsuleCollider& c) {
                                               c.setRadius(radius);
                                               c.setHeight(height);
                                             });
  };
  // The legs reach from the deck's top (y 0.23) up into the torso's round
  // bottom, so no gap shows at the hips however he bends.
  for (float side : {-1.0f, 1.0f}) {
    // The slight turn brings the tops of the legs together and sets the feet apart. A leg spans
    // 0.635 ± 0.4, so its top at 1.035 is well inside the torso, which starts at 0.96.
    SceneObject& leg = limb(side < 0.0f ? "LegL" : "LegR", 0.07f, 0.8f, outfit.trousers, {side * 0.08f, 0.635f, 0.0f},
                            aboutZ(side * 3.0f));
    // The sole on the deck's top.
    parts::visual(leg, "Shoe", parts::roundedBox({0.13f, 0.07f, 0.24f}, 0.03f), m::shoe(), {0.0f, -0.365f, 0.0f});
  }
  limb("Torso", 0.13f, 0.58f, outfit.shirt, {0.0f, 1.25f, 0.0f}, engine::identityRotation());
  for (float side : {-1.0f, 1.0f}) {
    // Positive turns on the right and negative on the left lean the arm tops in to the shoulders
    // and the hands out.
    limb(side < 0.0f ? "ArmL" : "ArmR", 0.05f, 0.62f, outfit.skin, {side * 0.3f, 1.26f, 0.0f}, aboutZ(side * 25.0f));
  }
  SceneObject& head = bodyPart<engine::SphereCollider>(character, "Head", parts::sphere(0.17f), outfit.skin,
                                                       {0.0f, 1.77f + lift, 0.0f}, engine::identityRotation(), state,
                                                       [](engine::SphereCollider& c) { c.setRadius(0.17f); });
  // Slightly larger than the head and moved up and back, so it covers the crown and leaves the
  // lower face bare.
  parts::visual(head, "Cap", parts::sphere(0.175f), outfit.hair, {0.0f, 0.05f, -0.01f});
}

// root owns the whole tree; the other pointers in the result lead to its descendants and are good
// only while those stay in it.
RiderBody makeRiderBody() {
  RiderBody out;
  out.root = engine::SceneObject::create("Rider", "Player");
  SceneObject& rider = *out.root;
  auto& body = rider.addComponent<engine::RigidBody>();
  body.setMass(60.0f);
  body.setUseGravity(false);
  auto& capsule = rider.addComponent<engine::CapsuleCollider>();
  capsule.setRadius(kRiderRadius);
  capsule.setHeight(1.9f);
  capsule.setCenter({0.0f, 1.0f, 0.0f});
  // A trigger reports what it touches without being pushed back by it. The capsule spans y 0.05 to
  // 1.95, nearly the whole figure.
  capsule.setTrigger(true);

  engine::ObjectPtr boards = makeModelHolder("Skateboard", makeSkateboardModel);
  boards->setParent(&rider, false);
  // A plain pointer: the local owner ends with this function, and the holder lives on as the
  // rider's child. The bags below work the same way.
  out.skateboards = boards.get();

  addStickmanBody(rider, m::riderOutfit(), 0.0f, BodyParts::Limp);

  engine::ObjectPtr bags = makeModelHolder("Bag", makeBagModel);
  bags->setParent(&rider, false);
  // Level with the torso's centre and behind it. The worn bag's back comes to -0.25 + 0.11 =
  // -0.14, just clear of the torso's radius of 0.13, and its straps reach into the shirt.
  bags->setLocalPosition({0.0f, 1.24f, -0.25f});
  out.bags = bags.get();

  out.bodyTarget = &parts::child(rider, "Bodytarget", Vec3(0.0f));
  rider.addComponent<engine::RigConstraint>().target = out.bodyTarget;
  // Poses the parts above from the rider's animator while it runs.
  rider.addComponent<StickmanPose>();

  out.cube = &parts::child(rider, "cube", {0.0f, 0.9f, 0.0f});
  // The box is centred on the rider, so its length is twice the reach to get kRiderReachAhead in
  // front of him; it extends as far behind.
  out.cube->addComponent<engine::BoxCollider>().setSize({0.6f, 1.0f, 2.0f * kRiderReachAhead});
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
  // From the most particular to the most general. A trick needs SkyBoard and Move, and then the
  // condition of push holds as well, so trick is listed before it; idle has no conditions and
  // comes last as the fallback.
  controller->states = {win, finish, trick, push, idle};
  return controller;
}

}  // namespace game::content
