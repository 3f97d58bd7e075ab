// The client's push path whole: any sequence of table pushes (of every kind the dispatcher knows,
// with any entries, any status, now and then not even encrypted) arrives through a fake
// transport at the table connection, which decrypts, reads and dispatches them while frames are
// stepped. Whatever arrives, the queue never stalls: once the pushes stop, it empties within the
// pauses the pushes asked for.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "QuietLogs.h"
#include "backend/DeploymentSettings.h"
#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/URL.h"
#include "lobby/AudioManager.h"
#include "net/NetworkManager.h"
#include "net/ResponseKinds.h"
#include "platform/core/Engine.h"
#include "platform/crypto/EncDec.h"
#include "platform/http/FakeHttp.h"
#include "platform/scene/SceneManager.h"
#include "platform/services/FakeServices.h"
#include "platform/socketio/FakeSocketIo.h"
#include "platform/socketio/SocketIoPacket.h"
#include "platform/store/SettingsStore.h"
#include "scenes/TableScene.h"

using namespace kp;
using kp::fuzz::FuzzInput;

namespace {

constexpr float kFrame = 0.5f;

DeploymentSettings Deployment() {
  DeploymentSettings d;
  d.serverBaseAddress = "https://game.test";
  d.cipherKey = "0123456789abcdef0123456789abcdef";
  d.cipherIv = "fedcba9876543210";
  return d;
}

std::filesystem::path Folder() {
  auto folder = std::filesystem::temp_directory_path() / ("kp-fuzz-push-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// The table scene with the real context, fake services and a fake transport.
struct Table {
  Table()
      : folder(Folder()),
        store(folder / "settings.db"),
        fakes(MakeFakeServices(folder)),
        deployment(Deployment()),
        context(engine, scenes, store, http, fakes->services, deployment) {
    for (const char* name : {"LoadingScene", "LoginScene", "MainMenuScene"})
      scenes.Register(name, [](Scene&) {});
    context.MakeURL();
    GameManager& gm = context.MakeGameManager(GameManagerSettings{});
    AudioManager::Make(context);
    gm.localPlayerID = "me";
    gm.host = "127.0.0.1";
    gm.port = "9000";
    gm.tbid = "t1";
    gm.type = "limit";
    gm.tblBootedAmount = "100";
    TableScene::Options options;
    options.makeSocket = [this] {
      auto s = std::make_unique<FakeSocketIo>();
      socket = s.get();
      return s;
    };
    options.onBuilt = [this](const TableSceneView&, NetworkManager& n) { net = &n; };
    TableScene::Register(scenes, context, std::move(options));
  }
  ~Table() { std::filesystem::remove_all(folder); }

  // A fresh table scene, as the app opens one on each visit; the process-wide objects stay.
  void Open() {
    net = nullptr;
    scenes.LoadImmediately("TableScene");
    socket->SetTransportConnected(true);
    engine.Step(kFrame);
  }
  bool AtTheTable() const { return scenes.ActiveName() == "TableScene" && net; }

  std::filesystem::path folder;
  Engine engine;
  SceneManager scenes{engine};
  SettingsStore store;
  FakeHttp http;
  std::unique_ptr<FakeServiceSet> fakes;
  DeploymentSettings deployment;
  GameContext context;
  FakeSocketIo* socket = nullptr;
  NetworkManager* net = nullptr;
};

constexpr std::array<const char*, 24> kFields = {
    "playerId", "position", "chips", "amount", "totalAmount", "isBlind", "isActive", "turn",
    "timer", "maxTimer", "dealer", "name", "facebook", "tempname", "profile", "sittingTable",
    "forcesideshow", "sideShow", "type", "blind", "msg", "variation", "messages", "itemNumber"};
constexpr std::array<const char*, 12> kValues = {"0", "1", "2", "4", "me", "p1", "true", "false",
                                                 "-1", "100", "5000", "2.5"};

std::string Entry(FuzzInput& input) {
  std::string entry = "{";
  const std::size_t fields = input.Pick(7);
  for (std::size_t i = 0; i < fields; ++i) {
    if (i) entry += ',';
    entry += JsonQuote(kFields[input.Pick(kFields.size())]);
    entry += ':';
    entry += JsonQuote(input.Pick(4) ? std::string(kValues[input.Pick(kValues.size())])
                                     : input.Text(12));
  }
  if (input.Pick(4) == 0)
    entry += std::string(fields ? "," : "") +
             R"("cards":[{"rank":"ace","type":"heart"},{"rank":"two","type":"club","var":"1"},{"rank":"king","type":"spade"}])";
  return entry + "}";
}

std::string Response(FuzzInput& input) {
  const std::string kind = input.Pick(16) ? std::string(kResponseKinds[input.Pick(kResponseKinds.size())]
                                                            .responseMessage)
                                          : input.Text(16);
  std::string text = R"({"status":)" + JsonQuote(input.Pick(5) ? "success" : "error") +
                     R"(,"responseMessage":)" + JsonQuote(kind) + R"(,"response":[)";
  const std::size_t entries = input.Pick(6);
  for (std::size_t i = 0; i < entries; ++i) text += (i ? "," : "") + Entry(input);
  return text + "]}";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  static Table table;  // building the context costs far more than a run
  table.Open();
  const EncDec& cipher = *table.context.gameManager->security;
  int pushes = 0;
  for (int step = 0; step < 24 && !input.Empty() && table.AtTheTable(); ++step) {
    switch (input.Pick(8)) {
      case 0:  // what no server sends: an argument that is not the envelope
        table.socket->Push("tableResponse", input.Text(32));
        break;
      case 1:
        table.socket->SetTransportConnected(input.Pick(2) == 0);
        break;
      default:
        table.socket->Push("tableResponse",
                           "{\"data\":" + JsonQuote(cipher.Encrypt(Response(input))) + "}");
    }
    ++pushes;
    for (std::size_t frames = input.Pick(4); frames > 0; --frames) table.engine.Step(kFrame);
  }
  // Each push waits at most 5 s after the one before; a stalled gate never opens again.
  const int limit = pushes * static_cast<int>(5.f / kFrame + 3) + 8;
  for (int i = 0; i < limit && table.AtTheTable() && !table.net->networkResponses.empty(); ++i)
    table.engine.Step(kFrame);
  if (table.AtTheTable())
    fuzz::Check(table.net->networkResponses.empty(), "the push queue stalled");
  return 0;
}
