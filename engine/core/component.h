#pragma once
// Components: the parts an object is made of (behaviours, colliders, bodies,
// UI elements, audio sources...). A component belongs to exactly one object.
//
// Copies: every concrete component can clone itself (derive from Cloneable),
// and a component that holds references to objects or components overrides
// remapRefs so that a copied hierarchy points at its own copies.
#include <memory>
#include <string>
#include <unordered_map>

namespace engine {

class SceneObject;
class Component;
template <class T>
class Ref;

// Maps the objects and components of a template hierarchy to their copies.
class RefRemap {
 public:
  void add(const SceneObject* from, SceneObject* to) { objects_[from] = to; }
  void add(const Component* from, Component* to) { components_[from] = to; }
  SceneObject* find(const SceneObject* from) const {
    auto it = objects_.find(from);
    return it == objects_.end() ? nullptr : it->second;
  }
  Component* find(const Component* from) const {
    auto it = components_.find(from);
    return it == components_.end() ? nullptr : it->second;
  }
  // A reference into the copied hierarchy is pointed at the copy; any other
  // reference is left as it is.
  template <class T>
  void operator()(Ref<T>& ref) const;

 private:
  std::unordered_map<const SceneObject*, SceneObject*> objects_;
  std::unordered_map<const Component*, Component*> components_;
};

class Component {
 public:
  Component() = default;
  // A copy keeps the settings, not the owner or the lifecycle state.
  Component(const Component& other) : enabled_(other.enabled_) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  SceneObject& object() const { return *object_; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled, on an object active in the hierarchy of a live scene.
  bool isActiveAndEnabled() const { return live_; }

  virtual std::unique_ptr<Component> clone() const = 0;
  virtual void remapRefs(const RefRemap&) {}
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
  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool live_ = false;
  bool destroyed_ = false;
};

// Gives a component class its clone() through its copy constructor.
template <class Derived, class Base = Component>
class Cloneable : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Component> clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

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
