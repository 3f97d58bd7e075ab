/*
 * Checks that wire records turn into the expected JSON text and back. WriteRecord renders a
 * record, while ReadRecord or a type's CreateFromJSON builds one from text, and results are
 * compared by the records' own equality or by exact text. The tests go from a stored fixture and
 * exact output, through round trips, to awkward input: wrong types, near-miss names, several
 * threads at once and text that is no object. Each test builds its own data, so their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "wire/DealsData.h"
#include "wire/DownloadImageData.h"
#include "wire/PlayerData.h"
#include "wire/SocketData.h"
#include "wire/StoreData.h"
#include "wire/TableData.h"
#include "wire/ClientRecords.h"
#include "wire/TableResponseData.h"
#include "platform/crypto/EncDec.h"

namespace kp {
namespace {

// Reads in binary mode so the bytes reach the parser unchanged. A file that cannot be opened gives
// an empty string rather than an error, so a caller has to check for that before parsing.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(KP_FIXTURES_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(TableResponseData, FixtureMapsEveryCarriedField) {
  const std::string json = ReadFixture("new_players_connected.json");
  ASSERT_FALSE(json.empty());
  const TableResponseData push = TableResponseData::CreateFromJSON(json);
  EXPECT_TRUE(push.IsSuccess());
  EXPECT_EQ(push.responseMessage, "new_players_connected");
  // A fatal assertion, because the indexes below would run past the end of a shorter list.
  ASSERT_EQ(push.response.size(), 5u);

  const TableResponseDataResponse& second = push.response[1];
  EXPECT_EQ(second.playerId, "pl001037");
  EXPECT_EQ(second.chips, "223665");
  EXPECT_EQ(second.isBlind, "true");
  EXPECT_EQ(second.position, "1");
  EXPECT_EQ(second.turn, "1");
  EXPECT_EQ(second.timer, "3.25");
  EXPECT_EQ(second.maxTimer, "20.00");
  EXPECT_EQ(second.name, "Priya Nair");
  EXPECT_EQ(second.tempname, "-1");
  EXPECT_EQ(second.profile, "http://127.0.0.1/velden-images/profile_image_1.png");
  EXPECT_EQ(second.forceDeduct, "2");
  EXPECT_EQ(second.msg, "") << "not carried, so left empty";
  EXPECT_EQ(second.MMmode, 0);
  EXPECT_TRUE(second.cards.empty()) << "another player's cards stay with the server";

  // The viewer has looked at his cards: they come with their joker marks.
  const TableResponseDataResponse& own = push.response[2];
  EXPECT_EQ(own.isBlind, "false");
  EXPECT_EQ(own.facebook, "1");
  EXPECT_EQ(own.profile, "-1");
  // The middle card has no mark in the text, so its third member must equal a default-made one;
  // the tree check on the same card below confirms that "var" is really absent.
  EXPECT_EQ(own.cards, (std::vector<CardsArray>{
                           {"king", "diamond", "1"}, {"two", "club", {}}, {"four", "heart", "1"}}));

  // The handlers' presence tests read the tree of the same text.
  const auto tree = JsonDocument::Parse(json);
  // A record cannot tell an absent member from one sent empty, since both leave the default
  // behind. The tree keeps the difference, which Has reports.
  const JsonValue entries = tree.Root()["response"];
  EXPECT_TRUE(entries[2].Has("cards"));
  EXPECT_FALSE(entries[1].Has("cards"));
  EXPECT_FALSE(entries[0].Has("msg"));
  EXPECT_TRUE(entries[2]["cards"][0].Has("var"));
  EXPECT_FALSE(entries[2]["cards"][1].Has("var"));
  // ReadRecord also takes an already parsed tree, and must give the same record as reading the
  // text did.
  EXPECT_EQ(ReadRecord<TableResponseData>(tree.Root()), push);
}

TEST(TableResponseData, EntriesCarryOnlyWhatTheyHold) {
  TableResponseData push;
  push.status = "success";
  push.responseMessage = "leave_table";
  TableResponseDataResponse entry;
  entry.playerId = "p1";
  entry.position = "2";
  entry.MMmode = 1;
  push.response.push_back(entry);
  TableResponseDataResponse withCards;
  withCards.cards = {{"ace", "heart", {}}, {"two", "club", "1"}};
  push.response.push_back(withCards);
  // An entry left at its defaults still takes its place in the list: it is written as {} and must
  // be read back as a third entry.
  push.response.emplace_back();

  // The two levels follow different rules. The outer record writes its empty popup members, while
  // an entry leaves out what is at its default, so MMmode appears as 1 in the first entry and is
  // absent from the others.
  const std::string json = WriteRecord(push);
  EXPECT_EQ(json,
            R"({"status":"success","responseMessage":"leave_table","popupMessageTitle":"",)"
            R"("popupMessageBody":"","response":[{"playerId":"p1","position":"2","MMmode":1},)"
            R"({"cards":[{"rank":"ace","type":"heart"},{"rank":"two","type":"club","var":"1"}]},)"
            R"({}]})");
  EXPECT_EQ(TableResponseData::CreateFromJSON(json), push);
}

// Dense records write their members even when empty, as var_type shows. The comparison is on exact
// text, so moving a field in a record's declaration order breaks it.
TEST(Records, DenseRecordsWriteEveryFieldInDeclaredOrder) {
  EXPECT_EQ(WriteRecord(PlayerLoginJSON{"t1", "p1", "limit", "100"}),
            R"({"tbid":"t1","playerId":"p1","type":"limit","tblBootedAmount":"100"})");
  EXPECT_EQ(WriteRecord(PlayerChaalJSON{"2"}), R"({"multiplier":"2"})");
  EXPECT_EQ(WriteRecord(SelectVariationJSON{}), R"({"var_type":""})");
  EXPECT_EQ(WriteRecord(GiftItemsJSON{"local", "a", "b", "rose"}),
            R"({"type":"local","firstPerson":"a","secondPerson":"b","itemNumber":"rose"})");
  EXPECT_EQ(WriteRecord(TableData{"success", "", "", "", {{"limit", {"100", "500"}}}}),
            R"({"status":"success","responseMessage":"","popupMessageTitle":"",)"
            R"("popupMessageBody":"","response":[{"type":"limit","bootAmount":["100","500"]}]})");
  const std::string player = WriteRecord(PlayerDataResponse{});
  // The first 80 characters end one letter into the sixth member's name. That covers the order of
  // the first five fields and the written defaults for text and bool without spelling out the
  // whole record.
  EXPECT_EQ(player.substr(0, 80),
            R"({"pinkyURL":"","playerId":"","chips":"","sittingTable":false,"isActive":false,"h)");
  EXPECT_NE(player.find(R"("position":0,"turn":0,"isBlind":false,"cards":[],)"), std::string::npos);
}

// Every record written by one side reads back equal on the other, through the cipher too.
TEST(Records, RoundTripThroughTextAndCipher) {
  const EncDec cipher("0123456789abcdefghijKLMNOPQRSTUV", "fedcba9876543210");
  // The generic lambda works for any record type; decay strips the const reference so that
  // ReadRecord can be given the plain type. Each record is read from its plain text and again
  // after encryption and decryption, so a failure of the second check alone points at the cipher.
  const auto roundTrip = [&](const auto& record) {
    using T = std::decay_t<decltype(record)>;
    const std::string text = WriteRecord(record);
    EXPECT_EQ(ReadRecord<T>(text), record) << text;
    EXPECT_EQ(ReadRecord<T>(cipher.Decrypt(cipher.Encrypt(text))), record) << text;
  };
  // Mixes what JSON must escape (quotes, newline, backslash, a control byte) with Devanagari,
  // whose characters take several bytes in UTF-8.
  ChaatJSON chat{"p7", "ANy i%la@I ke Aane tk p{it+aa kre' \"hi\"\n\\ तीन पत्ती \x01"};
  roundTrip(chat);
  roundTrip(PlayerLoginJSON{"tb", "pl", "variation_nolimit", "5000"});

  PlayerData player;
  player.status = "success";
  player.response.playerId = "pl001000";
  player.response.sittingTable = true;
  player.response.position = -3;
  // This is 2^53 + 1. A reader that went through a double would return 9007199254740992 and fail
  // the comparison.
  player.response.totalAmount = 9'007'199'254'740'993;  // beyond a double's exact integers
  // The empty card in the middle must keep its place, and the last one holds non-ASCII letters.
  player.response.cards = {"A", "", "saš@ xae"};
  player.response.slotRewards = {"x50", "x30", "x10", "x5", "x2"};
  roundTrip(player);

  roundTrip(SocketData{"success", "", "", "", {"tb1", "127.0.0.1", "3001", "wss", "limit", "100", ""}});
  roundTrip(DealsData{"success", "", "", "", {{"1", "2", "Deal", "5000", "", "", "com.x.pack1",
                                               "10%", "", "deal", "3"}}});
  roundTrip(DownloadImageData{"success", "", "", "", {{"k", "n", "http://h/i.png"}}});
  roundTrip(StoreData{"GooglePlay", "tx1", {"o", "pkg", "prod", "1", "0", "tok", "sig"}});

  TableResponseData push;
  push.status = "fail";
  push.popupMessageBody = "Booted Out!";
  TableResponseDataResponse entry;
  entry.messages = chat.messages;
  // The mark is a string that itself looks like JSON. Its quotes must be escaped on writing, and
  // it must come back as text, not as a nested object.
  entry.cards = {{"king", "spade", "{\"any\":[1]}"}};
  entry.MMmode = -1;
  push.response = {entry, entry};
  roundTrip(push);
}

TEST(Records, ReadingSurvivesMissingUnknownAndWrongTypedMembers) {
  struct Case {
    const char* member;  // placed between two good members
    void (*check)(const PlayerDataResponse&);
  };
  // A value that does not fit its field leaves the default. Integers are taken from text only if
  // all of it is a number: "3" gives 3, while "3x", " 3" and 3.5 give 0, as do numbers too large
  // for the field. Text fields take a number or bool as written, but null, lists and objects give
  // an empty string.
  const std::vector<Case> cases = {
      {R"("position":"3")", [](auto& r) { EXPECT_EQ(r.position, 3); }},
      {R"("position":-4)", [](auto& r) { EXPECT_EQ(r.position, -4); }},
      {R"("position":3.5)", [](auto& r) { EXPECT_EQ(r.position, 0); }},
      {R"("position":"3x")", [](auto& r) { EXPECT_EQ(r.position, 0); }},
      {R"("position":" 3")", [](auto& r) { EXPECT_EQ(r.position, 0); }},
      {R"("position":"")", [](auto& r) { EXPECT_EQ(r.position, 0); }},
      {R"("position":4294967296)", [](auto& r) { EXPECT_EQ(r.position, 0); }},
      {R"("position":[1])", [](auto& r) { EXPECT_EQ(r.position, 0); }},
      {R"("totalAmount":"9007199254740993")",
       [](auto& r) { EXPECT_EQ(r.totalAmount, 9'007'199'254'740'993); }},
      {R"("totalAmount":18446744073709551615)", [](auto& r) { EXPECT_EQ(r.totalAmount, 0); }},
      {R"("sittingTable":"true")", [](auto& r) { EXPECT_TRUE(r.sittingTable); }},
      {R"("sittingTable":1)", [](auto& r) { EXPECT_TRUE(r.sittingTable); }},
      {R"("sittingTable":"yes")", [](auto& r) { EXPECT_FALSE(r.sittingTable); }},
      {R"("sittingTable":{})", [](auto& r) { EXPECT_FALSE(r.sittingTable); }},
      {R"("chips":125000)", [](auto& r) { EXPECT_EQ(r.chips, "125000"); }},
      {R"("chips":1.5)", [](auto& r) { EXPECT_EQ(r.chips, "1.5"); }},
      {R"("chips":true)", [](auto& r) { EXPECT_EQ(r.chips, "true"); }},
      {R"("chips":null)", [](auto& r) { EXPECT_EQ(r.chips, ""); }},
      {R"("chips":{"a":"b"})", [](auto& r) { EXPECT_EQ(r.chips, ""); }},
      {R"("chips":["1"])", [](auto& r) { EXPECT_EQ(r.chips, ""); }},
      {R"("cards":"A")", [](auto& r) { EXPECT_TRUE(r.cards.empty()); }},
      {R"("cards":["A",2,null,{}])",
       [](auto& r) { EXPECT_EQ(r.cards, (std::vector<std::string>{"A", "2", "", ""})); }},
      {R"("slotRewards":[1])", [](auto& r) { EXPECT_EQ(r.slotRewards, SlotsDataResponse{}); }},
      {R"("slotRewards":{"slotPair":"x2","slotTrail":7,"extra":[]})",
       [](auto& r) {
         EXPECT_EQ(r.slotRewards.slotPair, "x2");
         EXPECT_EQ(r.slotRewards.slotTrail, "7");
       }},
      {R"("unknown":{"deep":[1,2,{"name":"not me"}]})",
       [](auto& r) { EXPECT_EQ(r, (PlayerDataResponse{.playerId = "before", .name = "after"})); }},
      {R"("Name":"case matters")", [](auto& r) { EXPECT_EQ(r.name, "after"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    const std::string json = std::string(R"({"status":"success","response":{"playerId":"before",)") +
                             c.member + R"(,"name":"after"}})";
    const PlayerData answer = PlayerData::CreateFromJSON(json);
    EXPECT_EQ(answer.status, "success");
    EXPECT_EQ(answer.response.playerId, "before");
    // Holds only if the reader skipped exactly the odd member, however deeply nested: the inner
    // "name":"not me" must not reach this field.
    EXPECT_EQ(answer.response.name, "after");
    c.check(answer.response);
  }
}

TEST(Records, MembersMatchByNameInAnyOrder) {
  const auto login = ReadRecord<PlayerLoginJSON>(
      R"({"tblBootedAmount":"100","x":1,"type":"OLC","playerId":"p","tbid":"t"})");
  EXPECT_EQ(login, (PlayerLoginJSON{"t", "p", "OLC", "100"}));
  const auto socket = SocketData::CreateFromJSON(R"({"response":{"url":"u"},"status":"error"})");
  EXPECT_EQ(socket.status, "error");
  EXPECT_FALSE(socket.IsSuccess());
  EXPECT_EQ(socket.response.url, "u");
  EXPECT_EQ(socket.response.host, "");
  // An object where a list is expected gives an empty list and does not throw.
  const auto wrongShape = TableData::CreateFromJSON(R"({"status":"success","response":{}})");
  EXPECT_TRUE(wrongShape.response.empty());
}

// Names are compared a few bytes at a time: a member whose name differs from a field's in any one
// byte, or by one byte more or less, must still be unknown.
template <class R>
void ExpectNearMissNamesUnknown() {
  // The field names are taken from the text of a default record, so this works for records that
  // write their empty members. One that leaves them out would yield no names and stop at the
  // assertion below.
  const JsonDocument written = JsonDocument::Parse(WriteRecord(R{}));
  std::set<std::string> names;
  for (auto [name, value] : written.Root().Members()) names.emplace(name);
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    // Lengths off by one at either end: "chips" gives "chipss", "schips", "hips" and "chip".
    std::vector<std::string> misses = {name + "s", "s" + name, name.substr(1),
                                       name.substr(0, name.size() - 1)};
    for (std::size_t i = 0; i < name.size(); ++i) {
      std::string miss = name;
      // The second letter is for names that already have a q at this place, where replacing q with
      // q would change nothing.
      miss[i] = miss[i] == 'q' ? 'z' : 'q';
      misses.push_back(miss);
    }
    for (const std::string& miss : misses) {
      // Cutting a one-letter name leaves nothing, and a changed name may happen to be another real
      // field; neither is a near miss.
      if (miss.empty() || names.count(miss) != 0) continue;
      // The value "1" is not a default for a text or integer field, so a wrong match there shows
      // up as a difference from R{}.
      EXPECT_EQ(ReadRecord<R>("{\"" + miss + "\":\"1\"}"), R{}) << miss << " read as " << name;
    }
  }
}

TEST(Records, NamesOneByteOffAreUnknownMembers) {
  ExpectNearMissNamesUnknown<PlayerDataResponse>();
  ExpectNearMissNamesUnknown<DealsDataResponse>();
  ExpectNearMissNamesUnknown<StoreDataResponse>();
  ExpectNearMissNamesUnknown<PlayerLoginJSON>();
}

// Names of the same length, first, middle and last byte, which a shortcut on those bytes would
// take for one another.
struct LookAlikeNames {
  std::string aXbcd{};
  std::string aYbcd{};
  std::int32_t aZbcd = 0;

  bool operator==(const LookAlikeNames&) const = default;
};
KP_RECORD(LookAlikeNames, aXbcd, aYbcd, aZbcd)

TEST(Records, LookAlikeNamesAreStillMatchedExactly) {
  EXPECT_EQ(ReadRecord<LookAlikeNames>(R"({"aYbcd":"y","aWbcd":"w","aZbcd":7,"aXbcd":"x"})"),
            (LookAlikeNames{"x", "y", 7}));
  // One stranger of the same length, one a byte shorter and one a byte longer; none may fill a
  // field.
  EXPECT_EQ(ReadRecord<LookAlikeNames>(R"({"aVbcd":"v","abcd":"-","aXbcde":"-"})"),
            LookAlikeNames{});
}

TEST(Records, ThreadsReadAtTheSameTime) {
  // The server reads requests on several threads; each has a parser of its own.
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    // t is captured by value because the loop goes on changing it. Each thread writes only its own
    // element of wrong, which is read after the joins, so no lock is needed.
    threads.emplace_back([&, t] {
      // Threads differ in both length and letter, from 100 times 'a' to 250 times 'd', so text
      // leaking from one parser into another would be noticed.
      const ChaatJSON sent{"p" + std::to_string(t), std::string(100 + t * 50, 'a' + t)};
      const std::string text = WriteRecord(sent);
      for (int i = 0; i < 2000; ++i) {
        if (ReadRecord<ChaatJSON>(text) != sent) ++wrong[t];
        // The parsed document is a temporary that lives to the end of this condition, long enough
        // for the comparison.
        if (JsonDocument::Parse(text).Root()["playerId"].AsString() != sent.playerId) ++wrong[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int w : wrong) EXPECT_EQ(w, 0);
}

// Unlike a member of the wrong type, which falls back to its default, a root that is not one
// complete object throws. The last two texts are an object cut short and a complete one followed
// by a stray bracket.
TEST(Records, TextThatIsNotAnObjectThrows) {
  for (const char* text : {"", "[]", "\"success\"", "42", "{\"status\":", "{\"status\":\"x\"}]"}) {
    EXPECT_THROW(TableResponseData::CreateFromJSON(text), JsonError) << text;
    EXPECT_THROW(ReadRecord<ChaatJSON>(text), JsonError) << text;
  }
}

}  // namespace
}  // namespace kp
