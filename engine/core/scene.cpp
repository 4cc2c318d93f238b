/*
 * Holds a tree of objects and takes their components from creation through enabling to
 * destruction. syncComponent compares the state a component should have with its flags and makes
 * the calls that close the gap. Behaviours it enables queue for their first frame, and only
 * started ones hear the per-frame calls. Callbacks may add, disable or destroy objects midway, so
 * loops here go by index or over copies. Destroyed objects stay in a graveyard, and flushDestroyed
 * must drop them from the lists before it is cleared.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {

namespace {
// Counts up and reuses no number, so an id kept after its scene is gone does not match a later
// scene.
std::uint64_t g_nextSceneId = 1;
}  // namespace

Scene::Scene(Runtime& runtime, std::string name) : runtime_(runtime), name_(std::move(name)), id_(g_nextSceneId++) {
  // Each list is told which Behaviour flags are its own, so runCalls and rejoin serve both kinds
  // of call. The none flag marks a behaviour without the call, off one taken from the list while
  // not live.
  frameCalls_.none = &Behaviour::noFrameCall_;
  frameCalls_.off = &Behaviour::offFrameList_;
  afterMovementCalls_.none = &Behaviour::noAfterMovementCall_;
  afterMovementCalls_.off = &Behaviour::offAfterMovementList_;
}

Scene::~Scene() {
  // Objects left at teardown go without calls.
  for (auto& root : roots_) root->leaveScene();
}

SceneObject& Scene::createObject(std::string name, std::string tag, SceneObject* parent) {
  ObjectPtr object = SceneObject::create(std::move(name), std::move(tag));
  if (parent) {
    object->setParent(parent, false);
    return *object;
  }
  return add(std::move(object));
}

SceneObject& Scene::add(ObjectPtr object) {
  SceneObject& o = *object;
  if (o.parent()) o.detachFromParent();
  roots_.push_back(std::move(object));
  // The scene has to be entered before the sync, because syncComponent passes over components
  // whose object belongs to another scene.
  o.enterScene(this);
  o.refreshActiveInHierarchy(false);
  if (live_) syncLifecycle(o);
  return o;
}

void Scene::forEachObject(const std::function<void(SceneObject&)>& fn) const {
  std::vector<SceneObject*> stack;
  // Pushed in reverse so that they pop in order: roots A, with children B and C, and D are visited
  // as A, B, C, D. Children are read after fn, so those it adds are visited too. Unlike the
  // searches below, this includes inactive and destroyed objects.
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    fn(*o);
    const auto& children = o->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
  }
}

namespace {
// Depth first through `list` in order, past inactive and destroyed objects
// and everything under them.
template <class Match>
SceneObject* findActiveIn(const ObjectList& list, const Match& match) {
  for (auto& o : list) {
    if (!o->activeInHierarchy() || o->isDestroyed()) continue;
    if (match(*o)) return o.get();
    if (SceneObject* found = findActiveIn(o->children(), match)) return found;
  }
  return nullptr;
}
}  // namespace

SceneObject* Scene::findWithTag(std::string_view tag) const {
  return findActiveIn(roots_, [tag](const SceneObject& o) { return o.tag() == tag; });
}

SceneObject* Scene::find(std::string_view name) const {
  return findActiveIn(roots_, [name](const SceneObject& o) { return o.name() == name; });
}

SceneObject* Scene::findActive(const std::function<bool(const SceneObject&)>& match) const {
  return findActiveIn(roots_, match);
}

void Scene::goLive() {
  live_ = true;
  // Roots may be added while the calls run (index, not iterators), and one
  // may leave for the surviving scene (keepAcrossScenes): a root that is no
  // longer where it was does not make the next one be skipped.
  for (std::size_t i = 0; i < roots_.size(); ++i) {
    ObjectPtr root = roots_[i];
    syncLifecycle(*root);
    // Steps back so that the root now in this slot comes next. At index 0 the unsigned value
    // wraps, and the loop's increment brings it back to 0.
    if (i < roots_.size() && roots_[i] != root) --i;
  }
}

void Scene::syncLifecycle(SceneObject& object) {
  if (object.isDestroyed()) return;
  // Components and children may be added by the calls: index loops.
  for (std::size_t i = 0; i < object.components_.size(); ++i) syncComponent(*object.components_[i]);
  for (std::size_t i = 0; i < object.children_.size(); ++i) {
    ObjectPtr child = object.children_[i];
    syncLifecycle(*child);
  }
}

void Scene::syncComponent(Component& c) {
  if (c.destroyed_ || !c.object_ || c.object_->scene_ != this) return;
  const bool active = live_ && c.object_->activeInHierarchy_ && !c.object_->destroyed_;
  if (active && !c.created_) {
    // Set before the call so that a nested sync does not repeat it. An active object is enough: a
    // disabled component is still created.
    c.created_ = true;
    contain(&c, "onCreated", [&] { c.onCreated(); });
  }
  // Worked out afresh, since onCreated may have disabled or destroyed the component or deactivated
  // its object.
  const bool shouldLive =
      live_ && c.object_->activeInHierarchy_ && !c.object_->destroyed_ && c.enabled_ && !c.destroyed_;
  auto* behaviour = as<Behaviour>(&c);
  if (shouldLive && !c.live_) {
    c.live_ = true;
    if (behaviour) {
      if (behaviour->offFrameList_) rejoin(frameCalls_, *behaviour);
      if (behaviour->offAfterMovementList_) rejoin(afterMovementCalls_, *behaviour);
    }
    contain(&c, "onEnable", [&] { c.onEnable(); });
    // onEnable may have switched the component off again, hence the second look at live_.
    if (behaviour && !behaviour->started_ && !behaviour->pendingFirstFrame_ && c.live_) {
      behaviour->pendingFirstFrame_ = true;
      pendingFirstFrame_.push_back(behaviour);
    }
  } else if (!shouldLive && c.live_) {
    c.live_ = false;
    contain(&c, "onDisable", [&] { c.onDisable(); });
    // Disabling just the component leaves its routines and delayed calls running; an inactive
    // object ends them.
    if (behaviour && !c.object_->activeInHierarchy_) {
      runtime_.stopAllRoutines(*behaviour);
      runtime_.cancelAllInvokes(*behaviour);
    }
  }
}

void Scene::registerBehaviour(Behaviour& behaviour) {
  if (std::find(behaviours_.begin(), behaviours_.end(), &behaviour) == behaviours_.end()) {
    behaviours_.push_back(&behaviour);
    // Rising numbers record the order of registration, which gives rejoin the place to put a
    // behaviour back.
    behaviour.callOrder_ = nextCallOrder_++;
    for (CallList* list : {&frameCalls_, &afterMovementCalls_}) {
      behaviour.*list->off = false;
      if (classLacksCall(*list, behaviour)) behaviour.*list->none = true;
      if (!(behaviour.*list->none)) list->callers.push_back(&behaviour);
    }
  }
  // A live behaviour moved here from another scene before its first frame.
  if (behaviour.live_ && !behaviour.started_ && !behaviour.pendingFirstFrame_) {
    behaviour.pendingFirstFrame_ = true;
    pendingFirstFrame_.push_back(&behaviour);
  }
}

void Scene::scheduleDestroy(ObjectPtr object) { toDestroy_.push_back(object); }

void Scene::destroyNow(SceneObject& object) {
  if (object.destroyed_) return;
  ObjectPtr self = object.shared_from_this();
  // The subtree is listed before any callback runs, parents ahead of children, so changes to the
  // hierarchy do not alter which objects are visited.
  std::vector<SceneObject*> subtree;
  std::vector<SceneObject*> stack{&object};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    subtree.push_back(o);
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
  }
  for (SceneObject* o : subtree) {
    o->destroyed_ = true;
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.live_) {
        c.live_ = false;
        contain(&c, "onDisable", [&] { c.onDisable(); });
      }
      if (c.created_) contain(&c, "onDestroy", [&] { c.onDestroy(); });
      c.destroyed_ = true;
      // Comes after the callbacks, so that routines and delayed calls they start on this behaviour
      // are flagged too.
      if (auto* b = as<Behaviour>(&c)) runtime_.forgetOwner(*b);
    }
  }
  behavioursDirty_ = true;
  graveyard_.push_back(self);
  object.detachFromParent();
}

void Scene::runFirstFrames() {
  std::vector<Behaviour*> due;
  // Swapped out, so behaviours enabled by these calls wait for the next frame.
  due.swap(pendingFirstFrame_);
  for (Behaviour* b : due) {
    if (!b) continue;
    // Cleared even when the call is skipped, so that enabling the behaviour later can queue it
    // again.
    b->pendingFirstFrame_ = false;
    if (b->destroyed_ || b->started_ || !b->live_) continue;
    b->started_ = true;
    contain(b, "onFirstFrame", [b] { b->onFirstFrame(); });
  }
}

// Makes one of the scene's per-frame calls on the live, started behaviours of
// the list, in order (see CallList). Behaviours added meanwhile first hear it
// in the next frame.
template <class Call>
void Scene::runCalls(CallList& list, const char* name, Call call) {
  std::vector<Behaviour*>& callers = list.callers;
  bool dropped = false;
  list.running = true;
  // Position and end are kept in the list, not in locals, because rejoin may insert during a call
  // and has to shift them.
  list.end = callers.size();
  for (list.at = 0; list.at < list.end; ++list.at) {
    Behaviour* b = callers[list.at];
    if (!b) continue;
    if (!b->live_) {
      b->*list.off = true;
      // The slot is only emptied here and closed up after the pass, so that indices hold. The off
      // flag tells syncComponent to put the behaviour back once it is live again.
      callers[list.at] = nullptr;
      dropped = true;
      continue;
    }
    if (!b->started_) continue;
    contain(b, name, [b, &call] { call(*b); });
    // A none flag found set after the call counts for the whole class, identified by its first
    // type key. Its behaviours leave the list, and the class is remembered so that later ones are
    // not added.
    if (callers[list.at] == b && b->*list.none) {
      const TypeKey without = b->typeKeys_[0];
      list.classesWithout.push_back(without);
      for (Behaviour*& other : callers) {
        if (other && other->typeKeys_[0] == without) {
          other->*list.none = true;
          other = nullptr;
        }
      }
      dropped = true;
    }
  }
  list.running = false;
  if (dropped) callers.erase(std::remove(callers.begin(), callers.end(), nullptr), callers.end());
}

bool Scene::classLacksCall(const CallList& list, const Behaviour& b) {
  const auto& without = list.classesWithout;
  return std::find(without.begin(), without.end(), b.typeKeys_[0]) != without.end();
}

void Scene::rejoin(CallList& list, Behaviour& b) {
  b.*list.off = false;
  // Its class may have shown meanwhile that it has no such call.
  if (classLacksCall(list, b)) {
    b.*list.none = true;
    return;
  }
  std::vector<Behaviour*>& callers = list.callers;
  std::size_t place = 0;
  while (place < callers.size() && !(callers[place] && callers[place]->callOrder_ > b.callOrder_)) ++place;
  callers.insert(callers.begin() + static_cast<std::ptrdiff_t>(place), &b);
  if (!list.running) return;
  // Its place comes before the end of the pass's list, those added during
  // the pass being younger; before the one being called, it is passed.
  ++list.end;
  // Take callers numbered 1, 2, 4 and 5, with 3 rejoining at index 2. During the call on 2 (index
  // 1) the position stays, and 3 is called in this pass. During the call on 5 (index 3) it moves
  // to 4, so 5 is not called twice and 3 waits for the next pass.
  if (place <= list.at) ++list.at;
}

void Scene::runFrame() {
  runCalls(frameCalls_, "onFrame", [](Behaviour& b) { b.onFrame(); });
}

void Scene::runAfterMovement() {
  runCalls(afterMovementCalls_, "onAfterMovement", [](Behaviour& b) { b.onAfterMovement(); });
}

void Scene::runHostPause(bool paused) {
  // Behaviours added by these calls lie beyond the count and are not told.
  const std::size_t n = behaviours_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Behaviour* b = behaviours_[i];
    if (b && b->live_ && b->started_) contain(b, "onHostPause", [b, paused] { b->onHostPause(paused); });
  }
}

void Scene::flushDestroyed() {
  // Destroy calls may schedule more destroys.
  while (!toDestroy_.empty()) {
    std::vector<std::weak_ptr<SceneObject>> batch;
    batch.swap(toDestroy_);
    for (auto& weak : batch) {
      if (ObjectPtr o = weak.lock()) {
        if (o->scene_ == this) destroyNow(*o);
      }
    }
  }
  // These lists hold plain pointers, so the destroyed ones must go before the graveyard frees
  // them.
  if (behavioursDirty_) {
    for (auto* list : {&behaviours_, &frameCalls_.callers, &afterMovementCalls_.callers}) {
      list->erase(std::remove_if(list->begin(), list->end(), [](Behaviour* b) { return !b || b->destroyed_; }),
                  list->end());
    }
    pendingFirstFrame_.erase(std::remove_if(pendingFirstFrame_.begin(), pendingFirstFrame_.end(),
                                            [](Behaviour* b) { return !b || b->destroyed_; }),
                             pendingFirstFrame_.end());
    behavioursDirty_ = false;
  }
}

void Scene::destroyAll() {
  // Takes the front root afresh each time, because callbacks may add or remove roots; those they
  // add are destroyed too.
  while (!roots_.empty()) {
    ObjectPtr root = roots_.front();
    if (root->destroyed_) {
      root->detachFromParent();
      continue;
    }
    destroyNow(*root);
  }
  flushDestroyed();
}

}  // namespace engine
