/*
 * Implements the element tree: ownership, visibility, lookup, copying, geometry and component life
 * cycle. Visibility flows downwards: Refresh combines the parent's state with activeSelf_ and the
 * destroyed mark, stores the result in shown_ and fires the hooks on a change. World geometry is
 * not cached but computed through the chain of parents at each call. Destruction has two steps,
 * marking and hiding at once and freeing at the end of the frame, with the shared life_ record
 * linking them.
 */
#include "platform/scene/ViewElement.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "platform/core/Engine.h"

namespace kp {

namespace {

// Counter-clockwise with y up: (1, 0) turned by 90 degrees becomes (0, 1). Zero degrees returns
// the input without rounding.
Vec3 RotateZ(Vec3 v, float degrees) {
  if (degrees == 0.f) return v;
  const float r = degrees * std::numbers::pi_v<float> / 180.f;
  const float c = std::cos(r);
  const float s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

// A zero scale has no inverse; giving 0 keeps infinities and NaN from a zero divisor out of the
// stored geometry.
float SafeDivide(float a, float b) { return b == 0.f ? 0.f : a / b; }

}  // namespace

// Attach sets owner_ before it calls Awake, so a component can rely on this from Awake on.
Engine& Component::GetEngine() const { return owner_->GetEngine(); }

// Visibility is tested at each update, so a hidden element's function pauses and resumes without
// being registered again.
void Component::RunEveryFrame(std::function<void()> fn) {
  updates_.push_back(GetEngine().AddUpdate([this, fn = std::move(fn)] {
    if (owner_->ActiveInHierarchy()) fn();
  }));
}

std::unique_ptr<ViewElement> ViewElement::CreateRoot(Engine& engine, std::string name,
                                                     SceneManager* scenes) {
  return std::unique_ptr<ViewElement>(new ViewElement(engine, scenes, std::move(name), nullptr));
}

ViewElement::ViewElement(Engine& engine, SceneManager* scenes, std::string name, ViewElement* parent)
    : TaskOwner(engine),
      name_(std::move(name)),
      scenes_(scenes),
      parent_(parent),
      life_(std::make_shared<ElementRef::Life>()) {
  // The record is shared with every ElementRef to this element and outlives it, which is how they
  // learn of its end.
  life_->element = this;
  shown_ = parent ? parent->shown_ : true;
}

ViewElement::~ViewElement() {
  // Order matters here. The mark comes first so that hooks cannot start new timed work on this
  // element. It is then hidden while its children and components still exist. Children go before
  // this element's components, and OnDestroy runs in reverse order of attachment while all of
  // those components are still allocated, so one may still use another.
  life_->destroyed = true;
  EndAllTimedWork();
  if (shown_) {
    shown_ = false;
    FireHidden();
  }
  children_.clear();
  for (auto it = components_.rbegin(); it != components_.rend(); ++it) {
    Component* c = it->component.get();
    Guarded("OnDestroy", [c] { c->OnDestroy(); });
  }
  life_->element = nullptr;
  components_.clear();
}

template <class Fn>
void ViewElement::Guarded(const char* where, Fn&& fn) {
  // A hook's failure ends that hook only; the tree stays consistent.
  try {
    fn();
  } catch (const std::exception& e) {
    GetEngine().ReportError(where, e);
  }
}

// --- shown / hidden

void ViewElement::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // Under a hidden parent this only records the wish: shown_ stays false until the parent is
  // shown.
  Refresh(parent_ ? parent_->shown_ : true);
}

void ViewElement::Refresh(bool parentShown) {
  const bool should = parentShown && activeSelf_ && !life_->destroyed;
  if (should != shown_) {
    // Set before the hooks run, so they see the new state and a nested SetActive compares against
    // it.
    shown_ = should;
    if (should)
      FireShown();
    else
      FireHidden();
  }
  // Walks by index because a hook may add children and reallocate the vector. It passes shown_
  // rather than should, since a hook may have changed the state again.
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->Refresh(shown_);
}

void ViewElement::FireShown() {
  // Stops as soon as a hook hides the element again. The enabled_ flag is set before each call, so
  // a nested pass does not repeat OnEnable, and components left untouched get no OnDisable later.
  for (std::size_t i = 0; i < components_.size() && shown_; ++i) {
    Component* c = components_[i].component.get();
    if (c->enabled_) continue;
    c->enabled_ = true;
    Guarded("OnEnable", [c] { c->OnEnable(); });
  }
  if (shown_) Guarded("shown hook", [this] { onShown_.Invoke(); });
}

void ViewElement::FireHidden() {
  for (std::size_t i = 0; i < components_.size() && !shown_; ++i) {
    Component* c = components_[i].component.get();
    if (!c->enabled_) continue;
    c->enabled_ = false;
    Guarded("OnDisable", [c] { c->OnDisable(); });
  }
  if (!shown_) Guarded("hidden hook", [this] { onHidden_.Invoke(); });
}

// --- tree

ViewElement* ViewElement::Child(std::size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

ViewElement& ViewElement::CreateChild(std::string name) {
  children_.push_back(
      std::unique_ptr<ViewElement>(new ViewElement(GetEngine(), scenes_, std::move(name), this)));
  // The reference survives growth of children_, because the vector moves the owning pointers and
  // not the elements.
  return *children_.back();
}

// Needs a parent. Ownership passes to the caller, so dropping the result deletes the element and
// everything below it.
std::unique_ptr<ViewElement> ViewElement::Detach() {
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [this](const auto& c) { return c.get() == this; });
  std::unique_ptr<ViewElement> self = std::move(*it);
  siblings.erase(it);
  parent_ = nullptr;
  return self;
}

void ViewElement::SetParent(ViewElement& newParent, bool keepWorldPosition) {
  if (!parent_) throw std::logic_error("a tree root cannot be moved: " + name_);
  if (&newParent == this || newParent.IsDescendantOf(*this))
    throw std::invalid_argument("an element cannot move below itself: " + name_);
  // World values depend on the old chain of parents, so they are read before the element leaves
  // it.
  const Vec3 worldPosition = Position();
  const float worldRotation = WorldRotationZ();
  const Vec3 worldScale = LossyScale();
  std::unique_ptr<ViewElement> self = Detach();
  parent_ = &newParent;
  newParent.children_.push_back(std::move(self));
  if (keepWorldPosition) {
    // Local values are solved against the new parent: a world scale of 2 under a parent scale of 4
    // gives a local scale of 0.5. Under a parent scaled to 0 it becomes 0, and the old size is
    // lost.
    const Vec3 parentScale = newParent.LossyScale();
    localScale_ = {SafeDivide(worldScale.x, parentScale.x), SafeDivide(worldScale.y, parentScale.y),
                   SafeDivide(worldScale.z, parentScale.z)};
    localEuler_.z = worldRotation - newParent.WorldRotationZ();
    SetPosition(worldPosition);
  }
  SetScenes(newParent.scenes_);
  Refresh(newParent.shown_);
}

void ViewElement::SetScenes(SceneManager* scenes) {
  scenes_ = scenes;
  for (auto& c : children_) c->SetScenes(scenes);
}

std::size_t ViewElement::SiblingIndex() const {
  if (!parent_) return 0;
  auto& siblings = parent_->children_;
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return i;
  return 0;
}

void ViewElement::SetSiblingIndex(std::size_t index) {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  const std::size_t from = SiblingIndex();
  // An index past the end means last. The rotation moves only this element and keeps the order of
  // the others: in A B C D, moving A to 2 gives B C A D, and moving D to 1 gives A D B C.
  index = std::min(index, siblings.size() - 1);
  if (from < index)
    std::rotate(siblings.begin() + from, siblings.begin() + from + 1, siblings.begin() + index + 1);
  else if (from > index)
    std::rotate(siblings.begin() + index, siblings.begin() + from, siblings.begin() + from + 1);
}

void ViewElement::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(parent_->children_.size() - 1);
}

bool ViewElement::IsDescendantOf(const ViewElement& ancestor) const {
  for (const ViewElement* e = parent_; e; e = e->parent_)
    if (e == &ancestor) return true;
  return false;
}

ViewElement& ViewElement::Root() {
  ViewElement* e = this;
  while (e->parent_) e = e->parent_;
  return *e;
}

ViewElement* ViewElement::Find(std::string_view path) const {
  const ViewElement* at = this;
  while (at && !path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    const ViewElement* next = nullptr;
    // Destroyed children stay in the list until the end of the frame; skipping them lets a
    // replacement of the same name be found at once.
    for (auto& c : at->children_)
      if (c->name_ == part && !c->IsDestroyed()) {
        next = c.get();
        break;
      }
    at = next;
  }
  // An empty path never leaves the start, which counts as not found.
  return const_cast<ViewElement*>(at == this ? nullptr : at);
}

// A child's whole subtree is searched before its next sibling, so a deep match in the first child
// wins over a direct child further on.
ViewElement* ViewElement::FindDeep(std::string_view name) const {
  for (auto& c : children_) {
    if (c->IsDestroyed()) continue;
    if (c->name_ == name) return c.get();
    if (ViewElement* e = c->FindDeep(name)) return e;
  }
  return nullptr;
}

// Returns true once fn does, which ends the whole walk. A destroyed element is skipped with its
// subtree. The index loop also reaches children that fn appends on the way.
bool ViewElement::ForEachUntil(const std::function<bool(ViewElement&)>& fn) {
  if (IsDestroyed()) return false;
  if (fn(*this)) return true;
  for (std::size_t i = 0; i < children_.size(); ++i)
    if (children_[i]->ForEachUntil(fn)) return true;
  return false;
}

void ViewElement::ForEach(const std::function<void(ViewElement&)>& fn) {
  ForEachUntil([&](ViewElement& e) {
    fn(e);
    return false;
  });
}

ViewElement* ViewElement::FindWithTag(std::string_view tag, bool onlyShown) {
  ViewElement* found = nullptr;
  ForEachUntil([&](ViewElement& e) {
    if (e.tag_ == tag && (!onlyShown || e.shown_)) found = &e;
    return found != nullptr;
  });
  return found;
}

std::vector<ViewElement*> ViewElement::FindAllWithTag(std::string_view tag, bool onlyShown) {
  std::vector<ViewElement*> found;
  ForEach([&](ViewElement& e) {
    if (e.tag_ == tag && (!onlyShown || e.shown_)) found.push_back(&e);
  });
  return found;
}

// --- destruction and copies

void ViewElement::MarkDestroyed() {
  life_->destroyed = true;
  EndAllTimedWork();
  for (auto& c : children_) c->MarkDestroyed();
}

void ViewElement::Destroy() {
  if (IsDestroyed()) return;
  // The whole subtree is marked before the first hide hook runs, so a hook already sees every
  // element of it as destroyed.
  MarkDestroyed();
  Refresh(false);
  // Holds the life record instead of this: if the element is freed earlier, with its parent or
  // scene, the pointer in it is null and nothing is left to do.
  GetEngine().RunAtEndOfFrame([life = life_] {
    if (life->element) life->element->Free();
  });
}

// For a child, the owning pointer returned by Detach is dropped at once, which deletes this
// element; nothing may touch it afterwards.
void ViewElement::Free() {
  // A root belongs to whoever made it; it only stays marked.
  if (parent_) Detach();
}

void ViewElement::CopyInto(const ViewElement& from, ViewElement& to) {
  to.tag_ = from.tag_;
  to.localPosition_ = from.localPosition_;
  to.localScale_ = from.localScale_;
  to.localEuler_ = from.localEuler_;
  to.size_ = from.size_;
  to.pivot_ = from.pivot_;
  to.anchor_ = from.anchor_;
  to.activeSelf_ = from.activeSelf_;
  // A component whose Clone gives null is left out. Components are attached before the children
  // are copied, so their Awake cannot find the copy's children yet.
  for (auto& a : from.components_)
    if (auto copy = a.component->Clone()) to.Attach(a.type, std::move(copy));
  for (auto& c : from.children_) {
    if (c->IsDestroyed()) continue;
    ViewElement& child = to.CreateChild(c->name_);
    CopyInto(*c, child);
  }
}

ViewElement& ViewElement::Instantiate(const ViewElement& original, ViewElement& parent) {
  // Built apart and hidden, then hung in: the copy's components wake before any is shown, and
  // copying an element into its own subtree cannot recurse into the copy.
  std::unique_ptr<ViewElement> copy(
      new ViewElement(parent.GetEngine(), parent.scenes_, original.name_, nullptr));
  copy->shown_ = false;
  CopyInto(original, *copy);
  copy->parent_ = &parent;
  parent.children_.push_back(std::move(copy));
  ViewElement& placed = *parent.children_.back();
  // Now the enable hooks run, from the top down. A copy that was destroyed by one of its own Awake
  // calls stays hidden, because Refresh checks the mark.
  placed.Refresh(parent.shown_);
  return placed;
}

// --- geometry

Vec3 ViewElement::LocalToWorld(Vec3 local) const {
  // Scale, then rotation, then offset. With scale 2, 90 degrees and position (5, 5), the local
  // point (10, 0) becomes (20, 0), then (0, 20), then (5, 25).
  Vec3 p = localPosition_ + RotateZ(kp::Scale(localScale_, local), localEuler_.z);
  return parent_ ? parent_->LocalToWorld(p) : p;
}

Vec3 ViewElement::WorldToLocal(Vec3 world) const {
  // Undoes LocalToWorld in reverse order, outermost parent first. An axis with scale 0 gives 0 for
  // x and y, while z passes through unchanged.
  Vec3 q = parent_ ? parent_->WorldToLocal(world) : world;
  Vec3 r = RotateZ(q - localPosition_, -localEuler_.z);
  return {SafeDivide(r.x, localScale_.x), SafeDivide(r.y, localScale_.y),
          localScale_.z == 0.f ? r.z : r.z / localScale_.z};
}

Vec3 ViewElement::Position() const {
  return parent_ ? parent_->LocalToWorld(localPosition_) : localPosition_;
}

void ViewElement::SetPosition(Vec3 worldPosition) {
  localPosition_ = parent_ ? parent_->WorldToLocal(worldPosition) : worldPosition;
}

Vec2 ViewElement::AnchoredPosition() const {
  if (!parent_) return localPosition_.xy();
  // The offset is the anchor point seen from the parent's pivot. For a 400 by 200 parent with a
  // centred pivot and anchor (0, 1) it is (-200, 100), so local (-180, 90) reads as (20, -10).
  const Vec2 offset{(anchor_.x - parent_->pivot_.x) * parent_->size_.x,
                    (anchor_.y - parent_->pivot_.y) * parent_->size_.y};
  return localPosition_.xy() - offset;
}

void ViewElement::SetAnchoredPosition(Vec2 p) {
  Vec2 offset;
  if (parent_)
    offset = {(anchor_.x - parent_->pivot_.x) * parent_->size_.x,
              (anchor_.y - parent_->pivot_.y) * parent_->size_.y};
  localPosition_.x = p.x + offset.x;
  localPosition_.y = p.y + offset.y;
}

Vec3 ViewElement::LossyScale() const {
  // A plain product per axis that ignores rotation, so it is only approximate for a rotated child
  // of an unevenly scaled parent.
  return parent_ ? kp::Scale(parent_->LossyScale(), localScale_) : localScale_;
}

float ViewElement::WorldRotationZ() const {
  // Degrees are summed without wrapping: 270 under 180 gives 450.
  return parent_ ? parent_->WorldRotationZ() + localEuler_.z : localEuler_.z;
}

// --- components

void ViewElement::Attach(std::type_index type, std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->owner_ = this;
  raw->enabled_ = false;
  // Owner and list entry are in place before Awake, so it can already reach the element and find
  // this component on it.
  components_.push_back({type, std::move(c)});
  Guarded("Awake", [raw] { raw->Awake(); });
  // Awake may itself have hidden and shown the element, which enables the component through
  // FireShown; the check prevents a second OnEnable.
  if (shown_ && !raw->enabled_) {
    raw->enabled_ = true;
    Guarded("OnEnable", [raw] { raw->OnEnable(); });
  }
}

}  // namespace kp
