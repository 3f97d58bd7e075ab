#include "net/NetworkManager.h"

#include <spdlog/spdlog.h>

#include <exception>

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/URL.h"
#include "wire/SocketData.h"
#include "platform/services/NativeAlert.h"
#include "platform/services/WebView.h"
#include "platform/http/Http.h"
#include "net/TableHandlers.h"
#include "wire/ClientRecords.h"
#include "platform/core/Engine.h"
#include "platform/json/JsonValue.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/ViewElement.h"
#include "platform/services/Services.h"
#include "platform/socketio/SocketIo.h"
#include "table/GetPlayersWithPosition.h"
#include "table/PlayerController.h"
#include "table/TableElements.h"
#include "table/TableEvent.h"

namespace kp {

namespace {

constexpr auto kLongestBackgroundStay = std::chrono::seconds(10);
// Pushes waiting for their turn beyond which the connection is left unread: the Socket.IO
// inbox fills in turn and its reader stops, so a table that plays out slower than the server
// pushes holds this many and the kernel's buffers the rest.
constexpr std::size_t kMostWaitingPushes = 128;

}  // namespace

std::string TableSocketAddress(std::string_view host, std::string_view port) {
  std::string address = "wss://";
  address.append(host).append(":").append(port).append("/socket.io/?EIO=4&transport=websocket");
  return address;
}

NetworkManager::NetworkManager(GameContext& context, std::unique_ptr<SocketIo> client)
    : now([] { return std::chrono::system_clock::now(); }),
      socket(client.get()),
      actions(*this),
      dispatcher(*this),
      context_(context),
      ownedSocket_(std::move(client)) {}

NetworkManager::~NetworkManager() {
  if (pauseListener_) context_.engine.onApplicationPause.RemoveListener(pauseListener_);
  if (www) context_.http.Cancel(www);
  if (socket) {
    socket->Off("tableResponse");
    socket->Off("connect");
    socket->Off("disconnect");
  }
}

void NetworkManager::StartConnection(TableElements& elements, GetPlayersWithPosition& seats) {
  GameManager& gm = *context_.gameManager;
  tableElements = &elements;
  players = &seats;
  socket->On("connect", [this](const std::string&) { OnTransportConnected(); });
  socket->On("disconnect", [&gm](const std::string&) { gm.isSocketConnectedToServer = false; });
  handlers_ = std::make_unique<TableHandlers>(*this);

  if (forcesideshowEffect) forcesideshowEffect->SetLocalScale(0.f);

  gm.isSocketConnectedToServer = false;
  networkResponses.clear();
  canReadResponses = true;

  if (context_.services.createWebView) webView = context_.services.createWebView();
  if (webView) webView->Hide();

  const std::string address = TableSocketAddress(gm.host, gm.port);
  DebugPrint("URL : " + address);
  socket->Connect(address);
  socket->On("tableResponse", [this](const std::string& r) { OnTableResponse(r); });

  Owner().StartTask(JoinCO());
  isNotDelay = false;
  pump_ = GetEngine().AddPump([this] {
    if (networkResponses.size() < kMostWaitingPushes) socket->Pump();
  });
  update_ = GetEngine().AddUpdate([this] { ReadResponses(); });
  pauseListener_ = context_.engine.onApplicationPause.AddListener(
      [this](bool paused) { OnApplicationPause(paused); });
}

void NetworkManager::OnTableResponse(const std::string& response) {
  networkResponses.push_back(response);
}

void NetworkManager::ReadResponses() {
  if (networkResponses.empty() || gameIsInBackground || !canReadResponses) return;
  canReadResponses = false;
  OnQueueResponse();
}

void NetworkManager::OnQueueResponse() {
  if (networkResponses.empty()) return;
  const std::string response = std::move(networkResponses.front());
  networkResponses.pop_front();
  if (staleResponses_) {
    if (*staleResponses_ > 0) {
      --*staleResponses_;
    } else {
      staleResponses_.reset();
      ClearTableForRejoin();
    }
  }

  std::optional<TableEvent> event;
  try {
    event.emplace(pushReader_.Read(response, *context_.gameManager->security));
  } catch (const std::exception& e) {
    // Nothing would ever open the gate again: no handler, so no pause, ran for this push.
    spdlog::warn("table push dropped, it does not decrypt or read: {}", e.what());
    canReadResponses = true;
    return;
  }
  // The text of every push is long: it is put together only when it will be printed.
  if (context_.gameManager->isDebuging) DebugPrint(event->Name() + " " + event->Text());

  const auto outcome = dispatcher.Dispatch(*event);
  if (outcome == ResponseDispatcher::Outcome::Unknown) {
    spdlog::warn("table push dropped, unknown kind \"{}\"", event->Data().responseMessage);
    canReadResponses = true;
    return;
  }
  if (onHandled) onHandled(*event, outcome == ResponseDispatcher::Outcome::Completed);
  AfterJoinAnswer(*event);
  pushReader_.Recycle(std::move(*event));
}

Task NetworkManager::delayInResponsesCO(float delay) {
  canReadResponses = false;
  co_await Seconds{isNotDelay ? 0.0 : static_cast<double>(delay)};
  canReadResponses = true;
}

void NetworkManager::StartPacing(float delay) { Owner().StartTask(delayInResponsesCO(delay)); }

void NetworkManager::OnApplicationPause(bool paused) {
  if (paused) {
    gameIsInBackground = true;
    date1 = now();
    return;
  }
  gameIsInBackground = false;
  if (now() - date1 > kLongestBackgroundStay) {
    socket->Close();
    context_.gameManager->isSocketConnectedToServer = false;
    canReadResponses = true;
  }
}

Task NetworkManager::JoinCO() {
  GameManager& gm = *context_.gameManager;
  co_await Until{[&gm] { return gm.isSocketConnectedToServer; }};
  EmitJoin();
}

void NetworkManager::EmitJoin() {
  const GameManager& gm = *context_.gameManager;
  PlayerLoginJSON join{gm.tbid, gm.localPlayerID, gm.type, gm.tblBootedAmount};
  actions.EmitRecord("play", join);
  joined_ = true;
  awaitingSeat_ = true;
}

void NetworkManager::OnTransportConnected() {
  context_.gameManager->isSocketConnectedToServer = true;
  // Before the first join the join task sends "play"; after it, only this can.
  if (!joined_) return;
  DebugPrint("Rejoining the table after a reconnect");
  MarkStaleResponses();
  EmitJoin();
}

// Called as the transport comes back, before any push of the new session is queued.
void NetworkManager::MarkStaleResponses() { staleResponses_ = networkResponses.size(); }

// As when switching tables: every seat empty and the controls at rest, so that the player list
// answering "play" seats each player, the local one included, with the table as it stands now.
void NetworkManager::ClearTableForRejoin() {
  if (handlers_) handlers_->stream.Stop();
  if (context_.sound) context_.sound->StopSound("timer-tick-tok");
  if (players) {
    for (Players& seat : players->_players)
      if (seat.pController) seat.pController->notSittingState.NotSitting(true);
  }
  if (!tableElements) return;
  tableElements->DisableEmojis();
  for (ViewElement* mark : {tableElements->userShowGO, tableElements->userForceSideShowGO,
                            tableElements->userSideShowGO})
    if (mark) mark->SetLocalScale(0.f);
  tableElements->ResetTableElements();
}

void NetworkManager::AfterJoinAnswer(const TableEvent& event) {
  if (!awaitingSeat_ || event.Data().responseMessage != "new_players_connected") return;
  awaitingSeat_ = false;
  if (!event.Data().IsSuccess()) LeaveUnseated(event);
}

// The server will send this table nothing more: the table ends as a leave for the local player
// does, with the server's reason kept for the main menu.
void NetworkManager::LeaveUnseated(const TableEvent& event) {
  GameManager& gm = *context_.gameManager;
  spdlog::warn("the table did not seat the player: {}", event.Data().popupMessageBody);
  if (handlers_) handlers_->stream.Stop();
  if (context_.sound) context_.sound->StopSound("timer-tick-tok");
  gm.isSocketConnectedToServer = false;
  const std::string& body = event.Data().popupMessageBody;
  gm.isBootedOut = !body.empty();
  gm.bootedOutTitle = body.empty() ? "" : "Booted Out";
  gm.bootedOutBody = body;
  if (tableElements) tableElements->ResetTableElements();
  if (context_.url) Owner().Scenes()->Load(context_.url->MAIN_MENU_SCENE);
}

void NetworkManager::OpenLiveUrl() {
  URL* url = context_.url;
  if (!url) return;
  URL::RequestOptions options;
  options.logTag = "OpenLiveUrl ";
  options.onFailure = URL::OnFailure::ToastAndHideLoading;
  url->Get(url->LIVE_VIDEO_URL, "", [this, alive = Owner().Ref()](const std::string& json) {
    if (!alive) return;
    ShowLiveDealer(SocketData::CreateFromJSON(json).response.url);
  }, std::move(options));
}

void NetworkManager::ShowLiveDealer(const std::string& address) {
  if (address.empty()) {
    if (context_.services.alert)
      context_.services.alert->Show("Oh Snap!", "No Live dealer available :(", AlertButton{"OK", {}});
    return;
  }
  if (!webView) return;
  const Vec2 screen = screenSize;
  webView->SetFrame({static_cast<int>(0.35f * screen.x), 0, static_cast<int>(0.3f * screen.x),
                     static_cast<int>(0.37f * screen.y)});
  if (webView->Load(address)) webView->Show(0.4f);
}

void NetworkManager::DebugPrint(std::string_view message) const {
  if (context_.url) context_.url->DebugPrint(message);
}

}  // namespace kp
