#pragma once

#include <functional>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"

namespace kp::test {

inline constexpr float kFrame = 1.f / 60.f;

inline void StepFrames(Engine& engine, int frames, float dt = kFrame) {
  for (int i = 0; i < frames; ++i) engine.Step(dt);
}

// Steps until done() holds; a loop that never gets there fails after maxFrames instead of
// hanging. Returns the number of frames stepped.
inline int StepUntil(Engine& engine, const std::function<bool()>& done, int maxFrames,
                     float dt = kFrame) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return i;
    engine.Step(dt);
  }
  ADD_FAILURE() << "not done after " << maxFrames << " frames";
  return maxFrames;
}

}  // namespace kp::test
