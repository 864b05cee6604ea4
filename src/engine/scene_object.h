#pragma once
// Scene objects: a named node with ordered children (child order is drawing
// order), an active flag, a 2D anchored transform, a colour, and components.
// Objects are owned by their parent; destruction is deferred to the end of the
// frame and takes the children and components along.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"

namespace zelmora::engine {

class AppContext;

class SceneObject {
 public:
  SceneObject(AppContext& app, std::string name);
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  AppContext& app() const { return *app_; }
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const LifeToken& life() const { return life_; }

  // Hierarchy. CreateChild appends a child (drawn above its siblings).
  SceneObject* parent() const { return parent_; }
  SceneObject& CreateChild(std::string name);
  // Moves this object under `parent` (last place); null detaches it to the
  // app's scene root.
  void SetParent(SceneObject* parent);
  size_t childCount() const { return children_.size(); }
  SceneObject& child(size_t index) const { return *children_[index]; }
  // "Draw above all others": the last place among the siblings.
  void SetAsLastSibling();
  // "Beneath everything": the first place among the siblings.
  void SetAsFirstSibling();
  void SetSiblingIndex(size_t index);
  size_t siblingIndex() const;
  // Child by name, or by a path of names separated by '/'.
  SceneObject* Find(std::string_view path) const;
  // First descendant (depth first) with this name.
  SceneObject* FindDescendant(std::string_view name) const;
  // Path from the scene root, names joined by '/'.
  std::string path() const;

  // Activity.
  bool activeSelf() const { return active_self_; }
  bool activeInHierarchy() const { return active_in_hierarchy_; }
  void SetActive(bool active);

  // Transform, relative to the parent: the pivot sits at the parent's anchor
  // point plus `position` (y grows downwards, units are logical pixels).
  Vec2 position;
  Vec2 anchor{0.5f, 0.5f};  // in parent size fractions; (0.5, 0.5) is the centre
  Vec2 size{100, 100};
  Vec3 scale{1, 1, 1};
  float rotation = 0;  // degrees, clockwise on screen
  Color color;
  // Does not let taps through to objects drawn beneath it (panels, popups).
  bool blocksInput = false;

  // World transform of the pivot, composed through the parents.
  Vec2 WorldPosition() const;
  Vec2 WorldScale() const;
  float WorldRotation() const;
  float WorldAlpha() const;
  // The `position` that puts this object's pivot at `world` under its current
  // parent (moves aimed at another object's place). A parent scaled to zero
  // has no inverse: the current position is returned.
  Vec2 LocalPositionFor(Vec2 world) const;

  // Components.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    const std::type_info* type = &typeid(T);
    for (const Lookup& lookup : lookups_)
      if (lookup.type == type) return static_cast<T*>(const_cast<void*>(lookup.found));
    T* found = nullptr;
    for (auto& c : components_)
      if ((found = dynamic_cast<T*>(c.get()))) break;
    Remember(type, found);
    return found;
  }
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : children_)
      if (auto* t = child->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& child : children_) child->GetComponentsInChildren<T>(out);
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Removes `component` at the end of the frame (after its OnDisable and
  // OnDestroy); the object and its other components stay. A component may
  // remove itself, also from its own routine.
  void DestroyComponent(Component* component);

  // Destroys this object, its children and components at the end of the frame.
  void Destroy();
  bool destroying() const { return destroying_; }

 private:
  friend class AppContext;
  void Attach(std::unique_ptr<Component> component);
  void UpdateHierarchyActive(bool parent_active);
  void NotifyDestroy();
  void RemoveComponentNow(Component* component);
  std::unique_ptr<SceneObject> DetachFromParent();

  AppContext* app_;
  std::string name_;
  LifeToken life_;
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  // The last GetComponent answers (a T* or null, by T's type_info): the
  // board asks its objects for the same component types every event, and
  // a dynamic_cast that fails walks the type's names. Forgotten whenever
  // the component list changes.
  struct Lookup {
    const std::type_info* type = nullptr;
    const void* found = nullptr;
  };
  void Remember(const std::type_info* type, const void* found) const {
    lookups_[next_lookup_] = {type, found};
    next_lookup_ = (next_lookup_ + 1) % lookups_.size();
  }
  void ForgetLookups() { lookups_ = {}; }
  mutable std::array<Lookup, 2> lookups_{};
  mutable uint8_t next_lookup_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = true;
  bool destroying_ = false;
  bool destroy_notified_ = false;
};

}  // namespace zelmora::engine
