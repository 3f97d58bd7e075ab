#pragma once
// The table scene at a full table in the middle of a game, headless and in-process: the real
// context with fake services and a fake Socket.IO transport, driven by a manual clock, so every
// run shows the same frames. It starts from the recorded wire sample (five seats, every seat
// dealt, a turn running); Move() then plays the next bet and hands the turn on, as the server
// would, so the chips, the pot count and the turn ring keep their tweens running for as long as
// a benchmark steps frames. The headless frame benchmark steps it alone; the render benchmark
// draws it in a window.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "backend/DeploymentSettings.h"
#include "backend/GameContext.h"
#include "platform/core/Engine.h"
#include "platform/http/FakeHttp.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/FakeServices.h"
#include "platform/store/SettingsStore.h"

namespace kp {

class FakeSocketIo;

class FullTable {
 public:
  static constexpr float kFrame = 1.f / 60.f;

  // `tableType` is the table's kind ("limit", "nolimit", ...), which decides the action bar.
  // Throws std::runtime_error when the sample cannot be read or the table does not handle it.
  explicit FullTable(const std::filesystem::path& folder,
                     const std::string& tableType = "nolimit");
  ~FullTable();

  void Step() { engine.Step(kFrame); }
  // A chaal of the seat whose turn it is, then the next seat's turn (two pushes).
  void Move();
  std::uint64_t Handled() const { return handled_; }
  // Pushes whose handler did not run to the end.
  std::uint64_t Failed() const { return failed_; }

  std::filesystem::path folder;
  Engine engine;
  SceneManager scenes{engine};
  SettingsStore store;
  FakeHttp http;
  std::unique_ptr<FakeServiceSet> fakes;
  DeploymentSettings deployment;
  GameContext context;

 private:
  void OpenTable(const std::string& tableType);
  void Push(const std::string& responseJson);
  void StepUntilHandled(std::uint64_t count);

  FakeSocketIo* socket_ = nullptr;
  std::uint64_t handled_ = 0;
  std::uint64_t failed_ = 0;
  int turn_ = 1;              // the sample's seat on turn
  std::int64_t pot_ = 1000;
  std::int64_t chips_[5] = {};  // by server seat, from the sample
};

}  // namespace kp
