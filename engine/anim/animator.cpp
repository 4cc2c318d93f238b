#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"

namespace engine {

namespace {
// advance() divides by the state's length, so a length of 0 must not get through.
constexpr float kMinimumLength = 0.001f;
// stateName() returns a reference, so the empty name has to outlive the call.
const std::string kNoState;
}  // namespace

// Parameters survive a change of controller; the state, its time and the record of warnings given
// do not. A null controller leaves the animator idle, with state -1.
void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
  state_ = -1;
  time_ = 0.0;
  conditions_.resolved = false;
  warnedOperations_.clear();
  if (!controller) {
    controller_.reset();
    return;
  }
  // Repairs go into a copy: the controller may be shared by many characters.
  std::shared_ptr<AnimatorController> repaired;
  // Copies on the first repair only, so a controller without faults stays shared. `s` below keeps
  // reading the original, while corrections go to the copy by index.
  auto edit = [&]() -> AnimatorController& {
    if (!repaired) repaired = std::make_shared<AnimatorController>(*controller);
    return *repaired;
  };
  for (std::size_t i = 0; i < controller->states.size(); ++i) {
    const AnimatorState& s = controller->states[i];
    // Written as a negation so that a NaN length is caught too.
    if (!(s.length >= kMinimumLength)) {
      debug::warning("Animator controller \"" + controller->name + "\": state \"" + s.name + "\" has length " +
                     std::to_string(s.length) + " s; using 0.001 s");
      edit().states[i].length = kMinimumLength;
    }
    bool sorted = std::is_sorted(s.events.begin(), s.events.end(),
                                 [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    for (std::size_t e = 0; e < s.events.size(); ++e) {
      const float t = s.events[e].time;
      if (!(t >= 0.0f && t <= 1.0f)) {
        debug::warning("Animator controller \"" + controller->name + "\": event \"" + s.events[e].operation +
                       "\" of state \"" + s.name + "\" at " + std::to_string(t) + " is outside 0..1; clamped");
        edit().states[i].events[e].time = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
        // Clamping can change the order, and NaN can hide a wrong one: 0.5 followed by NaN passes
        // is_sorted, but becomes 0.5 followed by 0.
        sorted = false;
      }
    }
    if (!sorted) {
      auto& events = edit().states[i].events;
      // Stable, so events at the same time fire in the order they were listed.
      std::stable_sort(events.begin(), events.end(),
                       [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
  }
  controller_ = repaired ? std::shared_ptr<const AnimatorController>(repaired) : std::move(controller);
}

void Animator::setBool(std::string_view name, bool value) {
  auto it = bools_.find(name);
  if (it == bools_.end()) {
    bools_.emplace(std::string(name), value);
    conditions_.resolved = false;
  } else if (it->second != value) {
    it->second = value;
    conditions_.chosen = false;
  }
}

bool Animator::getBool(std::string_view name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

void Animator::setFloat(std::string_view name, float value) {
  auto it = floats_.find(name);
  if (it == floats_.end()) {
    floats_.emplace(std::string(name), value);
    conditions_.resolved = false;
  } else if (it->second != value) {
    it->second = value;
    conditions_.chosen = false;
  }
}

float Animator::getFloat(std::string_view name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

const AnimatorState* Animator::currentState() const {
  if (!controller_ || state_ < 0 || state_ >= static_cast<int>(controller_->states.size())) return nullptr;
  return &controller_->states[static_cast<std::size_t>(state_)];
}

const std::string& Animator::stateName() const {
  const AnimatorState* s = currentState();
  return s ? s->name : kNoState;
}

// A looping state at time 2.25 gives 0.25; a one-shot state stays at 1 once it has ended.
float Animator::normalizedTime() const {
  const AnimatorState* s = currentState();
  if (!s) return 0.0f;
  if (!s->loop) return static_cast<float>(std::min(time_, 1.0));
  return static_cast<float>(time_ - std::floor(time_));
}

// `value` carries no type: it must point to a bool for IsTrue and IsFalse, and to a float for the
// other two, which is how resolveConditions() chooses the map.
bool Animator::holds(const AnimatorCondition& c, const void* value) const {
  // A parameter not set reads as false or 0.
  auto flag = [value] { return value && *static_cast<const bool*>(value); };
  auto amount = [value] { return value ? *static_cast<const float*>(value) : 0.0f; };
  switch (c.op) {
    case AnimatorCondition::Op::IsTrue:
      return flag();
    case AnimatorCondition::Op::IsFalse:
      return !flag();
    // Both comparisons are strict: a value equal to the threshold is neither Greater nor Less.
    case AnimatorCondition::Op::Greater:
      return amount() > c.threshold;
    case AnimatorCondition::Op::Less:
      return amount() < c.threshold;
  }
  return false;
}

void Animator::resolveConditions() {
  conditions_.values.clear();
  conditions_.chosen = false;
  for (const AnimatorState& state : controller_->states) {
    for (const AnimatorCondition& c : state.conditions) {
      const bool flag = c.op == AnimatorCondition::Op::IsTrue || c.op == AnimatorCondition::Op::IsFalse;
      const void* value = nullptr;
      if (flag) {
        if (auto it = bools_.find(c.parameter); it != bools_.end()) value = &it->second;
      } else if (auto it = floats_.find(c.parameter); it != floats_.end()) {
        value = &it->second;
      }
      conditions_.values.push_back(value);
    }
  }
  conditions_.resolved = true;
}

int Animator::select() {
  if (!controller_) return -1;
  if (!conditions_.resolved) resolveConditions();
  if (conditions_.chosen) return conditions_.choice;
  conditions_.chosen = true;
  conditions_.choice = firstMatch();
  return conditions_.choice;
}

int Animator::firstMatch() const {
  std::size_t at = 0;
  for (std::size_t i = 0; i < controller_->states.size(); ++i) {
    const auto& conditions = controller_->states[i].conditions;
    bool all = true;
    for (std::size_t k = 0; k < conditions.size() && all; ++k) all = holds(conditions[k], conditions_.values[at + k]);
    if (all) return static_cast<int>(i);
    at += conditions.size();
  }
  // Nothing matches: the current motion goes on.
  return state_;
}

void Animator::onFrame() { advance(runtime().deltaTime()); }

void Animator::advance(float dt) {
  if (!enabled() || !controller_) return;
  if (!(dt > 0.0f) || !std::isfinite(dt)) dt = 0.0f;
  const int next = select();
  if (next != state_) {
    state_ = next;
    time_ = 0.0;
  }
  const AnimatorState* state = currentState();
  if (!state) return;

  const float rate = std::isfinite(speed) ? std::max(speed, 0.0f) : 0.0f;
  const double t0 = time_;
  const double t1 = t0 + static_cast<double>(dt) * rate / state->length;
  const bool playing = state->loop || t0 < 1.0;
  time_ = state->loop ? t1 : std::min(t1, 1.0);

  if (playing && applyRootMotion && state->rootMotionSpeed != 0.0f && dt > 0.0f) {
    SceneObject& o = object();
    o.setPosition(o.position() + o.forward() * (state->rootMotionSpeed * rate * dt));
  }
  if (state->events.empty()) return;

  // Events may change the controller or the parameters: hold on to this one.
  const std::shared_ptr<const AnimatorController> controller = controller_;
  const int index = state_;

  // The playhead fires what it reaches or passes: [t0, t1), and the end of a
  // one-shot state when it gets there.
  auto stillHere = [&] { return isActiveAndEnabled() && controller_ == controller && state_ == index; };
  if (state->loop) {
    for (double cycle = std::floor(t0); cycle < t1; cycle += 1.0) {
      for (const AnimationEvent& e : state->events) {
        const double at = cycle + e.time;
        if (at < t0 || at >= t1) continue;
        fire(e.operation);
        if (!stillHere()) return;
      }
    }
  } else if (playing) {
    for (const AnimationEvent& e : state->events) {
      if (e.time < t0 || (e.time >= t1 && t1 < 1.0)) continue;
      fire(e.operation);
      if (!stillHere()) return;
    }
  }
}

// Receivers are collected before the first call, since a call may add or remove components of the
// object.
void Animator::fire(const std::string& operation) {
  std::vector<Behaviour*> receivers;
  for (auto& c : object().components()) {
    auto* b = as<Behaviour>(c.get());
    if (b && b != this && b->isActiveAndEnabled() && b->hasOperation(operation)) receivers.push_back(b);
  }
  if (receivers.empty()) {
    // insert() reports true only for a new name, which limits the warning to one per operation
    // until the controller is set again.
    if (warnedOperations_.insert(operation).second) {
      debug::warning("Animator on " + object().path() + ": no behaviour takes the event \"" + operation + "\"");
    }
    return;
  }
  // A receiver may destroy its object or others: check each before the call.
  std::vector<Ref<Behaviour>> refs(receivers.begin(), receivers.end());
  for (auto& r : refs) {
    Behaviour* b = r.get();
    if (b && b->isActiveAndEnabled()) b->call(operation);
  }
}

}  // namespace engine
