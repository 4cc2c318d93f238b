#pragma once
// The rider's looks and physical parts: the stickman's body parts (the
// ragdoll), the skateboard and bag models in the shop's order, and the
// animator controller of his riding cycle.
#include <memory>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "game/content/materials.h"

namespace game::content {

// Skateboards and bags the shop sells: the default (position 0) and five more.
constexpr int kShopItemCount = 6;

// A skateboard model: a rigid body (no gravity) and a box collider (off until
// the board is launched) on the model, its visible deck as its first child
// and the wheels under the deck.
engine::ObjectPtr makeSkateboardModel(int position);
// A bag model, worn on the back: its front faces -z.
engine::ObjectPtr makeBagModel(int position);
// A holder whose children are the models of every position, all inactive:
// what the rider, the loading screen and the shop pick the worn item from.
engine::ObjectPtr makeModelHolder(std::string name, engine::ObjectPtr (*model)(int));

// How a stickman's body parts start out. Limp: no gravity and their
// colliders off (the rider and the pedestrians, until a crash or a
// knock-down turns them into a ragdoll). Resting: gravity and solid
// colliders, asleep until something wakes them (the dancers, whose
// knock-away only pushes them).
enum class BodyParts { Limp, Resting };
// The body parts of a stickman, children of `character`: capsules "LegL",
// "LegR", "Torso", "ArmL", "ArmR" and the sphere "Head" with its hair or
// cap, each with a rigid body of its own. The rider stands on his board;
// `lift` moves every part up (or down, for those who stand on the floor).
void addStickmanBody(engine::SceneObject& character, const materials::Outfit& outfit, float lift, BodyParts state);
// How far a stickman without a board stands lower than the rider: his soles
// on the floor instead of the deck's top.
constexpr float kOnFootLift = -0.235f;

// The rider's capsule: how far it reaches beside his centre; and how far his
// box around board and legs (the "cube") reaches ahead of it, the first of
// him to meet what he rides into.
constexpr float kRiderRadius = 0.35f;
constexpr float kRiderReachAhead = 0.6f;

// The rider's object and the parts the rider controller is given. The rider
// stands at the origin facing +z of his own axes.
struct RiderBody {
  engine::ObjectPtr root;                      // tagged "Player": rigid body and trigger capsule
  engine::SceneObject* skateboards = nullptr;  // "Skateboard": one inactive model per position
  engine::SceneObject* bags = nullptr;         // "Bag": one inactive model per position
  engine::SceneObject* bodyTarget = nullptr;   // "Bodytarget", the lean target, at the local origin
  engine::SceneObject* cube = nullptr;         // "cube": a solid box on while riding
};
// Body parts carry their own rigid bodies (no gravity) and colliders that are
// off while riding; the rider's capsule is a trigger, his body has no gravity.
RiderBody makeRiderBody();

// States picked by the bools "Win", "Finish", "SkyBoard" and "Move" (in that
// order), and an idle stance. Both riding cycles fire the event "Anim1" once
// per cycle.
std::shared_ptr<const engine::AnimatorController> riderController();

}  // namespace game::content
