#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Vec.h"
#include "platform/tween/Tween.h"

namespace kp {

class CanvasGroup;
class Component;
class Engine;
class Image;
class Label;
class ViewElement;

enum class PathType { Linear, CatmullRom };

// Builders of tweens: `Tweens::Move(el, to, 0.5f).SetEase(Ease::OutBack).OnComplete(fn);`.
// Every tween made here runs on the engine of its element and is bound to that element (for a
// component: its element): destroying the element ends it quietly. Each reaches its end value
// exactly. Like a timed wait, a tween made during a frame starts counting in the next one, so a
// 0.5 s tween lasts exactly 30 frames of 1/60 s. The default ease is kDefaultEase (OutQuad);
// shakes and sequences run linearly unless told otherwise.
namespace Tweens {

// World position, local position, anchored position.
Tween Move(ViewElement& el, Vec3 to, float duration, bool snapping = false);
Tween MoveLocal(ViewElement& el, Vec3 to, float duration, bool snapping = false);
Tween MoveAnchored(ViewElement& el, Vec2 to, float duration, bool snapping = false);
Tween Scale(ViewElement& el, Vec3 to, float duration);
Tween Scale(ViewElement& el, float to, float duration);
// Local Euler angles, interpolated as numbers (so 0 -> 1080 turns three times).
Tween Rotate(ViewElement& el, Vec3 toEuler, float duration);
// Adds byEuler to the rotation it has when the tween starts.
Tween RotateBy(ViewElement& el, Vec3 byEuler, float duration);

Tween Color(Image& image, kp::Color to, float duration);
Tween Color(Label& label, kp::Color to, float duration);
Tween Fade(Image& image, float toAlpha, float duration);
Tween Fade(Label& label, float toAlpha, float duration);
Tween Fade(CanvasGroup& group, float toAlpha, float duration);
Tween Fill(Image& image, float toAmount, float duration);
Tween TextureOffset(Image& image, Vec2 to, float duration);

// Shakes: vibrato moves per second, strength the largest offset (degrees for rotation), each
// move's direction up to randomness degrees off the opposite of the last one; fadeOut lets the
// strength die down to 0. Every shake ends exactly where it started. A float strength shakes in
// the screen plane (rotation: about z only).
struct Shake {
  int vibrato = 10;
  float randomness = 90.f;
  bool snapping = false;
  bool fadeOut = true;
};
Tween ShakePosition(ViewElement& el, float duration, Vec3 strength, Shake s = {});
Tween ShakePosition(ViewElement& el, float duration, float strength, Shake s = {});
Tween ShakeAnchored(ViewElement& el, float duration, Vec2 strength, Shake s = {});
Tween ShakeAnchored(ViewElement& el, float duration, float strength, Shake s = {});
Tween ShakeRotation(ViewElement& el, float duration, Vec3 strength, Shake s = {});
Tween ShakeRotation(ViewElement& el, float duration, float strength, Shake s = {});
Tween ShakeScale(ViewElement& el, float duration, Vec3 strength, Shake s = {});
Tween ShakeScale(ViewElement& el, float duration, float strength, Shake s = {});

// Moves the world position from where it is through the waypoints at an even speed; resolution
// is the number of samples per span used to measure the curve.
Tween Path(ViewElement& el, std::vector<Vec3> waypoints, float duration,
           PathType type = PathType::CatmullRom, int resolution = 10);

// A number from `from` to `to` handed to a setter every frame (a pot counting up). Bound to the
// owner element, or to nothing when made on the engine. Count rounds to whole numbers and ends
// on `to` exactly.
Tween Value(ViewElement& owner, float from, float to, float duration,
            std::function<void(float)> setter);
Tween Value(Engine& engine, float from, float to, float duration,
            std::function<void(float)> setter);
Tween Count(ViewElement& owner, std::int64_t from, std::int64_t to, float duration,
            std::function<void(std::int64_t)> setter);
Tween Count(Engine& engine, std::int64_t from, std::int64_t to, float duration,
            std::function<void(std::int64_t)> setter);

// A call after a delay, as a tween (it can be killed, and put in sequences).
Tween DelayedCall(ViewElement& owner, float delay, std::function<void()> fn);
Tween DelayedCall(Engine& engine, float delay, std::function<void()> fn);

Sequence NewSequence(ViewElement& owner);
Sequence NewSequence(Engine& engine);

// Kill the running tweens bound to the element (also those of its components), or those with
// the id (see Tween::SetId; a component's tweens have the component as id). Returns how many.
int Kill(const ViewElement& el, bool complete = false);
int Kill(const Component& target, bool complete = false);
int KillById(Engine& engine, const void* id, bool complete = false);
int KillAll(Engine& engine, bool complete = false);
bool IsTweening(const ViewElement& el);
bool IsTweening(Engine& engine, const void* id);
// Tweens and sequences running on their own (steps inside sequences not counted).
int ActiveCount(Engine& engine);
// Makes the shakes repeatable.
void SetRandomSeed(Engine& engine, std::uint32_t seed);

}  // namespace Tweens
}  // namespace kp
