/*
 * Keeps a tree in which each parent owns its children and a child points back with a raw pointer.
 * Moving a node only passes its unique_ptr to another list, so its address stays the same.
 * Activity is pushed down the tree and stored in each node, while world transforms are worked out
 * on demand by recursing up through the parents. NotifyDestroy runs the callbacks of a whole
 * subtree and frees nothing; the destructor calls neither OnDisable nor OnDestroy, so
 * NotifyDestroy has to come first.
 */
#include "engine/scene_object.h"

#include <algorithm>
#include <cmath>

#include "engine/app_context.h"
#include "engine/tweens.h"

namespace zelmora::engine {

SceneObject::SceneObject(AppContext& app, std::string name)
    : app_(&app), name_(std::move(name)), life_(std::make_shared<const char>(0)) {}

SceneObject::~SceneObject() {
  // Children first, then components, so no component outlives its object.
  children_.clear();
  for (auto& c : components_) app_->Forget(c.get());
  ForgetLookups();
  components_.clear();
}

SceneObject& SceneObject::CreateChild(std::string name) {
  auto child = std::make_unique<SceneObject>(*app_, std::move(name));
  child->parent_ = this;
  // Taken over from the parent, so a component added under an inactive parent is not activated by
  // Attach.
  child->active_in_hierarchy_ = active_in_hierarchy_;
  children_.push_back(std::move(child));
  return *children_.back();
}

std::unique_ptr<SceneObject> SceneObject::DetachFromParent() {
  if (!parent_) return nullptr;
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [this](const std::unique_ptr<SceneObject>& c) { return c.get() == this; });
  // Ownership leaves the list before the erase; erasing a slot that still held the pointer would
  // delete this object in the middle of its own method.
  std::unique_ptr<SceneObject> self = std::move(*it);
  siblings.erase(it);
  parent_ = nullptr;
  return self;
}

void SceneObject::SetParent(SceneObject* parent) {
  if (!parent) parent = &app_->scene();
  if (parent == parent_ || parent == this) return;
  for (SceneObject* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  auto self = DetachFromParent();
  if (!self) return;  // roots stay where they are
  parent_ = parent;
  parent->children_.push_back(std::move(self));
  // The new parent may differ in activity from the old one; callbacks run only if the combined
  // state changes.
  UpdateHierarchyActive(parent->active_in_hierarchy_);
}

void SceneObject::SetSiblingIndex(size_t index) {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  const size_t from = siblingIndex();
  // The index is the final place, counted after the object has left its old one. In A B C D,
  // moving A to 2 leaves B C D and then gives B C A D. Larger values are clamped to the last
  // place.
  index = std::min(index, siblings.size() - 1);
  if (from == index) return;
  auto self = std::move(siblings[from]);
  siblings.erase(siblings.begin() + static_cast<long>(from));
  siblings.insert(siblings.begin() + static_cast<long>(index), std::move(self));
}

void SceneObject::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(parent_->children_.size() - 1);
}

void SceneObject::SetAsFirstSibling() {
  SetSiblingIndex(0);
}

size_t SceneObject::siblingIndex() const {
  if (!parent_) return 0;
  const auto& siblings = parent_->children_;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return i;
  return 0;
}

// Takes one name per round and descends one level. Empty parts are skipped, so "a//b" equals "a/b"
// and an empty path returns this object. Among children of the same name the first that is not
// being destroyed wins, with no return to a later one if the rest of the path fails.
SceneObject* SceneObject::Find(std::string_view path) const {
  const SceneObject* node = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) continue;
    const SceneObject* next = nullptr;
    for (const auto& child : node->children_) {
      if (child->name_ == part && !child->destroying_) {
        next = child.get();
        break;
      }
    }
    if (!next) return nullptr;
    node = next;
  }
  return const_cast<SceneObject*>(node);
}

SceneObject* SceneObject::FindDescendant(std::string_view name) const {
  for (const auto& child : children_) {
    if (child->name_ == name && !child->destroying_) return child.get();
    if (auto* found = child->FindDescendant(name)) return found;
  }
  return nullptr;
}

std::string SceneObject::path() const {
  // The world root and its two layers (scene, persistent) are not named.
  if (!parent_ || !parent_->parent_) return "";
  const std::string above = parent_->path();
  return above.empty() ? name_ : above + "/" + name_;
}

void SceneObject::SetActive(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  UpdateHierarchyActive(parent_ ? parent_->active_in_hierarchy_ : true);
}

void SceneObject::UpdateHierarchyActive(bool parent_active) {
  const bool now = parent_active && active_self_;
  // Descendants depend on this node only through this flag, so an unchanged value ends the walk
  // here.
  if (now == active_in_hierarchy_) return;
  active_in_hierarchy_ = now;
  // Components of a component list that changes during the calls are visited
  // by index, so additions are safe.
  // A callback may change activity again; pass on the latest state.
  for (size_t i = 0; i < components_.size(); ++i)
    components_[i]->SetActiveState(active_in_hierarchy_);
  for (size_t i = 0; i < children_.size(); ++i)
    children_[i]->UpdateHierarchyActive(active_in_hierarchy_);
}

Vec2 SceneObject::WorldPosition() const {
  if (!parent_) return position;
  const Vec2 parent_pos = parent_->WorldPosition();
  const Vec2 parent_scale = parent_->WorldScale();
  const float rad = parent_->WorldRotation() * 3.14159265358979f / 180.f;
  // Offset from the parent's centre, before its scale and rotation. With a parent 200 wide,
  // anchor.x 1 and position.x -10, local.x is 0.5 * 200 - 10 = 90; a parent scale of 2 makes it
  // 180.
  const Vec2 local{(anchor.x - 0.5f) * parent_->size.x + position.x,
                   (anchor.y - 0.5f) * parent_->size.y + position.y};
  const Vec2 scaled{local.x * parent_scale.x, local.y * parent_scale.y};
  const float c = std::cos(rad), s = std::sin(rad);
  return {parent_pos.x + scaled.x * c - scaled.y * s, parent_pos.y + scaled.x * s + scaled.y * c};
}

Vec2 SceneObject::LocalPositionFor(Vec2 world) const {
  if (!parent_) return world;
  const Vec2 parent_scale = parent_->WorldScale();
  if (parent_scale.x == 0 || parent_scale.y == 0) return position;
  const float rad = parent_->WorldRotation() * 3.14159265358979f / 180.f;
  const float c = std::cos(rad), s = std::sin(rad);
  // Undoes WorldPosition in reverse order: translation, rotation, scale, then the anchor offset.
  // The example there runs back as 180 / 2 - 100 = -10.
  const Vec2 d = world - parent_->WorldPosition();
  const Vec2 unrotated{d.x * c + d.y * s, -d.x * s + d.y * c};
  return {unrotated.x / parent_scale.x - (anchor.x - 0.5f) * parent_->size.x,
          unrotated.y / parent_scale.y - (anchor.y - 0.5f) * parent_->size.y};
}

Vec2 SceneObject::WorldScale() const {
  Vec2 own{scale.x, scale.y};
  if (!parent_) return own;
  const Vec2 p = parent_->WorldScale();
  return {own.x * p.x, own.y * p.y};
}

float SceneObject::WorldRotation() const {
  return parent_ ? parent_->WorldRotation() + rotation : rotation;
}

float SceneObject::WorldAlpha() const {
  return parent_ ? parent_->WorldAlpha() * color.a : color.a;
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
  Component* c = component.get();
  // Set before SetActiveState, whose callbacks may need the object. The lookups are dropped before
  // it too, as a remembered null for this type would now be wrong.
  c->object_ = this;
  components_.push_back(std::move(component));
  ForgetLookups();
  if (active_in_hierarchy_) c->SetActiveState(true);
}

void SceneObject::Destroy() {
  // Repeated calls queue the object once.
  if (destroying_) return;
  destroying_ = true;
  app_->QueueDestroy(this);
}

void SceneObject::DestroyComponent(Component* component) {
  if (!component) return;
  // Either one may be gone by the end of the frame, for example when the same component was passed
  // twice, so the task holds Refs instead of raw pointers.
  Ref<SceneObject> self(this);
  Ref<Component> target(component);
  app_->scheduler().EndOfFrame([self, target] {
    if (self && target) self->RemoveComponentNow(target.get());
  });
}

void SceneObject::RemoveComponentNow(Component* component) {
  const auto find = [this, component] {
    return std::find_if(
        components_.begin(), components_.end(),
        [component](const std::unique_ptr<Component>& c) { return c.get() == component; });
  };
  // A component that does not belong to this object is left alone, before any callback runs.
  if (find() == components_.end()) return;
  if (component->live_) {
    // Cleared before the call, so code reached from OnDisable already sees the component as not
    // live.
    component->live_ = false;
    component->OnDisable();
  }
  component->StopAllRoutines();
  component->CancelInvoke();
  // OnDestroy is paired with awakening: a component that never awoke gets none.
  if (component->awoken_) component->OnDestroy();
  app_->Forget(component);
  // The callbacks may have added components: look the place up again, and
  // take the component off the list before it is freed.
  const auto it = find();
  std::unique_ptr<Component> owned = std::move(*it);
  components_.erase(it);
  ForgetLookups();
}

void SceneObject::NotifyDestroy() {
  // Makes the callbacks run once per object, even when it is reached both directly and through its
  // parent.
  if (destroy_notified_) return;
  destroy_notified_ = true;
  destroying_ = true;
  // Children finish their callbacks before this object's components start theirs, so a child's
  // OnDestroy can still use its parent.
  for (auto& child : children_) child->NotifyDestroy();
  for (auto& c : components_) {
    if (c->live_) {
      c->live_ = false;
      c->OnDisable();
    }
    c->StopAllRoutines();
    c->CancelInvoke();
    if (c->awoken_) c->OnDestroy();
  }
  // Comes after the callbacks, so tweens they started on this object are ended as well.
  app_->tweens().KillTarget(this);
}

}  // namespace zelmora::engine
