/*
 * Runs a SocketIoClient over TLS against a Socket.IO server in a node child process and compares
 * what the two ends saw. A test starts the server through the fixture, connects the client and
 * steers the server with JSON commands, while the server reports connections, packets and events
 * as JSON lines. The client's handlers run inside Pump, so a wait for a handler has to keep
 * pumping. NodePeer::Take removes the line it returns, so a later Take finds the next connection
 * or event. To show that something was not delivered, several tests send a further event and check
 * that it came first or alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "interop_transport/NodePeer.h"
#include "interop_transport/TestCertificates.h"
#include "platform/socketio/SocketIoClient.h"

namespace kp {
namespace {

using namespace std::chrono_literals;
using testing::NodePeer;
using testing::NodeScript;
using testing::TestCertificates;
using Clock = std::chrono::steady_clock;

// Upper bound for things that must happen: a wait ends as soon as its condition holds, so only a
// failing test takes this long.
constexpr auto kDeadline = 15s;

// Command line of the node server, times in milliseconds and maxPayload in bytes. With port 0 the
// port is not fixed beforehand; the server's "listening" line tells which one it got.
struct ServerOptions {
  int port = 0;
  int pingInterval = 25000;
  int pingTimeout = 20000;
  int maxPayload = 1000000;
  // Serves the certificate signed by the second authority, which the caFile in Settings() does not
  // hold.
  bool impostor = false;
};

class SocketIoInterop : public ::testing::Test {
 protected:
  // Made once for the whole suite, because each set takes several runs of openssl. The tests only
  // read the files, so they can share them.
  static void SetUpTestSuite() { certificates = new TestCertificates(); }
  static void TearDownTestSuite() { delete certificates; }

  // Returns once the server listens, and throws when it does not start. The fixture's `port` is
  // overwritten on each start, so Url() is meaningful only after this call and points at the
  // server started last.
  std::unique_ptr<NodePeer> StartServer(ServerOptions options) {
    auto peer = std::make_unique<NodePeer>(
        NodeScript("socketio-peer.js"),
        std::vector<std::string>{
            "--key", options.impostor ? certificates->ImpostorKey() : certificates->ServerKey(),
            "--cert", options.impostor ? certificates->ImpostorCert() : certificates->ServerCert(),
            "--port", std::to_string(options.port),
            "--ping-interval", std::to_string(options.pingInterval),
            "--ping-timeout", std::to_string(options.pingTimeout),
            "--max-payload", std::to_string(options.maxPayload)});
    port = peer->WaitListening();
    return peer;
  }

  // The host must be the name the server certificates are issued for, localhost. The query asks
  // for revision 4 of the Engine.IO protocol and goes straight to WebSocket, without the
  // long-polling phase.
  std::string Url() const {
    return "wss://localhost:" + std::to_string(port) + "/socket.io/?EIO=4&transport=websocket";
  }

  SocketIoSettings Settings() const {
    SocketIoSettings settings;
    settings.caFile = certificates->CaFile();
    // Short delays, so that a test sees several connection attempts within a second or so.
    settings.reconnectDelay = 50ms;
    settings.reconnectDelayMax = 200ms;
    return settings;
  }

  // Pumps the client until `done` holds; false when the deadline passed first.
  template <typename Done>
  bool PumpUntil(SocketIo& client, NodePeer& peer, Done done, std::chrono::milliseconds limit = kDeadline) {
    // The order in the loop matters: Pump runs the handlers, then `done` sees their effect at
    // once. Poll waits up to 1 ms, which paces the loop, and empties the server's stdout so that
    // its pipe does not fill; the lines stay stored for a later Take.
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      client.Pump();
      if (done()) return true;
      peer.Poll(1ms);
    }
    return false;
  }

  // The "event" line of `name` the server reported, taken from its output.
  std::optional<std::string> ServerEvent(NodePeer& peer, SocketIo& client, const std::string& name) {
    // Events of other names stay in the peer's list in their order. The client is pumped between
    // polls, so its handlers keep running during the wait.
    return peer.Take(
        "event", kDeadline,
        [&](simdjson::dom::element line) { return std::string_view(line["name"]) == name; },
        [&] { client.Pump(); });
  }

  // Takes the oldest connection line not yet taken, so a second call gives the id of the next
  // connection. Empty when none came in time. The id is copied because the view points into the
  // local parser's buffer.
  std::string ConnectionId(NodePeer& peer, SocketIo& client) {
    const auto line = peer.Take("connection", kDeadline, {}, [&] { client.Pump(); });
    if (!line) return {};
    simdjson::dom::parser parser;
    return std::string(std::string_view(parser.parse(*line)["id"]));
  }

  // The server reports each argument as a JSON string that holds the argument's own text, so an
  // object comes back here as its exact serialised form. An argument that is not a string makes
  // the conversion throw.
  static std::vector<std::string> ArgsOf(const std::string& line) {
    simdjson::dom::parser parser;
    std::vector<std::string> args;
    for (auto arg : parser.parse(line)["args"].get_array()) args.emplace_back(std::string_view(arg));
    return args;
  }

  static TestCertificates* certificates;
  int port = 0;
};

TestCertificates* SocketIoInterop::certificates = nullptr;

TEST_F(SocketIoInterop, ExchangesEventsWithTheReferenceServerExactlyAsFramed) {
  auto server = StartServer({});
  SocketIoClient client(Settings());
  int connects = 0;
  std::vector<std::string> pushes;
  client.On("connect", [&](const std::string& argument) {
    ++connects;
    EXPECT_EQ(argument, "");
  });
  client.On("tableResponse", [&](const std::string& argument) { pushes.push_back(argument); });

  client.Connect(Url());
  // Emitted before the connection is up: never delivered, not even once it is.
  client.Emit("early", R"({"data":"stale"})");
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return client.IsConnected(); }));
  EXPECT_EQ(connects, 1);

  const std::string object = R"({"data":"Zm9v+/Y=","hi":"\u091c dIrk Hkk\"x\"","n":[1,2.5,null]})";
  server->Send(R"({"cmd":"emit","name":"tableResponse","args":[)" + object + "]}");
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return !pushes.empty(); }));
  // The reference server writes the object with JSON.stringify: what we hand on is that text.
  EXPECT_EQ(pushes, std::vector<std::string>{
                        R"({"data":"Zm9v+/Y=","hi":"ज dIrk Hkk\"x\"","n":[1,2.5,null]})"});

  client.Emit("play", R"({"data":"cGxheQ=="})");
  client.Emit("pack");
  const auto play = ServerEvent(*server, client, "play");
  const auto pack = ServerEvent(*server, client, "pack");
  ASSERT_TRUE(play && pack);
  EXPECT_EQ(ArgsOf(*play), std::vector<std::string>{R"({"data":"cGxheQ=="})"});
  EXPECT_TRUE(ArgsOf(*pack).empty()) << *pack;
  // With a timeout of 0 ms Take looks once through the lines already read and does not poll. That
  // is enough here: "play" and "pack" were emitted later on the same ordered connection and have
  // both been reported.
  EXPECT_FALSE(server->Take("event", 0ms, [](simdjson::dom::element line) {
    return std::string_view(line["name"]) == "early";
  })) << "it would have come before the events emitted after it";

  // A packet line shows the data without the leading Engine.IO type digit: the frame 42["pack"] is
  // reported as a message with the data 2["pack"]. Unlike a conversion to string_view,
  // value_unsafe does not throw on a packet whose data is not a string.
  const auto rawPack = server->Take("packet", 0ms, [](simdjson::dom::element line) {
    return std::string_view(line["data"].get_string().value_unsafe()) == R"(2["pack"])";
  });
  EXPECT_TRUE(rawPack) << "an event without payload is framed as 42[\"pack\"]";
  // The client only answers pings; one it sent would make the server drop it.
  EXPECT_FALSE(server->Take("packet", 0ms, [](simdjson::dom::element line) {
    return std::string_view(line["packetType"]) == "ping";
  }));
}

TEST_F(SocketIoInterop, AnswersPingsAndStaysConnectedAcrossManyIntervals) {
  // Eight pings at 100 ms take about 800 ms, well past the 100 + 150 = 250 ms after which an
  // unanswered ping would have cost the connection.
  auto server = StartServer({.pingInterval = 100, .pingTimeout = 150});
  SocketIoClient client(Settings());
  int disconnects = 0;
  client.On("disconnect", [&](const std::string&) { ++disconnects; });
  client.Connect(Url());
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return client.IsConnected(); }));

  int pongs = 0;
  ASSERT_TRUE(PumpUntil(client, *server, [&] {
    // Empties the list of pongs on each pass. Take removes what it returns, so no pong is counted
    // twice.
    while (server->Take("packet", 0ms, [](simdjson::dom::element line) {
      return std::string_view(line["packetType"]) == "pong";
    })) {
      ++pongs;
    }
    return pongs >= 8;
  }));
  EXPECT_TRUE(client.IsConnected());
  EXPECT_EQ(disconnects, 0);
  EXPECT_FALSE(server->Take("disconnect", 0ms));
}

TEST_F(SocketIoInterop, ComesBackByItselfAfterTheServerRestarts) {
  auto server = StartServer({});
  SocketIoClient client(Settings());
  std::vector<std::string> changes;
  client.On("connect", [&](const std::string&) { changes.push_back("connect"); });
  client.On("disconnect", [&](const std::string&) { changes.push_back("disconnect"); });
  std::vector<std::string> pushes;
  client.On("tableResponse", [&](const std::string& argument) { pushes.push_back(argument); });
  client.Connect(Url());
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return client.IsConnected(); }));

  // The client got its URL once, in Connect, so the new server has to listen on the same port for
  // the client to find it.
  const int samePort = port;
  // SIGKILL leaves the server no chance to say goodbye. Kill also reaps the process, so its
  // listening socket is gone before the next server binds the port.
  server->Kill();
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return !client.IsConnected(); }));
  server = StartServer({.port = samePort});
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return client.IsConnected(); }));
  // Exactly three changes: attempts that fail while no server listens must not report further
  // disconnects.
  EXPECT_EQ(changes, (std::vector<std::string>{"connect", "disconnect", "connect"}));

  // The new server must know the client before it is told to emit, or the push would have no
  // receiver.
  ASSERT_TRUE(server->Take("connection", kDeadline, {}, [&] { client.Pump(); }));
  server->Send(R"({"cmd":"emit","name":"tableResponse","args":[{"data":"after"}]})");
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return !pushes.empty(); }));
  EXPECT_EQ(pushes.front(), R"({"data":"after"})");
}

// A move made while the connection is down would reach a server that has not had the player's
// "play" again yet: it is dropped, and what the "connect" handler emits goes first.
TEST_F(SocketIoInterop, AMoveWhileTheConnectionIsDownIsNeverDelivered) {
  auto server = StartServer({});
  SocketIoClient client(Settings());
  // Emitted from inside the handler, as soon as the connection is reported and before PumpUntil
  // returns to the test.
  client.On("connect", [&](const std::string&) { client.Emit("play", R"({"data":"again"})"); });
  client.Connect(Url());
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return client.IsConnected(); }));
  ASSERT_TRUE(ServerEvent(*server, client, "play"));

  const int samePort = port;
  server->Kill();
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return !client.IsConnected(); }));
  client.Emit("play_chaal", R"({"data":"stale"})");
  client.Emit("pack");
  server = StartServer({.port = samePort});
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return client.IsConnected(); }));
  // Serves as an end marker: events keep their order, so once this one arrives, a stale move sent
  // on this connection would have been seen before it.
  client.Emit("view_cards");

  std::vector<std::string> names;
  // Collects all event names in the order of arrival up to the marker. A Take that times out ends
  // the test through the ASSERT, so the loop cannot spin for ever.
  while (names.empty() || names.back() != "view_cards") {
    const auto line = server->Take("event", kDeadline, {}, [&] { client.Pump(); });
    ASSERT_TRUE(line) << "seen so far: " << names.size();
    simdjson::dom::parser parser;
    names.emplace_back(std::string_view(parser.parse(*line)["name"]));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"play", "view_cards"}));
}

TEST_F(SocketIoInterop, TakesAServerThatStopsAnsweringAsGone) {
  auto server = StartServer({.pingInterval = 200, .pingTimeout = 200});
  SocketIoClient client(Settings());
  client.Connect(Url());
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return client.IsConnected(); }));

  server->Stop();  // the process freezes; its socket stays open and silent
  // The client's allowance of 200 + 200 = 400 ms started earlier, with the last thing it heard
  // from the server. Measured from here it comes out shorter, so the lower bound below leaves 150
  // ms for the difference.
  const auto frozen = Clock::now();
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return !client.IsConnected(); }));
  // Not before the server's own allowance of interval plus timeout has run out.
  EXPECT_GE(Clock::now() - frozen, 250ms);
  server->Resume();
}

TEST_F(SocketIoInterop, RefusesACertificateOfAnUntrustedAuthority) {
  // This certificate is also issued for localhost; what sets it apart is the authority that signed
  // it.
  auto server = StartServer({.impostor = true});
  SocketIoClient client(Settings());
  int connects = 0;
  client.On("connect", [&](const std::string&) { ++connects; });
  client.Connect(Url());
  // Several attempts (the backoff is short here) are refused; the server never sees a client.
  EXPECT_FALSE(server->Take("connection", 1500ms, {}, [&] { client.Pump(); }));
  EXPECT_EQ(connects, 0);
  EXPECT_FALSE(client.IsConnected());
}

TEST_F(SocketIoInterop, DropsMalformedFramesAndKeepsTheConnection) {
  auto server = StartServer({});
  SocketIoClient client(Settings());
  std::vector<std::string> pushes;
  int disconnects = 0;
  client.On("tableResponse", [&](const std::string& argument) { pushes.push_back(argument); });
  client.On("disconnect", [&](const std::string&) { ++disconnects; });
  client.Connect(Url());
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return client.IsConnected(); }));
  const auto id = ConnectionId(*server, client);
  ASSERT_FALSE(id.empty());

  // In order: broken JSON, an unknown Socket.IO type, an empty frame, an unknown Engine.IO type, a
  // second handshake with bad JSON, a missing colon, an unclosed array, an object where the event
  // array belongs, and two packets of another namespace.
  server->Send(R"({"cmd":"raw","to":")" + id + R"(","frames":["42[broken","4X","","9","0{bad",)"
               R"("42[\"tableResponse\",{\"a\" 1}]","42[\"tableResponse\",{}","42{\"x\":1}",)"
               R"("40/elsewhere,","42/elsewhere,[\"tableResponse\",{}]"]})");
  // The text would be a valid event; only its arrival as a binary frame makes it one to drop.
  server->Send(R"({"cmd":"raw","to":")" + id + R"(","binary":true,"frames":["42[\"tableResponse\",{}]"]})");
  // One "written" line answers each raw command. Waiting for both puts the good event behind all
  // the bad frames, so a bad one that got through would stand before it in `pushes`.
  ASSERT_TRUE(server->Take("written", kDeadline, {}, [&] { client.Pump(); }));
  ASSERT_TRUE(server->Take("written", kDeadline, {}, [&] { client.Pump(); }));
  server->Send(R"({"cmd":"emit","name":"tableResponse","args":[{"data":"fine"}]})");
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return !pushes.empty(); }));
  EXPECT_EQ(pushes, std::vector<std::string>{R"({"data":"fine"})"});
  EXPECT_TRUE(client.IsConnected());
  EXPECT_EQ(disconnects, 0);
}

// Written in one go, the pushes share TLS records or span several: each must arrive whole, once
// and in order, whether it is read from a record already deciphered or from the socket.
TEST_F(SocketIoInterop, ReceivesABurstOfPushesOfEverySizeWholeAndInOrder) {
  auto server = StartServer({});
  SocketIoClient client(Settings());
  std::vector<std::string> pushes;
  client.On("tableResponse", [&](const std::string& argument) { pushes.push_back(argument); });
  client.Connect(Url());
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return client.IsConnected(); }));
  const auto id = ConnectionId(*server, client);
  ASSERT_FALSE(id.empty());

  // The frames travel as JSON texts inside the server's command: their quotes are escaped.
  const auto quoted = [](const std::string& text) {
    // Escapes quotes only, which suffices because the frames built below contain no backslash or
    // control character.
    std::string out = "\"";
    for (const char c : text) out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
  };
  std::vector<std::string> sent;
  std::string frames;
  for (int i = 0; i < 150; ++i) {
    // Every fifth push is large, the others carry 0 to 6 characters. At i = 50 the size is 16550,
    // more than the 16384 bytes a TLS record can hold; at i = 125 it is 41375 % 40000 = 1375.
    // Small pushes thus sit between ones that span records.
    const std::size_t size = i % 5 == 0 ? static_cast<std::size_t>(i) * 331 % 40000 : i % 7;
    // The index and the changing fill letter make neighbours differ, so a swapped, repeated or
    // mixed push shows up in the comparison with `sent`.
    sent.push_back(R"({"i":)" + std::to_string(i) + R"(,"d":")" +
                   std::string(size, static_cast<char>('a' + i % 26)) + R"("})");
    if (!frames.empty()) frames += ",";
    frames += quoted(R"(42["tableResponse",)" + sent.back() + "]");
  }
  server->Send(R"({"cmd":"raw","to":")" + id + R"(","frames":[)" + frames + "]}");
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return pushes.size() >= sent.size(); }));
  EXPECT_EQ(pushes, sent);
  EXPECT_TRUE(client.IsConnected());
}

// A frame that stops pumping holds no more than the inbox's few events: the network thread
// stops reading, the kernel's buffers fill and the server's writes wait. Once the frame pumps
// again every push arrives whole.
TEST_F(SocketIoInterop, ALaggingFrameHoldsAFewEventsAndLosesNone) {
  auto server = StartServer({});
  auto settings = Settings();
  settings.inboxEvents = 8;
  SocketIoClient client(settings);
  constexpr int kCount = 6000;  // some 24 MB: more than loopback's buffers take
  const std::string payload(4000, 'Q');
  int received = 0, broken = 0;
  // Compares and counts without storing the arguments, which would add up to the whole stream.
  client.On("tableResponse", [&](const std::string& argument) {
    ++received;
    if (argument != R"({"data":")" + payload + R"("})") ++broken;
  });
  client.Connect(Url());
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return client.IsConnected(); }));
  const auto id = ConnectionId(*server, client);
  ASSERT_FALSE(id.empty());

  server->Send(R"({"cmd":"stream","to":")" + id + R"(","count":)" + std::to_string(kCount) +
               R"(,"name":"tableResponse","arg":{"data":")" + payload + R"("}})");
  // Only the server's output is polled. The client is deliberately not pumped, so its inbox fills
  // up until the network thread reports that it waits for room.
  for (auto deadline = Clock::now() + kDeadline; !client.WaitsForRoom() && Clock::now() < deadline;)
    server->Poll(1ms);
  ASSERT_TRUE(client.WaitsForRoom()) << "the reader never stopped";
  // The "connect" event was handled by the pumping before, so all eight places are held by pushes.
  EXPECT_EQ(client.QueuedEvents(), 8u);
  EXPECT_FALSE(server->Take("streamed", 0ms)) << "the server wrote it all: nothing pushed back";
  EXPECT_EQ(received, 0);

  std::size_t mostQueued = 0;
  ASSERT_TRUE(PumpUntil(client, *server, [&] {
    // Sampled after each Pump, while the network thread refills the inbox, to show that the limit
    // also holds during the catching up.
    mostQueued = std::max(mostQueued, client.QueuedEvents());
    return received >= kCount;
  }));
  EXPECT_EQ(received, kCount);
  EXPECT_EQ(broken, 0);
  EXPECT_LE(mostQueued, 8u);
  EXPECT_TRUE(server->Take("streamed", kDeadline, {}, [&] { client.Pump(); }));
  EXPECT_TRUE(client.IsConnected());
}

TEST_F(SocketIoInterop, ComesBackAfterTheServerEndsTheSession) {
  auto server = StartServer({});
  SocketIoClient client(Settings());
  std::vector<std::string> changes;
  client.On("connect", [&](const std::string&) { changes.push_back("connect"); });
  client.On("disconnect", [&](const std::string&) { changes.push_back("disconnect"); });
  client.Connect(Url());
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return client.IsConnected(); }));
  const auto id = ConnectionId(*server, client);

  server->Send(R"({"cmd":"kick","to":")" + id + R"("})");
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return changes.size() >= 3; }));
  EXPECT_EQ(changes, (std::vector<std::string>{"connect", "disconnect", "connect"}));
  // The first connection's line was taken above, so this call reads the line of the connection
  // that followed the kick.
  EXPECT_NE(ConnectionId(*server, client), id);
}

TEST_F(SocketIoInterop, TheConfiguredCookieGoesWithEveryUpgradeAndNoneOtherwise) {
  auto server = StartServer({});
  // The Cookie header the upgrade of the next connection carried; "null" for none.
  auto cookieOfNextConnection = [&](SocketIo& client) -> std::string {
    const auto line = server->Take("connection", kDeadline, {}, [&] { client.Pump(); });
    // A text of its own, so that a connection that never came is not mistaken for one without a
    // cookie.
    if (!line) return "<no connection>";
    simdjson::dom::parser parser;
    auto cookie = parser.parse(*line)["cookie"];
    return cookie.is_null() ? "null" : std::string(std::string_view(cookie));
  };
  {
    SCOPED_TRACE("with a login cookie");
    SocketIoSettings settings = Settings();
    settings.cookie = "__Host-session=abc-DEF_123";
    SocketIoClient client(settings);
    client.Connect(Url());
    ASSERT_TRUE(PumpUntil(client, *server, [&] { return client.IsConnected(); }));
    // Taken by hand and not through the helper, because the same line also has to give the id for
    // the kick.
    const auto line = server->Take("connection", kDeadline, {}, [&] { client.Pump(); });
    ASSERT_TRUE(line);
    simdjson::dom::parser parser;
    EXPECT_EQ(std::string_view(parser.parse(*line)["cookie"]), "__Host-session=abc-DEF_123");
    const std::string id(std::string_view(parser.parse(*line)["id"]));
    // A connection that comes back by itself brings the same login along.
    server->Send(R"({"cmd":"kick","to":")" + id + R"("})");
    EXPECT_EQ(cookieOfNextConnection(client), "__Host-session=abc-DEF_123");
    // Both connection lines of this client are taken and it will not come back, so the next scope
    // reads the line of its own client.
    client.Close();
  }
  {
    SCOPED_TRACE("without one");
    SocketIoClient client(Settings());
    client.Connect(Url());
    EXPECT_EQ(cookieOfNextConnection(client), "null");
  }
}

TEST_F(SocketIoInterop, KeepsTheConnectionWhenAnEmitIsOverTheServersLimit) {
  auto server = StartServer({.maxPayload = 1000});
  SocketIoClient client(Settings());
  client.Connect(Url());
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return client.IsConnected(); }));

  // 2000 characters against a limit of 1000. It is emitted before the short one, so finding the
  // short one as the first "chat" shows that this one was held back.
  client.Emit("chat", R"({"data":")" + std::string(2000, 'x') + R"("})");
  client.Emit("chat", R"({"data":"short"})");
  const auto chat = ServerEvent(*server, client, "chat");
  ASSERT_TRUE(chat);
  EXPECT_EQ(ArgsOf(*chat), std::vector<std::string>{R"({"data":"short"})"});
  EXPECT_FALSE(server->Take("disconnect", 0ms));
  EXPECT_TRUE(client.IsConnected());
}

TEST_F(SocketIoInterop, CloseLeavesTheServerCleanlyAndStaysClosed) {
  auto server = StartServer({});
  SocketIoClient client(Settings());
  int disconnects = 0;
  client.On("disconnect", [&](const std::string&) { ++disconnects; });
  client.Connect(Url());
  ASSERT_TRUE(PumpUntil(client, *server, [&] { return client.IsConnected(); }));

  ASSERT_TRUE(server->Take("connection", kDeadline));
  client.Close();
  // The "disconnect" handler runs in this Pump, not in the network thread.
  client.Pump();
  EXPECT_FALSE(client.IsConnected());
  EXPECT_EQ(disconnects, 1);
  const auto left = server->Take("disconnect", kDeadline);
  ASSERT_TRUE(left);
  // Socket.IO gives this reason when the client sent a disconnect packet; a socket that merely
  // went away is reported with another one.
  EXPECT_NE(left->find("client namespace disconnect"), std::string::npos) << *left;
  // No reconnection follows a close.
  EXPECT_FALSE(server->Take("connection", 500ms, {}, [&] { client.Pump(); }));
  EXPECT_EQ(disconnects, 1);
}

TEST_F(SocketIoInterop, DestroyingAConnectedClientEndsItsThreadAndItsConnection) {
  auto server = StartServer({});
  {
    // There is no Close here: leaving the scope has to stop the network thread and drop the
    // socket, which the server then reports.
    SocketIoClient client(Settings());
    client.Connect(Url());
    ASSERT_TRUE(PumpUntil(client, *server, [&] { return client.IsConnected(); }));
  }
  EXPECT_TRUE(server->Take("disconnect", kDeadline));
}

}  // namespace
}  // namespace kp
