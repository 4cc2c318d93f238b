/*
 * Implements scene objects as a tree: each parent owns its children through shared pointers, and
 * children point back with raw ones. Local position, rotation and scale are the stored truth.
 * World values are computed on demand from the parent's cached values and kept behind validity
 * bits, which the setters clear down the subtree. Structural changes go through setParent, which
 * relinks the object, moves it between scenes, then refreshes transforms and active flags, in that
 * order. Components are synchronised with the scene only while it is live. Copies are built
 * outside any scene and get their references remapped last.
 */
#include "engine/core/object.h"

#include <algorithm>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/recycled_blocks.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"

namespace engine {

ObjectPtr SceneObject::create(std::string name, std::string tag) {
  // One allocation for the object and its count; a local class may use the
  // private constructor.
  struct Made : SceneObject {
    Made(std::string n, std::string t) : SceneObject(std::move(n), std::move(t)) {}
  };
  return std::allocate_shared<Made>(recycled::Allocator<Made>(), std::move(name), std::move(tag));
}

SceneObject::SceneObject(std::string name, std::string tag) : name_(std::move(name)), tag_(std::move(tag)) {}

// Takes only the object's own settings. Parent, children, components, scene and the
// active-in-hierarchy flag are not copied; copyTree fills in what a copy needs of these.
SceneObject::SceneObject(SettingsOf settings)
    : name_(settings.from.name_),
      tag_(settings.from.tag_),
      activeSelf_(settings.from.activeSelf_),
      localPosition_(settings.from.localPosition_),
      localRotation_(settings.from.localRotation_),
      localScale_(settings.from.localScale_) {}

SceneObject::~SceneObject() {
  // Told from the destructor body, while the members still exist and the listener can still read
  // them.
  if (transformListener_) transformListener_->watchedObjectDestroyed(*this);
}

Runtime* SceneObject::runtime() const { return scene_ ? &scene_->runtime() : nullptr; }

void SceneObject::setActive(bool active) {
  if (activeSelf_ == active || destroyed_) return;
  activeSelf_ = active;
  refreshActiveInHierarchy(true);
}

// Recomputes the active flags from this object down. With notify false, or outside a live scene,
// only the flags change and no component is synchronised.
void SceneObject::refreshActiveInHierarchy(bool notify) {
  // First every flag of the subtree, then the calls, so that a callback sees
  // the whole subtree in its new state. The lists take recycled blocks: the
  // cleaner deactivates a piece of the track every few steps.
  using Objects = std::vector<SceneObject*, recycled::Allocator<SceneObject*>>;
  Objects changed;
  Objects stack{this};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    // Reads the parent's flag, so a parent must be settled before its children; the stack ensures
    // it by pushing children only after their parent is done.
    bool now = o->activeSelf_ && (!o->parent_ || o->parent_->activeInHierarchy_);
    // A descendant whose flag stays the same ends the walk there, since everything below depends
    // on that flag. The starting object is exempt, so its children are checked even when its own
    // flag stands.
    if (now == o->activeInHierarchy_ && o != this) continue;
    if (now != o->activeInHierarchy_) changed.push_back(o);
    o->activeInHierarchy_ = now;
    // Pushed in reverse so that siblings are popped in their list order.
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
  }
  if (!notify || !scene_ || !scene_->isLive()) return;
  // `changed` is in pre-order: parents before children.
  for (SceneObject* o : changed) {
    if (o->destroyed_) continue;
    for (auto& c : o->components_) scene_->syncComponent(*c);
  }
}

SceneObject& SceneObject::child(long long index) const {
  // The message is made only for a bad index, so that a read costs no string.
  if (index >= 0 && static_cast<std::size_t>(index) < children_.size())
    return *children_[static_cast<std::size_t>(index)];
  return *at(children_, index, "child of " + name_);
}

// A linear search among the parent's children, or among the scene's roots. It also gives 0 for an
// object that is in neither list, so 0 does not prove a first place.
std::size_t SceneObject::siblingIndex() const {
  const ObjectList* list = parent_ ? &parent_->children_ : (scene_ ? &scene_->roots_ : nullptr);
  if (!list) return 0;
  for (std::size_t i = 0; i < list->size(); ++i) {
    if ((*list)[i].get() == this) return i;
  }
  return 0;
}

std::string SceneObject::path() const {
  std::string p = name_;
  for (const SceneObject* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
  return p;
}

// Depth first, without testing this object itself: with children A (holding X) and X, the X inside
// A is found before the direct child.
SceneObject* SceneObject::findChild(std::string_view name) const {
  for (auto& c : children_) {
    if (c->name_ == name) return c.get();
    if (SceneObject* found = c->findChild(name)) return found;
  }
  return nullptr;
}

// Unlinks the object from its parent or the scene's roots but leaves scene_ as it was; setParent
// settles the scene afterwards.
void SceneObject::detachFromParent() {
  if (parent_) markTransformChanged(Change::Parent);
  ObjectList* list = parent_ ? &parent_->children_ : (scene_ ? &scene_->roots_ : nullptr);
  if (list) {
    auto it = std::find_if(list->begin(), list->end(), [this](const ObjectPtr& p) { return p.get() == this; });
    if (it != list->end()) {
      // The list may hold the last owner: keep this object alive to the end.
      ObjectPtr keep = std::move(*it);
      list->erase(it);
      // Cleared before this return, because keep is released on the way out and may delete the
      // object: no member may be touched after that.
      parent_ = nullptr;
      return;
    }
  }
  parent_ = nullptr;
}

void SceneObject::setParent(SceneObject* parent, bool keepWorldPose) {
  if (parent == parent_ || destroyed_) return;
  // Walks up from the new parent; meeting this object there would close a loop, and the upward
  // walks over parent_ would never end.
  for (SceneObject* p = parent; p; p = p->parent_) {
    if (p == this) {
      debug::error("setParent: " + path() + " cannot become a child of its own descendant " + parent->path());
      return;
    }
  }
  Vec3 worldPosition(0.0f), worldScale(1.0f);
  Quat worldRotation(1.0f, 0.0f, 0.0f, 0.0f);
  // The world pose has to be read while the old parent is still linked; after the detach it would
  // be computed from other ancestors.
  if (keepWorldPose) {
    worldPosition = position();
    worldRotation = rotation();
    worldScale = lossyScale();
  }
  // Between leaving the old list and joining the new one, no list owns the object; this reference
  // keeps it alive.
  ObjectPtr self = shared_from_this();
  Scene* oldScene = scene_;
  detachFromParent();
  // Without a parent the object becomes a root of the scene it was in; with one it follows the
  // parent's scene, which may be none.
  Scene* newScene = parent ? parent->scene_ : oldScene;
  if (parent) {
    parent_ = parent;
    parent->children_.push_back(self);
  } else if (newScene) {
    newScene->roots_.push_back(self);
  } else {
    debug::warning("setParent: " + name_ + " left its parent outside any scene and is dropped");
  }
  if (newScene != oldScene) {
    if (oldScene) leaveScene();
    if (newScene) enterScene(newScene);
  }
  if (keepWorldPose) {
    setPosition(worldPosition);
    setRotation(worldRotation);
    const Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3(1.0f);
    Vec3 local = worldScale;
    // Undoes the new parent's scale per axis: world scale 2 under a parent scale of 4 gives local
    // 0.5. A parent axis of 0 cannot be divided out, so that axis becomes 0.
    for (int i = 0; i < 3; ++i) local[i] = parentScale[i] != 0.0f ? worldScale[i] / parentScale[i] : 0.0f;
    setLocalScale(local);
  }
  // Needed even when the pose was just set: only a Parent change raises the hierarchy version
  // through the whole subtree, and detaching a former root marks nothing.
  markTransformChanged(Change::Parent);
  refreshActiveInHierarchy(true);
  // The refresh above reports only objects whose active flag changed; a tree that enters a live
  // scene with its flags unchanged is handed over here.
  if (newScene != oldScene && newScene && newScene->isLive()) newScene->syncLifecycle(*this);
}

// Registers behaviours parents first. It does not take them off a previous scene's lists, so
// leaveScene has to run before it.
void SceneObject::enterScene(Scene* scene) {
  scene_ = scene;
  for (auto& c : components_) {
    if (auto* b = as<Behaviour>(c.get())) scene->registerBehaviour(*b);
  }
  for (auto& child : children_) child->enterScene(scene);
}

void SceneObject::leaveScene() {
  if (scene_) {
    for (auto& c : components_) {
      if (auto* b = as<Behaviour>(c.get())) {
        for (auto* list : {&scene_->behaviours_, &scene_->frameCalls_.callers, &scene_->afterMovementCalls_.callers}) {
          // Entries are nulled, not erased, so positions in these lists hold even if one is being
          // walked; whoever walks them must expect null.
          std::replace(list->begin(), list->end(), b, static_cast<Behaviour*>(nullptr));
        }
        auto& pending = scene_->pendingFirstFrame_;
        std::replace(pending.begin(), pending.end(), b, static_cast<Behaviour*>(nullptr));
        b->pendingFirstFrame_ = false;
      }
    }
  }
  scene_ = nullptr;
  for (auto& child : children_) child->leaveScene();
}

// Records a change of this object's own transform. `kept` names the cached world values that
// remain right. Children always lose theirs: even a turn here moves them, so they are told Move.
void SceneObject::markTransformChanged(Change change, unsigned char kept) {
  ++transformVersion_;
  if (change != Change::Turn) ++originVersion_;
  if (change == Change::Parent) ++hierarchyVersion_;
  worldValid_ &= kept;
  tellListener();
  // A turn leaves the origin's version as it was, and a world value kept
  // stays valid: unread only if it was (or, after a move, with nothing kept).
  if (change != Change::Turn && worldValid_ == 0) unread_ |= kOwnUnread;
  // Skips the descent when everything below is already marked and unread. Moving a root twice with
  // no read between walks the subtree once; versions and listeners below therefore react once, not
  // per move.
  if (change == Change::Parent || !(unread_ & kBelowUnread)) {
    const Change below = change == Change::Parent ? Change::Parent : Change::Move;
    for (auto& c : children_) c->markChangeAbove(below);
  }
  unread_ |= kBelowUnread;
}

void SceneObject::markChangeAbove(Change change) {
  // A new parent is told everywhere: the hierarchy versions change with it.
  if (change == Change::Parent) {
    ++hierarchyVersion_;
  } else if (unread_ == (kOwnUnread | kBelowUnread)) {
    // Both bits set means this object and its subtree have been invalidated and not read since, so
    // there is nothing left to invalidate.
    return;
  }
  if (change == Change::Parent || !(unread_ & kOwnUnread)) {
    ++transformVersion_;
    ++originVersion_;
    worldValid_ = 0;
    tellListener();
  }
  if (change == Change::Parent || !(unread_ & kBelowUnread)) {
    for (auto& c : children_) c->markChangeAbove(change);
  }
  unread_ = kOwnUnread | kBelowUnread;
}

// Called once a world value has been read: the next change above must reach this object again, so
// the ancestors may no longer skip their descent.
void SceneObject::clearUnread() const {
  unread_ &= ~kOwnUnread;
  if (parent_) parent_->clearUnreadBelow();
}

void SceneObject::clearUnreadBelow() const {
  // Stops at the first ancestor whose bit is clear: a set bit implies set bits on all descendants,
  // so those above are clear too.
  for (const SceneObject* o = this; o && (o->unread_ & kBelowUnread); o = o->parent_) o->unread_ &= ~kBelowUnread;
}

// Each setter keeps the object's own world values that do not depend on
// what it sets: its world position is the parent's matrix applied to its
// local position, its rotation and scale the parent's times its own.
void SceneObject::setLocalPosition(const Vec3& p) {
  localPosition_ = p;
  markTransformChanged(Change::Move, kWorldRotation | kInverseRotation | kLossyScale);
}
void SceneObject::setLocalRotation(const Quat& r) {
  localRotation_ = r;
  // Marked as Turn because the object's own origin stays put. The inverse rotation is dropped
  // along with the rotation.
  markTransformChanged(Change::Turn, kWorldPosition | kLossyScale);
}
void SceneObject::setLocalPose(const Vec3& p, const Quat& r) {
  localPosition_ = p;
  localRotation_ = r;
  markTransformChanged(Change::Move, kLossyScale);
}
void SceneObject::setLocalScale(const Vec3& s) {
  localScale_ = s;
  // Scaling leaves the origin in place as well, hence Turn, and both rotations stay valid.
  markTransformChanged(Change::Turn, kWorldPosition | kWorldRotation | kInverseRotation);
}

Mat4 SceneObject::localMatrix() const {
  // Translation times rotation times scale, written out: the rotation's
  // columns scaled, the position last.
  const glm::mat3 r = glm::mat3_cast(localRotation_);
  return Mat4(Vec4(r[0] * localScale_.x, 0.0f), Vec4(r[1] * localScale_.y, 0.0f), Vec4(r[2] * localScale_.z, 0.0f),
              Vec4(localPosition_, 1.0f));
}

const Mat4& SceneObject::computeWorldMatrix() const {
  worldMatrix_ = parent_ ? affineProduct(parent_->cachedWorldMatrix(), localMatrix()) : localMatrix();
  worldValid_ |= kWorldMatrix;
  noteRead();
  return worldMatrix_;
}

const Mat4& SceneObject::worldInverse() const {
  if (!(worldValid_ & kWorldInverse)) {
    worldInverse_ = glm::inverse(cachedWorldMatrix());
    worldValid_ |= kWorldInverse;
  }
  return worldInverse_;
}

// Requires a parent, which is used unchecked, as do computeRotation and computeLossyScale.
const Vec3& SceneObject::computePosition() const {
  worldPosition_ = transformPoint(parent_->cachedWorldMatrix(), localPosition_);
  worldValid_ |= kWorldPosition;
  noteRead();
  return worldPosition_;
}

void SceneObject::setPosition(const Vec3& world) {
  if (!parent_) {
    setLocalPosition(world);
    return;
  }
  // The 1 in the fourth component makes the translation count: under an unrotated parent at x = 10
  // with scale 2, world x = 14 becomes local (14 - 10) / 2 = 2.
  setLocalPosition(Vec3(parent_->worldInverse() * Vec4(world, 1.0f)));
}

const Quat& SceneObject::computeRotation() const {
  worldRotation_ = parent_->cachedRotation() * localRotation_;
  worldValid_ |= kWorldRotation;
  noteRead();
  return worldRotation_;
}

const Quat& SceneObject::inverseRotation() const {
  if (!(worldValid_ & kInverseRotation)) {
    inverseRotation_ = glm::inverse(cachedRotation());
    worldValid_ |= kInverseRotation;
    noteRead();
  }
  return inverseRotation_;
}

void SceneObject::setRotation(const Quat& world) {
  // World rotation is parent times local, so the parent's inverse goes on the left. Under a parent
  // turned 30 degrees about y, a world turn of 90 becomes a local 60.
  setLocalRotation(parent_ ? parent_->inverseRotation() * world : world);
}

// Sets both parts through one setLocalPose, so the subtree is marked once instead of twice.
void SceneObject::setPose(const Vec3& world, const Quat& worldRotation) {
  if (!parent_) {
    setLocalPose(world, worldRotation);
    return;
  }
  setLocalPose(Vec3(parent_->worldInverse() * Vec4(world, 1.0f)), parent_->inverseRotation() * worldRotation);
}

const Vec3& SceneObject::computeLossyScale() const {
  // Multiplied per axis, ignoring any rotation between the two: (2, 1, 1) over (1, 3, 1) gives (2,
  // 3, 1).
  lossyScale_ = parent_->lossyScale() * localScale_;
  worldValid_ |= kLossyScale;
  noteRead();
  return lossyScale_;
}

void SceneObject::attach(std::unique_ptr<Component> component) {
  // The reference is taken before the move below empties the pointer; the component itself stays
  // where it is in memory.
  Component& c = *component;
  c.object_ = this;
  c.typeKeys_ = c.classTypeKeys();
  components_.push_back(std::move(component));
  if (!scene_) return;
  if (auto* b = as<Behaviour>(&c)) scene_->registerBehaviour(*b);
  // Comes after the registration and with the owner set, since in a live scene lifecycle calls can
  // run before attach returns.
  if (scene_->isLive()) scene_->syncComponent(c);
}

void SceneObject::destroy() {
  if (destroyed_) return;
  if (scene_) {
    scene_->scheduleDestroy(shared_from_this());
  } else {
    // Outside a scene no frame end is awaited: the parent just lets go, and the object lives on
    // while someone else owns it.
    detachFromParent();
  }
}

void SceneObject::destroyImmediate() {
  if (destroyed_) return;
  if (scene_) {
    scene_->destroyNow(*this);
  } else {
    // Set before the detach, which may release the last owner and delete this object.
    destroyed_ = true;
    detachFromParent();
  }
}

ObjectPtr SceneObject::copyTree(const SceneObject& from, SceneObject* parent, RefRemap& remap,
                                std::vector<SceneObject*, recycled::Allocator<SceneObject*>>& made) {
  // A copy is outside any scene, where nothing watches it and no callback
  // runs: its flags, links and transform are set as they are.
  struct Made : SceneObject {
    explicit Made(const SceneObject& from) : SceneObject(SettingsOf{from}) {}
  };
  ObjectPtr to = std::allocate_shared<Made>(recycled::Allocator<Made>(), from);
  SceneObject& o = *to;
  // Worked out from the copy's own parent, not the original's: an object inactive only because of
  // its parent gives an active copy when it is the root.
  o.activeInHierarchy_ = from.activeSelf_ && (!parent || parent->activeInHierarchy_);
  o.parent_ = parent;
  remap.add(&from, &o);
  made.push_back(&o);
  o.components_.reserve(from.components_.size());
  for (auto& c : from.components_) {
    std::unique_ptr<Component> copy = c->clone();
    remap.add(c.get(), copy.get());
    // What attach() would do outside a scene; the copy is of the same class.
    copy->object_ = &o;
    copy->typeKeys_ = c->typeKeys_;
    o.components_.push_back(std::move(copy));
  }
  o.children_.reserve(from.children_.size());
  for (auto& child : from.children_) o.children_.push_back(copyTree(*child, &o, remap, made));
  return to;
}

namespace {
// Adds to the counters, so the caller starts them at zero.
void countTree(const SceneObject& root, std::size_t& objects, std::size_t& components) {
  ++objects;
  components += root.components().size();
  for (auto& child : root.children()) countTree(*child, objects, components);
}
}  // namespace

// Returns a root with no parent or scene, owned by the caller alone.
ObjectPtr SceneObject::cloneHierarchy() const {
  // Sized once for the whole hierarchy: a wall segment has dozens of parts.
  std::size_t objects = 0, components = 0;
  countTree(*this, objects, components);
  RefRemap remap(objects, components);
  std::vector<SceneObject*, recycled::Allocator<SceneObject*>> made;
  made.reserve(objects);
  ObjectPtr root = copyTree(*this, nullptr, remap, made);
  // A second pass, because a component may refer to an object that is copied after it; only now is
  // every pair in the map.
  for (SceneObject* o : made) {
    for (auto& c : o->components_) c->remapRefs(remap);
  }
  return root;
}

}  // namespace engine
