#pragma once
// A table scene on a fresh context: manual clock, fake Socket.IO transport, fake services and
// the sound manager on the fake audio player. A test pushes encrypted table responses, steps
// frames and reads the view tree and what was emitted.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "backend/AnalyticsManager.h"
#include "backend/BackendFixture.h"
#include "lobby/AudioManager.h"
#include "net/NetworkManager.h"
#include "platform/bundle/BundleCache.h"
#include "platform/json/JsonValue.h"
#include "platform/socketio/FakeSocketIo.h"
#include "scenes/TableScene.h"
#include "scenes/TableSceneBuilder.h"
#include "table/GetPlayersWithPosition.h"
#include "table/PlayerController.h"
#include "table/PlayerElements.h"
#include "table/TableElements.h"
#include "table/TableEvent.h"

namespace kp::test {

// {"status":..., "responseMessage":..., "response":[entries...]} with entries as JSON texts.
inline std::string Response(std::string_view kind, std::initializer_list<std::string_view> entries,
                            std::string_view status = "success", std::string_view extra = "") {
  std::string text = "{\"status\":\"";
  text.append(status).append("\",\"responseMessage\":\"").append(kind).append("\"");
  if (!extra.empty()) text.append(",").append(extra);
  text.append(",\"response\":[");
  bool first = true;
  for (std::string_view e : entries) {
    if (!first) text.append(",");
    text.append(e);
    first = false;
  }
  return text.append("]}");
}

class NetFixture : public BackendFixture {
 protected:
  static constexpr int kFrameLimit = 2000;

  NetFixture() {
    AudioManager::Make(context);
    gm->localPlayerID = "me";
    gm->host = "127.0.0.1";
    gm->port = "9000";
    gm->tbid = "t1";
    gm->type = "limit";
    gm->tblBootedAmount = "100";
    TableScene::Options options;
    options.bundles = &bundles;
    options.makeSocket = [this] {
      auto s = std::make_unique<FakeSocketIo>();
      socket = s.get();
      return s;
    };
    options.onBuilt = [this](const TableSceneView& v, NetworkManager& n) {
      view = v;
      net = &n;
      n.now = [this] { return wallClock; };
      n.onHandled = [this](const TableEvent& e, bool completed) {
        handled.push_back({e.Data().responseMessage, engine.FrameCount(), engine.Time(), completed});
      };
    };
    TableScene::Register(scenes, context, std::move(options));
    scenes.LoadImmediately("TableScene");
  }

  struct Handled {
    std::string kind;
    std::uint64_t frame;
    double time;
    bool completed;
  };

  void Frame() { engine.Step(1.f / 60.f); }
  // Connects the transport and lets the join go out.
  void Connect() {
    socket->SetTransportConnected(true);
    Frame();
  }
  void Push(const std::string& responseJson) {
    socket->Push("tableResponse", "{\"data\":\"" + Encrypt(responseJson) + "\"}");
  }
  // Steps frames until `count` pushes have been handled; fails past the frame limit.
  void UntilHandled(std::size_t count) {
    for (int i = 0; i < kFrameLimit && handled.size() < count; ++i) Frame();
    ASSERT_GE(handled.size(), count) << "pushes were left unhandled";
  }
  void Apply(const std::string& responseJson) {
    const std::size_t before = handled.size();
    Push(responseJson);
    UntilHandled(before + 1);
  }
  std::string Decrypted(const FakeSocketIo::Emitted& e) const {
    JsonDocument doc = JsonDocument::Parse(e.payload.value());
    return gm->security->Decrypt(doc.Root().Get("data").AsString());
  }
  std::vector<std::string> EmittedEvents() const {
    std::vector<std::string> names;
    for (const auto& e : socket->emitted) names.push_back(e.event);
    return names;
  }

  PlayerElements& Seat(std::size_t i) { return *view.players->_players[i].pController->pElements; }
  TableElements& Table() { return *view.tableElements; }

  // Seats the local player ("me") at server seat `local` and the others at the given seats.
  // The analytics wrapper, ready, so that LogMessage reaches the fake service's events.
  std::vector<FakeAnalytics::Event>& ReadyAnalytics() {
    context.MakeAnalytics();
    fakes->analytics->pendingCheck(true, "Available");
    Frame();
    fakes->analytics->events.clear();
    return fakes->analytics->events;
  }

  void SeatPlayers(int local, std::initializer_list<int> others, std::string_view extra = "") {
    std::vector<std::string> entries;
    auto entry = [&](std::string id, int position) {
      std::string e = "{\"playerId\":\"" + id + "\",\"position\":\"" + std::to_string(position) +
                      "\",\"chips\":\"5000\",\"sittingTable\":\"true\",\"isActive\":\"false\","
                      "\"name\":\"Player " + id + "\",\"facebook\":\"0\",\"tempname\":\"-1\"";
      if (!extra.empty()) e.append(",").append(extra);
      return e + "}";
    };
    entries.push_back(entry("me", local));
    for (int p : others) entries.push_back(entry("p" + std::to_string(p), p));
    std::string text = "{\"status\":\"success\",\"responseMessage\":\"new_players_connected\",\"response\":[";
    for (std::size_t i = 0; i < entries.size(); ++i) text += (i ? "," : "") + entries[i];
    Apply(text + "]}");
  }

  BundleCache bundles{http, folder / "bundles"};
  FakeSocketIo* socket = nullptr;
  NetworkManager* net = nullptr;
  TableSceneView view;
  std::chrono::system_clock::time_point wallClock{};
  std::vector<Handled> handled;
};

}  // namespace kp::test
