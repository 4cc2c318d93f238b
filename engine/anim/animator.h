#pragma once
// The animator: named bool and float parameters, and a small state machine
// per character that picks a looping (or one-shot) motion from them.
//
// Each frame (onFrame) the animator picks the first state of its controller
// whose conditions all hold; a different state than the current one starts at
// normalized time 0. It then advances the state's normalized time by the frame
// time over the state's length, fires the events that the playhead reaches
// or passes (once per cycle each), and moves its object along the object's
// forward axis at the state's root-motion speed.
//
// An event calls the operation it names (Behaviour::bind) on every enabled
// behaviour of the animator's own object that has it; each call is contained.
// A disabled animator does nothing at all: no time, no events, no motion.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/component.h"

namespace engine {

struct AnimatorCondition {
  enum class Op { IsTrue, IsFalse, Greater, Less };
  std::string parameter;
  Op op = Op::IsTrue;
  float threshold = 0.0f;

  static AnimatorCondition isTrue(std::string parameter) { return {std::move(parameter), Op::IsTrue, 0.0f}; }
  static AnimatorCondition isFalse(std::string parameter) { return {std::move(parameter), Op::IsFalse, 0.0f}; }
  static AnimatorCondition greater(std::string parameter, float value) {
    return {std::move(parameter), Op::Greater, value};
  }
  static AnimatorCondition less(std::string parameter, float value) { return {std::move(parameter), Op::Less, value}; }
};

struct AnimationEvent {
  // Normalized time in the cycle, 0..1.
  float time = 0.0f;
  std::string operation;
};

struct AnimatorState {
  std::string name;
  // All must hold; a state without conditions always matches.
  std::vector<AnimatorCondition> conditions;
  // Seconds per cycle.
  float length = 1.0f;
  // A state that does not loop stops at normalized time 1 and fires its
  // events once.
  bool loop = true;
  std::vector<AnimationEvent> events;
  // World units per second along the object's forward axis.
  float rootMotionSpeed = 0.0f;
};

struct AnimatorController {
  std::string name;
  std::vector<AnimatorState> states;
};

class Animator : public Cloneable<Animator, Behaviour> {
 public:
  Animator() = default;
  explicit Animator(std::shared_ptr<const AnimatorController> controller) { setController(std::move(controller)); }

  // Checks the controller: a length below 1 ms is raised to it and event
  // times are brought into 0..1, each with a warning. Starts with no state.
  void setController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* controller() const { return controller_.get(); }

  // Parameters; a name not set before reads as false or 0.
  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;
  void setFloat(std::string_view name, float value);
  float getFloat(std::string_view name) const;

  // Playback rate; 1 is the states' own speed.
  float speed = 1.0f;
  bool applyRootMotion = true;

  // For the renderer's poses: the current state (nullptr before the first
  // frame or when no state matches), its name ("" then) and its place in the
  // current cycle, 0..1.
  const AnimatorState* currentState() const;
  const std::string& stateName() const;
  float normalizedTime() const;
  // Cycles since the state was entered (normalized time without wrapping).
  double stateTime() const { return time_; }

  // One step of `dt` seconds; onFrame makes it with the frame time.
  void advance(float dt);
  void onFrame() override;

 private:
  bool holds(const AnimatorCondition& c, const void* value) const;
  int select();
  int firstMatch() const;
  void resolveConditions();
  void fire(const std::string& operation);

  std::shared_ptr<const AnimatorController> controller_;
  std::map<std::string, bool, std::less<>> bools_;
  std::map<std::string, float, std::less<>> floats_;
  // Where each condition of the controller, state by state, reads its
  // parameter (nullptr: not set yet): found again only when the controller
  // changes or a parameter is added, not by name every frame. Map entries
  // stay where they are as others are added. A copy finds its own.
  // The state they chose holds until a parameter changes: most frames
  // select nothing new, and a character far out of sight still walks.
  struct ConditionValues {
    std::vector<const void*> values;
    bool resolved = false;
    bool chosen = false;
    int choice = -1;
    ConditionValues() = default;
    ConditionValues(const ConditionValues&) {}
    ConditionValues& operator=(const ConditionValues&) {
      values.clear();
      resolved = false;
      chosen = false;
      return *this;
    }
  };
  ConditionValues conditions_;
  int state_ = -1;
  double time_ = 0.0;
  std::set<std::string, std::less<>> warnedOperations_;
};

}  // namespace engine
