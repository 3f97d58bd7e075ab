#include "platform/tween/TweenCore.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"

namespace kp {

void TweenCore::EnsureBegun() {
  if (begun) return;
  begun = true;
  Begin();
}

void TweenCore::Apply(int loopIndex, double raw) {
  const bool backwards = loopType == LoopType::Yoyo && loopIndex % 2 == 1;
  const double t = backwards ? 1.0 - raw : raw;
  RenderAt(loopIndex, t, Evaluate(ease, static_cast<float>(t), overshoot));
}

bool TweenCore::Advance(double dt) {
  if (delayLeft < 0.0) delayLeft = delay;
  if (delayLeft > 0.0) {
    delayLeft -= dt;
    if (delayLeft > kTweenTimeTolerance) return false;
    dt = delayLeft < 0.0 ? -delayLeft : 0.0;  // time past the delay counts for the tween
    delayLeft = 0.0;
  }
  EnsureBegun();
  const double len = Length();
  if (len <= 0.0) {
    Apply(FiniteLoops() - 1, 1.0);
    return true;
  }
  loopTime += dt;
  while (loopTime >= len - kTweenTimeTolerance) {
    if (loops >= 1 && loop + 1 >= loops) {
      Apply(loop, 1.0);
      return true;
    }
    // The old loop ends on its exact end value before the next one starts.
    Apply(loop, 1.0);
    loopTime = std::max(0.0, loopTime - len);
    ++loop;
    Rewind();
  }
  Apply(loop, loopTime / len);
  return false;
}

void TweenCore::Goto(double t) {
  if (t < delay - kTweenTimeTolerance) return;
  EnsureBegun();
  const double len = Length();
  const int n = FiniteLoops();
  const double local = std::max(0.0, t - delay);
  int k = n - 1;
  double raw = 1.0;
  bool atEnd = true;
  if (len > 0.0 && local < len * n - kTweenTimeTolerance) {
    // On a boundary between loops the next loop has begun, as when advancing frame by frame.
    k = std::min(static_cast<int>((local + kTweenTimeTolerance) / len), n - 1);
    raw = std::clamp((local - k * len) / len, 0.0, 1.0);
    atEnd = false;
  }
  if (k != loop) {
    loop = k;
    Rewind();
  }
  Apply(k, raw);
  if (atEnd) FireComplete();
}

void TweenCore::Rewind() {}

void TweenCore::JumpToEnd() {
  EnsureBegun();
  Apply(loops < 1 ? loop : loops - 1, 1.0);
}

void TweenCore::FireComplete() {
  if (completeFired) return;
  completeFired = true;
  if (onComplete) onComplete();
}

// --- runner

TweenRunner::TweenRunner(Engine& engine)
    : engine_(engine), phase_(engine.Add(Engine::Phase::Tween, [this] { Update(); })) {}

TweenRunner::~TweenRunner() = default;

void TweenRunner::Add(const std::shared_ptr<TweenCore>& tween) {
  tween->createdFrame = engine_.FrameCount();
  tweens_.push_back(tween);
}

void TweenRunner::Finish(TweenCore& t) {
  try {
    t.JumpToEnd();
    t.done = true;
    t.FireComplete();
  } catch (const std::exception& e) {
    engine_.ReportError("tween", e);
  }
  t.done = true;
}

void TweenRunner::Update() {
  const std::uint64_t frame = engine_.FrameCount();
  const double scaled = engine_.DeltaTime();
  const double wall = engine_.UnscaledDeltaTime();
  // Tweens made during this loop (in callbacks) are appended and wait for the next frame.
  const std::size_t count = tweens_.size();
  for (std::size_t i = 0; i < count; ++i) {
    TweenCore* t = tweens_[i].get();
    if (!t->Alive() || t->inSequence) continue;
    if (t->OwnerGone()) {
      t->killed = true;
      continue;
    }
    // A tween made during a frame starts counting in the next one, as timed tasks do.
    if (t->paused || t->createdFrame == frame) continue;
    try {
      if (t->Advance(t->unscaled ? wall : scaled)) {
        t->done = true;
        t->FireComplete();
      }
    } catch (const std::exception& e) {
      t->killed = true;
      engine_.ReportError("tween", e);
    }
  }
  std::erase_if(tweens_, [](const auto& t) {
    if (t->inSequence) return true;
    if (t->Alive()) return false;
    t->Ended();
    return true;
  });
}

int TweenRunner::ActiveCount() const {
  int n = 0;
  for (auto& t : tweens_) n += t->Alive() && !t->inSequence && !t->OwnerGone();
  return n;
}

unsigned TweenRunner::NextRandom() {
  // xorshift32: cheap, and repeatable after Seed().
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  return random_;
}

}  // namespace kp
