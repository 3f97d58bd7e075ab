#pragma once

#include <functional>
#include <memory>

#include "platform/tween/Ease.h"

namespace kp {

class TweenCore;

enum class LoopType {
  Restart,      // every loop runs from the start value again
  Yoyo,         // every other loop runs backwards
  Incremental,  // every loop goes on from where the last one ended
};

// A handle to a running tween (or sequence). Copyable; the tween runs whether or not a handle is
// kept, and calls on a handle of an ended tween do nothing. Set options in the same frame the
// tween was made: a tween starts (takes its start value) in the first tween phase after its delay.
// A tween bound to an element ends quietly (no OnComplete) when that element is destroyed.
class Tween {
 public:
  Tween() = default;
  explicit Tween(std::shared_ptr<TweenCore> core) : core_(std::move(core)) {}

  Tween& SetEase(Ease ease, float overshoot = kDefaultOvershoot);
  Tween& SetDelay(float seconds);
  // loops: how many times it plays (1 = once); -1 = forever.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // The end value is taken as an offset from the start value.
  Tween& SetRelative(bool relative = true);
  // Runs on wall time, blind to the engine's time scale.
  Tween& SetUnscaledTime(bool unscaled = true);
  // The key that Tweens::KillById matches (by default the element or component it animates).
  Tween& SetId(const void* id);
  // Called once, when the tween ends by itself or by Complete() / Kill(true).
  Tween& OnComplete(std::function<void()> fn);

  // Ends the tween where it is (complete: jumps to the end and calls OnComplete).
  void Kill(bool complete = false);
  void Complete() { Kill(true); }
  void Pause();
  void Play();

  // Not yet ended (playing, paused or waiting for its delay).
  bool IsActive() const;
  bool IsPlaying() const;
  // One loop's length (a sequence's length), without the delay.
  float Duration() const;

  TweenCore* Core() const { return core_.get(); }
  const std::shared_ptr<TweenCore>& Shared() const { return core_; }

 protected:
  std::shared_ptr<TweenCore> core_;
};

// Tweens on one timeline. A tween put in a sequence is driven by it (and no longer on its own);
// set a step's delay and loops before putting it in. Each step takes its start value when the
// timeline reaches it, and time left over by a step that ends mid-frame goes to the next one.
class Sequence : public Tween {
 public:
  Sequence() = default;
  explicit Sequence(std::shared_ptr<TweenCore> core) : Tween(std::move(core)) {}

  // After everything appended so far.
  Sequence& Append(Tween tween);
  // At the same time as the last appended (or joined) tween.
  Sequence& Join(Tween tween);
  // At a fixed time on the timeline.
  Sequence& Insert(float atTime, Tween tween);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float atTime, std::function<void()> fn);
};

}  // namespace kp
