/*
 * Brings a table scene to the middle of a game by feeding it one recorded push, with no server or
 * window. The constructor fills the context, loads the scene over a fake socket, then encrypts the
 * sample, pushes it and steps the engine until it is handled. OpenTable must come before
 * PushSample: it sets up socket_, which carries the push, and the callback that counts in
 * handled_.
 */
#include "MidGameTable.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "backend/GameManager.h"
#include "backend/URL.h"
#include "lobby/AudioManager.h"
#include "net/NetworkManager.h"
#include "platform/crypto/EncDec.h"
#include "platform/socketio/FakeSocketIo.h"
#include "scenes/TableScene.h"
#include "scenes/TableSceneBuilder.h"

namespace kp {

namespace {

DeploymentSettings BenchDeployment() {
  DeploymentSettings d;
  d.serverBaseAddress = "https://game.test";
  d.cipherKey = "0123456789abcdef0123456789abcdef";
  d.cipherIv = "fedcba9876543210";
  return d;
}

std::string ReadSample(const char* name) {
  std::ifstream in(std::filesystem::path(KP_FIXTURES_DIR) / name);
  if (!in) throw std::runtime_error(std::string("no wire sample ") + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Deletes whatever the path holds, so never pass a folder worth keeping. It runs in the first
// initializer, before the store opens settings.db in that folder.
std::filesystem::path Fresh(const std::filesystem::path& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace

MidGameTable::MidGameTable(const std::filesystem::path& dataFolder)
    : folder(Fresh(dataFolder)),
      store(folder / "settings.db"),
      fakes(MakeFakeServices(folder)),
      deployment(BenchDeployment()),
      context(engine, scenes, store, http, fakes->services, deployment) {
  context.MakeURL();
  context.MakeGameManager(GameManagerSettings{});
  AudioManager::Make(context);
  OpenTable();
  PushSample();
}

MidGameTable::~MidGameTable() = default;

// The local player is the sample's third seat, so the seats come out as the window shows them.
void MidGameTable::OpenTable() {
  GameManager& gm = *context.gameManager;
  gm.localPlayerID = "pl001074";
  gm.host = "127.0.0.1";
  gm.port = "9000";
  gm.tbid = "bench";
  gm.type = "limit";
  gm.tblBootedAmount = "100";
  TableScene::Options options;
  // Ownership goes to the caller; socket_ only borrows the socket, and stays null until this
  // factory has run.
  options.makeSocket = [this] {
    auto s = std::make_unique<FakeSocketIo>();
    socket_ = s.get();
    return s;
  };
  options.onBuilt = [this](const TableSceneView&, NetworkManager& net) {
    net.onHandled = [this](const TableEvent&, bool) { ++handled_; };
  };
  TableScene::Register(scenes, context, std::move(options));
  scenes.LoadImmediately(context.url->TABLE_SCENE);
  socket_->SetTransportConnected(true);
  Step();
}

// The sample, then a few seconds of frames: the deal and the seats' tweens have settled, the
// turn ring is part way round.
void MidGameTable::PushSample() {
  const std::string data = context.gameManager->security->Encrypt(ReadSample("new_players_connected.json"));
  socket_->Push("tableResponse", "{\"data\":\"" + data + "\"}");
  // Waits at most 600 frames, 10 s of game time at 1/60 s each; the 180 further frames below are 3
  // s.
  for (int i = 0; i < 600 && handled_ == 0; ++i) Step();
  if (handled_ == 0) throw std::runtime_error("the table never handled the sample");
  for (int i = 0; i < 180; ++i) Step();
}

}  // namespace kp
