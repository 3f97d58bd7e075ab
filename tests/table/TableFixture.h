#pragma once
// A fresh table scene per test: manual clock, fake Http and services, a recording sound
// manager, a settings store in a temporary folder, and the tree of TableSceneBuilder started
// as the scene starts.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/DeploymentSettings.h"
#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/URL.h"
#include "platform/core/Engine.h"
#include "platform/http/FakeHttp.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/FakeServices.h"
#include "platform/store/SettingsStore.h"
#include "scenes/TableSceneBuilder.h"
#include "table/GetPlayersWithPosition.h"
#include "table/PlayerController.h"
#include "table/PlayerElements.h"
#include "table/TableElements.h"
#include "table/TableEvent.h"
#include "tests/support/TestFolder.h"

namespace kp::test {

class RecordingSound final : public SoundEffects {
public:
    void PlaySound(std::string_view name) override { played.emplace_back(name); }
    void StopSound(std::string_view name) override { stopped.emplace_back(name); }
    void PlayVibration() override { ++vibrations; }

    int Count(std::string_view name) const {
        int n = 0;
        for (const auto& p : played) n += p == name ? 1 : 0;
        return n;
    }

    std::vector<std::string> played;
    std::vector<std::string> stopped;
    int vibrations = 0;
};

inline DeploymentSettings TableDeployment() {
    DeploymentSettings d;
    d.serverBaseAddress = "https://game.test";
    d.cipherKey = "0123456789abcdef0123456789abcdef";
    d.cipherIv = "fedcba9876543210";
    d.shortDownloadLink = "https://get.test/k";
    return d;
}

class TableFixture : public testing::Test {
protected:
    static constexpr const char* kLocalId = "local-7";

    TableFixture()
        : folder(MakeTestFolder("kp-table")),
          store(folder / "settings.db"),
          fakes(MakeFakeServices(folder)),
          deployment(TableDeployment()),
          scenes(engine),
          context(engine, scenes, store, http, fakes->services, deployment) {
        auto recorder = std::make_unique<RecordingSound>();
        sound = recorder.get();
        context.AdoptSound(std::move(recorder));
        gm = &context.MakeGameManager(GameManagerSettings{});
        url = &context.MakeURL();
        url->debugSink = [this](std::string_view line) { debugLines.emplace_back(line); };
        gm->localPlayerID = kLocalId;
        scenes.Register("MainMenuScene", [](Scene&) {});
        scenes.Register("TableScene", [this](Scene& scene) {
            view = TableSceneBuilder::Build(scene.Root(), context);
            TableSceneBuilder::Start(view, nullptr);
        });
        scenes.LoadImmediately("TableScene");
        table = view.tableElements;
    }

    ~TableFixture() override { std::filesystem::remove_all(folder); }


    // Whole frames of `dt` seconds; the count is the loop's limit.
    void Frames(int count, float dt = 1.f / 60.f) {
        for (int i = 0; i < count; ++i) engine.Step(dt);
    }
    // Time in frames of 1/20 s, which add up exactly enough for tween ends.
    void Seconds(double seconds) { Frames(static_cast<int>(seconds * 20 + 0.5), 0.05f); }

    PlayerElements& Seat(std::size_t i) { return *view.players->_players[i].pController->pElements; }
    PlayerController& Controller(std::size_t i) { return *view.players->_players[i].pController; }

    // A response whose entries are the given JSON objects.
    static TableEvent Event(const std::string& entries, const std::string& message = "x") {
        return TableEvent::FromText(R"({"status":"success","responseMessage":")" + message +
                                    R"(","response":[)" + entries + "]}");
    }

    // Seats a player on seat `i` as the placing of a new player does.
    void Place(std::size_t i, const std::string& entry) {
        TableEvent e = Event(entry);
        view.players->_players[i].playerID = e.Entry(0).playerId;
        Seat(i).localPosition = std::to_string(i);
        Seat(i).UpdateDetailsUI(e, 0, true);
        Seat(i).ActivePlayers();
    }

    std::filesystem::path folder;
    Engine engine;
    // What the scenes' components use outlives the scenes, as in the app.
    SettingsStore store;
    FakeHttp http;
    std::unique_ptr<FakeServiceSet> fakes;
    DeploymentSettings deployment;
    SceneManager scenes;
    GameContext context;
    RecordingSound* sound = nullptr;
    GameManager* gm = nullptr;
    URL* url = nullptr;
    TableSceneView view;
    TableElements* table = nullptr;
    std::vector<std::string> debugLines;
};

}  // namespace kp::test
