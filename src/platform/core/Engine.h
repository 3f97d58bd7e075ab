#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Subscription.h"
#include "platform/core/TaskScheduler.h"

namespace kp {

// The frame loop. One Step(dt) is one frame, in this order:
//   1. Pump       network pumps (HTTP, Socket.IO inboxes); their callbacks run here
//   2. Update     per-frame updates
//   3. timed tasks whose wait is over are resumed
//   4. Tween      the tween engine advances
//   5. EndOfFrame deferred destruction, then scene loads
//   6. Render     the renderer draws
// The engine is a plain object: tests build a fresh one and drive Step(1/60.f) with no sleeping.
// Whoever creates it owns it; it must outlive every scene, element and task that uses it.
class Engine {
 public:
  enum class Phase { Pump, Update, Tween, EndOfFrame, Render };

  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void Step(float dt);

  // Runs frames at the target rate against the wall clock until maxFrames frames have run
  // (0: no limit), keepGoing returns false, or Quit() is called. Returns the frames run.
  std::uint64_t RunRealtime(std::uint64_t maxFrames, std::function<bool()> keepGoing = {});
  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }
  // Frames per second of RunRealtime (60 unless changed; at least 1).
  void SetTargetFrameRate(int framesPerSecond) {
    targetFrameRate_ = framesPerSecond < 1 ? 1 : framesPerSecond;
  }
  int TargetFrameRate() const { return targetFrameRate_; }

  // The platform sent the app to the background (true) or brought it back (false): the window
  // layer reports it, and onApplicationPause tells everyone who cares, once per change.
  void SetApplicationPaused(bool paused);
  bool ApplicationPaused() const { return applicationPaused_; }
  Event<bool> onApplicationPause;

  Subscription Add(Phase phase, std::function<void()> fn);
  Subscription AddPump(std::function<void()> fn) { return Add(Phase::Pump, std::move(fn)); }
  Subscription AddUpdate(std::function<void()> fn) { return Add(Phase::Update, std::move(fn)); }
  // One-shot call at the end of the current frame (or of the next frame when called from the
  // end-of-frame phase itself), before the EndOfFrame subscribers.
  void RunAtEndOfFrame(std::function<void()> fn);

  // Scaled game time since the engine started, in seconds; it stands still at time scale 0.
  double Time() const { return time_; }
  double UnscaledTime() const { return unscaledTime_; }
  // Scaled and unscaled length of the current frame.
  float DeltaTime() const { return deltaTime_; }
  float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
  // Frames started so far; the first Step is frame 1.
  std::uint64_t FrameCount() const { return frame_; }
  float TimeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale < 0.f ? 0.f : scale; }

  TaskScheduler& Tasks() { return *tasks_; }

  // An object of type T that lives as long as the engine, made with T(Engine&) on first use.
  // Higher layers hang their per-engine machinery here (the tween runner).
  template <class T>
  T& Service() {
    auto& slot = services_[std::type_index(typeid(T))];
    if (!slot) slot = std::shared_ptr<void>(new T(*this), [](void* p) { delete static_cast<T*>(p); });
    return *static_cast<T*>(slot.get());
  }

  // Where an exception escaping a task or a frame callback ends up; by default the error log.
  void SetErrorHandler(std::function<void(const char* where, const std::exception&)> fn);
  void ReportError(const char* where, const std::exception& e);

 private:
  void RunPhase(Phase phase);
  void RunEndOfFrameCalls();

  std::vector<std::shared_ptr<Subscription::Slot>> phases_[5];
  std::vector<std::function<void()>> endOfFrameCalls_;
  std::unique_ptr<TaskScheduler> tasks_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  std::function<void(const char*, const std::exception&)> errorHandler_;
  double time_ = 0.0;
  double unscaledTime_ = 0.0;
  float deltaTime_ = 0.f;
  float unscaledDeltaTime_ = 0.f;
  float timeScale_ = 1.f;
  std::uint64_t frame_ = 0;
  int targetFrameRate_ = 60;
  bool quitRequested_ = false;
  bool applicationPaused_ = false;
};

}  // namespace kp
