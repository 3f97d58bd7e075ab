#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/TaskOwner.h"
#include "platform/core/Vec.h"
#include "platform/scene/Component.h"
#include "platform/scene/ElementRef.h"

namespace kp {

class Engine;
class SceneManager;

// One node of a scene's view tree. The parent owns its children; a scene owns its root; code
// elsewhere holds plain pointers (or ElementRef) into the tree of its own scene. Destroy() makes
// the element inactive and ends its tasks and tweens at once, and frees it at the end of the
// frame, so it is safe while iterating. Nothing is deleted by hand.
//
// Geometry (canvas units, y up): localPosition is relative to the parent's pivot; the anchored
// position is the position relative to the anchor point in the parent's rect
// (anchor (0.5, 0.5) = the parent's centre; with the default pivots it equals localPosition's
// x and y). World values combine the parents' positions, z rotations and scales. Euler x and y
// rotations are kept for the renderer (card flips) and do not move children.
// Draw order: a parent, then its children in order.
class ViewElement : public TaskOwner {
 public:
  // A tree root of nobody's scene (tests, the scene manager's roots).
  static std::unique_ptr<ViewElement> CreateRoot(Engine& engine, std::string name,
                                                 SceneManager* scenes = nullptr);
  ~ViewElement() override;

  // --- identity
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  ElementRef Ref() const { return ElementRef(life_); }
  SceneManager* Scenes() const { return scenes_; }

  // --- shown / hidden
  void SetActive(bool active);
  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return shown_; }
  // Hooks run when the element becomes shown / hidden in the hierarchy.
  Event<>& OnShown() { return onShown_; }
  Event<>& OnHidden() { return onHidden_; }

  // --- tree
  ViewElement* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<ViewElement>>& Children() const { return children_; }
  std::size_t ChildCount() const { return children_.size(); }
  ViewElement* Child(std::size_t index) const;
  ViewElement& CreateChild(std::string name);
  // Moves the element under newParent (last in draw order). With keepWorldPosition the world
  // position, rotation and scale stay as they were.
  void SetParent(ViewElement& newParent, bool keepWorldPosition = false);
  std::size_t SiblingIndex() const;
  void SetSiblingIndex(std::size_t index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsDescendantOf(const ViewElement& ancestor) const;
  ViewElement& Root();

  // "a/b/c": a child named a, its child b, its child c (hidden ones too). Null when absent.
  ViewElement* Find(std::string_view path) const;
  // First element of that name anywhere below (depth first).
  ViewElement* FindDeep(std::string_view name) const;
  // Elements below (this one included) with the tag; onlyShown skips hidden ones.
  ViewElement* FindWithTag(std::string_view tag, bool onlyShown = true);
  std::vector<ViewElement*> FindAllWithTag(std::string_view tag, bool onlyShown = true);
  // Calls fn for this element and every element below it, in draw order.
  void ForEach(const std::function<void(ViewElement&)>& fn);

  void Destroy();
  bool IsDestroyed() const { return life_->destroyed; }
  // A deep copy of original (children and cloneable components) as the last child of parent.
  // Listeners are copied as they are: they still call what they called for the original.
  static ViewElement& Instantiate(const ViewElement& original, ViewElement& parent);

  // --- geometry
  Vec3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p) { localPosition_ = p; }
  Vec3 Position() const;
  void SetPosition(Vec3 worldPosition);
  Vec2 AnchoredPosition() const;
  void SetAnchoredPosition(Vec2 p);
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) { localScale_ = s; }
  void SetLocalScale(float s) { localScale_ = {s, s, s}; }
  Vec3 LossyScale() const;
  // Euler angles in degrees; z turns in the screen plane.
  Vec3 LocalEulerAngles() const { return localEuler_; }
  void SetLocalEulerAngles(Vec3 e) { localEuler_ = e; }
  float WorldRotationZ() const;
  Vec2 Size() const { return size_; }
  void SetSize(Vec2 s) { size_ = s; }
  Vec2 Pivot() const { return pivot_; }
  void SetPivot(Vec2 p) { pivot_ = p; }
  Vec2 Anchor() const { return anchor_; }
  void SetAnchor(Vec2 a) { anchor_ = a; }
  // Turns a point between this element's local space and the world.
  Vec3 LocalToWorld(Vec3 local) const;
  Vec3 WorldToLocal(Vec3 world) const;

  // --- components
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::type_index(typeid(T)), std::move(c));
    return ref;
  }
  // The first component of type T (or derived from T); null when there is none.
  template <class T>
  T* GetComponent() const {
    for (auto& e : components_)
      if (auto* c = dynamic_cast<T*>(e.component.get())) return c;
    return nullptr;
  }
  template <class T>
  T& GetOrAddComponent() {
    if (T* c = GetComponent<T>()) return *c;
    return AddComponent<T>();
  }
  template <class T>
  T* GetComponentInChildren(bool includeHidden = false) {
    T* found = nullptr;
    ForEachUntil([&](ViewElement& e) {
      if (!includeHidden && !e.ActiveInHierarchy()) return false;
      found = e.GetComponent<T>();
      return found != nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> found;
    for (auto& e : components_)
      if (auto* c = dynamic_cast<T*>(e.component.get())) found.push_back(c);
    return found;
  }
  // This element's and its descendants' components, in draw order.
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeHidden = false) {
    std::vector<T*> found;
    ForEachUntil([&](ViewElement& e) {
      if (includeHidden || e.ActiveInHierarchy())
        for (T* c : e.GetComponents<T>()) found.push_back(c);
      return false;
    });
    return found;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const ViewElement* e = this; e; e = e->parent_)
      if (T* c = e->GetComponent<T>()) return c;
    return nullptr;
  }
  std::size_t ComponentCount() const { return components_.size(); }

 protected:
  bool AcceptsTimedWork() const override { return !life_->destroyed; }

 private:
  struct Attached {
    std::type_index type;
    std::unique_ptr<Component> component;
  };

  ViewElement(Engine& engine, SceneManager* scenes, std::string name, ViewElement* parent);
  void Attach(std::type_index type, std::unique_ptr<Component> c);
  // Brings shown_ (and the hooks) in line with the tree, for this element and below.
  void Refresh(bool parentShown);
  void FireShown();
  void FireHidden();
  void MarkDestroyed();
  void Free();
  void SetScenes(SceneManager* scenes);
  bool ForEachUntil(const std::function<bool(ViewElement&)>& fn);
  std::unique_ptr<ViewElement> Detach();
  static void CopyInto(const ViewElement& from, ViewElement& to);
  template <class Fn>
  void Guarded(const char* where, Fn&& fn);

  friend class SceneManager;
  friend class Scene;

  std::string name_;
  std::string tag_;
  SceneManager* scenes_;
  ViewElement* parent_;
  std::vector<std::unique_ptr<ViewElement>> children_;
  std::vector<Attached> components_;
  std::shared_ptr<ElementRef::Life> life_;
  Event<> onShown_;
  Event<> onHidden_;
  Vec3 localPosition_;
  Vec3 localScale_ = Vec3::One();
  Vec3 localEuler_;
  Vec2 size_{100.f, 100.f};
  Vec2 pivot_{0.5f, 0.5f};
  Vec2 anchor_{0.5f, 0.5f};
  bool activeSelf_ = true;
  bool shown_ = true;
};

}  // namespace kp
