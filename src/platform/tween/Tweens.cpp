/*
 * Builds the concrete tweens and turns their progress into values. A builder gets a core from
 * Make, which registers it with the engine's runner at once, and then fills in the ends, getter
 * and setter. When the tween starts, Begin takes the start value once; after that Render writes a
 * value for each progress it is given. A sequence takes its steps over from the runner and places
 * them on its own timeline. Handles share the core with the runner, so an option set on a handle
 * acts on the tween itself.
 */
#include "platform/tween/Tweens.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/Engine.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/ViewElement.h"
#include "platform/tween/TweenCore.h"

namespace kp {

namespace {

// Arithmetic on the animated value types.
float Add(float a, float b) { return a + b; }
Vec2 Add(Vec2 a, Vec2 b) { return a + b; }
Vec3 Add(Vec3 a, Vec3 b) { return a + b; }
Color Add(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
float Sub(float a, float b) { return a - b; }
Vec2 Sub(Vec2 a, Vec2 b) { return a - b; }
Vec3 Sub(Vec3 a, Vec3 b) { return a - b; }
Color Sub(Color a, Color b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
float Mul(float a, float k) { return a * k; }
Vec2 Mul(Vec2 a, float k) { return a * k; }
Vec3 Mul(Vec3 a, float k) { return a * k; }
Color Mul(Color a, float k) { return {a.r * k, a.g * k, a.b * k, a.a * k}; }
float Snap(float v) { return std::round(v); }
Vec2 Snap(Vec2 v) { return {std::round(v.x), std::round(v.y)}; }
Vec3 Snap(Vec3 v) { return {std::round(v.x), std::round(v.y), std::round(v.z)}; }
// Left unrounded, as a channel of 0.4 would become 0; it exists so that PropertyTween compiles for
// colors too.
Color Snap(Color c) { return c; }

// A value read when the tween starts and driven to an end value.
template <class T>
class PropertyTween : public TweenCore {
 public:
  std::function<T()> get;  // empty: `from` is given
  std::function<void(const T&)> set;
  T from{};
  T to{};
  bool snapping = false;

 protected:
  // Makes a relative end absolute in place: from 100 with to 20 gives 120. A second run would add
  // the offset again; EnsureBegun keeps it to one, so later loops reuse these ends.
  void Begin() override {
    if (get) from = get();
    if (relative) to = Add(from, to);
  }
  void Render(int k, float e) override {
    T a = from;
    T b = to;
    // Shifts the loop by k whole spans: 0 to 10 runs from 20 to 30 when k = 2.
    if (loopType == LoopType::Incremental && k > 0) {
      const T step = Mul(Sub(to, from), static_cast<float>(k));
      a = Add(from, step);
      b = Add(to, step);
    }
    T v = Lerp(a, b, e);
    set(snapping ? Snap(v) : v);
  }
};

// Whole numbers, counted in double so that chip amounts beyond float precision stay exact at
// the ends.
class CountTween : public TweenCore {
 public:
  std::int64_t from = 0;
  std::int64_t to = 0;
  std::function<void(std::int64_t)> set;

 protected:
  void Begin() override {
    if (relative) to = from + to;
  }
  // An e at or beyond an end gives the end value itself, so a back ease does not overshoot here.
  // In between, the result is rounded: 0 to 10 at e = 0.26 gives 3.
  void Render(int k, float e) override {
    std::int64_t a = from;
    std::int64_t b = to;
    if (loopType == LoopType::Incremental && k > 0) {
      a += (to - from) * k;
      b += (to - from) * k;
    }
    if (e <= 0.f) return set(a);
    if (e >= 1.f) return set(b);
    set(a + static_cast<std::int64_t>(std::llround(static_cast<double>(b - a) * e)));
  }
};

// Renders nothing and exists for its delay and onComplete. With a duration of 0, the first Advance
// past the delay reports the end, and the runner then fires the callback.
class CallTween : public TweenCore {
 protected:
  void Render(int, float) override {}
};

// Offsets around the start value that die down to nothing.
class ShakeTween : public TweenCore {
 public:
  std::function<Vec3()> get;
  std::function<void(const Vec3&)> set;
  Vec3 strength;
  Tweens::Shake shake;
  TweenRunner* runner = nullptr;

 protected:
  // Lays out the whole shake beforehand as offsets from the start value, with zero at both ends.
  // Begin runs once, so every loop replays the same offsets.
  void Begin() override {
    start_ = get();
    // At least 2, so that even a very short shake has an offset between the zero ones. 5 moves
    // make 6 points, the inner four faded to 0.8, 0.6, 0.4 and 0.2.
    const int moves = std::max(2, static_cast<int>(shake.vibrato * duration));
    float angle = Random(0.f, 360.f);
    float depth = Random(0.f, 360.f);
    points_.assign(1, Vec3{});
    for (int i = 1; i < moves; ++i) {
      const float fade = shake.fadeOut ? 1.f - static_cast<float>(i) / moves : 1.f;
      const float r = angle * std::numbers::pi_v<float> / 180.f;
      const float d = depth * std::numbers::pi_v<float> / 180.f;
      // Without x and y strength, z swings by the main angle; otherwise it follows depth, an angle
      // of its own, so that it does not move in step with x and y.
      const bool flat = strength.x == 0.f && strength.y == 0.f;
      points_.push_back(Vec3{std::cos(r) * strength.x, std::sin(r) * strength.y,
                             (flat ? std::cos(r) : std::sin(d)) * strength.z} * fade);
      // Half a turn sends the next offset to the other side of the start value; with randomness 90
      // it lands within 90 degrees of directly opposite.
      angle = angle - 180.f + Random(-shake.randomness, shake.randomness);
      depth = depth - 180.f + Random(-shake.randomness, shake.randomness);
    }
    points_.push_back(Vec3{});
  }
  // The ends write the start value itself, so no offset is left behind. In between, e picks a
  // place in the list: with 6 points, e = 0.5 gives at = 2.5, halfway from point 2 to point 3.
  void Render(int, float e) override {
    if (e >= 1.f || e <= 0.f) return set(start_);
    const float at = e * static_cast<float>(points_.size() - 1);
    const std::size_t i = std::min(static_cast<std::size_t>(at), points_.size() - 2);
    Vec3 v = start_ + Lerp(points_[i], points_[i + 1], at - static_cast<float>(i));
    set(shake.snapping ? Snap(v) : v);
  }

 private:
  // Draws from the generator that all shakes of the engine share, so the order in which they begin
  // decides which numbers each one gets.
  float Random(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(runner->NextRandom() % 100000u) / 100000.f;
  }
  Vec3 start_;
  std::vector<Vec3> points_;
};

// Through waypoints at an even speed along the measured curve.
class PathTween : public TweenCore {
 public:
  ViewElement* element = nullptr;
  std::vector<Vec3> waypoints;
  PathType type = PathType::CatmullRom;
  int resolution = 10;

 protected:
  // Measures the curve once, keeping the running length at each sample for Render to search. The
  // first point is the element's position now, so a delayed path starts from wherever the element
  // stands by then.
  void Begin() override {
    points_.clear();
    points_.push_back(element->Position());
    points_.insert(points_.end(), waypoints.begin(), waypoints.end());
    const int spans = static_cast<int>(points_.size()) - 1;
    const int samples = type == PathType::Linear ? 1 : std::max(1, resolution);
    lengths_.assign(1, 0.0);
    Vec3 last = points_.front();
    for (int s = 0; s < spans; ++s)
      for (int j = 1; j <= samples; ++j) {
        Vec3 p = At(s, static_cast<float>(j) / samples);
        lengths_.push_back(lengths_.back() + (p - last).Length());
        last = p;
      }
    samples_ = samples;
  }
  // Finds the place by distance, not by span. Straight spans of length 1 and 3 give lengths_ of 0,
  // 1, 4; e = 0.5 wants 2, which is in segment i = 1 with frac = 1/3, so the element stands a
  // third of the way along span 1.
  void Render(int, float e) override {
    if (points_.size() < 2) return;
    if (e >= 1.f) return element->SetPosition(points_.back());
    if (e <= 0.f) return element->SetPosition(points_.front());
    const double total = lengths_.back();
    const double want = total * e;
    auto it = std::upper_bound(lengths_.begin(), lengths_.end(), want);
    std::size_t i = std::clamp<std::size_t>(it - lengths_.begin(), 1, lengths_.size() - 1) - 1;
    const double seg = lengths_[i + 1] - lengths_[i];
    const double frac = seg > 0.0 ? (want - lengths_[i]) / seg : 0.0;
    const double u = (static_cast<double>(i) + frac) / samples_;
    const int span = std::min(static_cast<int>(u), static_cast<int>(points_.size()) - 2);
    element->SetPosition(At(span, static_cast<float>(u - span)));
  }

 private:
  // The Catmull-Rom curve passes through p1 at t = 0 and p2 at t = 1, while p0 and p3 only bend
  // it. Callers keep span + 1 a valid index.
  Vec3 At(int span, float t) const {
    const Vec3& p1 = points_[span];
    const Vec3& p2 = points_[span + 1];
    if (type == PathType::Linear) return Lerp(p1, p2, t);
    // Ends are mirrored so that the curve starts and stops along its first and last spans.
    const Vec3 p0 = span > 0 ? points_[span - 1] : p1 - (p2 - p1);
    const Vec3 p3 = span + 2 < static_cast<int>(points_.size()) ? points_[span + 2] : p2 + (p2 - p1);
    const float t2 = t * t;
    const float t3 = t2 * t;
    return (p1 * 2.f + (p2 - p0) * t + (p0 * 2.f - p1 * 5.f + p2 * 4.f - p3) * t2 +
            (p1 * 3.f - p0 - p2 * 3.f + p3) * t3) * 0.5f;
  }
  std::vector<Vec3> points_;
  std::vector<double> lengths_;
  int samples_ = 1;
};

// The core behind a Sequence. Steps are not fed frame times: RenderAt works out the timeline's
// present time and places the steps there with Goto, so a frame that runs past one step's end
// starts the next at the right point. Items are visited in the order they were added, not by start
// time.
class SequenceCore : public TweenCore {
 public:
  // Holds a step or, when tween is null, a callback. done means that the step's end, or the
  // callback's time, was handled in this pass.
  struct Item {
    double start = 0.0;
    std::shared_ptr<TweenCore> tween;
    std::function<void()> callback;
    bool done = false;
  };
  std::vector<Item> items;
  double length = 0.0;
  double lastStart = 0.0;

  float Length() const override { return static_cast<float>(length); }
  // Goto does not set a step's done flag, so even steps that have played through are still alive
  // until this point.
  void Ended() override {
    // Steps end with their sequence, so their handles report them ended too.
    for (auto& item : items)
      if (item.tween && item.tween->Alive()) {
        item.tween->done = true;
        item.tween->Ended();
      }
  }
  // Lets steps and callbacks play again in the next loop. begun is not cleared, so a step keeps
  // the start value it took in the first pass.
  void Rewind() override {
    for (auto& item : items) {
      item.done = false;
      if (item.tween) ResetStep(*item.tween);
    }
  }

 protected:
  void Render(int k, float e) override { RenderAt(k, e, e); }
  void RenderAt(int, double raw, float eased) override {
    // Linear (the usual case): the time in double, so that a step or callback due at a frame's
    // time is reached in that frame, not one later through float rounding.
    const double local = length * (ease == Ease::Linear ? raw : eased) + kTweenTimeTolerance;
    for (std::size_t i = 0; i < items.size(); ++i) {
      Item& item = items[i];
      if (!item.tween) {
        if (!item.done && local >= item.start) {
          // Set before the call: a callback that completes its own sequence renders it again, and
          // must not be called twice.
          item.done = true;
          item.callback();
        }
        continue;
      }
      TweenCore& step = *item.tween;
      // The step's time stays on the timeline, so later items do not move up.
      if (step.killed) continue;
      if (step.OwnerGone()) {
        step.killed = true;
        continue;
      }
      const double end = item.start + step.TotalLength();
      if (local >= end) {
        // Places the step on its end once per pass; otherwise a finished step would go on writing
        // its end value over whatever else moves the same property.
        if (!item.done) {
          item.done = true;
          step.Goto(step.TotalLength());
        }
      } else if (local >= item.start) {
        item.done = false;
        // Takes out the tolerance added to local, which may decide that a step has started but
        // must not push it ahead. With the timeline at 0.8, a step that starts at 0.5 gets
        // Goto(0.3).
        step.Goto(std::max(0.0, local - kTweenTimeTolerance - item.start));
      } else if (item.done || step.begun) {
        // Going back past the step (yoyo, or a restart): it plays again next time.
        item.done = false;
        step.completeFired = false;
      }
    }
  }

 private:
  // Rewind is virtual, so a nested sequence resets its own items in turn.
  static void ResetStep(TweenCore& t) {
    t.completeFired = false;
    t.loop = 0;
    t.Rewind();
  }
};

TweenRunner& RunnerOf(Engine& engine) { return engine.Service<TweenRunner>(); }

// Registers the core before the builder has filled it in. That works because the runner skips a
// tween in the frame it was made, which leaves time for the builder and the caller's Set calls.
// Without an owner the tween is unbound, and its id is null unless one is given.
template <class Core>
std::shared_ptr<Core> Make(Engine& engine, ViewElement* owner, const void* id, float duration) {
  auto core = std::make_shared<Core>();
  core->duration = duration < 0.f ? 0.f : duration;
  if (owner) {
    core->owner = owner->Ref();
    core->bound = true;
  }
  core->id = id ? id : owner;
  RunnerOf(engine).Add(core);
  return core;
}

// The getter and setter passed in hold bare references. Binding the tween to el stops them from
// being called once the element is destroyed.
template <class T>
Tween Property(ViewElement& el, const void* id, float duration, T to, std::function<T()> get,
               std::function<void(const T&)> set, bool snapping = false) {
  auto core = Make<PropertyTween<T>>(el.GetEngine(), &el, id, duration);
  core->to = to;
  core->get = std::move(get);
  core->set = std::move(set);
  core->snapping = snapping;
  return Tween(core);
}

Tween ShakeOf(ViewElement& el, float duration, Vec3 strength, Tweens::Shake s,
              std::function<Vec3()> get, std::function<void(const Vec3&)> set) {
  auto core = Make<ShakeTween>(el.GetEngine(), &el, nullptr, duration);
  core->ease = Ease::Linear;
  core->strength = strength;
  core->shake = s;
  core->get = std::move(get);
  core->set = std::move(set);
  core->runner = &RunnerOf(el.GetEngine());
  return Tween(core);
}

SequenceCore* SequenceOf(const std::shared_ptr<TweenCore>& core) {
  return static_cast<SequenceCore*>(core.get());
}

// Hands a tween over to a sequence: from now on the sequence drives it.
std::shared_ptr<TweenCore> Adopt(const Tween& tween) {
  TweenCore* t = tween.Core();
  if (!t) return nullptr;
  // Kills and queries in the runner skip a tween with this flag too, so Tweens::Kill and
  // IsTweening see the sequence, not its steps.
  t->inSequence = true;
  // The runner holds the other reference; the shared state survives its removal there.
  return std::shared_ptr<TweenCore>(tween.Shared());
}

}  // namespace

// --- handles

Tween& Tween::SetEase(Ease e, float overshoot) {
  if (core_) {
    core_->ease = e;
    core_->overshoot = overshoot;
  }
  return *this;
}

// The first Advance copies delay into the countdown, so a later change no longer moves the start
// of a top-level tween.
Tween& Tween::SetDelay(float seconds) {
  if (core_) core_->delay = seconds < 0.f ? 0.f : seconds;
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  if (core_) {
    // Zero must not be stored as it is, because Advance takes any count below 1 as endless.
    core_->loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
    core_->loopType = type;
  }
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  if (core_) core_->relative = relative;
  return *this;
}

Tween& Tween::SetUnscaledTime(bool unscaled) {
  if (core_) core_->unscaled = unscaled;
  return *this;
}

Tween& Tween::SetId(const void* id) {
  if (core_) core_->id = id;
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
  if (core_) core_->onComplete = std::move(fn);
  return *this;
}

// Only marks the tween as ended; the runner removes it in its next update and calls Ended then.
// After the owner is gone there is no jump to the end, as that would write to a destroyed element.
void Tween::Kill(bool complete) {
  if (!core_ || !core_->Alive()) return;
  if (complete && !core_->OwnerGone()) {
    core_->JumpToEnd();
    // Set before the callback, so that a handle used inside it reports the tween ended and a
    // second Kill returns early.
    core_->done = true;
    core_->FireComplete();
  }
  core_->killed = true;
}

void Tween::Pause() {
  if (core_) core_->paused = true;
}

void Tween::Play() {
  if (core_) core_->paused = false;
}

bool Tween::IsActive() const { return core_ && core_->Alive() && !core_->OwnerGone(); }
bool Tween::IsPlaying() const { return IsActive() && !core_->paused; }
float Tween::Duration() const { return core_ ? core_->Length() : 0.f; }

// Records lastStart before the length grows, so that Join can line up with this step. Appending
// 0.5 s and 1 s, then joining 2 s, starts them at 0, 0.5 and 0.5 and makes the length 2.5. A
// step's length is read only here, so changing its delay or loops later does not move what
// follows.
Sequence& Sequence::Append(Tween tween) {
  auto* seq = SequenceOf(core_);
  if (auto t = Adopt(tween)) {
    seq->lastStart = seq->length;
    seq->items.push_back({seq->length, t, {}, false});
    seq->length += t->TotalLength();
  }
  return *this;
}

Sequence& Sequence::Join(Tween tween) {
  auto* seq = SequenceOf(core_);
  if (auto t = Adopt(tween)) {
    seq->items.push_back({seq->lastStart, t, {}, false});
    seq->length = std::max(seq->length, seq->lastStart + t->TotalLength());
  }
  return *this;
}

// Moves lastStart too, so a Join after it starts with the inserted tween.
Sequence& Sequence::Insert(float atTime, Tween tween) {
  auto* seq = SequenceOf(core_);
  if (auto t = Adopt(tween)) {
    const double at = std::max(0.f, atTime);
    seq->lastStart = at;
    seq->items.push_back({at, t, {}, false});
    seq->length = std::max(seq->length, at + t->TotalLength());
  }
  return *this;
}

// Adds empty time and leaves lastStart alone, so a Join after it still starts with the last tween,
// not after the gap.
Sequence& Sequence::AppendInterval(float seconds) {
  SequenceOf(core_)->length += std::max(0.f, seconds);
  return *this;
}

// Takes no time of its own. Added last, it sits exactly on the timeline's end and is still called,
// since the final render reaches the full length.
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  auto* seq = SequenceOf(core_);
  seq->items.push_back({seq->length, nullptr, std::move(fn), false});
  return *this;
}

Sequence& Sequence::InsertCallback(float atTime, std::function<void()> fn) {
  auto* seq = SequenceOf(core_);
  const double at = std::max(0.f, atTime);
  seq->items.push_back({at, nullptr, std::move(fn), false});
  seq->length = std::max(seq->length, at);
  return *this;
}

// --- builders

namespace Tweens {

Tween Move(ViewElement& el, Vec3 to, float duration, bool snapping) {
  return Property<Vec3>(
      el, &el, duration, to, [&el] { return el.Position(); },
      [&el](const Vec3& v) { el.SetPosition(v); }, snapping);
}

Tween MoveLocal(ViewElement& el, Vec3 to, float duration, bool snapping) {
  return Property<Vec3>(
      el, &el, duration, to, [&el] { return el.LocalPosition(); },
      [&el](const Vec3& v) { el.SetLocalPosition(v); }, snapping);
}

Tween MoveAnchored(ViewElement& el, Vec2 to, float duration, bool snapping) {
  return Property<Vec2>(
      el, &el, duration, to, [&el] { return el.AnchoredPosition(); },
      [&el](const Vec2& v) { el.SetAnchoredPosition(v); }, snapping);
}

Tween Scale(ViewElement& el, Vec3 to, float duration) {
  return Property<Vec3>(
      el, &el, duration, to, [&el] { return el.LocalScale(); },
      [&el](const Vec3& v) { el.SetLocalScale(v); });
}

Tween Scale(ViewElement& el, float to, float duration) { return Scale(el, Vec3{to, to, to}, duration); }

// Each Euler angle runs straight from its start to its end, not the shorter way round: 350 to 10
// turns back through 180.
Tween Rotate(ViewElement& el, Vec3 toEuler, float duration) {
  return Property<Vec3>(
      el, &el, duration, toEuler, [&el] { return el.LocalEulerAngles(); },
      [&el](const Vec3& v) { el.SetLocalEulerAngles(v); });
}

// The offset is added when the tween begins, not here: an element at 30 degrees by then, turned by
// 90, ends at 120.
Tween RotateBy(ViewElement& el, Vec3 byEuler, float duration) {
  return Rotate(el, byEuler, duration).SetRelative();
}

// The type is written kp::Color because this function's name hides it here. The id is the image,
// so Kill on the component finds the tween by id and Kill on the element finds it by owner.
Tween Color(Image& image, kp::Color to, float duration) {
  return Property<kp::Color>(
      image.Owner(), &image, duration, to, [&image] { return image.color; },
      [&image](const kp::Color& c) { image.color = c; });
}

Tween Color(Label& label, kp::Color to, float duration) {
  return Property<kp::Color>(
      label.Owner(), &label, duration, to, [&label] { return label.color; },
      [&label](const kp::Color& c) { label.color = c; });
}

// A Color tween writes alpha as well, so running both on one image makes them overwrite each
// other's alpha.
Tween Fade(Image& image, float toAlpha, float duration) {
  return Property<float>(
      image.Owner(), &image, duration, toAlpha, [&image] { return image.color.a; },
      [&image](const float& a) { image.color.a = a; });
}

Tween Fade(Label& label, float toAlpha, float duration) {
  return Property<float>(
      label.Owner(), &label, duration, toAlpha, [&label] { return label.color.a; },
      [&label](const float& a) { label.color.a = a; });
}

Tween Fade(CanvasGroup& group, float toAlpha, float duration) {
  return Property<float>(
      group.Owner(), &group, duration, toAlpha, [&group] { return group.alpha; },
      [&group](const float& a) { group.alpha = a; });
}

Tween Fill(Image& image, float toAmount, float duration) {
  return Property<float>(
      image.Owner(), &image, duration, toAmount, [&image] { return image.fillAmount; },
      [&image](const float& f) { image.SetFillAmount(f); });
}

Tween TextureOffset(Image& image, Vec2 to, float duration) {
  return Property<Vec2>(
      image.Owner(), &image, duration, to, [&image] { return image.textureOffset; },
      [&image](const Vec2& v) { image.textureOffset = v; });
}

Tween ShakePosition(ViewElement& el, float duration, Vec3 strength, Shake s) {
  return ShakeOf(
      el, duration, strength, s, [&el] { return el.Position(); },
      [&el](const Vec3& v) { el.SetPosition(v); });
}

Tween ShakePosition(ViewElement& el, float duration, float strength, Shake s) {
  return ShakePosition(el, duration, Vec3{strength, strength, 0.f}, s);
}

Tween ShakeAnchored(ViewElement& el, float duration, Vec2 strength, Shake s) {
  return ShakeOf(
      el, duration, Vec3{strength.x, strength.y, 0.f}, s,
      [&el] { return Vec3(el.AnchoredPosition()); },
      [&el](const Vec3& v) { el.SetAnchoredPosition(v.xy()); });
}

Tween ShakeAnchored(ViewElement& el, float duration, float strength, Shake s) {
  return ShakeAnchored(el, duration, Vec2{strength, strength}, s);
}

Tween ShakeRotation(ViewElement& el, float duration, Vec3 strength, Shake s) {
  return ShakeOf(
      el, duration, strength, s, [&el] { return el.LocalEulerAngles(); },
      [&el](const Vec3& v) { el.SetLocalEulerAngles(v); });
}

// With x and y at 0 this takes the flat case in ShakeTween::Begin, swinging about z alone.
Tween ShakeRotation(ViewElement& el, float duration, float strength, Shake s) {
  return ShakeRotation(el, duration, Vec3{0.f, 0.f, strength}, s);
}

Tween ShakeScale(ViewElement& el, float duration, Vec3 strength, Shake s) {
  return ShakeOf(
      el, duration, strength, s, [&el] { return el.LocalScale(); },
      [&el](const Vec3& v) { el.SetLocalScale(v); });
}

Tween ShakeScale(ViewElement& el, float duration, float strength, Shake s) {
  return ShakeScale(el, duration, Vec3{strength, strength, strength}, s);
}

Tween Path(ViewElement& el, std::vector<Vec3> waypoints, float duration, PathType type,
           int resolution) {
  auto core = Make<PathTween>(el.GetEngine(), &el, &el, duration);
  core->element = &el;
  core->waypoints = std::move(waypoints);
  core->type = type;
  core->resolution = resolution;
  return Tween(core);
}

namespace {

// Leaves get empty, so Begin keeps the given from.
Tween ValueOn(Engine& engine, ViewElement* owner, float from, float to, float duration,
              std::function<void(float)> setter) {
  auto core = Make<PropertyTween<float>>(engine, owner, nullptr, duration);
  core->from = from;
  core->to = to;
  core->set = [setter = std::move(setter)](const float& v) { setter(v); };
  return Tween(core);
}

Tween CountOn(Engine& engine, ViewElement* owner, std::int64_t from, std::int64_t to,
              float duration, std::function<void(std::int64_t)> setter) {
  auto core = Make<CountTween>(engine, owner, nullptr, duration);
  core->from = from;
  core->to = to;
  core->set = std::move(setter);
  return Tween(core);
}

// fn is the tween's onComplete: a plain Kill or the owner's destruction drops the call, while
// Complete() makes it at once.
Tween DelayedOn(Engine& engine, ViewElement* owner, float delay, std::function<void()> fn) {
  auto core = Make<CallTween>(engine, owner, nullptr, 0.f);
  core->delay = std::max(0.f, delay);
  core->onComplete = std::move(fn);
  return Tween(core);
}

// The length starts at 0 and grows as items are put in. Linear ease keeps the steps at their own
// speed and makes RenderAt use the time in double.
Sequence SequenceOn(Engine& engine, ViewElement* owner) {
  auto core = Make<SequenceCore>(engine, owner, nullptr, 0.f);
  core->ease = Ease::Linear;
  return Sequence(core);
}

}  // namespace

Tween Value(ViewElement& owner, float from, float to, float duration,
            std::function<void(float)> setter) {
  return ValueOn(owner.GetEngine(), &owner, from, to, duration, std::move(setter));
}

Tween Value(Engine& engine, float from, float to, float duration,
            std::function<void(float)> setter) {
  return ValueOn(engine, nullptr, from, to, duration, std::move(setter));
}

Tween Count(ViewElement& owner, std::int64_t from, std::int64_t to, float duration,
            std::function<void(std::int64_t)> setter) {
  return CountOn(owner.GetEngine(), &owner, from, to, duration, std::move(setter));
}

Tween Count(Engine& engine, std::int64_t from, std::int64_t to, float duration,
            std::function<void(std::int64_t)> setter) {
  return CountOn(engine, nullptr, from, to, duration, std::move(setter));
}

Tween DelayedCall(ViewElement& owner, float delay, std::function<void()> fn) {
  return DelayedOn(owner.GetEngine(), &owner, delay, std::move(fn));
}

Tween DelayedCall(Engine& engine, float delay, std::function<void()> fn) {
  return DelayedOn(engine, nullptr, delay, std::move(fn));
}

Sequence NewSequence(ViewElement& owner) { return SequenceOn(owner.GetEngine(), &owner); }
Sequence NewSequence(Engine& engine) { return SequenceOn(engine, nullptr); }

// Matching by owner also finds tweens on the element's components and those given another id. A
// sequence counts as one in the result, whatever its number of steps.
int Kill(const ViewElement& el, bool complete) {
  return RunnerOf(el.GetEngine()).KillIf(
      [&el](const TweenCore& t) { return t.owner.Get() == &el || t.id == &el; }, complete);
}

int Kill(const Component& target, bool complete) {
  return KillById(target.GetEngine(), &target, complete);
}

int KillById(Engine& engine, const void* id, bool complete) {
  return RunnerOf(engine).KillIf([id](const TweenCore& t) { return t.id == id; }, complete);
}

// The runner's loop reads the list's size as it goes, so tweens that completion callbacks add
// meanwhile are ended too.
int KillAll(Engine& engine, bool complete) {
  return RunnerOf(engine).KillIf([](const TweenCore&) { return true; }, complete);
}

bool IsTweening(const ViewElement& el) {
  return RunnerOf(el.GetEngine()).Any(
      [&el](const TweenCore& t) { return t.owner.Get() == &el || t.id == &el; });
}

bool IsTweening(Engine& engine, const void* id) {
  return RunnerOf(engine).Any([id](const TweenCore& t) { return t.id == id; });
}

int ActiveCount(Engine& engine) { return RunnerOf(engine).ActiveCount(); }

// The same seed and the same order of shakes give the same offsets. Seed stores 0 as 1, because
// xorshift would never leave 0.
void SetRandomSeed(Engine& engine, std::uint32_t seed) { RunnerOf(engine).Seed(seed); }

}  // namespace Tweens
}  // namespace kp
