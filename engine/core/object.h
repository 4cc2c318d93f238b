#pragma once
// Scene objects: a name, a tag, an active flag, a place in a hierarchy, a
// transform and a list of components.
//
// Ownership: a scene owns its root objects, an object owns its children and
// its components. Objects are held by shared pointers so that references can
// be weak: a `Ref` to a destroyed object or to one of its components reads as
// missing instead of dangling.
//
// Active state: an object is active in the hierarchy when it and every
// ancestor are active. Only components of objects active in the hierarchy of
// a live scene receive engine calls (see behaviour.h).
//
// Transform: an object stores its local position, rotation and scale; its
// world values (and the inverses its children's world setters use) are
// worked out when read and kept until a change here or above. A change
// reaches the objects below it (new versions, cleared values, listeners
// told) only as far as the change before it has not already gone with
// nothing read since: a pedestrian who walks and turns every frame out of
// sight pays for his own object, not for each of his body parts.
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/math.h"
#include "engine/core/recycled_blocks.h"

namespace engine {

class Component;
class RefRemap;
class Scene;
class Runtime;
class SceneObject;

using ObjectPtr = std::shared_ptr<SceneObject>;
// The lists of an object's children and components (and of a scene's roots)
// take their memory from the recycled blocks, as the objects do.
using ObjectList = std::vector<ObjectPtr, recycled::Allocator<ObjectPtr>>;
using ComponentList = std::vector<std::unique_ptr<Component>, recycled::Allocator<std::unique_ptr<Component>>>;

// What a system that mirrors world poses (the physics world) hears of the
// objects it watches, so that it need not look at every one of them each
// step. A watched object tells its listener of the first change of its world
// pose (see transformVersion) after each SceneObject::transformNoted(), and
// of its own end.
class TransformListener {
 public:
  virtual void transformChanged(SceneObject& object) = 0;
  virtual void watchedObjectDestroyed(SceneObject& object) = 0;

 protected:
  ~TransformListener() = default;
};

class SceneObject : public std::enable_shared_from_this<SceneObject> {
 public:
  // Objects are made through create(); they start active, at the origin,
  // outside any scene (a template) until they are added to one.
  static ObjectPtr create(std::string name = "Object", std::string tag = "Untagged");
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  // --- hierarchy ---
  SceneObject* parent() const { return parent_; }
  std::size_t childCount() const { return children_.size(); }
  // Child by index, checked: IndexOutOfRange past the end.
  SceneObject& child(long long index) const;
  const ObjectList& children() const { return children_; }
  // Moves this object under `parent` (nullptr: to the root of its scene). With
  // keepWorldPose the world position, rotation and scale stay where they are;
  // otherwise the local values stay and the world pose follows the new parent.
  void setParent(SceneObject* parent, bool keepWorldPose = true);
  // Index among the parent's children (or among the scene's roots).
  std::size_t siblingIndex() const;
  // Names from the root joined by "/".
  std::string path() const;
  // The first descendant (depth first) with this name, or nullptr.
  SceneObject* findChild(std::string_view name) const;

  Scene* scene() const { return scene_; }
  // The runtime of the scene this object lives in, or nullptr for a template.
  Runtime* runtime() const;
  bool isDestroyed() const { return destroyed_; }

  // --- transform ---
  const Vec3& localPosition() const { return localPosition_; }
  void setLocalPosition(const Vec3& p);
  const Quat& localRotation() const { return localRotation_; }
  void setLocalRotation(const Quat& r);
  // Both at once: the subtree below and the listener hear of one change.
  void setLocalPose(const Vec3& p, const Quat& r);
  const Vec3& localScale() const { return localScale_; }
  void setLocalScale(const Vec3& s);

  Vec3 position() const {
    if (!parent_) return localPosition_;
    return worldValid_ & kWorldPosition ? worldPosition_ : computePosition();
  }
  void setPosition(const Vec3& world);
  Quat rotation() const { return cachedRotation(); }
  void setRotation(const Quat& world);
  // World position and rotation at once: one change, as setLocalPose.
  void setPose(const Vec3& world, const Quat& worldRotation);
  Vec3 eulerAngles() const { return toEulerDegrees(rotation()); }
  void setEulerAngles(const Vec3& degrees) { setRotation(fromEulerDegrees(degrees)); }
  // Product of the scales from the root down; exact without rotated non-uniform parents.
  Vec3 lossyScale() const {
    if (!parent_) return localScale_;
    return worldValid_ & kLossyScale ? lossyScale_ : computeLossyScale();
  }
  Mat4 localMatrix() const;
  Mat4 worldMatrix() const { return cachedWorldMatrix(); }
  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
  // Changes whenever this object's world pose may have changed (its own local
  // transform, an ancestor's, or its parent): a read after such a change
  // gives a value that no read gave before, so that systems that mirror
  // transforms (physics) notice moves made by game code by comparing. Changes
  // with no read between them may show as one.
  unsigned transformVersion() const {
    noteRead();
    return transformVersion_;
  }
  // Changes like transformVersion, except when the object itself only turns
  // or changes scale: the world position of its origin stays then.
  unsigned originVersion() const {
    noteRead();
    return originVersion_;
  }
  // Changes whenever this object or an ancestor moves to another parent.
  unsigned hierarchyVersion() const { return hierarchyVersion_; }
  // The one listener told of this object's changes (see TransformListener),
  // or nullptr; a new listener hears of the next change.
  TransformListener* transformListener() const { return transformListener_; }
  void setTransformListener(TransformListener* listener) {
    transformListener_ = listener;
    transformNoticed_ = false;
    noteRead();
  }
  // Whether the listener was told of a change it has not noted yet, and the
  // note that lets the next change be told.
  bool transformNoticed() const { return transformNoticed_; }
  void transformNoted() {
    transformNoticed_ = false;
    noteRead();
  }

  // --- components ---
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    attach(std::move(component));
    return ref;
  }
  // Adds a component made elsewhere (a clone).
  Component& addComponent(std::unique_ptr<Component> component) {
    Component& ref = *component;
    attach(std::move(component));
    return ref;
  }
  template <class T>
  T* getComponent() const {
    for (auto& c : components_) {
      if (T* t = as<T>(c.get())) return t;
    }
    return nullptr;
  }
  // Components of type T on this object and its descendants, depth first;
  // with includeInactive false only those on objects active in the hierarchy.
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collect<T>(out, includeInactive);
    return out;
  }
  // The first T on this object or its nearest ancestor that has one.
  template <class T>
  T* getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_) {
      if (T* t = o->getComponent<T>()) return t;
    }
    return nullptr;
  }
  const ComponentList& components() const { return components_; }

  // Destroys the object and its descendants at the end of the current frame.
  void destroy();
  // Destroys them now, within the call.
  void destroyImmediate();

  // Deep copy of this hierarchy with all its components, outside any scene.
  // References inside the copied hierarchy point at the copies.
  ObjectPtr cloneHierarchy() const;

 private:
  friend class Scene;
  friend class Runtime;
  explicit SceneObject(std::string name, std::string tag);
  // A copy of `from`'s own settings (name, tag, active flag, local
  // transform), without its components, children or links.
  struct SettingsOf {
    const SceneObject& from;
  };
  explicit SceneObject(SettingsOf settings);
  void attach(std::unique_ptr<Component> component);
  static ObjectPtr copyTree(const SceneObject& from, SceneObject* parent, RefRemap& remap,
                            std::vector<SceneObject*, recycled::Allocator<SceneObject*>>& made);
  // What changed: the object's own turn or scale, a move of its origin, or
  // its parent (each includes the ones before it); the subtree below moves.
  // `kept`: the object's own world values (WorldValue) that stay valid.
  enum class Change { Turn, Move, Parent };
  void markTransformChanged(Change change, unsigned char kept = 0);
  // The same for an object below the one that changed (a Move or a Parent).
  void markChangeAbove(Change change);
  void tellListener() {
    if (transformListener_ && !transformNoticed_) {
      transformNoticed_ = true;
      transformListener_->transformChanged(*this);
    }
  }
  // See unread_.
  void noteRead() const {
    if (unread_ & kOwnUnread) clearUnread();
  }
  void clearUnread() const;
  void clearUnreadBelow() const;
  // World values from their caches; each compute fills one.
  const Mat4& cachedWorldMatrix() const { return worldValid_ & kWorldMatrix ? worldMatrix_ : computeWorldMatrix(); }
  const Quat& cachedRotation() const {
    if (!parent_) return localRotation_;
    return worldValid_ & kWorldRotation ? worldRotation_ : computeRotation();
  }
  const Mat4& computeWorldMatrix() const;
  const Quat& computeRotation() const;
  const Vec3& computePosition() const;
  const Vec3& computeLossyScale() const;
  // The inverses of the world matrix and rotation, for the world-to-local
  // conversions of the children.
  const Mat4& worldInverse() const;
  const Quat& inverseRotation() const;
  void refreshActiveInHierarchy(bool notify);
  void enterScene(Scene* scene);
  void leaveScene();
  void detachFromParent();
  template <class T>
  void collect(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_) {
      if (T* t = as<T>(c.get())) out.push_back(t);
    }
    for (auto& child : children_) child->collect(out, includeInactive);
  }

  std::string name_;
  std::string tag_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyed_ = false;
  SceneObject* parent_ = nullptr;
  Scene* scene_ = nullptr;
  ObjectList children_;
  ComponentList components_;
  Vec3 localPosition_{0.0f};
  Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 localScale_{1.0f};
  unsigned transformVersion_ = 0;
  unsigned originVersion_ = 0;
  unsigned hierarchyVersion_ = 0;
  TransformListener* transformListener_ = nullptr;
  bool transformNoticed_ = false;
  // World values as last computed, each valid until the next transform change
  // here or above (markTransformChanged clears the flags down the subtree;
  // a setter keeps those of the object itself that do not depend on what it
  // sets).
  enum WorldValue : unsigned char {
    kWorldMatrix = 1,
    kWorldRotation = 2,
    kLossyScale = 4,
    kWorldInverse = 8,
    kWorldPosition = 16,
    kInverseRotation = 32
  };
  mutable unsigned char worldValid_ = 0;
  // A change passed down the subtree that nothing has read yet: the next
  // change stops where it finds one, so that an object that moves every
  // frame while nothing looks at the objects below it (a pedestrian out of
  // sight) costs what it changes, not the size of its subtree.
  //   kOwnUnread: since this object's versions or world values were last
  //     read, or its listener last noted, its versions have changed, its
  //     world values were cleared and its listener was told.
  //   kBelowUnread: every object below it is kOwnUnread and kBelowUnread.
  // A read clears kOwnUnread here and kBelowUnread up the chain.
  enum Unread : unsigned char { kOwnUnread = 1, kBelowUnread = 2 };
  mutable unsigned char unread_ = 0;
  // Each is read only once its worldValid_ flag is set: left unset at the
  // making, which a level's build does for thousands of objects.
  mutable Mat4 worldMatrix_;
  mutable Mat4 worldInverse_;
  mutable Quat worldRotation_;
  mutable Quat inverseRotation_;
  mutable Vec3 worldPosition_;
  mutable Vec3 lossyScale_;
};

// A weak reference to a scene object or to a component of one: empty, live,
// or gone with its object. Dereferencing an empty or gone reference throws
// MissingReference, which the engine's containment logs.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { reset(target); }
  Ref(T& target) { reset(&target); }
  Ref(const ObjectPtr& object) requires std::is_same_v<T, SceneObject> { reset(object.get()); }

  void reset(T* target = nullptr);
  // The target, or nullptr when empty or gone.
  T* get() const { return owner_.expired() || ownerRaw_->isDestroyed() ? nullptr : target_; }
  explicit operator bool() const { return get() != nullptr; }
  T& operator*() const { return checked(); }
  T* operator->() const { return &checked(); }
  T& checked() const {
    T* t = get();
    if (!t) throw MissingReference(typeid(T).name());
    return *t;
  }
  SceneObject* owner() const { return owner_.expired() || ownerRaw_->isDestroyed() ? nullptr : ownerRaw_; }
  bool operator==(const Ref& other) const { return get() == other.get(); }

 private:
  std::weak_ptr<SceneObject> owner_;
  SceneObject* ownerRaw_ = nullptr;
  T* target_ = nullptr;
};

}  // namespace engine

#include "engine/core/component.h"

namespace engine {
template <class T>
void Ref<T>::reset(T* target) {
  target_ = target;
  if (!target) {
    owner_.reset();
    ownerRaw_ = nullptr;
    return;
  }
  if constexpr (std::is_base_of_v<SceneObject, T>) {
    ownerRaw_ = target;
  } else {
    ownerRaw_ = &target->object();
  }
  owner_ = ownerRaw_->weak_from_this();
}
}  // namespace engine
