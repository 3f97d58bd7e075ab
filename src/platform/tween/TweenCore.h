#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Subscription.h"
#include "platform/scene/ElementRef.h"
#include "platform/tween/Tween.h"

namespace kp {

class Engine;

// As for timed tasks: frame times are sums of float steps, so a time this close is reached.
inline constexpr double kTweenTimeTolerance = 1e-5;

// The state of one tween, shared by its handles and the runner. Internal to the tween engine.
// A top-level tween is advanced by the runner (Advance); a step of a sequence is placed on the
// sequence's timeline (Goto). Subclasses take their start value in Begin() and apply a progress
// in Render().
class TweenCore {
 public:
  virtual ~TweenCore() = default;

  // Settings.
  float delay = 0.f;
  float duration = 0.f;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  Ease ease = kDefaultEase;
  float overshoot = kDefaultOvershoot;
  bool relative = false;
  bool unscaled = false;
  const void* id = nullptr;
  ElementRef owner;
  bool bound = false;
  std::function<void()> onComplete;

  // State.
  std::uint64_t createdFrame = 0;
  bool killed = false;
  bool done = false;
  bool paused = false;
  bool inSequence = false;
  bool begun = false;
  bool completeFired = false;
  int loop = 0;
  double loopTime = 0.0;
  double delayLeft = -1.0;  // < 0: not yet set from delay

  bool Alive() const { return !killed && !done; }
  bool OwnerGone() const { return bound && owner.Expired(); }
  int FiniteLoops() const { return loops < 1 ? 1 : loops; }
  // Delay plus every loop; a step looping forever counts once inside a sequence.
  double TotalLength() const { return delay + static_cast<double>(Length()) * FiniteLoops(); }
  virtual float Length() const { return duration; }

  // Returns true when the tween has reached its end.
  bool Advance(double dt);
  // Places the tween at time t of its own timeline (delay included); calls OnComplete the first
  // time the end is reached in a pass.
  void Goto(double t);
  // Forgets a pass so that a looping sequence plays the step (and its OnComplete) again.
  virtual void Rewind();
  // Jumps to the end of the last loop (of the current one when looping forever).
  void JumpToEnd();
  void FireComplete();
  // The tween has ended for good (completed, killed, or its element died).
  virtual void Ended() {}

 protected:
  virtual void Begin() {}
  virtual void Render(int loopIndex, float eased) = 0;
  // raw: the progress through the loop in double, for a timeline that must hit its times
  // exactly (a sequence); others render the eased value.
  virtual void RenderAt(int loopIndex, double raw, float eased) {
    (void)raw;
    Render(loopIndex, eased);
  }
  void Apply(int loopIndex, double raw);
  void EnsureBegun();
};

// The runner of one engine's tweens (an Engine service).
class TweenRunner {
 public:
  explicit TweenRunner(Engine& engine);
  ~TweenRunner();

  void Add(const std::shared_ptr<TweenCore>& tween);
  template <class Pred>
  int KillIf(Pred pred, bool complete) {
    int n = 0;
    for (std::size_t i = 0; i < tweens_.size(); ++i) {
      TweenCore* t = tweens_[i].get();
      if (!t->Alive() || t->inSequence) continue;
      // Its element is gone (freed by a scene load before this frame's tween phase noticed):
      // it ends quietly, and its id may be the address of a newer element.
      if (t->OwnerGone()) {
        t->killed = true;
        continue;
      }
      if (!pred(*t)) continue;
      ++n;
      if (complete) Finish(*t);
      t->killed = true;
    }
    return n;
  }
  template <class Pred>
  bool Any(Pred pred) const {
    for (auto& t : tweens_)
      if (t->Alive() && !t->inSequence && !t->OwnerGone() && pred(*t)) return true;
    return false;
  }
  int ActiveCount() const;
  unsigned NextRandom();
  void Seed(unsigned seed) { random_ = seed ? seed : 1u; }
  Engine& GetEngine() const { return engine_; }

  void Update();

 private:
  void Finish(TweenCore& t);

  Engine& engine_;
  std::vector<std::shared_ptr<TweenCore>> tweens_;
  unsigned random_ = 0x9E3779B9u;
  Subscription phase_;
};

}  // namespace kp
