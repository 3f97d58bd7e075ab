#include "platform/core/Engine.h"

#include <chrono>
#include <thread>

#include <spdlog/spdlog.h>

namespace kp {

Engine::Engine() : tasks_(std::make_unique<TaskScheduler>(*this)) {}

Engine::~Engine() {
  // Services (the tween runner) may hold callbacks into tasks' owners: drop them first.
  services_.clear();
}

void Engine::Step(float dt) {
  if (!(dt >= 0.f)) dt = 0.f;
  ++frame_;
  unscaledDeltaTime_ = dt;
  deltaTime_ = dt * timeScale_;
  unscaledTime_ += dt;
  time_ += deltaTime_;

  RunPhase(Phase::Pump);
  RunPhase(Phase::Update);
  tasks_->ResumeDue();
  RunPhase(Phase::Tween);
  RunEndOfFrameCalls();
  RunPhase(Phase::EndOfFrame);
  RunPhase(Phase::Render);
}

std::uint64_t Engine::RunRealtime(std::uint64_t maxFrames, std::function<bool()> keepGoing) {
  using Clock = std::chrono::steady_clock;
  const auto kFrame = std::chrono::nanoseconds(1'000'000'000 / targetFrameRate_);
  // A stall (debugger, suspended laptop) must not turn into one giant frame.
  constexpr float kLongestFrame = 0.1f;
  std::uint64_t frames = 0;
  auto last = Clock::now();
  auto next = last + kFrame;
  while (!quitRequested_ && (maxFrames == 0 || frames < maxFrames)) {
    if (keepGoing && !keepGoing()) break;
    auto now = Clock::now();
    float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    Step(dt > kLongestFrame ? kLongestFrame : dt);
    ++frames;
    // Nothing follows the last frame, so its interval is not waited out.
    if (quitRequested_ || frames == maxFrames) break;
    std::this_thread::sleep_until(next);
    next += kFrame;
    if (Clock::now() > next + kFrame) next = Clock::now() + kFrame;
  }
  return frames;
}

void Engine::SetApplicationPaused(bool paused) {
  if (paused == applicationPaused_) return;
  applicationPaused_ = paused;
  onApplicationPause.Invoke(paused);
}

Subscription Engine::Add(Phase phase, std::function<void()> fn) {
  auto slot = std::make_shared<Subscription::Slot>();
  slot->fn = std::move(fn);
  phases_[static_cast<int>(phase)].push_back(slot);
  return Subscription(slot);
}

void Engine::RunAtEndOfFrame(std::function<void()> fn) { endOfFrameCalls_.push_back(std::move(fn)); }

void Engine::SetErrorHandler(std::function<void(const char*, const std::exception&)> fn) {
  errorHandler_ = std::move(fn);
}

void Engine::ReportError(const char* where, const std::exception& e) {
  if (errorHandler_) {
    errorHandler_(where, e);
    return;
  }
  spdlog::error("{}: {}", where, e.what());
}

void Engine::RunPhase(Phase phase) {
  auto& list = phases_[static_cast<int>(phase)];
  // Subscribers added during the phase first run in the next frame.
  const std::size_t count = list.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Hold the slot: the callback may drop its own subscription.
    std::shared_ptr<Subscription::Slot> slot = list[i];
    if (!slot->alive) continue;
    try {
      slot->fn();
    } catch (const std::exception& e) {
      ReportError("frame callback", e);
    }
  }
  std::erase_if(list, [](const auto& s) { return !s->alive; });
}

void Engine::RunEndOfFrameCalls() {
  std::vector<std::function<void()>> calls;
  calls.swap(endOfFrameCalls_);
  for (auto& fn : calls) {
    try {
      fn();
    } catch (const std::exception& e) {
      ReportError("end of frame", e);
    }
  }
}

}  // namespace kp
