#pragma once
// The table connection: the one Socket.IO connection of an open table scene. It announces the
// player to the table ("play", again whenever the transport comes back, since the server ties the
// seat to the session), queues every server push in arrival order (and reads no more from
// the connection while many wait, so a lagging table holds a bounded queue), hands at most one
// push per frame to the dispatcher while its gate is open, keeps the pacing pause that follows
// each kind of push, and closes the connection after a long stay in the background.
//
// A component of the table scene's root (TableScene adds it): it lives and dies with the scene,
// and its tasks, timed calls and the queue go with it. The Socket.IO client, the seats and the
// table controls belong to the same scene; the context outlives it. Everything runs on the main
// thread: the event handler only appends to the queue, the frame update does the rest.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/PlayerActions.h"
#include "net/PushReader.h"
#include "net/ResponseDispatcher.h"
#include "platform/core/Event.h"
#include "platform/core/Subscription.h"
#include "platform/core/Task.h"
#include "platform/core/Vec.h"
#include "platform/scene/Component.h"
#include "platform/scene/ElementRef.h"
#include "platform/socketio/SocketIo.h"

namespace kp {

class GameContext;
class TableElements;
class GetPlayersWithPosition;
class ViewElement;
class WebView;
class TableHandlers;
class BundleCache;

// "wss://" + host + ":" + port + "/socket.io/?EIO=4&transport=websocket".
std::string TableSocketAddress(std::string_view host, std::string_view port);

class NetworkManager : public Component {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  NetworkManager(GameContext& context, std::unique_ptr<SocketIo> socket);
  ~NetworkManager() override;

  // The start of the table connection, once the scene's tree exists: links the seats and the
  // controls, resets the flags and the queue, makes the hidden live-dealer view, connects,
  // listens for "tableResponse" and starts the join task.
  void StartConnection(TableElements& tableElements, GetPlayersWithPosition& players);

  // The handler of "tableResponse": appends, nothing else.
  void OnTableResponse(const std::string& response);
  // The response loop, once per frame.
  void ReadResponses();
  // The dispatcher entry for the head of the queue.
  void OnQueueResponse();
  // The pacing task: closes the gate, waits (no time when isNotDelay), opens the gate.
  Task delayInResponsesCO(float delay);
  void StartPacing(float delay);

  // The platform's pause (true) and resume (false); the engine's onApplicationPause calls it
  // from the start of the connection on.
  void OnApplicationPause(bool paused);

  // Part of the live dealer: bound to liveButton.
  void OpenLiveUrl();
  // The screen the live-dealer view is laid out on, in pixels.
  Vec2 screenSize{1280.f, 720.f};

  GameContext& Context() const { return context_; }
  // The scene's debug log (URL.DebugPrint).
  void DebugPrint(std::string_view message) const;

  // Local time for the background rule; the system clock unless a test sets another.
  Clock now;
  // Called after each handled push with its kind and whether its handler ran to the end (the
  // autoplay prints a line for each; tests count them).
  std::function<void(const TableEvent&, bool completed)> onHandled;

  SocketIo* socket = nullptr;
  TableElements* tableElements = nullptr;
  GetPlayersWithPosition* players = nullptr;
  std::deque<std::string> networkResponses;
  bool canReadResponses = true;
  bool isNotDelay = false;
  bool gameIsInBackground = false;
  std::chrono::system_clock::time_point date1;
  std::unique_ptr<WebView> webView;
  ViewElement* liveButton = nullptr;

  // Kept for the handlers of the seating, game flow, show and end-of-game pushes.
  std::int64_t activeUsersForMessages = 0;
  ElementRef firstPos, secPos, secForcePos;
  bool isPack = false;
  std::string googleAnalyticsString;
  std::int64_t activeUsers = 0;
  std::vector<std::string> apID, auID;
  bool user = false;
  int firPosInt = 0, secPosInt = 0;
  int firstFSSIndex = 0, secondFSSIndex = 0;
  float fSSRotation = 1080.f;
  ViewElement* sideshowEffect = nullptr;
  ViewElement* forcesideshowEffect = nullptr;
  ElementRef firstGiftPos, secGiftPos;
  // The download of the last emoji bundle, from the app's bundle cache (none: no emojis).
  BundleCache* bundles = nullptr;
  std::uint64_t www = 0;

  PlayerActions actions;
  ResponseDispatcher dispatcher;

 private:
  void ShowLiveDealer(const std::string& address);
  Task JoinCO();
  void EmitJoin();
  void OnTransportConnected();
  void MarkStaleResponses();
  void ClearTableForRejoin();
  void AfterJoinAnswer(const TableEvent& event);
  void LeaveUnseated(const TableEvent& event);

  GameContext& context_;
  std::unique_ptr<SocketIo> ownedSocket_;
  Subscription pump_;
  Subscription update_;
  ListenerId pauseListener_ = 0;
  std::unique_ptr<TableHandlers> handlers_;
  PushReader pushReader_;
  // A reconnected transport is a new session to the server, which knows it from no player:
  // "play" goes out again, and what was queued before the loss still plays out first. After
  // that the seats are emptied so that the server's picture of the table (its answer to
  // "play") seats everyone afresh, and what was missed while away leaves nothing behind.
  bool joined_ = false;
  std::optional<std::size_t> staleResponses_;  // queued before the reconnect, still to hand out
  // "play" is out and its answer, a player list, has not come: a refusal means the server
  // seats us no more, and nothing else would ever come.
  bool awaitingSeat_ = false;
};

}  // namespace kp
