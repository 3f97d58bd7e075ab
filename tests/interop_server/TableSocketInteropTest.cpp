// The table socket against npm's socket.io-client: the reference client logs in over https,
// connects over wss with the session cookie of that login, emits "play" with an encrypted
// PlayerLoginJSON and must receive the table and its players; without the cookie it is refused.

#include <gtest/gtest.h>
#include <simdjson.h>

#include <filesystem>

#include "interop_transport/NodePeer.h"
#include "wire/ClientRecords.h"
#include "wire/TableResponseData.h"
#include "server/ServerFixture.h"
#include "server/game/TableHub.h"

namespace kp::server::test {
namespace {

using namespace std::chrono_literals;

// Callers paste the result straight after a colon, so it has to be a whole JSON string with its
// own quotes. Text that is itself JSON, such as a written play record, can then be nested in a
// command without ending it early.
std::string Quoted(std::string_view text) {
  std::string out;
  JsonWriter::AppendEscaped(out, text);
  return out;
}

class TableSocketInterop : public ServerFixture {
 protected:
  void SetUp() override {
    // FAIL returns from SetUp, so when the node packages are missing the base fixture's SetUp is
    // not reached, and gtest skips the test body.
    if (!std::filesystem::exists(std::string(KP_SOURCE_DIR) +
                                 "/tools/node/node_modules/socket.io-client"))
      FAIL() << "tools/node is not installed: run scripts/install-deps";
    ServerFixture::SetUp();
  }
  void Configure(ServerConfig& c) override {
    // The base goes first so that the two values below overwrite whatever it set for them.
    ServerFixture::Configure(c);
    c.botCount = 8;
    c.fastPace = true;
  }

  // A client that first logs in as the guest `device` (none when empty), then connects.
  std::unique_ptr<kp::testing::NodePeer> Client(const std::string& device = {}) {
    auto peer = std::make_unique<kp::testing::NodePeer>(
        std::string(KP_SOURCE_DIR) + "/tests/interop_server/table-client.js",
        std::vector<std::string>{});
    // With no device the login is skipped, so the peer connects without a session cookie; the
    // refusal test depends on this.
    if (!device.empty()) {
      // The device name is pasted in unescaped as player id, type, name and device id, so it must
      // hold no quote or backslash.
      const std::string request =
          R"({"playerId":")" + device + R"(","type":")" + device +
          R"(","type_facebook":"false","deviceType":"Android","notificationID":"123","name":")" +
          device + R"(","deviceId":")" + device + R"("})";
      peer->Send(R"({"cmd":"login","url":)" +
                 Quoted(server->BaseUrl() + "/onUserLogin?id=" + server->Cipher().Encrypt(request)) +
                 R"(,"ca":)" + Quoted(Ca()) + "}");
      // The login has to be answered before the connect command goes out, because the socket
      // presents the cookie which that login sets. EXPECT is used because gtest's ASSERT macros
      // cannot return from a function that yields a value.
      auto line = peer->Take("login", 15s);
      EXPECT_TRUE(line && line->find(R"("cookie":true)") != std::string::npos)
          << line.value_or("no answer to the login");
    }
    // The script gets the server's key and iv because tests hand it the play record as plain text
    // and read pushes back decrypted. This returns without waiting for the connection, so each
    // test takes the "connected" line before it emits.
    peer->Send(R"({"cmd":"connect","url":)" + Quoted(server->BaseUrl()) + R"(,"ca":)" +
               Quoted(Ca()) + R"(,"key":)" + Quoted(server->Files().cipherKey) + R"(,"iv":)" +
               Quoted(server->Files().cipherIv) + "}");
    return peer;
  }

  // The next push whose responseMessage is `message`, read as the table response record; its
  // decrypted text is kept in `lastJson` for the tests of which members an entry carries.
  std::optional<TableResponseData> Push(kp::testing::NodePeer& peer, std::string_view message) {
    // A push line wraps the server's message as text in its "json" member, so the message is
    // parsed a second time to compare its responseMessage.
    auto line = peer.Take("push", 15s, [&](simdjson::dom::element e) {
      std::string_view json = e["json"];
      return TableResponseData::CreateFromJSON(std::string(json)).responseMessage == message;
    });
    if (!line) return std::nullopt;
    simdjson::dom::parser parser;
    std::string_view json = parser.parse(*line)["json"];
    // The view points into the local parser's buffer, so the text is copied before that parser
    // goes. On a timeout this is not reached and lastJson keeps the previous push.
    lastJson = std::string(json);
    return TableResponseData::CreateFromJSON(lastJson);
  }

  // Every entry of the last push carries each member, as a JSON string that is not empty.
  void ExpectMembers(std::initializer_list<std::string_view> members) {
    simdjson::dom::parser parser;
    // The array refers to memory owned by the parser, which must live through the loop. An empty
    // array passes unchecked, so callers make sure themselves that there are entries.
    simdjson::dom::array entries = parser.parse(lastJson)["response"];
    for (simdjson::dom::element entry : entries) {
      for (auto member : members) {
        std::string_view text;
        // Reading through get reports an error instead of throwing. A missing member, or a number
        // 100 where "100" is due, leaves text empty and fails both checks.
        EXPECT_EQ(entry[member].get(text), simdjson::SUCCESS) << member << " in " << lastJson;
        EXPECT_FALSE(text.empty()) << member;
      }
    }
  }

  // Each successful Push overwrites this, so ExpectMembers has to run before the next Push.
  std::string lastJson;
};

TEST_F(TableSocketInterop, PlayGetsTheTableAndItsPlayers) {
  Answer login(Login("interop-1"));
  ASSERT_EQ(login.Status(), "success");
  // The table id must come from findTable: a play for an id that was not handed out is refused, as
  // the next test shows.
  Answer table(Call("findTable", R"({"playerId":"interop-1","type":"limit","bootAmount":"100"})"));
  ASSERT_EQ(table.Status(), "success") << table["popupMessageBody"].AsString();
  EXPECT_EQ(table.Field("port"), std::to_string(server->Port()));
  auto tbid = table.Field("tbid");

  // The node client logs in again as the same player, since the fixture's own login above gives
  // this separate process no cookie.
  auto peer = Client("interop-1");
  ASSERT_TRUE(peer->Take("connected", 15s)) << "socket.io-client did not connect";
  PlayerLoginJSON play{tbid, "interop-1", "limit", "100"};
  peer->Send(R"({"cmd":"emit","name":"play","plain":)" + Quoted(WriteRecord(play)) + "}");

  auto info = Push(*peer, "get_table_info");
  ASSERT_TRUE(info) << "no get_table_info";
  EXPECT_EQ(info->status, "success");
  ASSERT_FALSE(info->response.empty());
  const auto& t = info->response[0];
  EXPECT_EQ(t.type, "limit");
  EXPECT_EQ(t.bootedAmountChips, "100");
  EXPECT_FALSE(t.chaalAmountLimit.empty());
  EXPECT_FALSE(t.tableAmountLimit.empty());
  EXPECT_FALSE(t.totalAmount.empty());
  // The typed record has been checked above; this goes back to the raw text to see that the
  // members are really there as JSON strings.
  ExpectMembers({"type", "bootedAmountChips", "chaalAmountLimit", "tableAmountLimit", "totalAmount"});

  auto players = Push(*peer, "new_players_connected");
  ASSERT_TRUE(players) << "no new_players_connected";
  EXPECT_EQ(players->status, "success");
  // Points into players->response, so it is valid only while players is alive and unchanged. It
  // stays null when no entry has the joining player's id.
  const TableResponseDataResponse* me = nullptr;
  for (auto& p : players->response) {
    EXPECT_FALSE(p.playerId.empty());
    EXPECT_FALSE(p.position.empty());
    EXPECT_FALSE(p.name.empty());
    EXPECT_FALSE(p.chips.empty());
    EXPECT_FALSE(p.sittingTable.empty());
    if (p.playerId == "interop-1") me = &p;
  }
  ASSERT_NE(me, nullptr) << "the joining player is not among the players";
  EXPECT_EQ(me->chips, std::to_string(server->Ledger().Find("interop-1")->chips));
  EXPECT_EQ(me->sittingTable, "true");
  EXPECT_EQ(me->tempname, "-1");
  EXPECT_EQ(me->facebook, "0");
  EXPECT_FALSE(me->maxTimer.empty());
  EXPECT_FALSE(me->maxBlind.empty());
  EXPECT_FALSE(me->forceDeduct.empty());
  // What a player joining mid-game needs to see the table as it stands.
  ExpectMembers({"playerId", "chips", "sittingTable", "isActive", "position", "turn", "dealer",
                 "isBlind", "amount", "timer", "maxTimer", "blind", "forcesideshow", "facebook",
                 "name", "tempname", "preAmount", "sideShow", "sstimer", "ssmaxTimer", "force",
                 "maxBlind", "profile", "forceDeduct"});
  for (auto& p : players->response) {
    // One digit from 0 to 4: "10" and "-1" fail on their length, "5" on its value.
    EXPECT_TRUE(p.position.size() == 1 && p.position[0] >= '0' && p.position[0] <= '4');
    EXPECT_TRUE(p.isBlind == "true" || p.isBlind == "false") << p.isBlind;
    // std::stod throws on text that is no number, which also fails the test. The two maxima must
    // be above zero, while a timer may stand at 0.
    EXPECT_GT(std::stod(p.maxTimer), 0.0);
    EXPECT_GE(std::stod(p.timer), 0.0);
    EXPECT_GT(std::stod(p.ssmaxTimer), 0.0);
  }
}

TEST_F(TableSocketInterop, PlayForATableNotHandedOutIsRefused) {
  auto peer = Client("interop-2");
  ASSERT_TRUE(peer->Take("connected", 15s));
  // This client did log in, so the table id is the only part of the request that is wrong.
  PlayerLoginJSON play{"no-such-table", "interop-2", "limit", "100"};
  peer->Send(R"({"cmd":"emit","name":"play","plain":)" + Quoted(WriteRecord(play)) + "}");
  // The first push of any kind is taken, without a filter on its message, so a play that was let
  // in would show up here as a success.
  auto line = peer->Take("push", 15s);
  ASSERT_TRUE(line) << "no answer to a refused play";
  simdjson::dom::parser parser;
  std::string_view json = parser.parse(*line)["json"];
  EXPECT_NE(TableResponseData::CreateFromJSON(std::string(json)).status, "success");
  ExpectConserved();
}

TEST_F(TableSocketInterop, PlayWithoutTheLoginCookieIsRefusedAndTheSeatStaysFree) {
  // Login and findTable go through the fixture, so the player is known and has a seat reserved;
  // what the node client lacks is the cookie.
  Login("interop-3");
  Answer table(Call("findTable", R"({"playerId":"interop-3","type":"limit","bootAmount":"100"})"));
  ASSERT_EQ(table.Status(), "success");
  auto peer = Client();
  ASSERT_TRUE(peer->Take("connected", 15s));
  PlayerLoginJSON play{table.Field("tbid"), "interop-3", "limit", "100"};
  peer->Send(R"({"cmd":"emit","name":"play","plain":)" + Quoted(WriteRecord(play)) + "}");
  auto line = peer->Take("push", 15s);
  ASSERT_TRUE(line) << "no answer to a play without a login";
  simdjson::dom::parser parser;
  std::string_view json = parser.parse(*line)["json"];
  auto refusal = TableResponseData::CreateFromJSON(std::string(json));
  EXPECT_NE(refusal.status, "success");
  EXPECT_FALSE(refusal.popupMessageBody.empty());
  EXPECT_FALSE(server->Hub().IsSeated("interop-3")) << "the reservation was not taken up";

  // The same play record is sent again, now with the player's cookie. Getting the table proves
  // that the refused attempt did not use up the reservation.
  auto owner = Client("interop-3");
  ASSERT_TRUE(owner->Take("connected", 15s));
  owner->Send(R"({"cmd":"emit","name":"play","plain":)" + Quoted(WriteRecord(play)) + "}");
  EXPECT_TRUE(Push(*owner, "get_table_info")) << "the owner's login did not get the seat";
}

}  // namespace
}  // namespace kp::server::test
