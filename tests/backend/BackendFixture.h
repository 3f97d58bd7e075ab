#pragma once
// A fresh game context per test: manual clock, fake Http and services, a settings store in a
// temporary folder, and the debug log collected in `debugLines`.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backend/DeploymentSettings.h"
#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/URL.h"
#include "platform/core/Engine.h"
#include "platform/http/FakeHttp.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/FakeServices.h"
#include "platform/store/SettingsStore.h"
#include "tests/support/TestFolder.h"

namespace kp::test {

inline DeploymentSettings TestDeployment() {
  DeploymentSettings d;
  d.serverBaseAddress = "https://game.test";
  d.cipherKey = "0123456789abcdef0123456789abcdef";
  d.cipherIv = "fedcba9876543210";
  return d;
}

class BackendFixture : public testing::Test {
 protected:
  BackendFixture()
      : folder(MakeTestFolder("kp-backend")),
        store(folder / "settings.db"),
        fakes(MakeFakeServices(folder)),
        deployment(TestDeployment()),
        scenes(engine),
        context(engine, scenes, store, http, fakes->services, deployment) {
    pump = engine.AddPump([this] { http.Pump(); });
    for (const char* name : {"LoadingScene", "LoginScene", "MainMenuScene", "TableScene"})
      scenes.Register(name, [](Scene&) {});
    scenes.LoadImmediately("LoadingScene");
    GameManagerSettings settings;
    settings.isDebuging = true;
    settings.hindiFont = "hindi-rich";
    settings.defaulthindiFont = "hindi-plain";
    settings.pushAppId = "push-app";
    gm = &context.MakeGameManager(settings);
    url = &context.MakeURL();
    url->debugSink = [this](std::string_view line) { debugLines.emplace_back(line); };
  }

  ~BackendFixture() override { std::filesystem::remove_all(folder); }


  // Steps whole frames of `dt` seconds; the frame count is the loop's limit.
  void Frames(int count, float dt = 1.f / 60.f) {
    for (int i = 0; i < count; ++i) engine.Step(dt);
  }
  // Steps time in half-second frames, which add up exactly.
  void Seconds(double seconds) { Frames(static_cast<int>(seconds * 2 + 0.5), 0.5f); }

  bool Logged(std::string_view line) const {
    for (const auto& l : debugLines)
      if (l == line) return true;
    return false;
  }

  std::string Encrypt(std::string_view text) const { return gm->security->Encrypt(text); }

  std::filesystem::path folder;
  Engine engine;
  // What the scenes' components use outlives the scenes, as in the app.
  SettingsStore store;
  FakeHttp http;
  std::unique_ptr<FakeServiceSet> fakes;
  DeploymentSettings deployment;
  SceneManager scenes;
  GameContext context;
  Subscription pump;
  GameManager* gm = nullptr;
  URL* url = nullptr;
  std::vector<std::string> debugLines;
};

}  // namespace kp::test
