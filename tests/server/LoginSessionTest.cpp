/*
 * Runs logins, account requests, purchases and table sockets against a running server, and checks
 * that an account is served only under its own live session. A login yields a cookie; the tests
 * replay that cookie, an older one, a forged one or another player's on HTTPS calls and on the
 * socket upgrade, then compare the account's holdings and seat. Sockets connect first and are
 * judged at the play event, whose outcome arrives as an encrypted tableResponse push. Order
 * matters throughout: a cookie needed later must be saved before the next login replaces it.
 * Session age follows the fixture's clock, which the tests move by hand.
 */
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "server/ServerFixture.h"
#include "server/WsClient.h"
#include "server/game/TableHub.h"
#include "server/rest/ReceiptVerifier.h"
#include "platform/socketio/SocketIoPacket.h"
#include "wire/ClientRecords.h"
#include "wire/TableResponseData.h"

namespace kp::server::test {
namespace {

using namespace std::chrono_literals;

// Asks for Engine.IO protocol 4 directly over WebSocket, without the usual start by polling.
constexpr const char* kTableSocketPath = "/socket.io/?EIO=4&transport=websocket";

// Adds to the server fixture what session tests need: signed receipts, purchase forms, requests
// with a chosen cookie, and table sockets that can wait for a named push.
class LoginSession : public ServerFixture {
 protected:
  // In seconds. The cookie's Max-Age and the steps of the clock in the expiry tests both rest on
  // this value.
  static constexpr double kLifetime = 3600;

  void Configure(ServerConfig& c) override {
    // The base settings come first, so the ones below override them.
    ServerFixture::Configure(c);
    c.sessionLifetime = kLifetime;
    c.botCount = 6;
    c.fastPace = true;
  }

  // Everything of an account that a request could change.
  std::string Holdings(const std::string& id) {
    // The fields are joined into one string so that a single comparison shows whether a refused
    // request changed anything, be it chips, side shows, name, picture, VIP details or the seat.
    auto p = server->Ledger().FindProfile(id);
    if (!p) return "<none>";
    return std::to_string(p->account.chips) + "/" + std::to_string(p->account.forceSideShows) +
           "/" + p->account.tempname + "/" + p->account.profile + "/" +
           (p->vipDetail ? "details" : "-") + "/" + (server->Hub().IsSeated(id) ? "seated" : "-");
  }

  // Signs with the server's own receipt key, so the receipt is genuine. When a purchase with it is
  // refused, the cause is the session and not the signature.
  std::string Receipt(const std::string& transaction, const std::string& product) {
    StoreData r;
    r.Store = "GooglePlay";
    r.TransactionID = transaction;
    r.Payload.orderId = transaction;
    r.Payload.productId = product;
    return ReceiptVerifier::Sign(r, server->Files().receiptKey);
  }
  // Builds the form the purchase endpoints take: the player and product as encrypted JSON, the
  // receipt as order_id. Both values are escaped, since characters such as + and = would otherwise
  // change meaning in a form body. The player id goes into the JSON unquoted by any helper, so use
  // plain ids.
  std::string BuyForm(const std::string& playerId, const std::string& product,
                      const std::string& receipt) {
    auto data = server->Cipher().Encrypt(R"({"playerId":")" + playerId + R"(","package_name":")" +
                                         product + R"(","amount":"1"})");
    return "playerData=" + Escape(data) + "&order_id=" + Escape(receipt);
  }
  // Sends exactly the given cookie, even an empty one, where the fixture's Post works from a
  // player's id.
  std::string PostWith(const std::string& cookie, const std::string& endpoint,
                       const std::string& form) {
    return Decrypted(Fetch(server->BaseUrl() + "/" + endpoint, Ca(), &form, false, cookie));
  }

  // A table socket that has sent the Socket.IO connect, with `cookie` on its upgrade.
  std::unique_ptr<WsClient> Socket(const std::string& cookie) {
    auto ws = std::make_unique<WsClient>(server->Port(), Ca(), kTableSocketPath, cookie);
    // The server speaks first with the Engine.IO open packet, which is taken off before the
    // connect. In "40" the 4 marks a message and the 0 a Socket.IO connect; the server answers
    // with the same prefix.
    ws->Read();
    ws->Send("40");
    // A plain EXPECT, because an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(ws->ReadUntil("40"));
    return ws;
  }
  // Asks for a seat at a limit table with boot 100. The record is encrypted and then quoted as a
  // JSON string under "data", the same envelope PushNamed opens on the way back.
  void Play(WsClient& ws, const std::string& tbid, const std::string& playerId) {
    PlayerLoginJSON play{tbid, playerId, "limit", "100"};
    ws.Send(EncodeEvent("play", "{\"data\":" +
                                    JsonQuote(server->Cipher().Encrypt(WriteRecord(play))) + "}"));
  }
  // The next push whose responseMessage is `message` (pings answered on the way).
  std::optional<TableResponseData> PushNamed(WsClient& ws, std::string_view message,
                                             std::chrono::milliseconds deadline = 10s) {
    // The end time is fixed once, and each read gets only what is left. If 3 of 10 seconds went on
    // other pushes, the next read waits at most 7, so a busy table cannot prolong the wait.
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      auto frame = ws.ReadUntil("42[\"tableResponse\"", left);
      // A timeout and a closed socket both give nullopt, so a missing push does not tell which of
      // the two happened.
      if (!frame || *frame == WsClient::kClosed) return std::nullopt;
      auto packet = SocketIoPacket::Decode(*frame);
      if (!packet) continue;
      auto envelope = JsonDocument::Parse(packet->FirstArgument());
      auto push = TableResponseData::CreateFromJSON(
          server->Cipher().Decrypt(envelope.Root()["data"].AsString()));
      // Pushes with another message are dropped for good. Tests therefore have to ask for pushes
      // in the order in which they arrive.
      if (push.responseMessage == message) return push;
    }
  }
  // A socket that stays open answers a probe.
  static bool Alive(WsClient& ws) {
    // An Engine.IO ping is 2 plus a payload, and the pong repeats the payload after a 3. The exact
    // comparison also rejects the marker for a closed socket.
    ws.Send("2probe");
    auto frame = ws.ReadUntil("3probe", 5s);
    return frame && *frame == "3probe";
  }
};

TEST_F(LoginSession, TheLoginHandsOutAFreshSecureCookieEachTime) {
  // Fetched directly instead of through Login, because the test needs the raw Set-Cookie header.
  auto first = Fetch(server->BaseUrl() + "/onUserLogin?id=" +
                         server->Cipher().Encrypt(R"({"playerId":"p","deviceId":"p"})"),
                     Ca());
  ASSERT_FALSE(first.cookie.empty());
  // Browsers accept the __Host- prefix only with Secure, Path=/ and no Domain, so the name and the
  // attributes checked below belong together.
  const std::string prefix = "__Host-session=";
  ASSERT_TRUE(first.cookie.starts_with(prefix)) << first.cookie;
  const std::string token = first.cookie.substr(prefix.size());
  // 32 random bytes are 256 bits; at 6 bits a character that takes 43 characters, without padding.
  EXPECT_EQ(token.size(), 43u) << "256 bits in Base64url";
  EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                    "0123456789-_"),
            std::string::npos);
  for (auto attribute : {"; Secure", "; HttpOnly", "; SameSite=Strict", "; Path=/",
                         "; Max-Age=3600"})
    EXPECT_NE(first.setCookie.find(attribute), std::string::npos) << attribute;
  EXPECT_NE(Answer(Login("p")).Status(), "") << "logged in again";
  EXPECT_NE(CookieOf("p"), first.cookie) << "a login rotates the cookie";

  // The same player id from a different device: the login is refused, and the answer must not
  // carry a cookie.
  auto refused = Fetch(server->BaseUrl() + "/onUserLogin?id=" +
                           server->Cipher().Encrypt(R"({"playerId":"p","deviceId":"elsewhere"})"),
                       Ca());
  EXPECT_EQ(refused.setCookie, "") << "a refused login starts no session";
  auto plain = Fetch(server->BaseUrl() + "/getVersion", Ca(), nullptr, false, CookieOf("p"));
  EXPECT_EQ(plain.setCookie, "") << "only a login sets the cookie";
}

// Sends every listed request and purchase with cookies that must not work, then once more with a
// valid one. The second round matters: without it, requests that were malformed would pass as
// refused.
TEST_F(LoginSession, EveryRequestForAnAccountNeedsThatAccountsLiveSession) {
  ASSERT_EQ(Answer(Login("p")).Status(), "success");
  // Saved before the second login replaces it. It then stands for a session ended by a later login
  // on the same device.
  const std::string rotatedAway = CookieOf("p");
  ASSERT_EQ(Answer(Login("p")).Status(), "success");
  const std::string own = CookieOf("p");
  ASSERT_EQ(Answer(Login("q")).Status(), "success");
  // p is a VIP, so the details form is his to send.
  server->Ledger().CreditPurchase({"order-vip", "p", "x", 1, 0, 1});
  // r holds a private table whose code p could be told.
  ASSERT_EQ(Answer(Login("r")).Status(), "success");
  // The real code of an existing table, so that the private table request fails for lack of a
  // session and not for a wrong code.
  const std::string code = server->Hub().FindTable("r", "private", 100).privateCode;

  struct Request {
    std::string endpoint, json;
  };
  const std::vector<Request> requests = {
      {"checkUserMultiLogin", R"({"playerId":"p"})"},
      {"tableList", R"({"playerId":"p"})"},
      {"findTable", R"({"playerId":"p","type":"limit","bootAmount":"100"})"},
      {"private_table_code", R"({"playerId":"p","code":")" + code + R"("})"},
      {"dailyReward", R"({"playerId":"p"})"},
      {"videoSeenReward", R"({"playerId":"p"})"},
      {"dealsListing", R"({"playerId":"p"})"},
      {"nameSelector", R"({"playerId":"p","profile":"3","tempname":"Thief"})"},
      {"updatevipdetails", R"({"playerId":"p","mobile":"9876543210","email":"a@b.in"})"},
      {"getSlots", R"({"playerId":"p","amount":"1000"})"},
  };
  const std::string pack = "com.orvanta.kesmarilo.pack1";
  const std::string deal = "com.orvanta.kesmarilo.deal1";
  struct Purchase {
    std::string endpoint, product;
  };
  const std::vector<Purchase> purchases = {{"purchase_chips", pack},
                                           {"purchase_deal_chips", deal}};
  struct Caller {
    const char* what;
    std::string cookie;
  };
  // The forged token has the right length and alphabet but was never issued. The last caller sends
  // a live token under a different cookie name, so finding the token somewhere in the header must
  // not be enough.
  const std::vector<Caller> callers = {
      {"no cookie", ""},
      {"a forged cookie", "__Host-session=" + std::string(43, 'A')},
      {"the cookie of an earlier login", rotatedAway},
      {"another player's live session", CookieOf("q")},
      {"the own cookie under another name", "session=" + own.substr(own.find('=') + 1)},
  };

  // Taken after the VIP credit above, since that purchase changes the holdings too.
  const std::string before = Holdings("p");
  // Numbers the receipts across all callers, GPA.r0, GPA.r1 and so on, so that no refusal can be
  // put down to a transaction seen before.
  int receipt = 0;
  auto expectAllRefused = [&](const Caller& caller) {
    SCOPED_TRACE(caller.what);
    for (const auto& r : requests) {
      SCOPED_TRACE(r.endpoint);
      Answer a(CallWith(caller.cookie, r.endpoint, r.json));
      EXPECT_EQ(a.Status(), "error");
      EXPECT_FALSE(a["popupMessageBody"].AsString().empty());
      EXPECT_EQ(a.Field("deviceId"), "") << "nothing about the account is told";
      // Compared after each request and not just at the end, so a failure names the caller and the
      // endpoint that changed something.
      EXPECT_EQ(Holdings("p"), before);
    }
    for (const auto& buy : purchases) {
      SCOPED_TRACE(buy.endpoint);
      Answer a(PostWith(caller.cookie, buy.endpoint,
                        BuyForm("p", buy.product,
                                Receipt("GPA.r" + std::to_string(receipt++), buy.product))));
      EXPECT_EQ(a.Status(), "error");
      EXPECT_FALSE(a["popupMessageBody"].AsString().empty());
      EXPECT_EQ(Holdings("p"), before);
    }
  };
  for (const auto& caller : callers) expectAllRefused(caller);
  // Moves the clock to exactly 3600 seconds after p's login. The session must already be over at
  // that point, not one second later.
  now = now + kLifetime;
  expectAllRefused({"the own cookie past its lifetime", own});
  ExpectConserved();

  // The same requests with p's next session are served: the refusals above were the session's.
  ASSERT_EQ(Answer(Login("p")).Status(), "success");
  // The refused receipts are not reused; the purchases below carry new transaction names, one for
  // each endpoint.
  const std::string next = CookieOf("p");
  for (const auto& r : requests) {
    SCOPED_TRACE(r.endpoint);
    Answer a(CallWith(next, r.endpoint, r.json));
    EXPECT_NE(a.Status(), "error") << a["popupMessageBody"].AsString();
  }
  for (const auto& buy : purchases) {
    Answer a(PostWith(next, buy.endpoint,
                      BuyForm("p", buy.product, Receipt("GPA.own." + buy.endpoint, buy.product))));
    EXPECT_EQ(a.Status(), "success") << a["popupMessageBody"].AsString();
  }
  // Shows that Holdings does react to these requests, which gives the equality checks above their
  // meaning.
  EXPECT_NE(Holdings("p"), before);
  ExpectConserved();
}

// Pins the boundary: at 3599 seconds the session serves, at 3600 it does not. The request at 3599
// also shows that use does not extend a session, or the one a second later would succeed.
TEST_F(LoginSession, ASessionEndsAfterItsLifetime) {
  ASSERT_EQ(Answer(Login("p")).Status(), "success");
  now = now + kLifetime - 1;
  EXPECT_EQ(Answer(Call("tableList", R"({"playerId":"p"})")).Status(), "success");
  now = now + 1;
  Answer late(Call("tableList", R"({"playerId":"p"})"));
  EXPECT_EQ(late.Status(), "error");
  EXPECT_NE(late["popupMessageBody"].AsString().find("log in again"), std::string::npos);
  ASSERT_EQ(Answer(Login("p")).Status(), "success");
  EXPECT_EQ(Answer(Call("tableList", R"({"playerId":"p"})")).Status(), "success");
}

TEST_F(LoginSession, OnlyTheDeviceItselfLogsInToItsGuestAccount) {
  ASSERT_EQ(Answer(SocialLogin("social-1", "phone-a")).Status(), "success");
  ASSERT_EQ(Answer(Login("guest-1")).Status(), "success");
  // The uid is kept to prove at the end that the device still reaches the same account and not a
  // new one made under the same name.
  const std::string uid = Answer(Login("guest-1")).Field("uid");
  // Each row crosses one line: a wrong device, a guest login to a social account, a social login
  // to a guest account, or a bot's name. The bot rows rely on the fixture's six bots, so bot_1 and
  // bot_2 exist as accounts.
  struct Case {
    const char* what;
    std::string playerId, device;
    bool social;
  } refused[] = {
      {"a guest naming another device's account", "guest-1", "phone-b", false},
      {"a guest login into a social account", "social-1", "social-1", false},
      {"a social login into a guest account", "guest-1", "phone-b", true},
      {"a guest login as one of the server's bots", "bot_1", "bot_1", false},
      {"a social login as one of the server's bots", "bot_2", "phone-b", true},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    Answer a(LoginAs(c.playerId, c.device, c.social));
    EXPECT_EQ(a.Status(), "error");
    EXPECT_EQ(lastCookie, "") << "no session for a refused login";
  }
  // A refused login must not bind the account to the device that tried, so the stored device ids
  // are read from the ledger.
  EXPECT_EQ(server->Ledger().FindProfile("guest-1")->deviceId, "guest-1");
  EXPECT_EQ(server->Ledger().FindProfile("bot_1")->deviceId, "bot");
  EXPECT_EQ(Answer(Login("guest-1")).Field("uid"), uid) << "the device is still the same player";
}

TEST_F(LoginSession, ALoginOnAnotherDeviceEndsTheFirstDevicesSessionAndSocket) {
  ASSERT_EQ(Answer(SocialLogin("p", "phone-a")).Status(), "success");
  // Saved now, because CookieOf gives the newest cookie after the next login.
  const std::string first = CookieOf("p");
  Answer table(Call("findTable", R"({"playerId":"p","type":"limit","bootAmount":"100"})"));
  ASSERT_EQ(table.Status(), "success");
  auto phoneA = Socket(first);
  Play(*phoneA, table.Field("tbid"), "p");
  // The first phone has to be seated before the second login, or there would be no open table
  // connection to close.
  ASSERT_TRUE(PushNamed(*phoneA, "get_table_info")) << "the first phone was not seated";

  ASSERT_EQ(Answer(SocialLogin("p", "phone-b")).Status(), "success");
  const std::string second = CookieOf("p");
  // Engine.IO frames begin with a digit, so waiting for "<" passes over ordinary pushes until the
  // marker for a closed socket comes.
  EXPECT_EQ(phoneA->ReadUntil("<", 5s), std::string(WsClient::kClosed))
      << "the first phone's table socket stayed open";

  Answer kicked(CallWith(first, "dailyReward", R"({"playerId":"p"})"));
  EXPECT_EQ(kicked.Status(), "error");
  EXPECT_NE(kicked["popupMessageBody"].AsString().find("another device"), std::string::npos);
  // The one request still answered under the displaced session. It reports phone-b, whereas a
  // cookie replaced by a login on the same device gets an error and no device id.
  Answer check(CallWith(first, "checkUserMultiLogin", R"({"playerId":"p"})"));
  EXPECT_EQ(check.Status(), "success") << "the first phone must learn where the account went";
  EXPECT_EQ(check.Field("deviceId"), "phone-b");

  // A socket with the old cookie still connects; the refusal comes only when it asks to play.
  auto stale = Socket(first);
  Play(*stale, table.Field("tbid"), "p");
  auto refusal = PushNamed(*stale, "new_players_connected");
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->status, "error");

  auto phoneB = Socket(second);
  Play(*phoneB, table.Field("tbid"), "p");
  ASSERT_TRUE(PushNamed(*phoneB, "get_table_info")) << "the second phone did not get the seat";
  // The seat belongs to the account and not to the phone, so the second phone takes over at the
  // same table.
  EXPECT_EQ(server->Hub().SeatOf("p")->tbid, table.Field("tbid"));
}

TEST_F(LoginSession, PlayTakesOnlyTheOwnSeatAndAReconnectOfTheSessionGetsItBack) {
  ASSERT_EQ(Answer(Login("owner")).Status(), "success");
  Answer table(Call("findTable", R"({"playerId":"owner","type":"limit","bootAmount":"100"})"));
  ASSERT_EQ(table.Status(), "success");
  const std::string tbid = table.Field("tbid");
  auto owner = Socket(CookieOf("owner"));
  Play(*owner, tbid, "owner");
  ASSERT_TRUE(PushNamed(*owner, "get_table_info"));

  ASSERT_EQ(Answer(Login("intruder")).Status(), "success");
  struct Case {
    const char* what;
    std::string cookie;
  } intruders[] = {
      {"no login at all", ""},
      {"a login of his own", CookieOf("intruder")},
      {"a forged cookie", "__Host-session=" + std::string(43, 'x')},
  };
  for (const auto& c : intruders) {
    SCOPED_TRACE(c.what);
    auto ws = Socket(c.cookie);
    Play(*ws, tbid, "owner");
    // A refused play is told through new_players_connected with status error, not by closing the
    // socket.
    auto refusal = PushNamed(*ws, "new_players_connected");
    ASSERT_TRUE(refusal) << "no refusal";
    EXPECT_EQ(refusal->status, "error");
    EXPECT_FALSE(refusal->popupMessageBody.empty());
    // Waits half a second for table data that must not come. The short deadline keeps the three
    // rounds quick, as each one runs it to the end.
    EXPECT_FALSE(PushNamed(*ws, "get_table_info", 500ms)) << "the intruder sees the table";
    // Checked in every round, since a refused play must leave both the owner's connection and his
    // seat as they were.
    EXPECT_TRUE(Alive(*owner)) << "the owner's connection was closed";
    EXPECT_EQ(server->Hub().SeatOf("owner")->tbid, tbid);
  }

  // The owner's phone loses its network and comes back with the same session.
  owner->Drop();
  // No login comes in between: the cookie from before the drop is enough to get the seat back.
  auto back = Socket(CookieOf("owner"));
  Play(*back, tbid, "owner");
  auto info = PushNamed(*back, "get_table_info");
  ASSERT_TRUE(info) << "the reconnect did not get the seat back";
  EXPECT_EQ(info->status, "success");
  EXPECT_EQ(server->Hub().SeatOf("owner")->tbid, tbid);
  back->Drop();
  // The server stops before the chips are counted, so no table is still playing while the sums are
  // taken.
  server->Stop();
  ExpectConserved();
}

// What the server writes to its log while a player logs in, buys, plays and is refused: no
// session cookie, cipher key or receipt, at any level.
TEST_F(LoginSession, NoLogLineCarriesTheCookieTheKeyOrAReceipt) {
  // Declared before the logger because the sink keeps a reference to this stream and writes into
  // it.
  std::ostringstream lines;
  auto previous = spdlog::default_logger();
  // The mt sink locks around each write, which is needed because the server logs from its own
  // threads.
  auto capture = std::make_shared<spdlog::logger>(
      "capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(lines));
  // Trace lets every level through, so a secret in a debug line is caught as well. The logger is
  // installed before the first login, whose lines count too.
  capture->set_level(spdlog::level::trace);
  spdlog::set_default_logger(capture);

  ASSERT_EQ(Answer(Login("p")).Status(), "success");
  const std::string cookie = CookieOf("p");
  const std::string pack = "com.orvanta.kesmarilo.pack1";
  const std::string receipt = Receipt("GPA.logged", pack);
  EXPECT_EQ(Answer(Post("purchase_chips", BuyForm("p", pack, receipt), "p")).Status(), "success");
  // The same receipt without a cookie takes the refusal path, where an error line could be tempted
  // to quote the request.
  EXPECT_EQ(Answer(PostWith("", "purchase_chips", BuyForm("p", pack, receipt))).Status(), "error");
  Answer table(Call("findTable", R"({"playerId":"p","type":"limit","bootAmount":"100"})"));
  auto ws = Socket(cookie);
  Play(*ws, table.Field("tbid"), "p");
  EXPECT_TRUE(PushNamed(*ws, "get_table_info"));
  auto intruder = Socket("__Host-session=" + std::string(43, 'z'));
  Play(*intruder, table.Field("tbid"), "p");
  EXPECT_TRUE(PushNamed(*intruder, "new_players_connected"));
  ws->Drop();
  intruder->Drop();
  // The server is stopped before the old logger returns and the text is read, so that its threads
  // no longer write to the stream.
  server->Stop();
  spdlog::set_default_logger(previous);

  const std::string log = lines.str();
  // Guards the searches below, which would all pass on an empty log.
  EXPECT_NE(log.find("login p"), std::string::npos) << "nothing was captured";
  // The cookie is searched for by its value alone, in case a line leaves out the name. The first
  // 40 characters of the receipt also catch a shortened copy, and the transaction name catches a
  // decoded one.
  for (const auto& secret : {cookie.substr(cookie.find('=') + 1), std::string(43, 'z'),
                             server->Files().cipherKey, server->Files().cipherIv,
                             receipt.substr(0, 40), std::string("GPA.logged")}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
}  // namespace kp::server::test
