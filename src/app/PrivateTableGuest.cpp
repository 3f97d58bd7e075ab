#include "app/PrivateTableGuest.h"

#include "backend/LoginManager.h"

#include <spdlog/spdlog.h>

#include <utility>

#include "app/TableSession.h"
#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/URL.h"
#include "wire/PlayerData.h"
#include "wire/SocketData.h"
#include "net/NetworkManager.h"
#include "wire/ClientRecords.h"
#include "platform/core/Engine.h"
#include "platform/crypto/EncDec.h"
#include "platform/json/JsonValue.h"
#include "platform/json/JsonWriter.h"
#include "platform/json/Record.h"
#include "platform/socketio/SocketIoClient.h"
#include "table/TableEvent.h"

namespace kp {

namespace {

constexpr double kShowChance = 0.3;

RestRequestOptions Failing(const PrivateTableGuest::OnFailed& onFailed, std::string what) {
  RestRequestOptions options;
  options.failed = [onFailed, what](const HttpResult& r) { onFailed(what + " failed: " + r.reason); };
  return options;
}

}  // namespace

PrivateTableGuest::PrivateTableGuest(GameContext& context, std::string caFile, std::string device,
                                     std::string code, OnFailed onFailed)
    : context_(context),
      caFile_(std::move(caFile)),
      code_(std::move(code)),
      onFailed_(std::move(onFailed)) {
  Login(device);
}

PrivateTableGuest::~PrivateTableGuest() {
  pump_.Reset();
  if (socket_) socket_->Close();
}

void PrivateTableGuest::Login(const std::string& device) {
  URL& url = *context_.url;
  url.GetRecord<PlayerData>(url.USER_LOGIN_API, LoginManager::LoginRequest(device, device, "false", device, device, "0"),
                            [this](const PlayerData& answer) {
    if (!answer.IsSuccess()) return onFailed_("the guest's login refused: " + answer.popupMessageBody);
    playerId_ = answer.response.playerId;
    Join();
  }, Failing(onFailed_, "the guest's login"));
}

void PrivateTableGuest::Join() {
  URL& url = *context_.url;
  const std::string request = TableSession::RequestJson({{"playerId", playerId_}, {"code", code_}});
  url.GetRecord<SocketData>(url.PRIVATE_TABLE_JOIN, request, [this](const SocketData& answer) {
    if (!answer.IsSuccess()) return onFailed_("the code " + code_ + " was refused: " + answer.popupMessageBody);
    const SocketDataResponse& t = answer.response;
    Connect(t.host, t.port, t.tbid);
  }, Failing(onFailed_, "joining with the code"));
}

void PrivateTableGuest::Connect(const std::string& host, const std::string& port,
                                const std::string& tbid) {
  join_ = WriteRecord(PlayerLoginJSON{tbid, playerId_, "private", ""});
  SocketIoSettings settings;
  settings.caFile = caFile_;
  socket_ = std::make_unique<SocketIoClient>(settings);
  socket_->On("connect", [this](const std::string&) { Emit("play", join_); });
  socket_->On("tableResponse", [this](const std::string& argument) { OnPush(argument); });
  pump_ = context_.engine.AddPump([this] { socket_->Pump(); });
  socket_->Connect(TableSocketAddress(host, port));
}

// A push the guest cannot read ends the run: the server must never send one.
void PrivateTableGuest::OnPush(const std::string& argument) {
  try {
    const JsonDocument doc = JsonDocument::Parse(argument);
    const auto data = doc.Root().Get("data").GetString();
    if (!data) throw std::runtime_error("no \"data\" string");
    Answer(TableEvent::FromText(context_.gameManager->security->Decrypt(*data)));
  } catch (const std::exception& e) {
    onFailed_(std::string("the guest could not read a push: ") + e.what());
  }
}

void PrivateTableGuest::Answer(const TableEvent& event) {
  const std::string& kind = event.Data().responseMessage;
  if (!event.Data().IsSuccess() || event.EntryCount() == 0) return;
  if (kind == "side_show" && event.EntryCount() > 1 && event.Entry(1).playerId == playerId_) {
    ++moves;
    return Emit("side_show_decline");
  }
  if (kind != "user_turn" || event.Entry(0).playerId != playerId_) return;
  ++moves;
  if (std::uniform_real_distribution<double>(0, 1)(random_) < kShowChance) return Emit("user_show");
  Emit("play_chaal", WriteRecord(PlayerChaalJSON{"1"}));
}

void PrivateTableGuest::Emit(const std::string& event, const std::string& json) {
  if (json.empty()) return socket_->Emit(event);
  std::string payload;
  JsonWriter writer(payload);
  writer.BeginObject();
  writer.Key("data");
  writer.String(context_.gameManager->security->Encrypt(json));
  writer.EndObject();
  socket_->Emit(event, payload);
}

}  // namespace kp
