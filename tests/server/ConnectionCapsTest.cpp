// Connections past the server's caps: the newest is refused or cut off, and whoever was served
// before is served on.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "wire/ClientRecords.h"
#include "wire/TableResponseData.h"
#include "platform/json/JsonValue.h"
#include "platform/json/JsonWriter.h"
#include "platform/socketio/SocketIoPacket.h"
#include "server/CapturedLog.h"
#include "server/ServerFixture.h"
#include "server/WsClient.h"
#include "server/transport/ConnectionLimits.h"

namespace kp::server::test {
namespace {

using namespace std::chrono_literals;

TEST(ConnectionLimits, PlacesAreCountedInTotalAndPerAddressAndGivenBack) {
  // The limits are 3 connections in all, 2 from one address and 1000 queued bytes.
  ConnectionLimits limits({3, 2, 1000});
  std::string why;
  // Admit hands out a place that counts for as long as it is held, or an empty one with the reason
  // in `why`.
  auto a1 = limits.Admit("10.0.0.1", why);
  auto a2 = limits.Admit("10.0.0.1", why);
  ASSERT_TRUE(a1 && a2);
  EXPECT_FALSE(limits.Admit("10.0.0.1", why)) << "a third from one address";
  EXPECT_NE(why.find("max_connections_per_address"), std::string::npos) << why;
  auto b1 = limits.Admit("10.0.0.2", why);
  ASSERT_TRUE(b1);
  EXPECT_FALSE(limits.Admit("10.0.0.3", why)) << "a fourth in all";
  // The bracket is part of the search so that max_connections_per_address can't match in its
  // stead.
  EXPECT_NE(why.find("max_connections ("), std::string::npos) << why;
  // The copy shares the place with a1, so resetting a1 alone frees nothing and the count stays at
  // 3.
  auto copy = a1;
  a1.reset();
  EXPECT_EQ(limits.Connections(), 3) << "a place is held while any copy lives";
  copy.reset();
  EXPECT_TRUE(limits.Admit("10.0.0.1", why)) << "a place given back is free again";

  EXPECT_TRUE(limits.ReserveQueued(600));
  // 600 + 401 is 1001, one byte past the limit of 1000. After the release, a reservation of
  // exactly 1000 fits.
  EXPECT_FALSE(limits.ReserveQueued(401)) << "past the total";
  EXPECT_EQ(limits.QueuedBytes(), 600) << "a refused reservation takes nothing";
  limits.ReleaseQueued(600);
  EXPECT_TRUE(limits.ReserveQueued(1000));
}

// A plain TCP connection that never starts TLS: true when the server closes it in `deadline`.
bool ServerHangsUpOnSilentConnection(unsigned short port, std::chrono::milliseconds deadline) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Stays false when the connection can't be made, so a server that isn't there does not pass for
  // one that hung up.
  bool closed = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    pollfd p{fd, POLLIN, 0};
    char byte;
    // poll returns 1 once there is something to read, and recv then gives 0 for a closed stream or
    // -1 for a reset. A byte from the server gives 1 and a timeout makes poll return 0; neither
    // counts as closed.
    closed = ::poll(&p, 1, static_cast<int>(deadline.count())) == 1 && ::recv(fd, &byte, 1, 0) <= 0;
  }
  ::close(fd);
  return closed;
}

class ConnectionCaps : public ServerFixture {
 protected:
  // The caps come from the fixture's fields, so a test can change them and call RestartServer to
  // get a server with the new ones.
  void Configure(ServerConfig& c) override {
    ServerFixture::Configure(c);
    c.maxConnections = maxConnections;
    c.maxConnectionsPerAddress = maxPerAddress;
    c.handshakeTimeout = 300;
  }

  // Reads the server's opening packet, then joins with "40", the Socket.IO connect packet, and
  // waits for its answer. The WsClient constructor throws when the server turns the connection
  // away, so callers that expect this must catch it.
  std::unique_ptr<WsClient> Connect() {
    auto ws = std::make_unique<WsClient>(server->Port(), Ca());
    EXPECT_TRUE(ws->Read());
    ws->Send("40");
    EXPECT_TRUE(ws->ReadUntil("40"));
    return ws;
  }
  // "2" is an Engine.IO ping and "3" its pong, which has to bring back the same text.
  static void ExpectServed(WsClient& ws) {
    ws.Send("2probe");
    EXPECT_EQ(ws.ReadUntil("3"), "3probe");
  }

  std::int64_t maxConnections = 3;
  std::int64_t maxPerAddress = 100;
};

TEST_F(ConnectionCaps, TheConnectionPastTheCapIsRefusedAndTheOthersAreServed) {
  struct Case {
    const char* cap;
    // In each case one cap is 3 and the other 100, out of reach, so a refusal can only come from
    // the cap under test.
    std::int64_t total, perAddress;
  } cases[] = {{"in total", 3, 100}, {"from one address", 100, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cap);
    maxConnections = c.total;
    maxPerAddress = c.perAddress;
    RestartServer();
    std::vector<std::unique_ptr<WsClient>> clients;
    for (int i = 0; i < 3; ++i) clients.push_back(Connect());
    EXPECT_ANY_THROW(WsClient(server->Port(), Ca())) << "the fourth is closed before TLS";
    for (auto& ws : clients) ExpectServed(*ws);

    // "1" is the Engine.IO close packet.
    clients.back()->Send("1");  // one leaves: his place is free again once the server sees it
    EXPECT_EQ(clients.back()->ReadUntil("<", 3s), std::string(WsClient::kClosed));
    clients.pop_back();
    std::unique_ptr<WsClient> late;
    // The server frees the place in its own time, so an early attempt may still be refused. Each
    // refusal throws and is tried again for up to 5 seconds.
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         !late && std::chrono::steady_clock::now() < deadline;) {
      try {
        late = Connect();
      } catch (const std::exception&) {
        std::this_thread::yield();
      }
    }
    ASSERT_TRUE(late);
    ExpectServed(*late);
  }
}

TEST_F(ConnectionCaps, ASilentConnectionIsHungUpAfterTheHandshakeTime) {
  EXPECT_TRUE(ServerHangsUpOnSilentConnection(server->Port(), 5s));
  // The server must still take a new client after it has dropped the silent one.
  auto ws = Connect();
  ExpectServed(*ws);
}

TEST_F(ConnectionCaps, APingProbeOverItsCapEndsThatSocketOnly) {
  auto big = Connect();
  auto small = Connect();
  // The cap is on the text after the "2": 65 characters end the socket, while exactly 64 are
  // answered in full. The second client is connected all along, so its pong also shows that only
  // the first was cut off.
  big->Send("2" + std::string(65, 'p'));
  EXPECT_EQ(big->ReadUntil("<", 3s), std::string(WsClient::kClosed));
  small->Send("2" + std::string(64, 'p'));
  EXPECT_EQ(small->ReadUntil("3"), "3" + std::string(64, 'p'));
}

// A client that never reads: its pongs pile up in the server until they reach the total for
// every socket, far below its own socket's cap; the socket is cut off and the server says why.
class TotalQueueCap : public ServerFixture {
 protected:
  // A payload of 2000 lets the long pings through. One socket may queue 64 << 20 = 67,108,864
  // bytes, so the total of 300,000 is reached first, after roughly 158 unsent pongs of 1901 bytes.
  void Configure(ServerConfig& c) override {
    ServerFixture::Configure(c);
    c.maxPayload = 2000;
    c.maxPingProbe = 2000;
    c.sendQueueLimit = 64 << 20;
    c.totalQueueLimit = 300'000;
  }

  CapturedLog log;  // made before SetUp starts the server
};

TEST_F(TotalQueueCap, TheSocketWhosePushesDoNotFitTheTotalIsCutOff) {
  auto reader = std::make_unique<WsClient>(server->Port(), Ca());
  ASSERT_TRUE(reader->Read());
  WsClient silent(server->Port(), Ca());
  ASSERT_TRUE(silent.Read());
  const std::string ping = "2" + std::string(1900, 'p');
  try {
    // All 20,000 pings come to about 38 million bytes, still below the socket's own cap, so only
    // the total can cut it off. Send throws once the server has closed, which may be before the
    // loop ends.
    for (int i = 0; i < 20000; ++i) silent.Send(ping);
  } catch (const std::exception&) {
    // cut off while sending
  }
  std::optional<std::string> frame;
  // Pongs sent before the cut are still waiting and are read away first. The loop also ends when
  // nothing comes for 3 seconds; the check after it tells this from a close.
  while ((frame = silent.Read(3s)) && *frame != WsClient::kClosed) {
  }
  EXPECT_EQ(frame, std::string(WsClient::kClosed));
  EXPECT_EQ(log.Count("total_queue_limit"), 1);
  // The client that was there first must still get its pong.
  reader->Send("2probe");
  EXPECT_EQ(reader->ReadUntil("3"), "3probe");
}

// A human at a table with bots, while others flood the server past each cap in turn: a ping
// probe too long, a socket that never reads, more connections than allowed. The table plays on.
class FloodedTable : public ServerFixture {
 protected:
  // The payload cap lies well above the probe cap, so the probe of 1000 characters below is
  // stopped by the probe cap and not by its frame size.
  void Configure(ServerConfig& c) override {
    ServerFixture::Configure(c);
    c.botCount = 6;
    c.fastPace = true;
    c.maxPayload = 2000;
    c.maxPingProbe = 64;
    c.sendQueueLimit = 64 << 20;
    c.totalQueueLimit = 300'000;
    c.maxConnections = 12;
  }

  // The table push named `message`, answering pings on the way.
  bool PushArrives(WsClient& ws, std::string_view message, std::chrono::seconds deadline) {
    // The clock is looked at only between pushes, so a read can run past the deadline. A read that
    // gives nothing, or a closed socket, ends the search at once.
    for (auto end = std::chrono::steady_clock::now() + deadline;
         std::chrono::steady_clock::now() < end;) {
      auto frame = ws.ReadUntil("42[\"tableResponse\"", 10s);
      if (!frame || *frame == WsClient::kClosed) return false;
      // The event's first argument is JSON whose "data" is encrypted; only after decrypting can
      // the push's name be compared.
      auto packet = SocketIoPacket::Decode(*frame);
      auto envelope = JsonDocument::Parse(packet->FirstArgument());
      auto push = TableResponseData::CreateFromJSON(
          server->Cipher().Decrypt(envelope.Root()["data"].AsString()));
      if (push.responseMessage == message) return true;
    }
    return false;
  }
};

TEST_F(FloodedTable, FloodsPastEveryCapLeaveAPlayingTablePlaying) {
  Login("human");
  Answer table(Call("findTable", R"({"playerId":"human","type":"limit","bootAmount":"100"})"));
  ASSERT_EQ(table.Status(), "success");
  WsClient player(server->Port(), Ca(), "/socket.io/?EIO=4&transport=websocket", CookieOf("human"));
  player.Read();
  player.Send("40");
  ASSERT_TRUE(player.ReadUntil("40"));
  PlayerLoginJSON play{table.Field("tbid"), "human", "limit", "100"};
  player.Send(EncodeEvent(
      "play", "{\"data\":" + JsonQuote(server->Cipher().Encrypt(WriteRecord(play))) + "}"));
  // A game has to be running before the floods start, or its later end would prove nothing.
  ASSERT_TRUE(PushArrives(player, "start_game", 30s));

  {
    SCOPED_TRACE("a ping probe over max_ping_probe");
    WsClient prober(server->Port(), Ca());
    prober.Read();
    prober.Send("2" + std::string(1000, 'p'));
    EXPECT_EQ(prober.ReadUntil("<", 3s), std::string(WsClient::kClosed));
  }
  {
    SCOPED_TRACE("a socket that never reads, past total_queue_limit");
    WsClient silent(server->Port(), Ca());
    silent.Read();
    try {
      const std::string ping = "2" + std::string(60, 'p');
      // 200,000 pings of 61 bytes are about 12 million bytes: far over the total of 300,000, yet
      // under the socket's own cap.
      for (int i = 0; i < 200000; ++i) silent.Send(ping);  // far past what socket buffers hold
    } catch (const std::exception&) {
    }
    std::optional<std::string> frame;
    while ((frame = silent.Read(3s)) && *frame != WsClient::kClosed) {
    }
    EXPECT_EQ(frame, std::string(WsClient::kClosed));
  }
  // Declared outside the block so that these connections stay open, and the server stays full,
  // while the table plays its game to the end.
  std::vector<std::unique_ptr<WsClient>> hogs;
  {
    SCOPED_TRACE("connections past max_connections");
    bool refused = false;
    // The player holds one of the 12 places, so at most 11 more fit and 20 attempts are enough to
    // meet a refusal.
    for (int i = 0; i < 20 && !refused; ++i) {
      try {
        hogs.push_back(std::make_unique<WsClient>(server->Port(), Ca()));
      } catch (const std::exception&) {
        refused = true;
      }
    }
    EXPECT_TRUE(refused);
  }
  // Game lengths are random; the odd long game needs over a minute.
  EXPECT_TRUE(PushArrives(player, "game_finished", 150s)) << "the table stopped";
}

}  // namespace
}  // namespace kp::server::test
