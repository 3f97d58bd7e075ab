/*
 * Spawns short-lived copies of a particle on a repeating call, each moved by its own task. Both
 * the call and the tasks look up the two ends in the network manager as they run, so clearing an
 * end stops the spawning and removes the copies in flight. Stop ends the spawning alone; copies
 * already under way finish their glide.
 */
#include "net/SideShowStream.h"

#include <algorithm>

#include "net/NetworkManager.h"
#include "platform/core/Engine.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/ViewElement.h"

namespace kp {

namespace {

constexpr const char* kInvokeName = "SideEffect";

// Eases in and out over 0 to 1: 0.25 gives about 0.16, 0.5 gives 0.5.
float SmoothStep(float t) {
  t = std::clamp(t, 0.f, 1.f);
  return t * t * (3.f - 2.f * t);
}

bool BothEnds(const NetworkManager& net) { return net.firstPos && net.secPos; }

Task MoveCopy(NetworkManager& net, ViewElement& copy) {
  Engine& engine = copy.GetEngine();
  CanvasGroup& group = copy.GetOrAddComponent<CanvasGroup>();
  float t = 0.f;
  while (true) {
    co_await NextFrame{};
    // Checked again after each wait, since an end may go away between frames; the copy is then
    // destroyed early.
    if (!BothEnds(net)) break;
    t += engine.DeltaTime() / 2.f;
    const float s = SmoothStep(t);
    // The ends are read anew each frame, so a copy follows a seat that moves.
    copy.SetPosition(Lerp(net.firstPos.Get()->Position(), net.secPos.Get()->Position(), s));
    copy.SetLocalScale(0.7f * s);
    group.alpha = Lerp(1.f, 0.2f, s);
    if (t >= 1.f) {
      copy.SetLocalScale(1.f);
      break;
    }
  }
  copy.Destroy();
}

}  // namespace

void SideShowStream::Start() {
  ViewElement& owner = net_.Owner();
  if (owner.IsInvoking(kInvokeName)) return;
  owner.InvokeRepeating(kInvokeName, 0.f, 0.1f, [this] { SideEffect(); });
}

void SideShowStream::Stop() { net_.Owner().CancelInvoke(kInvokeName); }

bool SideShowStream::IsRunning() const { return net_.Owner().IsInvoking(kInvokeName); }

void SideShowStream::SideEffect() {
  ViewElement* particle = net_.sideshowEffect;
  if (!BothEnds(net_) || !particle || !particle->Parent()) {
    Stop();
    return;
  }
  ViewElement& copy = ViewElement::Instantiate(*particle, *particle->Parent());
  copy.SetTag("SideShowTag");
  copy.SetActive(true);
  copy.SetPosition(net_.firstPos.Get()->Position());
  // Starts at scale 0 so that the copy does not flash at full size before its first step.
  copy.SetLocalScale(0.f);
  SideShowMove(copy);
}

void SideShowStream::SideShowMove(ViewElement& copy) { copy.StartTask(MoveCopy(net_, copy)); }

}  // namespace kp
