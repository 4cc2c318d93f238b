#pragma once
// Scenes: a named set of root objects made by a scene builder.
//
// A scene is built by its builder (registered by name with the Runtime). While
// the builder runs the scene is not live: no lifecycle calls are made, so the
// builder can create objects and set their fields in any order. When the scene
// goes live, every active object's components get onCreated and onEnable in
// creation order (parents before children), and from then on objects added to
// it get their calls within the call that adds them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class Behaviour;
class Runtime;

class Scene {
 public:
  Scene(Runtime& runtime, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  // Unique among the scenes a process makes: it tells a scene loaded anew
  // from the one of the same name it replaced.
  std::uint64_t id() const { return id_; }
  Runtime& runtime() const { return runtime_; }
  bool isLive() const { return live_; }

  // A new empty object, at the root or under `parent` (keeping its local
  // pose, so it sits at the parent's origin).
  SceneObject& createObject(std::string name, std::string tag = "Untagged", SceneObject* parent = nullptr);
  // Adds an object made outside the scene (with its hierarchy) as a root.
  SceneObject& add(ObjectPtr object);
  const ObjectList& roots() const { return roots_; }

  // First active object with this tag, depth first through the roots in order.
  SceneObject* findWithTag(std::string_view tag) const;
  // First active object with this name.
  SceneObject* find(std::string_view name) const;
  // First active object that `match` takes, in the same order.
  SceneObject* findActive(const std::function<bool(const SceneObject&)>& match) const;
  // First T on an active object, in the same order.
  template <class T>
  T* findFirst() const {
    for (auto& root : roots_) {
      for (T* t : root->getComponentsInChildren<T>(false)) return t;
    }
    return nullptr;
  }
  // Calls fn for every object, parents before children, roots in order.
  void forEachObject(const std::function<void(SceneObject&)>& fn) const;

 private:
  friend class SceneObject;
  friend class Component;
  friend class Runtime;
  void goLive();
  void syncLifecycle(SceneObject& object);
  void syncComponent(Component& component);
  void registerBehaviour(Behaviour& behaviour);
  void scheduleDestroy(ObjectPtr object);
  void destroyNow(SceneObject& object);
  void runFirstFrames();
  void runFrame();
  void runAfterMovement();
  void runHostPause(bool paused);
  void flushDestroyed();
  void destroyAll();
  void clearGraveyard() { graveyard_.clear(); }

  Runtime& runtime_;
  std::string name_;
  std::uint64_t id_;
  bool live_ = false;
  ObjectList roots_;
  std::vector<Behaviour*> behaviours_;
  // The behaviours that onFrame or onAfterMovement go to, in the order of
  // behaviours_, so that a frame walks only what has per-frame work:
  // - once one behaviour's first call shows that its class has no such call
  //   of its own (see Behaviour::onFrame), every behaviour of that class
  //   leaves the list, and those added later never join it;
  // - a pass that meets one that is not live (switched off, or its object
  //   inactive) takes it off the list, and it goes back to its place when it
  //   comes alive again. Back during a pass, it hears the call in that pass
  //   if its place is still to come, as if it had never left.
  struct CallList {
    std::vector<Behaviour*> callers;
    std::vector<TypeKey> classesWithout;
    bool Behaviour::*none = nullptr;  // the behaviour's class has no such call
    bool Behaviour::*off = nullptr;   // the behaviour is off this list while not live
    // While a pass runs: the place being called and the end of those it calls.
    bool running = false;
    std::size_t at = 0;
    std::size_t end = 0;
  };
  template <class Call>
  void runCalls(CallList& list, const char* name, Call call);
  // Whether a behaviour of b's class has shown it has no call of the list's.
  static bool classLacksCall(const CallList& list, const Behaviour& b);
  static void rejoin(CallList& list, Behaviour& b);
  CallList frameCalls_;
  CallList afterMovementCalls_;
  std::uint64_t nextCallOrder_ = 0;
  std::vector<Behaviour*> pendingFirstFrame_;
  std::vector<std::weak_ptr<SceneObject>> toDestroy_;
  // Destroyed objects are kept until the end of the frame so that a callback
  // that destroys its own object finishes on live memory.
  std::vector<ObjectPtr> graveyard_;
  bool behavioursDirty_ = false;
};

}  // namespace engine
