/*
 * Switches between scenes that registered builders fill and searches the live trees. A name given
 * to Load waits in pending_ until the engine's end-of-frame phase runs ApplyPending, which hands
 * it to Switch; LoadImmediately drops any waiting name and goes straight to Switch. Lookups take
 * the active scene's tree first, then the persistent one.
 */
#include "platform/scene/SceneManager.h"

#include <stdexcept>

#include "platform/core/Engine.h"

namespace kp {

SceneManager::SceneManager(Engine& engine)
    : engine_(engine),
      persistent_(ViewElement::CreateRoot(engine, "Persistent", this)),
      endOfFrame_(engine.Add(Engine::Phase::EndOfFrame, [this] { ApplyPending(); })) {}

SceneManager::~SceneManager() {
  // The end-of-frame callback uses this object, so it goes first. The scene ends next, while the
  // persistent elements its code may point to still exist.
  endOfFrame_.Reset();
  active_.reset();
  persistent_.reset();
}

void SceneManager::Register(std::string name, Builder builder) {
  builders_[std::move(name)] = std::move(builder);
}

bool SceneManager::IsRegistered(std::string_view name) const { return builders_.contains(name); }

void SceneManager::Load(std::string_view name) {
  if (!IsRegistered(name)) throw std::invalid_argument("unknown scene: " + std::string(name));
  pending_ = name;
}

void SceneManager::LoadImmediately(std::string_view name) {
  if (!IsRegistered(name)) throw std::invalid_argument("unknown scene: " + std::string(name));
  pending_.clear();
  Switch(std::string(name));
}

const std::string& SceneManager::ActiveName() const {
  static const std::string kNone;
  return active_ ? active_->Name() : kNone;
}

void SceneManager::ApplyPending() {
  if (pending_.empty()) return;
  // The request is taken out before the switch, so a Load() made by the new scene's builder stays
  // pending for a later end of frame.
  std::string name = std::move(pending_);
  pending_.clear();
  Switch(name);
}

void SceneManager::Switch(const std::string& name) {
  // The old scene ends completely (tasks, tree, and with it its tweens) before the new one
  // is built.
  active_.reset();
  // Runs from a copy, so a builder that registers its own name again does not replace the function
  // being executed.
  Builder builder = builders_.find(name)->second;
  active_.reset(new Scene(*this, name));
  builder(*active_);
  onSceneLoaded.Invoke(*active_);
}

void SceneManager::DontDestroyOnLoad(ViewElement& element) {
  if (element.IsDescendantOf(*persistent_) || &element == persistent_.get()) return;
  element.SetParent(*persistent_, true);
}

ViewElement* SceneManager::FindWithTag(std::string_view tag) const {
  if (active_)
    if (ViewElement* e = active_->Root().FindWithTag(tag)) return e;
  return persistent_->FindWithTag(tag);
}

std::vector<ViewElement*> SceneManager::FindAllWithTag(std::string_view tag) const {
  std::vector<ViewElement*> found;
  if (active_) found = active_->Root().FindAllWithTag(tag);
  for (ViewElement* e : persistent_->FindAllWithTag(tag)) found.push_back(e);
  return found;
}

ViewElement* SceneManager::Find(std::string_view nameOrPath) const {
  std::vector<ViewElement*> roots;
  if (active_) roots.push_back(&active_->Root());
  roots.push_back(persistent_.get());
  for (ViewElement* root : roots) {
    // A path is followed from each root in turn, and a hidden match moves the search to the next
    // root. A bare name never matches the root itself.
    if (nameOrPath.find('/') != std::string_view::npos) {
      if (ViewElement* e = root->Find(nameOrPath); e && e->ActiveInHierarchy()) return e;
      continue;
    }
    ViewElement* found = nullptr;
    root->ForEach([&](ViewElement& e) {
      if (!found && &e != root && e.ActiveInHierarchy() && e.Name() == nameOrPath) found = &e;
    });
    if (found) return found;
  }
  return nullptr;
}

}  // namespace kp
