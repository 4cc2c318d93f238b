#pragma once
// Tweens: a value of a scene object driven from where it is to a goal over a
// duration, along an ease curve.
//
//   tween::move(label, box.position(), 0.5f).onComplete(manager, [&] { ... });
//   tween::scale(box, 1.2f, 0.3f).setEase(ease);
//
// A tween starts when it is made: its start value is read at that moment,
// and it first advances in the next frame's tween stage, so a tween of d
// seconds completes in the frame whose game time is d past the making (with
// fixed frames: after d / dt frames). It runs on its own, stepped by the
// runtime's TweenSystem (installed on first use). Tweens completing in the
// same frame call back in the order they were made.
//
// The completion callback runs once, in the frame the duration is reached,
// contained (engine::contain) with its owning component, or with none. A
// callback whose owner has been destroyed is not called. A tween whose target
// object is destroyed ends quietly, without its callback; so does a killed one.
//
// Handles are weak: a handle outlives its tween and then does nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/tween/ease.h"

namespace engine {
class Component;
class Runtime;
class SceneObject;
}  // namespace engine

namespace engine::tween {

namespace detail {
struct State;
}

class Sequence;
class Tween {
 public:
  Tween() = default;

  Tween& setEase(Ease ease);
  // The callback is contained with no component.
  Tween& onComplete(std::function<void()> callback);
  // The callback is contained with `owner`, and skipped once owner is destroyed.
  Tween& onComplete(const Component& owner, std::function<void()> callback);
  // Ends the tween where it is, without its callback.
  void kill();
  // Running, or waiting for its turn in a sequence.
  bool isActive() const;
  float duration() const;

 protected:
  friend class TweenSystem;
  friend class Sequence;
  friend Sequence sequence(Runtime& runtime);
  explicit Tween(const std::shared_ptr<detail::State>& state) : state_(state) {}
  std::shared_ptr<detail::State> lock() const { return state_.lock(); }

  std::weak_ptr<detail::State> state_;
};

// Tweens that run one after another. A tween appended is taken out of the
// running tweens and waits for its turn; it reads its start value again when
// its turn comes, so append tweens right after making them. Each tween's own
// callback runs when it completes, then the next one starts; the sequence's
// callback runs after the last. A tween of the sequence whose target is
// destroyed ends the whole sequence quietly; a killed one is skipped. Each
// tween keeps its own ease (setEase on the sequence changes nothing).
class Sequence : public Tween {
 public:
  Sequence() = default;
  Sequence& append(const Tween& tween);
  Sequence& appendInterval(float seconds);
  Sequence& onComplete(std::function<void()> callback) {
    Tween::onComplete(std::move(callback));
    return *this;
  }
  Sequence& onComplete(const Component& owner, std::function<void()> callback) {
    Tween::onComplete(owner, std::move(callback));
    return *this;
  }

 private:
  friend Sequence sequence(Runtime& runtime);
  using Tween::Tween;
};

// World position.
Tween move(SceneObject& target, const Vec3& to, float seconds);
// The anchored position of a UI object (it needs a RectTransform).
Tween moveAnchored(SceneObject& target, const Vec2& to, float seconds);
// Uniform local scale.
Tween scale(SceneObject& target, float to, float seconds);
// World rotation, along the shorter arc.
Tween rotate(SceneObject& target, const Quat& to, float seconds);
// Turns the object's forward toward a world point (no axis locked). The goal
// rotation is fixed when the tween is made.
Tween lookAt(SceneObject& target, const Vec3& point, float seconds);
Sequence sequence(Runtime& runtime);

// The runtime service that steps tweens at Stage::Tweens.
class TweenSystem {
 public:
  // Finds the runtime's TweenSystem, or makes, provides and stages one.
  static TweenSystem& install(Runtime& runtime);

  explicit TweenSystem(Runtime& runtime) : runtime_(runtime) {}
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;
  ~TweenSystem();

  // One frame of every running tween (the stage callback).
  void step(float deltaTime);
  // Tweens running on their own (a sequence counts once).
  std::size_t activeCount() const;
  void killAll();
  // Kills the running tweens whose target is this object; how many.
  int killTweensOf(const SceneObject& target);

  Tween add(std::shared_ptr<detail::State> state);

 private:
  Runtime& runtime_;
  std::vector<std::shared_ptr<detail::State>> running_;
};

}  // namespace engine::tween
