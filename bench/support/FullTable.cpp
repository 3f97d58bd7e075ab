/*
 * Builds a live table without a server by pushing encrypted JSON through a fake socket into the
 * real table scene. The constructor sets up the context, opens the scene, replays a recorded
 * sample and steps frames until the table has settled. Move() then makes up later server messages
 * from the turn, pot and chip counts kept here, which start in step with the sample. Pushes go out
 * through the socket pointer that OpenTable() captures, so the scene must be loaded before the
 * first one.
 */
#include "FullTable.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "backend/GameManager.h"
#include "backend/URL.h"
#include "lobby/AudioManager.h"
#include "net/NetworkManager.h"
#include "platform/crypto/EncDec.h"
#include "platform/json/JsonValue.h"
#include "platform/socketio/FakeSocketIo.h"
#include "scenes/TableScene.h"
#include "scenes/TableSceneBuilder.h"

namespace kp {

namespace {

// Must match the length of chips_ in the header, since seat numbers are wrapped by this value
// before they index it.
constexpr int kSeats = 5;
// At kFrame per step this is 10 seconds of simulated time.
constexpr int kFrameLimit = 600;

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

// Runs while the first member is initialised, so old data is gone before the store opens its
// database there.
std::filesystem::path Fresh(const std::filesystem::path& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// `more` is pasted in as ready-made JSON members and must not be empty, or the comma before it
// would be left dangling.
std::string Entry(int position, std::int64_t chips, const std::string& more) {
  return "{\"position\":\"" + std::to_string(position) + "\",\"chips\":\"" +
         std::to_string(chips) + "\"," + more + "}";
}

std::string Response(const std::string& kind, const std::string& entry) {
  return "{\"status\":\"success\",\"responseMessage\":\"" + kind + "\",\"response\":[" + entry +
         "]}";
}

}  // namespace

FullTable::FullTable(const std::filesystem::path& dataFolder, const std::string& tableType)
    : folder(Fresh(dataFolder)),
      store(folder / "settings.db"),
      fakes(MakeFakeServices(folder)),
      deployment(BenchDeployment()),
      context(engine, scenes, store, http, fakes->services, deployment) {
  context.MakeURL();
  context.MakeGameManager(GameManagerSettings{});
  AudioManager::Make(context);
  OpenTable(tableType);
  const std::string sample = ReadSample("new_players_connected.json");
  const JsonDocument doc = JsonDocument::Parse(sample);
  // The remainder keeps the index within 0 to 4; a position of 5 would use slot 0.
  for (JsonValue seat : doc.Root().Get("response").Items())
    chips_[std::stoi(std::string(seat.Get("position").AsString())) % kSeats] =
        std::stoll(std::string(seat.Get("chips").AsString()));
  Push(sample);
  StepUntilHandled(1);
  for (int i = 0; i < 180; ++i) Step();  // the deal has settled, the turn ring runs
}

FullTable::~FullTable() = default;

// The local player is the sample's third seat, so the seats come out as the window shows them.
void FullTable::OpenTable(const std::string& tableType) {
  GameManager& gm = *context.gameManager;
  gm.localPlayerID = "pl001074";
  gm.host = "127.0.0.1";
  gm.port = "9000";
  gm.tbid = "bench";
  gm.type = tableType;
  gm.tblBootedAmount = "100";
  TableScene::Options options;
  // The scene owns the socket; socket_ only borrows it for later pushes.
  options.makeSocket = [this] {
    auto s = std::make_unique<FakeSocketIo>();
    socket_ = s.get();
    return s;
  };
  options.onBuilt = [this](const TableSceneView&, NetworkManager& net) {
    net.onHandled = [this](const TableEvent&, bool completed) {
      ++handled_;
      if (!completed) ++failed_;
    };
  };
  TableScene::Register(scenes, context, std::move(options));
  scenes.LoadImmediately(context.url->TABLE_SCENE);
  socket_->SetTransportConnected(true);
  Step();
}

// The first call takes 400 from seat 1, raises the pot from 1000 to 1400 and passes the turn to
// seat 2; after seat 4 comes seat 0. It steps no frames itself.
void FullTable::Move() {
  const std::int64_t stake = 400;
  chips_[turn_] -= stake;
  pot_ += stake;
  Push(Response("play_chaal", Entry(turn_, chips_[turn_],
                                    "\"amount\":\"400\",\"totalAmount\":\"" + std::to_string(pot_) +
                                        "\",\"isBlind\":\"false\",\"blind\":\"0\"")));
  turn_ = (turn_ + 1) % kSeats;
  Push(Response("user_turn", Entry(turn_, chips_[turn_],
                                   "\"amount\":\"400\",\"turn\":\"1\",\"timer\":\"0\","
                                   "\"maxTimer\":\"20\",\"forcesideshow\":\"2\"")));
}

void FullTable::Push(const std::string& responseJson) {
  const std::string data = context.gameManager->security->Encrypt(responseJson);
  socket_->Push("tableResponse", "{\"data\":\"" + data + "\"}");
}

// `count` is a total since construction, not a number of further pushes.
void FullTable::StepUntilHandled(std::uint64_t count) {
  for (int i = 0; i < kFrameLimit && handled_ < count; ++i) Step();
  if (handled_ < count) throw std::runtime_error("the bench table left a push unhandled");
}

}  // namespace kp
