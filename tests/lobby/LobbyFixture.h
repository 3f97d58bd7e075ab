#pragma once
// The main menu built by its scene builder on a root of its own, over a fresh game context with
// a manual clock and fake HTTP and services; the settings panel under the persistent root. The
// menu starts when the test says so, after it has set the global state it starts from.

#include <memory>
#include <optional>
#include <string>

#include "backend/GameManager.h"
#include "backend/LoadingCanvas.h"
#include "lobby/FillMainMenu.h"
#include "platform/scene/ViewElement.h"
#include "scenes/MainMenuSceneBuilder.h"
#include "scenes/SettingsPanelBuilder.h"
#include "tests/backend/BackendFixture.h"

namespace kp::test {

class LobbyFixture : public BackendFixture {
 protected:
  LobbyFixture() {
    deployment.supportMail = "help@games.example";
    deployment.webSite = "https://games.example/";
    deployment.storePage = "https://store.example/details";
    deployment.appPackageId = "example.cards";
    deployment.socialPage = "https://social.example/cards";
    deployment.downloadLink = "https://games.example/get";
    gm->localPlayerID = "p1";
    gm->localPlayerName = "Asha Verma";
    gm->id = "42";
    gm->localPlayerChips = 100000;
    gm->lastbonusTime = FillMainMenu::kBonusInterval;
    hooks.packageListing = [this] { ++packageListings; };
    hooks.dealsListing = [this] { ++dealsListings; };
  }

  void StartMenu() {
    SettingsPanelBuilder::Ensure(context);
    root = ViewElement::CreateRoot(engine, "MainMenuScene", &scenes);
    view = MainMenuSceneBuilder::Build(*root, context, hooks);
    menu = view.menu;
    menu->Start();
  }

  // The oldest unanswered request to `endpoint`, with its record decrypted.
  struct Asked {
    HttpRequestId id;
    std::string json;
  };
  std::optional<Asked> Pending(std::string_view endpoint) const {
    for (const FakeHttp::Request& r : http.requests) {
      if (r.answered || r.cancelled) continue;
      const std::string path = "https://game.test:8443/" + std::string(endpoint);
      if (r.url.rfind(path, 0) != 0) continue;
      const std::size_t id = r.url.find("?id=");
      return Asked{r.id, id == std::string::npos ? "" : gm->security->Decrypt(r.url.substr(id + 4))};
    }
    return std::nullopt;
  }
  int Requests(std::string_view endpoint) const {
    int count = 0;
    for (const FakeHttp::Request& r : http.requests)
      if (r.url.find("/" + std::string(endpoint)) != std::string::npos) ++count;
    return count;
  }
  void Answer(std::string_view endpoint, std::string_view json) {
    const auto asked = Pending(endpoint);
    ASSERT_TRUE(asked) << "nothing asked of " << endpoint;
    http.Succeed(asked->id, Encrypt(json));
    Frames(1);
  }
  std::vector<std::string> Toasts() const {
    std::vector<std::string> texts;
    for (const auto& t : fakes->toast->shown) texts.push_back(t.message);
    return texts;
  }

  MainMenuHooks hooks;
  int packageListings = 0;
  int dealsListings = 0;
  std::unique_ptr<ViewElement> root;
  MainMenuView view;
  FillMainMenu* menu = nullptr;
};

}  // namespace kp::test
