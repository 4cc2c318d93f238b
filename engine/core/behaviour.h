#pragma once
// Behaviours: the components that carry game logic, and the lifecycle
// contract the engine keeps with them.
//
// Lifecycle, for a behaviour on an object in a live scene:
//  1. onCreated   - once, when its object is first active in the scene: for
//                   the objects of a scene builder after the whole builder
//                   has run (so every field the scene sets is in place), for
//                   objects added or copied later within the call that adds
//                   them. Called whether or not the behaviour is enabled.
//  2. onEnable    - after onCreated, and whenever it becomes enabled on an
//                   active object again.
//  3. onFirstFrame- once, at the start of the first frame in which it is
//                   enabled and active, before any other call of that frame.
//                   A behaviour created or enabled during a frame gets its
//                   first frame at the start of the next one.
//  4. per frame, in the engine's fixed order (runtime.h): contact calls
//     (onTriggerEnter, onTriggerExit, onCollisionEnter) after each physics
//     step, onFrame, then routines, tweens and delayed calls, then
//     onAfterMovement.
//  5. onDisable   - when it is disabled or its object stops being active in
//                   the hierarchy. Deactivating the object also stops its
//                   routines and drops its pending delayed calls.
//  6. onDestroy   - when its object is destroyed (end of frame, or at once
//                   with destroyImmediate), after onDisable.
// Outside the frame order, onHostPause tells a started behaviour that the
// app went to the background or came back (Runtime::hostPaused).
// Objects that are not active in the hierarchy get no calls at all, and
// neither do templates (objects outside a scene). A behaviour that is switched
// off gets no calls either, except contact calls when it asks for them
// (hearsContactsWhenDisabled), so that being touched can switch it on or act
// in its place.
//
// Every one of these calls, and every routine step, delayed call, tween
// callback and button press, is contained: an exception is written to the
// debug log with the object and the callback, and abandons that callback only.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace engine {

class Collider;
struct Collision;
class Runtime;

class Behaviour : public ComponentKind<Behaviour> {
 public:
  Behaviour() = default;
  Behaviour(const Behaviour& other) = default;

  virtual void onFirstFrame() {}
  // These two mark, when they run, a class that has no call of its own, and
  // the scene stops making it to every behaviour of that class: an override
  // does not call them.
  virtual void onFrame() { noFrameCall_ = true; }
  virtual void onAfterMovement() { noAfterMovementCall_ = true; }
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
  virtual void onCollisionEnter(const Collision&) {}
  // The host (the window, the page) went to the background (true) or came
  // back (false); see Runtime::hostPaused. Started behaviours only.
  virtual void onHostPause(bool /*paused*/) {}

  bool hasStarted() const { return started_; }
  // True: contact calls reach it while it is switched off too (on an active
  // object of a live scene). onFirstFrame may not have run then.
  virtual bool hearsContactsWhenDisabled() const { return false; }

  // --- operations by name: scene controls, animation events, delayed calls ---
  // An operation takes nothing, or one whole number that the caller gives
  // (a control's argument, such as the index of the chest it opens).
  template <class Derived>
  void bind(std::string name, void (Derived::*operation)()) {
    operations_[std::move(name)] = {[operation](Behaviour& self, int) { (static_cast<Derived&>(self).*operation)(); },
                                    false};
  }
  template <class Derived>
  void bind(std::string name, void (Derived::*operation)(int)) {
    operations_[std::move(name)] = {
        [operation](Behaviour& self, int argument) { (static_cast<Derived&>(self).*operation)(argument); }, true};
  }
  // An operation with arguments of any kind, bound under a name of its own
  // with the arguments fixed ("RoadMap(School,Shop)"); it takes none when
  // called.
  template <class Derived, class... Params, class... Args>
  void bind(std::string name, void (Derived::*operation)(Params...), Args... arguments) {
    static_assert(sizeof...(Params) == sizeof...(Args) && sizeof...(Params) > 0);
    operations_[std::move(name)] = {
        [operation, arguments...](Behaviour& self, int) { (static_cast<Derived&>(self).*operation)(arguments...); },
        false};
  }
  bool hasOperation(std::string_view name) const;
  // Runs the named operation, contained. An unknown name, or an argument the
  // operation does not take (or lacks), is logged; false.
  bool call(std::string_view name);
  bool call(std::string_view name, int argument);

  // Runs the named operation `delaySeconds` later (game time).
  void invoke(std::string name, float delaySeconds);
  void cancelInvoke(std::string_view name);
  void cancelAllInvokes();

  // --- routines ---
  // Takes a routine that has already run to its first wait; a name lets
  // stopRoutine find it. Does nothing with a routine that has finished.
  void startRoutine(Routine routine, std::string name = {});
  void stopRoutine(std::string_view name);
  void stopAllRoutines();

  Runtime& runtime() const;

 private:
  friend class Scene;
  friend class SceneObject;
  friend class Runtime;
  bool started_ = false;
  bool pendingFirstFrame_ = false;
  bool noFrameCall_ = false;
  bool noAfterMovementCall_ = false;
  // Its place in the scene's call lists, and whether it is off them while
  // not live (see Scene).
  std::uint64_t callOrder_ = 0;
  bool offFrameList_ = false;
  bool offAfterMovementList_ = false;
  struct Operation {
    std::function<void(Behaviour&, int)> run;
    bool takesArgument = false;
  };
  bool run(std::string_view name, bool withArgument, int argument);
  std::map<std::string, Operation, std::less<>> operations_;
};

}  // namespace engine
