// One frame of the headless slots scene through an automatic series: the reels' texture
// offsets tweening, the suits changing, the result labels and the next spin every few seconds,
// answered at once by a fake server. What a frame costs the game itself, without drawing.
//
// Counters: spins (finished in the run), tweens (active per frame, on average).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "backend/DeploymentSettings.h"
#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/URL.h"
#include "lobby/AudioManager.h"
#include "platform/core/Engine.h"
#include "platform/http/FakeHttp.h"
#include "platform/scene/Button.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/FakeServices.h"
#include "platform/store/SettingsStore.h"
#include "platform/tween/Tweens.h"
#include "scenes/SlotsScene.h"
#include "slots/SlotsManager.h"

namespace kp {
namespace {

constexpr const char* kAnswer =
    R"({"status":"success","response":{"cards":["heart-ace","heart-two","heart-three"],)"
    R"("chips":"100000000","winAmount":"25000000","rank":"Pure Sequence"}})";

struct SlotsBench {
  explicit SlotsBench(const std::filesystem::path& folder)
      : store((std::filesystem::create_directories(folder), folder / "settings.db")),
        fakes(MakeFakeServices(folder)),
        scenes(engine),
        context(engine, scenes, store, http, fakes->services, Deployment()) {
    pump = engine.AddPump([this] { http.Pump(); });
    context.MakeGameManager(GameManagerSettings{});
    context.MakeURL();
    AudioManager::Make(context);
    GameManager& gm = *context.gameManager;
    gm.localPlayerID = "bench";
    gm.localPlayerChips = 100'000'000;
    gm.maxSlotsChaalAmount = 100'000'000;
    SlotsScene::Register(scenes, context, [this](SlotsManager& s) {
      s.onSpinFinished = [this](const SlotsSpinOutcome&) { ++spins; };
    });
    scenes.LoadImmediately("SlotsScene");
    slots = SlotsScene::Find(scenes);
  }

  static const DeploymentSettings& Deployment() {
    static DeploymentSettings d = [] {
      DeploymentSettings s;
      s.serverBaseAddress = "https://bench.test";
      s.cipherKey = "0123456789abcdef0123456789abcdef";
      s.cipherIv = "fedcba9876543210";
      return s;
    }();
    return d;
  }

  // The fake server answers every spin in the frame after it was asked; the series starts
  // again when it has run out.
  void Step() {
    for (const FakeHttp::Request& r : http.requests)
      if (!r.answered && !r.cancelled) http.Succeed(r.id, context.gameManager->security->Encrypt(kAnswer));
    if (!slots->isPlayingAutoBet && slots->autoSpinButton->interactable) {
      slots->numberOfSpins = 50;
      slots->AutoSpin();
    }
    engine.Step(1.f / 60.f);
  }

  Engine engine;
  SettingsStore store;
  FakeHttp http;
  std::unique_ptr<FakeServiceSet> fakes;
  SceneManager scenes;
  GameContext context;
  Subscription pump;
  SlotsManager* slots = nullptr;
  int spins = 0;
};

void BM_SlotsSceneFrame(benchmark::State& state) {
  SlotsBench bench(std::filesystem::path(KP_BINARY_DIR) / "bench-data" / "slots-frame");
  std::uint64_t frames = 0;
  double tweens = 0;
  for (auto _ : state) {
    bench.Step();
    tweens += Tweens::ActiveCount(bench.engine);
    ++frames;
  }
  state.counters["spins"] = bench.spins;
  state.counters["tweens"] = frames ? tweens / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_SlotsSceneFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
}  // namespace kp
BENCHMARK_MAIN();
