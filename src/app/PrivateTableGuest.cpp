/*
 * Plays a guest's side of a private table without any scene, as a chain of callbacks: the
 * constructor starts the login, its answer gives the player id and leads to the join, and that
 * answer gives the table's address and leads to the socket. After that each push is decrypted and
 * read, and answered when it concerns this guest. Two pumps on the engine carry the HTTP and
 * socket traffic, so nothing moves unless the engine runs. A step that fails calls onFailed_ and
 * the chain stops there.
 */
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
#include "platform/http/HttpClient.h"
#include "platform/json/JsonValue.h"
#include "platform/json/JsonWriter.h"
#include "platform/json/Record.h"
#include "platform/socketio/SocketIoClient.h"
#include "table/TableEvent.h"

namespace kp {

namespace {

// The share of his turns at which he asks for a show: a draw of 0.12 gives a show, one of 0.45 a
// chaal.
constexpr double kShowChance = 0.3;

}  // namespace

PrivateTableGuest::PrivateTableGuest(GameContext& context, std::string caFile, std::string device,
                                     std::string code, OnFailed onFailed)
    : context_(context),
      caFile_(std::move(caFile)),
      code_(std::move(code)),
      onFailed_(std::move(onFailed)) {
  HttpSettings http;
  http.caFile = caFile_;
  http_ = std::make_unique<HttpClient>(http);
  // The pump is in place before Login sends the first request; answers arrive through it, after
  // the constructor has returned.
  httpPump_ = context_.engine.AddPump([this] { http_->Pump(); });
  Login(device);
}

// Both pumps stop first, so no callback reaches the guest while his connection closes.
PrivateTableGuest::~PrivateTableGuest() {
  pump_.Reset();
  httpPump_.Reset();
  if (socket_) socket_->Close();
}

// One request of the chain. `what` names the step in the failure text; onAnswer runs only for an
// answer that arrived and decrypted.
void PrivateTableGuest::Ask(const std::string& api, const std::string& json, std::string what,
                            std::function<void(const std::string& answer)> onAnswer) {
  http_->Get(context_.url->CALLAPI(api, json),
             [this, what = std::move(what), onAnswer = std::move(onAnswer)](const HttpResult& r) {
    if (!r.ok) return onFailed_(what + " failed: " + r.reason);
    std::string answer;
    try {
      answer = context_.gameManager->security->Decrypt(r.body);
    } catch (const std::exception& e) {
      return onFailed_(what + ": an answer that does not decrypt: " + e.what());
    }
    // Outside the try block, so an exception thrown while reading the answer is not reported as a
    // decryption failure.
    onAnswer(answer);
  });
}

void PrivateTableGuest::Login(const std::string& device) {
  const URL& url = *context_.url;
  Ask(url.USER_LOGIN_API, LoginManager::LoginRequest(device, device, "false", device, device, "0"),
      "the guest's login", [this](const std::string& text) {
    const PlayerData answer = PlayerData::CreateFromJSON(text);
    if (!answer.IsSuccess()) return onFailed_("the guest's login refused: " + answer.popupMessageBody);
    // Kept for the join request and the "play" record, and later to tell his own turns from those
    // of others.
    playerId_ = answer.response.playerId;
    Join();
  });
}

void PrivateTableGuest::Join() {
  const URL& url = *context_.url;
  const std::string request = TableSession::RequestJson({{"playerId", playerId_}, {"code", code_}});
  Ask(url.PRIVATE_TABLE_JOIN, request, "joining with the code", [this](const std::string& text) {
    const SocketData answer = SocketData::CreateFromJSON(text);
    if (!answer.IsSuccess()) return onFailed_("the code " + code_ + " was refused: " + answer.popupMessageBody);
    const SocketDataResponse& t = answer.response;
    Connect(t.host, t.port, t.tbid);
  });
}

void PrivateTableGuest::Connect(const std::string& host, const std::string& port,
                                const std::string& tbid) {
  // Built before connecting, because the "connect" handler sends it each time the connection is
  // made.
  join_ = WriteRecord(PlayerLoginJSON{tbid, playerId_, "private", ""});
  SocketIoSettings settings;
  settings.caFile = caFile_;
  // Hands the cookies of his own HTTP client to the socket, so the table connection carries the
  // same login as the requests before it.
  settings.cookie = http_->CookieHeader(TableSocketAddress(host, port));
  socket_ = std::make_unique<SocketIoClient>(settings);
  socket_->On("connect", [this](const std::string&) { Emit("play", join_); });
  socket_->On("tableResponse", [this](const std::string& argument) { OnPush(argument); });
  pump_ = context_.engine.AddPump([this] { socket_->Pump(); });
  // Last, once the handlers and the pump are in place, so no early event is missed.
  socket_->Connect(TableSocketAddress(host, port));
}

// A push the guest cannot read ends the run: the server must never send one.
void PrivateTableGuest::OnPush(const std::string& argument) {
  try {
    const JsonDocument doc = JsonDocument::Parse(argument);
    const auto data = doc.Root().Get("data").GetString();
    if (!data) throw std::runtime_error("no \"data\" string");
    // Answer runs inside the try block too, so an event that decrypts but cannot be handled also
    // ends in onFailed_.
    Answer(TableEvent::FromText(context_.gameManager->security->Decrypt(*data)));
  } catch (const std::exception& e) {
    onFailed_(std::string("the guest could not read a push: ") + e.what());
  }
}

void PrivateTableGuest::Answer(const TableEvent& event) {
  const std::string& kind = event.Data().responseMessage;
  // Refused events and those without entries are skipped; this also makes Entry(0) below valid.
  if (!event.Data().IsSuccess() || event.EntryCount() == 0) return;
  // The second entry is the player asked for the side show, so the count is checked before it is
  // read. Requests to other players fall through and are ignored.
  if (kind == "side_show" && event.EntryCount() > 1 && event.Entry(1).playerId == playerId_) {
    ++moves;
    return Emit("side_show_decline");
  }
  if (kind != "user_turn" || event.Entry(0).playerId != playerId_) return;
  ++moves;
  // The generator has a fixed seed, so the same order of turns draws the same choices in each run.
  if (std::uniform_real_distribution<double>(0, 1)(random_) < kShowChance) return Emit("user_show");
  Emit("play_chaal", WriteRecord(PlayerChaalJSON{"1"}));
}

void PrivateTableGuest::Emit(const std::string& event, const std::string& json) {
  // An event without a record goes out bare, as "side_show_decline" and "user_show" do; with one,
  // the payload is an object whose "data" string holds the encrypted record.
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
