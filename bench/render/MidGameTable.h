#pragma once
// A full table in the middle of a game, built in-process from the recorded wire sample: five
// seats, every seat dealt, the second seat's turn ring running. The table scene runs on the
// real context over a fake Socket.IO transport, with a manual clock, so every run shows the
// same frames.

#include <filesystem>
#include <memory>

#include "backend/DeploymentSettings.h"
#include "backend/GameContext.h"
#include "platform/core/Engine.h"
#include "platform/core/Subscription.h"
#include "platform/http/FakeHttp.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/FakeServices.h"
#include "platform/store/SettingsStore.h"

namespace kp {

class FakeSocketIo;

class MidGameTable {
 public:
  // Throws std::runtime_error when the sample cannot be read or is not handled.
  explicit MidGameTable(const std::filesystem::path& folder);
  ~MidGameTable();

  // One frame of the game (not drawn).
  void Step() { engine.Step(1.f / 60.f); }

  std::filesystem::path folder;
  Engine engine;
  SceneManager scenes{engine};
  SettingsStore store;
  FakeHttp http;
  std::unique_ptr<FakeServiceSet> fakes;
  DeploymentSettings deployment;
  GameContext context;

 private:
  void OpenTable();
  void PushSample();

  FakeSocketIo* socket_ = nullptr;
  std::size_t handled_ = 0;
};

}  // namespace kp
