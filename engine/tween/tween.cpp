/*
 * Turns a request such as move() into a state that records goal, duration and start value, and
 * steps it each frame until it completes or ends. Makers hand their state to make(), which
 * validates it and adds it to the runtime's TweenSystem; the system owns it and callers get weak
 * handles. Handles, callbacks and sequences change a tween by setting flags on that state, and the
 * system's step reads them and erases afterwards, so the list is never shortened while it is being
 * walked. A sequence owns its steps and advances them itself.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/recycled_blocks.h"
#include "engine/core/runtime.h"
#include "engine/ui/rect_transform.h"

namespace engine::tween {

namespace detail {

// Completed leads to the callback; Ended finishes without it, as when the target is gone.
enum class Status { Running, Completed, Ended };

// Frame times add up in floats: without slack a 0.5 s tween at 1/60 s a
// frame would end one frame late.
constexpr double kTimeEpsilon = 1e-5;

// Used directly, with no target, this is a plain timer, which is how a sequence's interval works.
// The flags decide who steps it: killed or finished means nobody, inSequence means its sequence.
struct State {
  virtual ~State() = default;

  float duration = 0.0f;
  Ease ease = kDefaultEase;
  double elapsed = 0.0;
  // Compared with the current frame in the system's step, so a tween made earlier in a frame is
  // not advanced in that same frame.
  std::uint64_t bornFrame = 0;
  bool killed = false;
  bool finished = false;
  bool inSequence = false;
  std::function<void()> callback;
  // Tells a callback given without an owner from one whose owner was destroyed; the Ref is null in
  // both cases. targeted does the same for target.
  bool hasOwner = false;
  Ref<Component> owner;
  bool targeted = false;
  Ref<SceneObject> target;

  SceneObject* liveTarget() const { return target.get(); }
  bool targets(const SceneObject& o) const { return targeted && liveTarget() == &o; }

  // Reads the start value. False when the tween cannot run.
  bool start() {
    elapsed = 0.0;
    if (!targeted) return true;
    SceneObject* o = liveTarget();
    return o && begin(*o);
  }

  virtual Status advance(double dt) {
    SceneObject* o = nullptr;
    if (targeted && !(o = liveTarget())) return Status::Ended;
    elapsed += dt;
    // Tested before the division, so a duration of 0 gives t = 1 and never divides. It also makes
    // the final value come from exactly t = 1.
    const bool done = elapsed + kTimeEpsilon >= duration;
    const float t = done ? 1.0f : static_cast<float>(elapsed / duration);
    if (o) apply(*o, evaluate(ease, t));
    return done ? Status::Completed : Status::Running;
  }

  void fireCallback() {
    if (!callback) return;
    if (hasOwner && !owner) return;
    // Taken out of the state first, so it can run at most once and its captures are released on
    // return. A moved-from std::function has unspecified content, hence the explicit clear.
    auto fn = std::move(callback);
    callback = nullptr;
    contain(hasOwner ? owner.get() : nullptr, "onComplete", fn);
  }

  virtual bool begin(SceneObject&) { return true; }
  virtual void apply(SceneObject&, float) {}
};

struct MoveState : State {
  Vec3 from{0.0f}, to{0.0f};
  bool begin(SceneObject& o) override {
    from = o.position();
    return true;
  }
  void apply(SceneObject& o, float e) override { o.setPosition(lerp(from, to, e)); }
};

struct AnchoredMoveState : State {
  Vec2 from{0.0f}, to{0.0f};
  bool begin(SceneObject& o) override {
    auto* rt = o.getComponent<RectTransform>();
    if (!rt) {
      debug::warning("Tween: " + o.path() + " has no RectTransform to move; tween ended");
      return false;
    }
    from = rt->anchoredPosition();
    return true;
  }
  void apply(SceneObject& o, float e) override {
    // Looked up in each frame, since the component may have gone since begin(); the tween then
    // keeps counting time without moving anything.
    if (auto* rt = o.getComponent<RectTransform>()) rt->setAnchoredPosition(from + (to - from) * e);
  }
};

struct ScaleState : State {
  Vec3 from{1.0f}, to{1.0f};
  bool begin(SceneObject& o) override {
    from = o.localScale();
    return true;
  }
  void apply(SceneObject& o, float e) override { o.setLocalScale(lerp(from, to, e)); }
};

struct RotateState : State {
  Quat from = identityRotation(), to = identityRotation();
  bool begin(SceneObject& o) override {
    from = o.rotation();
    return true;
  }
  void apply(SceneObject& o, float e) override { o.setRotation(glm::normalize(engine::portable::slerp(from, to, e))); }
};

// The goal is worked out in begin(), so a look-at waiting in a sequence aims again from where the
// object stands when its turn comes.
struct LookAtState : RotateState {
  Vec3 point{0.0f};
  bool begin(SceneObject& o) override {
    from = o.rotation();
    const Vec3 d = point - o.position();
    const float length = glm::length(d);
    // A point on the object itself gives no direction, and the negated test also catches NaN. The
    // tween then holds the current rotation for its duration and completes as usual.
    if (!(length > 1e-6f)) {
      to = from;
      return true;
    }
    const Vec3 dir = d / length;
    // An up vector parallel to the view direction leaves the roll undefined. Within about 0.8
    // degrees of vertical, world Z serves as up instead.
    const Vec3 up = std::fabs(dir.y) > 0.9999f ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
    to = glm::quatLookAtLH(dir, up);
    return true;
  }
};

// Owns its steps; those before index are finished. The inherited duration and elapsed are not used
// here, which is why Tween::duration() adds up the steps.
struct SequenceState : State {
  std::vector<std::shared_ptr<State>> steps;
  std::size_t index = 0;

  // At most one step advances per call, and time left over when it completes is not passed on to
  // the next. Killed steps are skipped in the loop.
  Status advance(double dt) override {
    while (index < steps.size()) {
      State& step = *steps[index];
      if (!step.killed) {
        const Status s = step.advance(dt);
        if (s == Status::Running) return Status::Running;
        if (s == Status::Ended) return Status::Ended;
        step.finished = true;
        step.fireCallback();
        // The step's callback may have killed this sequence through its handle; the next step must
        // then not start.
        if (killed) return Status::Ended;
      } else {
        step.finished = true;
      }
      // The size is read after the callback, so a step appended by the last step's callback still
      // gets its turn.
      if (++index >= steps.size()) return Status::Completed;
      // The next one starts now and first advances in the next frame.
      if (!steps[index]->start()) return Status::Ended;
      if (!steps[index]->killed) return Status::Running;
    }
    return Status::Completed;
  }
};

}  // namespace detail

using detail::State;
using detail::Status;

namespace {

float checkedDuration(float seconds, const char* what) {
  if (std::isfinite(seconds) && seconds >= 0.0f) return seconds;
  debug::warning(std::string("Tween: ") + what + " duration " + std::to_string(seconds) + " is not usable; 0 used");
  return 0.0f;
}

// A new state of a tween kind, in recycled memory (recycled_blocks.h): a
// pedestrian starts a turn every frame, and the turn before goes.
template <class S>
std::shared_ptr<S> newState() {
  return std::allocate_shared<S>(recycled::Allocator<S>());
}

// Gives an empty handle when the target has no runtime, is destroyed, or begin() fails; the state
// is then dropped. The runtime is checked first because installing the system needs it.
template <class S>
Tween make(SceneObject& target, std::shared_ptr<S> state, float seconds, const char* what) {
  state->duration = checkedDuration(seconds, what);
  state->targeted = true;
  state->target.reset(&target);
  Runtime* rt = target.runtime();
  if (!rt || target.isDestroyed()) {
    debug::warning(std::string("Tween: ") + what + " of " + target.path() + ", which is in no live scene; ignored");
    return Tween();
  }
  if (!state->begin(target)) return Tween();
  return TweenSystem::install(*rt).add(std::move(state));
}

}  // namespace

// --- handles ---

Tween& Tween::setEase(Ease ease) {
  // The ease is read at each advance, so a change midway applies from the next step and the value
  // may jump to the new curve.
  if (auto s = lock()) s->ease = ease;
  return *this;
}

Tween& Tween::onComplete(std::function<void()> callback) {
  if (auto s = lock()) {
    s->callback = std::move(callback);
    // Replaces an earlier callback together with its owner, so that owner's destruction no longer
    // matters.
    s->hasOwner = false;
    s->owner.reset();
  }
  return *this;
}

Tween& Tween::onComplete(const Component& owner, std::function<void()> callback) {
  if (auto s = lock()) {
    s->callback = std::move(callback);
    s->hasOwner = true;
    s->owner.reset(const_cast<Component*>(&owner));
  }
  return *this;
}

void Tween::kill() {
  // Just a flag, so it may be called from a callback during the step. The system erases the state
  // later, or a sequence passes over it.
  if (auto s = lock()) s->killed = true;
}

bool Tween::isActive() const {
  auto s = lock();
  return s && !s->killed && !s->finished;
}

float Tween::duration() const {
  auto s = lock();
  if (!s) return 0.0f;
  if (auto* seq = dynamic_cast<detail::SequenceState*>(s.get())) {
    float total = 0.0f;
    // Killed steps are counted too, so the run can be shorter than this total.
    for (auto& step : seq->steps) total += step->duration;
    return total;
  }
  return s->duration;
}

Sequence& Sequence::append(const Tween& tween) {
  auto s = std::dynamic_pointer_cast<detail::SequenceState>(lock());
  auto step = tween.lock();
  if (!s) return *this;
  // One state must have one driver: a step shared by two sequences would advance twice a frame,
  // and a sequence holding itself would never be freed.
  if (!step || step->finished || step->killed || step->inSequence || step.get() == s.get()) {
    debug::warning("Tween: a sequence can only take a tween that is running on its own; not appended");
    return *this;
  }
  // The system sees this flag, stops stepping the tween and drops it from its list; the sequence's
  // pointer keeps it alive. Time already run is discarded, but a first step keeps the start value
  // read at its making.
  step->inSequence = true;
  step->elapsed = 0.0;
  s->steps.push_back(std::move(step));
  return *this;
}

Sequence& Sequence::appendInterval(float seconds) {
  auto s = std::dynamic_pointer_cast<detail::SequenceState>(lock());
  if (!s) return *this;
  auto step = std::make_shared<State>();
  step->duration = checkedDuration(seconds, "interval");
  step->inSequence = true;
  s->steps.push_back(std::move(step));
  return *this;
}

// --- makers ---

Tween move(SceneObject& target, const Vec3& to, float seconds) {
  auto s = newState<detail::MoveState>();
  s->to = to;
  return make(target, std::move(s), seconds, "move");
}

Tween moveAnchored(SceneObject& target, const Vec2& to, float seconds) {
  auto s = newState<detail::AnchoredMoveState>();
  s->to = to;
  return make(target, std::move(s), seconds, "anchored move");
}

Tween scale(SceneObject& target, float to, float seconds) {
  auto s = newState<detail::ScaleState>();
  s->to = Vec3(to);
  return make(target, std::move(s), seconds, "scale");
}

Tween rotate(SceneObject& target, const Quat& to, float seconds) {
  auto s = newState<detail::RotateState>();
  // Interpolating rotations needs unit quaternions, so the caller's goal is normalized once here.
  s->to = glm::normalize(to);
  return make(target, std::move(s), seconds, "rotate");
}

Tween lookAt(SceneObject& target, const Vec3& point, float seconds) {
  auto s = newState<detail::LookAtState>();
  // Set before make(), whose begin() call computes the goal rotation from it.
  s->point = point;
  return make(target, std::move(s), seconds, "look-at");
}

Sequence sequence(Runtime& runtime) {
  auto s = std::make_shared<detail::SequenceState>();
  // It is running from here on, so steps have to be appended before its first step in a later
  // frame, or it completes empty.
  Tween t = TweenSystem::install(runtime).add(s);
  return Sequence(t.lock());
}

// --- the system ---

TweenSystem& TweenSystem::install(Runtime& runtime) {
  if (TweenSystem* existing = runtime.find<TweenSystem>()) return *existing;
  auto system = std::make_shared<TweenSystem>(runtime);
  TweenSystem* raw = system.get();
  runtime.provide<TweenSystem>(system);
  Runtime* rt = &runtime;
  runtime.addStage(Stage::Tweens, [raw, rt](float dt) {
    // The service may have been replaced since; only the provided one runs.
    if (rt->find<TweenSystem>() == raw) raw->step(dt);
  });
  return *raw;
}

TweenSystem::~TweenSystem() = default;

Tween TweenSystem::add(std::shared_ptr<State> state) {
  state->bornFrame = runtime_.frameCount();
  Tween handle(state);
  // Appending keeps the list in making order, which is the order of callbacks within a frame.
  running_.push_back(std::move(state));
  return handle;
}

void TweenSystem::step(float deltaTime) {
  const std::uint64_t frame = runtime_.frameCount();
  // Fixed before the loop, so tweens made by callbacks are not reached in this pass.
  const std::size_t count = running_.size();
  // Callbacks may make tweens (appended, first stepped next frame) or kill
  // them (flagged, removed below).
  for (std::size_t i = 0; i < count && i < running_.size(); ++i) {
    // running_ only grows in here: what it holds stays alive.
    State* s = running_[i].get();
    if (s->killed || s->finished || s->inSequence || s->bornFrame == frame) continue;
    const Status status = s->advance(deltaTime);
    if (status == Status::Running) continue;
    // Set before the callback, so the tween's own handle already reports it inactive in there.
    s->finished = true;
    if (status == Status::Completed && !s->killed) s->fireCallback();
  }
  // Erasing once after the loop keeps its indices valid, and remove_if preserves the order of the
  // survivors. Dropping a state also frees what its callback captured.
  running_.erase(
      std::remove_if(running_.begin(), running_.end(),
                     [](const std::shared_ptr<State>& s) { return s->killed || s->finished || s->inSequence; }),
      running_.end());
}

std::size_t TweenSystem::activeCount() const {
  // Killed tweens stay in the list until the next step, so the flags are checked instead of using
  // its size.
  return static_cast<std::size_t>(std::count_if(
      running_.begin(), running_.end(), [](const auto& s) { return !s->killed && !s->finished && !s->inSequence; }));
}

void TweenSystem::killAll() {
  for (auto& s : running_) s->killed = true;
}

int TweenSystem::killTweensOf(const SceneObject& target) {
  int n = 0;
  for (auto& s : running_) {
    // A sequence has no target and its steps are excluded, so tweens of this object inside a
    // sequence keep running.
    if (!s->killed && !s->finished && !s->inSequence && s->targets(target)) {
      s->killed = true;
      ++n;
    }
  }
  return n;
}

}  // namespace engine::tween
