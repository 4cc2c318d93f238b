#pragma once
// Components: the parts an object is made of (behaviours, colliders, bodies,
// UI elements, audio sources...). A component belongs to exactly one object.
//
// Copies: every concrete component can clone itself (derive from Cloneable),
// and a component that holds references to objects or components overrides
// remapRefs so that a copied hierarchy points at its own copies.
//
// Type keys: every component class carries the list of its own key and its
// bases' keys (the address of one variable per class), so that
// getComponent<T> and as<T> compare a few pointers instead of asking RTTI.
// A concrete class gets its list from Cloneable; an abstract class that
// others derive from (Collider, Behaviour) declares itself with ComponentKind.
#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/recycled_blocks.h"

namespace engine {

class SceneObject;
class Component;
template <class T>
class Ref;

using TypeKey = const void*;

namespace detail {
template <class T>
struct TypeKeyOf {
  static constexpr char tag = 0;
};
}  // namespace detail

template <class T>
constexpr TypeKey typeKey() {
  return &detail::TypeKeyOf<T>::tag;
}

// Maps the objects and components of a template hierarchy to their copies.
// Pairs are added while the copy is made and sorted at the first find: a
// hierarchy is copied far more often than it holds a reference to remap.
class RefRemap {
 public:
  RefRemap() = default;
  // Room for this many pairs of each kind.
  RefRemap(std::size_t objects, std::size_t components) {
    objects_.reserve(objects);
    components_.reserve(components);
  }
  void add(const SceneObject* from, SceneObject* to) {
    objects_.emplace_back(from, to);
    sorted_ = false;
  }
  void add(const Component* from, Component* to) {
    components_.emplace_back(from, to);
    sorted_ = false;
  }
  SceneObject* find(const SceneObject* from) const {
    sortOnce();
    return lookUp(objects_, from);
  }
  Component* find(const Component* from) const {
    sortOnce();
    return lookUp(components_, from);
  }
  // A reference into the copied hierarchy is pointed at the copy; any other
  // reference is left as it is.
  template <class T>
  void operator()(Ref<T>& ref) const;

 private:
  void sortOnce() const {
    if (sorted_) return;
    byOrigin(objects_);
    byOrigin(components_);
    sorted_ = true;
  }
  template <class T>
  using Pairs = std::vector<std::pair<const T*, T*>, recycled::Allocator<std::pair<const T*, T*>>>;
  template <class T>
  static void byOrigin(Pairs<T>& pairs) {
    std::sort(pairs.begin(), pairs.end(),
              [](const auto& a, const auto& b) { return std::less<const T*>{}(a.first, b.first); });
  }
  template <class T>
  static T* lookUp(const Pairs<T>& pairs, const T* from) {
    auto it = std::lower_bound(pairs.begin(), pairs.end(), from,
                               [](const auto& p, const T* key) { return std::less<const T*>{}(p.first, key); });
    return it != pairs.end() && it->first == from ? it->second : nullptr;
  }

  // Their memory is recycled (recycled_blocks.h): every copy made has one.
  mutable Pairs<SceneObject> objects_;
  mutable Pairs<Component> components_;
  mutable bool sorted_ = true;
};

class Component {
 public:
  // This class's key and its bases' keys, most derived first, ended by nullptr.
  static constexpr std::array<TypeKey, 2> kTypeKeys{typeKey<Component>(), nullptr};
  // The class that kTypeKeys describes: a class that does not declare its own
  // keys (through ComponentKind or Cloneable) inherits its base's here.
  using KeyedClass = Component;

  Component() = default;
  // A copy keeps the settings, not the owner or the lifecycle state.
  Component(const Component& other) : enabled_(other.enabled_) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;
  // Components of every class take their memory from the recycled blocks
  // (recycled_blocks.h): a level's build makes thousands.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;

  SceneObject& object() const { return *object_; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled, on an object active in the hierarchy of a live scene.
  bool isActiveAndEnabled() const { return live_; }

  virtual std::unique_ptr<Component> clone() const = 0;
  virtual void remapRefs(const RefRemap&) {}
  // Whether this component is of the class with this key or derives from it.
  bool isA(TypeKey key) const {
    for (const TypeKey* k = typeKeys_ ? typeKeys_ : classTypeKeys(); *k; ++k) {
      if (*k == key) return true;
    }
    return false;
  }
  // The class name, for log lines.
  std::string typeName() const;

  // Lifecycle calls, made by the engine (see behaviour.h for the contract).
  virtual void onCreated() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

 private:
  friend class SceneObject;
  friend class Scene;
  friend class Runtime;
  virtual const TypeKey* classTypeKeys() const { return kTypeKeys.data(); }

  // classTypeKeys(), kept when the component is attached.
  const TypeKey* typeKeys_ = nullptr;
  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool live_ = false;
  bool destroyed_ = false;
};

namespace detail {
template <class Self, class Base>
constexpr auto prependTypeKey() {
  std::array<TypeKey, Base::kTypeKeys.size() + 1> keys{};
  keys[0] = typeKey<Self>();
  for (std::size_t i = 0; i < Base::kTypeKeys.size(); ++i) keys[i + 1] = Base::kTypeKeys[i];
  return keys;
}
}  // namespace detail

// Declares an abstract component class that others derive from:
// `class Collider : public ComponentKind<Collider>`.
template <class Self, class Base = Component>
class ComponentKind : public Base {
 public:
  static_assert(std::is_base_of_v<Component, Base>, "a component kind derives from a component class");
  static_assert(std::is_same_v<typename Base::KeyedClass, Base>,
                "the base class declares its type keys (ComponentKind or Cloneable)");
  static constexpr auto kTypeKeys = detail::prependTypeKey<Self, Base>();
  using KeyedClass = Self;
  using Base::Base;
};

// Gives a concrete component class its type keys and its clone() through its
// copy constructor.
template <class Derived, class Base = Component>
class Cloneable : public ComponentKind<Derived, Base> {
 public:
  using ComponentKind<Derived, Base>::ComponentKind;
  std::unique_ptr<Component> clone() const override {
    static_assert(alignof(Derived) <= alignof(std::max_align_t),
                  "components take recycled blocks, which are aligned for scalar types only");
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }

 private:
  const TypeKey* classTypeKeys() const override { return ComponentKind<Derived, Base>::kTypeKeys.data(); }
};

// The component as a T, or nullptr when it is not one (or is nullptr).
template <class T>
T* as(Component* component) {
  if constexpr (std::is_same_v<T, Component>) {
    return component;
  } else if constexpr (!std::is_base_of_v<Component, T>) {
    // An interface that is not a component class has no key of its own.
    return dynamic_cast<T*>(component);
  } else {
    static_assert(std::is_same_v<typename T::KeyedClass, T>,
                  "derive the component class through Cloneable or ComponentKind so that it has a type key");
    return component && component->isA(typeKey<T>()) ? static_cast<T*>(component) : nullptr;
  }
}
template <class T>
const T* as(const Component* component) {
  return as<T>(const_cast<Component*>(component));
}

template <class T>
void RefRemap::operator()(Ref<T>& ref) const {
  if (!ref) return;
  if constexpr (std::is_base_of_v<SceneObject, T>) {
    if (SceneObject* copy = find(ref.get())) ref.reset(copy);
  } else {
    if (Component* copy = find(static_cast<const Component*>(ref.get()))) {
      ref.reset(static_cast<T*>(copy));
    }
  }
}

}  // namespace engine
