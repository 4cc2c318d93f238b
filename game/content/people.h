#pragma once
// The corridor's people: the pedestrians level records place (students who
// walk, run, push a cleaning trolley, dance or kick a piece of furniture),
// their animators, and the dancers who wait at the finish. All are stickmen
// of the rider's family, in students' colours and without a board.
//
// A pedestrian is an obstacle: his own object carries the tag "Engel", so the
// rider crashes into him as he knocks him down.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/object.h"

namespace game::content {

// The pedestrians' states, picked in this order: "Dance" (bool "Dance", mixed
// by the float "Blend"), "Kicked" (bool "Kick": the foot comes down), "Run",
// "Push" and "Walk" (their bools; root motion carries them), and, with none
// of these, "Kick": the wind-up and the kick, whose event "Kick" meets the
// prop.
std::shared_ptr<const engine::AnimatorController> pedestrianController();
// The dancers' one state, "Dance", mixed by "Blend".
std::shared_ptr<const engine::AnimatorController> dancerController();

// Root-motion speeds of the walking states, world units per second.
constexpr float kWalkSpeed = 1.3f;
constexpr float kRunSpeed = 3.2f;
constexpr float kPushSpeed = 1.0f;
// Half the width of a pedestrian's capsule, the part the rider can meet.
constexpr float kPedestrianRadius = 0.3f;

// The names level records place pedestrians by: "Walker", "Runner",
// "Janitor" (pushes a cleaning trolley), "DancingStudent" (dances where he
// stands) and the kickers "KickTable", "KickChair" and "KickTrolley", who
// stand at the group's origin facing +x with their prop 0.9 to that side
// and kick it across the corridor when the level starts.
inline constexpr const char* kPedestrianKinds[] = {"Walker",    "Runner",    "Janitor",    "DancingStudent",
                                                   "KickTable", "KickChair", "KickTrolley"};
// A pedestrian template, or nullptr (logged) for a name that is not one.
engine::ObjectPtr makePedestrian(const std::string& name);

// The dancers of the finish area: "DanceStudent", whose children are the
// dancers, each with a StickmanDance switched off, its animator off and its
// body resting; and the trigger "Finish" across the corridor that starts
// them. Both stand on y = 0 of their parent.
struct Dancers {
  engine::ObjectPtr group;
  engine::ObjectPtr trigger;
};
// `spots`: where the dancers stand, in the parent's axes.
Dancers makeDancers(const std::vector<engine::Vec3>& spots);

}  // namespace game::content
