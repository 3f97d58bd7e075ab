#pragma once
// The friend a private table waits for. Nobody else may sit at a private table, so autoplay
// there invites one: a second guest who logs in on a device of his own, joins with the code the
// table shows ("private_table_code"), announces himself with "play" and plays his turns at the
// protocol level (a chaal, now and then a show; side shows declined). He has no scene: he only
// reads the pushes he needs and sends moves, the way another phone at the table would.
//
// Made by Autoplay once the local table shows its code; uses the session's context (REST
// addresses, cipher) and dies before it, but an HTTP client of his own: his phone keeps its own
// login cookie. Destroying him closes his connection.

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "platform/core/Subscription.h"

namespace kp {

class Engine;
class GameContext;
class HttpClient;
class SocketIo;
class TableEvent;

class PrivateTableGuest {
 public:
  using OnFailed = std::function<void(const std::string& why)>;

  // Logs in and joins at once; `device` must differ from the local player's.
  PrivateTableGuest(GameContext& context, std::string caFile, std::string device,
                    std::string code, OnFailed onFailed);
  ~PrivateTableGuest();
  PrivateTableGuest(const PrivateTableGuest&) = delete;
  PrivateTableGuest& operator=(const PrivateTableGuest&) = delete;

  const std::string& PlayerId() const { return playerId_; }
  int moves = 0;

 private:
  // GET of the endpoint with his own cookies; `onAnswer` gets the decrypted answer.
  void Ask(const std::string& api, const std::string& json, std::string what,
           std::function<void(const std::string& answer)> onAnswer);
  void Login(const std::string& device);
  void Join();
  void Connect(const std::string& host, const std::string& port, const std::string& tbid);
  void OnPush(const std::string& argument);
  void Answer(const TableEvent& event);
  void Emit(const std::string& event, const std::string& json = "");

  GameContext& context_;
  std::string caFile_;
  std::string code_;
  OnFailed onFailed_;
  std::string playerId_;
  std::string join_;  // the "play" record, sent at each connect
  std::unique_ptr<HttpClient> http_;
  Subscription httpPump_;
  std::unique_ptr<SocketIo> socket_;
  Subscription pump_;
  std::mt19937 random_{11u};
};

}  // namespace kp
