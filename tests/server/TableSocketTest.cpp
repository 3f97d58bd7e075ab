/*
 * Talks to a running server over real WebSockets in raw Engine.IO and Socket.IO text: the server
 * opens with "0", the client connects with "40", events travel as "42", and "2" and "3" are ping
 * and pong. The tests check the handshake, the timeouts and limits that end a socket, the answers
 * to unreadable events, a whole game against bots, and clients that leave in the middle of writes.
 * Each fixture adjusts the server's configuration on top of ServerFixture's, so that limits are
 * reached quickly. A "2probe" answered by "3probe" serves as the sign that the server still works.
 */
#include <gtest/gtest.h>

#include "wire/ClientRecords.h"
#include "wire/TableResponseData.h"
#include "platform/socketio/SocketIoPacket.h"
#include "server/ServerFixture.h"
#include "server/WsClient.h"

namespace kp::server::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTableSocketPath = "/socket.io/?EIO=4&transport=websocket";

class TableSocket : public ServerFixture {
 protected:
  // The base configuration goes first so that these values win. The times are in milliseconds,
  // short enough for a test to wait for a timeout; the payload limit lets a 1900-byte ping through
  // and stops a 3000-byte event.
  void Configure(ServerConfig& c) override {
    ServerFixture::Configure(c);
    c.pingInterval = 150;
    c.pingTimeout = 1000;
    c.connectTimeout = 1000;
    c.maxPayload = 2000;
    c.maxPingProbe = 2000;  // pings of any size here stand in for a client that never reads
    c.sendQueueLimit = 50000;
  }

  // Returns a client past both handshakes. The open packet has been consumed, so a test that
  // examines it makes its own WsClient.
  std::unique_ptr<WsClient> Connect() {
    auto ws = std::make_unique<WsClient>(server->Port(), Ca());
    auto open = ws->Read();
    EXPECT_TRUE(open && open->starts_with("0")) << open.value_or("<nothing>");
    ws->Send("40");
    auto connected = ws->ReadUntil("40");
    EXPECT_TRUE(connected && connected->starts_with("40{\"sid\"")) << connected.value_or("<nothing>");
    return ws;
  }
};

TEST_F(TableSocket, OpenPacketOffersNoUpgradesAndTheConfiguredTimes) {
  WsClient ws(server->Port(), Ca());
  auto open = ws.Read();
  ASSERT_TRUE(open);
  auto packet = SocketIoPacket::Decode(*open);
  ASSERT_TRUE(packet);
  ASSERT_EQ(packet->kind, SocketIoPacket::Kind::Open);
  EXPECT_FALSE(packet->handshake.sid.empty());
  EXPECT_TRUE(packet->handshake.upgrades.empty());
  EXPECT_EQ(packet->handshake.pingInterval, 150);
  EXPECT_EQ(packet->handshake.pingTimeout, 1000);
  EXPECT_EQ(packet->handshake.maxPayload, 2000);
}

TEST_F(TableSocket, AnsweredPingsKeepTheSocketAndAMissingPongEndsIt) {
  auto ws = Connect();
  for (int ping = 0; ping < 4; ++ping) {
    // The pings are taken and answered by hand here, so that the last one can be left without its
    // pong.
    auto frame = ws->ReadUntil("2", 2s, false);
    ASSERT_EQ(frame, "2") << "ping " << ping;
    ws->Send("3");
  }
  EXPECT_EQ(ws->ReadUntil("2", 2s, false), "2");
  // Packets start with a digit, so "<" matches none of them and the read goes on until the close
  // is reported. The 4 s leave room for the 1 s pingTimeout.
  EXPECT_EQ(ws->ReadUntil("<", 4s, false), std::string(WsClient::kClosed));
}

TEST_F(TableSocket, ClosesWhatItCannotServe) {
  {
    SCOPED_TRACE("no Socket.IO connect in time");
    WsClient ws(server->Port(), Ca());
    ws.Read();
    // "40" is never sent, so connectTimeout ends the socket after about a second, whatever pings
    // pass meanwhile.
    EXPECT_EQ(ws.ReadUntil("<", 3s), std::string(WsClient::kClosed));
  }
  {
    SCOPED_TRACE("a frame over maxPayload");
    auto ws = Connect();
    ws->Send("42[\"send_message\",{\"data\":\"" + std::string(3000, 'A') + "\"}]");
    EXPECT_EQ(ws->ReadUntil("<", 3s), std::string(WsClient::kClosed));
  }
  {
    SCOPED_TRACE("a WebSocket on another path");
    // The upgrade itself is refused, so the constructor throws. The second address has the right
    // path but another Engine.IO protocol version.
    EXPECT_ANY_THROW(WsClient(server->Port(), Ca(), "/other/?EIO=4&transport=websocket"));
    EXPECT_ANY_THROW(WsClient(server->Port(), Ca(), "/socket.io/?EIO=3&transport=websocket"));
  }
}

TEST_F(TableSocket, AClientThatSendsButNeverReadsIsCutOff) {
  auto ws = Connect();
  // Each ping stays below maxPayload and is answered by a pong of the same size. About 26 of them
  // fill the 50000-byte send queue, once the socket buffers take no more.
  const std::string ping = "2" + std::string(1900, 'p');
  int sent = 0;
  try {
    // Far more than the socket buffers of both ends hold: the rest waits in the server's queue.
    for (; sent < 20000; ++sent) ws->Send(ping);
  } catch (const std::exception&) {
    // the server has cut the connection
  }
  // Reading starts only now and collects the pongs that had already left before the cut. Fewer
  // than were asked for shows that the server did not store them all.
  int pongs = 0;
  std::optional<std::string> frame;
  while ((frame = ws->Read(5s)) && *frame != WsClient::kClosed) pongs += frame->starts_with("3p");
  EXPECT_EQ(frame, std::string(WsClient::kClosed));
  EXPECT_LT(pongs, sent) << "every pong was kept for a client that did not read";
  // Losing one client must not disturb the others: a new one is still served.
  auto other = Connect();
  other->Send("2probe");
  EXPECT_EQ(other->ReadUntil("3"), "3probe");
}

TEST_F(TableSocket, UnreadablePayloadsAreRefusedAndTheSocketStays) {
  auto ws = Connect();
  // Each event fails at a different step: the base64, the key, the JSON inside a proper
  // encryption, the missing field, and a field that is not a string.
  const std::string refusedEvents[] = {
      R"(42["play",{"data":"not base64 !"}])",
      R"(42["play",{"data":")" + EncDec("0123456789abcdef0123456789abcdef", "0123456789abcdef")
                                    .Encrypt(R"({"tbid":"1"})") + R"("}])",
      R"(42["play",{"data":")" + server->Cipher().Encrypt("not json") + R"("}])",
      R"(42["play",{"other":"x"}])",
      R"(42["play_chaal",{"data":17}])",
  };
  for (auto& event : refusedEvents) {
    SCOPED_TRACE(event);
    ws->Send(event);
    auto push = ws->ReadUntil("42[\"tableResponse\"");
    ASSERT_TRUE(push && *push != WsClient::kClosed);
    auto packet = SocketIoPacket::Decode(*push);
    ASSERT_TRUE(packet);
    // The refusal is encrypted like any other push: the event's argument is JSON whose "data" must
    // be decrypted before the status can be read.
    auto envelope = JsonDocument::Parse(packet->FirstArgument());
    Answer answer(server->Cipher().Decrypt(envelope.Root()["data"].AsString()));
    EXPECT_NE(answer.Status(), "success");
  }
  ws->Send("42[\"garbage");  // not even a packet: dropped, the socket stays
  // Sent on the same socket after the garbage, so its answer proves that the socket outlived it.
  ws->Send("2probe");
  EXPECT_EQ(ws->ReadUntil("3"), "3probe");
}

}  // namespace
}  // namespace kp::server::test

namespace kp::server::test {
namespace {

class TableGame : public ServerFixture {
 protected:
  void Configure(ServerConfig& c) override {
    ServerFixture::Configure(c);
    c.botCount = 6;
    c.fastPace = true;
  }

  // The decrypted record of the next push, answering pings on the way.
  std::optional<TableResponseData> NextPush(WsClient& ws, std::chrono::milliseconds deadline) {
    auto frame = ws.ReadUntil("42[\"tableResponse\"", deadline);
    // A missed deadline, a closed socket and an undecodable packet all come back as nullopt; the
    // game test treats each as a silent table.
    if (!frame || *frame == WsClient::kClosed) return std::nullopt;
    auto packet = SocketIoPacket::Decode(*frame);
    if (!packet) return std::nullopt;
    auto envelope = JsonDocument::Parse(packet->FirstArgument());
    return TableResponseData::CreateFromJSON(
        server->Cipher().Decrypt(envelope.Root()["data"].AsString()));
  }
};

TEST_F(TableGame, AGameWithBotsFinishesAndKeepsEveryChip) {
  Login("human");
  Answer table(Call("findTable", R"({"playerId":"human","type":"limit","bootAmount":"100"})"));
  ASSERT_EQ(table.Status(), "success") << table["popupMessageBody"].AsString();
  // The cookie from the login ties this socket to the player, so Login has to come first.
  WsClient ws(server->Port(), Ca(), kTableSocketPath, CookieOf("human"));
  ws.Read();
  ws.Send("40");
  ASSERT_TRUE(ws.ReadUntil("40"));
  PlayerLoginJSON play{table.Field("tbid"), "human", "limit", "100"};
  ws.Send(EncodeEvent("play", "{\"data\":" + JsonQuote(server->Cipher().Encrypt(WriteRecord(play))) + "}"));

  std::vector<std::string> seen;
  // Deals and the bots' choices are random: most first games end in 10 to 40 s at this pace,
  // the odd long one (and a loaded machine) needs more.
  auto deadline = std::chrono::steady_clock::now() + 150s;
  bool finished = false;
  // Three things end the loop: the finished game, the deadline, or 2000 pushes. Each wait for a
  // push has its own 10 s limit, so a stuck table fails early and names the last message seen.
  while (!finished && std::chrono::steady_clock::now() < deadline && seen.size() < 2000) {
    auto push = NextPush(ws, 10s);
    ASSERT_TRUE(push) << "the table went silent after " << (seen.empty() ? "nothing" : seen.back());
    seen.push_back(push->responseMessage);
    finished = push->responseMessage == "game_finished";
  }
  ASSERT_TRUE(finished) << "no game_finished within the deadline";
  EXPECT_NE(std::find(seen.begin(), seen.end(), "start_game"), seen.end());
  // Stopped before the totals are compared, so that no further game moves chips while they are
  // read.
  server->Stop();
  ExpectConserved();
}

// Clients make the server queue long runs of large pongs that they do not read, then leave (an
// Engine.IO close, or a cut connection): the server ends those sockets while their writes are
// under way, and must go on serving and stop cleanly.
class TableSocketLeaving : public ServerFixture {
 protected:
  void Configure(ServerConfig& c) override {
    ServerFixture::Configure(c);
    c.maxPingProbe = 200'000;
  }
};

TEST_F(TableSocketLeaving, ClientsThatLeaveWhileTheServerWritesLeaveItServing) {
  const std::string bigPing = "2" + std::string(200'000, 'p');
  for (int round = 0; round < 3; ++round) {
    std::vector<std::unique_ptr<WsClient>> clients;
    for (int c = 0; c < 8; ++c) {
      clients.push_back(std::make_unique<WsClient>(server->Port(), Ca()));
      // Only the open packet is read; everything the server sends later stays unread and piles up
      // on its side.
      ASSERT_TRUE(clients.back()->Read());
      clients.back()->Send("40");
    }
    // Eight clients with six pings of 200,000 bytes ask for about 9.6 MB of pongs in each round.
    for (int ping = 0; ping < 6; ++ping) {
      for (auto& client : clients) client->Send(bigPing);
    }
    for (std::size_t c = 0; c < clients.size(); ++c) {
      // Even clients leave with an Engine.IO close, odd ones by cutting the connection, so both
      // ways of ending meet unfinished writes.
      if (c % 2 == 0) clients[c]->Send("1");
      else clients[c]->Drop();
    }
  }
  WsClient ws(server->Port(), Ca());
  ws.Read();
  ws.Send("2probe");
  EXPECT_EQ(ws.ReadUntil("3"), "3probe");
  // Part of the test: stopping must also work after sockets have ended in the middle of a write.
  server->Stop();
}

}  // namespace
}  // namespace kp::server::test
