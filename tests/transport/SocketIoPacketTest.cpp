/*
 * Checks the codec between text frames and Engine.IO and Socket.IO packets in both directions. A
 * frame's first digit is the Engine.IO type; type 4 wraps a Socket.IO packet with a type digit of
 * its own, then an optional namespace, an optional ack id and JSON. Decode gives an empty result
 * for a malformed frame, so the tests assert on it before reading the packet. Arguments are kept
 * as raw JSON text, which lets Encode reproduce a frame exactly.
 */
#include "platform/socketio/SocketIoPacket.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

using Kind = SocketIoPacket::Kind;

// For events the content is in name and args, and data stays empty; for the other kinds listed,
// data holds whatever text follows the type and namespace. The label becomes part of a GoogleTest
// name, so it must be unique and made of letters, digits or underscores.
struct FrameCase {
  const char* label;  // the test's name
  const char* frame;
  Kind kind;
  const char* nsp;
  const char* name;
  std::vector<std::string> args;
  const char* data;
};

// Frames as the reference implementation writes them; each must decode to the packet and encode
// back to the very same text.
class WellFormedFrame : public testing::TestWithParam<FrameCase> {};

TEST_P(WellFormedFrame, DecodesAndEncodesBackToTheSameText) {
  const auto& c = GetParam();
  const auto packet = SocketIoPacket::Decode(c.frame);
  ASSERT_TRUE(packet) << c.frame;
  EXPECT_EQ(packet->kind, c.kind);
  // A frame without a namespace decodes to "/", and Encode has to leave that default out again for
  // the text to match.
  EXPECT_EQ(packet->nsp, c.nsp);
  EXPECT_EQ(packet->name, c.name);
  EXPECT_EQ(packet->args, c.args);
  EXPECT_EQ(packet->data, c.data);
  EXPECT_EQ(packet->Encode(), c.frame);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, WellFormedFrame,
    testing::Values(
        FrameCase{"Close", "1", Kind::Close, "/", "", {}, ""},
        FrameCase{"Ping", "2", Kind::Ping, "/", "", {}, ""},
        FrameCase{"PongWithData", "3probe", Kind::Pong, "/", "", {}, "probe"},
        FrameCase{"Noop", "6", Kind::Noop, "/", "", {}, ""},
        FrameCase{"Connect", "40", Kind::Connect, "/", "", {}, ""},
        FrameCase{"ConnectWithSession", "40{\"sid\":\"wZX3oN0bSVIhsaknAAAI\"}", Kind::Connect,
                  "/", "", {}, "{\"sid\":\"wZX3oN0bSVIhsaknAAAI\"}"},
        FrameCase{"ConnectToNamespace", "40/admin,{\"token\":\"x\"}", Kind::Connect, "/admin", "",
                  {}, "{\"token\":\"x\"}"},
        FrameCase{"Disconnect", "41", Kind::Disconnect, "/", "", {}, ""},
        FrameCase{"ConnectError", "44{\"message\":\"Not authorized\"}", Kind::ConnectError, "/",
                  "", {}, "{\"message\":\"Not authorized\"}"},
        FrameCase{"EventWithoutPayload", "42[\"leave_table\"]", Kind::Event, "/", "leave_table",
                  {}, ""},
        FrameCase{"EventWithOneObject", "42[\"tableResponse\",{\"data\":\"q8+/Zw==\"}]",
                  Kind::Event, "/", "tableResponse", {"{\"data\":\"q8+/Zw==\"}"}, ""},
        FrameCase{"EventWithManyArguments", "42[\"multi\",1,\"two\",[3,{\"four\":null}],true]",
                  Kind::Event, "/", "multi", {"1", "\"two\"", "[3,{\"four\":null}]", "true"}, ""},
        FrameCase{"EventInNamespaceWithEscapes", "42/chat,[\"a\\\"b\",{\"t\":\"\\u0000\"}]",
                  Kind::Event, "/chat", "a\"b", {"{\"t\":\"\\u0000\"}"}, ""}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.label); });

// What the server may send wrong: every one is refused, none throws or crashes.
TEST(SocketIoPacket, RefusesMalformedFrames) {
  // Among these are an empty sid, a negative ping interval, an event whose first element is not a
  // string, an ack without an id, and an ack id too long for 64 bits. Text after the closing
  // bracket also spoils a frame; it is not ignored.
  for (const char* frame : {
           "", "9", "5", "4", "47[\"x\"]", "45[\"bin\"]", "0", "0{}", "0{\"sid\":\"\"}",
           "0{\"sid\":\"a\",\"pingInterval\":-5}", "0not json", "1junk", "41junk", "42",
           "42[]", "42[1]", "42{\"a\":1}", "42[\"x\",{\"a\" 1}]", "42[\"x\"] trailing",
           "42[\"x\",{\"a\":1}", "42[\"x\\ud800\"]junk", "40{broken", "44", "43[1]",
           "4299999999999999999999999[\"x\"]",
           // Only events and acks carry an ack id: elsewhere a digit is no id to drop.
           "411", "407{\"sid\":\"x\"}", "440{\"message\":\"no\"}",
       }) {
    EXPECT_FALSE(SocketIoPacket::Decode(frame)) << frame;
  }
}

TEST(SocketIoPacket, EventArgumentsKeepTheirTextExactly) {
  // Large integers, escapes and non-ASCII must reach a handler untouched: chip amounts are 64-bit
  // and Hindi texts are legacy-font text in UTF-8.
  const std::string argument =
      "{\"chips\":\"9223372036854775807\",\"n\":12345678901234567890,"
      "\"hi\":\"\\u091c\xE0\xA4\x9C \\\"q\\\" \\\\ /\",\"e\":1.50e+10}";
  // The spaces around the argument belong to the array and are dropped, but nothing inside it may
  // change. Parsing and rewriting could not promise that: 12345678901234567890 is above the int64
  // maximum, and 1.50e+10 could come back in another form.
  const auto packet = SocketIoPacket::Decode("42[\"tableResponse\",  " + argument + " ]");
  ASSERT_TRUE(packet);
  EXPECT_EQ(packet->FirstArgument(), argument);

  // Separators and brackets inside strings, nesting and spacing do not move the boundaries.
  const auto tricky = SocketIoPacket::Decode(
      R"J(42[ "n\"]" ,)J" "\n" R"J("a,]\"[\\" , {"x":"}","y":[{}]} ,[ ] , -0.5e3 ])J");
  ASSERT_TRUE(tricky);
  EXPECT_EQ(tricky->name, R"J(n"])J");
  // Unlike the name, which is unescaped, arguments keep their quotes and backslashes. Only outer
  // spacing is trimmed, so "[ ]" keeps its inner space.
  EXPECT_EQ(tricky->args, (std::vector<std::string>{R"J("a,]\"[\\")J", R"J({"x":"}","y":[{}]})J",
                                                    "[ ]", "-0.5e3"}));
}

TEST(SocketIoPacket, EventWithoutArgumentHasEmptyFirstArgument) {
  const auto packet = SocketIoPacket::Decode("42[\"pack\"]");
  ASSERT_TRUE(packet);
  EXPECT_TRUE(packet->args.empty());
  // Empty text can stand for "no argument" without confusion, since even an empty JSON string
  // takes two quote characters.
  EXPECT_EQ(packet->FirstArgument(), "");
}

TEST(SocketIoPacket, AckIdIsReadAndWritten) {
  // After 42 the digits run up to the bracket, so 4213 is an event with ack id 13, not a packet of
  // some longer type number.
  const auto event = SocketIoPacket::Decode("4213[\"ask\",{}]");
  ASSERT_TRUE(event);
  EXPECT_EQ(event->ackId, 13u);
  EXPECT_EQ(event->name, "ask");
  EXPECT_EQ(event->Encode(), "4213[\"ask\",{}]");
  const auto ack = SocketIoPacket::Decode("4313[\"ok\"]");
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->kind, Kind::Ack);
  // An ack has no name, so its first element stays in args, still in its JSON quotes; in an event
  // that element would become the name.
  EXPECT_EQ(ack->args, std::vector<std::string>{"\"ok\""});
  EXPECT_EQ(ack->Encode(), "4313[\"ok\"]");
}

TEST(SocketIoPacket, EventFramesOfBothSendingPathsAgree) {
  struct Case {
    std::string name, argument, frame;
  } cases[] = {
      {"pack", "", "42[\"pack\"]"},
      {"play", "{\"data\":\"abc=\"}", "42[\"play\",{\"data\":\"abc=\"}]"},
      {"we\"ird\n\x01", "{}", "42[\"we\\\"ird\\n\\u0001\",{}]"},
  };
  for (const auto& c : cases) {
    // EncodeEvent writes the frame directly, while Event builds a packet that is encoded
    // afterwards. Both must escape names alike, here the quote, the newline and the control byte
    // 1, and decoding must restore the original name.
    EXPECT_EQ(EncodeEvent(c.name, c.argument), c.frame);
    const auto packet = c.argument.empty() ? SocketIoPacket::Event(c.name)
                                           : SocketIoPacket::Event(c.name, c.argument);
    EXPECT_EQ(packet.Encode(), c.frame);
    const auto back = SocketIoPacket::Decode(c.frame);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, c.name);
    EXPECT_EQ(back->FirstArgument(), c.argument);
  }
}

TEST(SocketIoPacket, HandshakeRoundTripsAndKeepsTheServersLimits) {
  const std::string frame =
      "0{\"sid\":\"lv_VI97HAXpY6yYWAAAC\",\"upgrades\":[],\"pingInterval\":300,"
      "\"pingTimeout\":200,\"maxPayload\":4096}";
  const auto open = SocketIoPacket::Decode(frame);
  ASSERT_TRUE(open);
  ASSERT_EQ(open->kind, Kind::Open);
  EXPECT_EQ(open->handshake.sid, "lv_VI97HAXpY6yYWAAAC");
  EXPECT_TRUE(open->handshake.upgrades.empty());
  EXPECT_EQ(open->handshake.pingInterval, 300);
  EXPECT_EQ(open->handshake.pingTimeout, 200);
  EXPECT_EQ(open->handshake.maxPayload, 4096);
  // The comparison is on text, so Encode must also write the handshake's fields in this same
  // order.
  EXPECT_EQ(open->Encode(), frame);

  const auto polling = SocketIoPacket::Decode("0{\"sid\":\"s\",\"upgrades\":[\"websocket\"]}");
  ASSERT_TRUE(polling);
  EXPECT_EQ(polling->handshake.upgrades, std::vector<std::string>{"websocket"});
  // The frame gives no ping interval, so the default of 25000 is used; a missing value is
  // accepted, whereas a negative one makes Decode refuse the frame.
  EXPECT_EQ(polling->handshake.pingInterval, 25000);
}

TEST(SocketIoPacket, ConnectErrorQuotesItsMessage) {
  // The message is given as plain text, and Encode wraps it in a JSON object, escaping its quotes.
  EXPECT_EQ(SocketIoPacket::ConnectError("bad \"nsp\"").Encode(),
            "44{\"message\":\"bad \\\"nsp\\\"\"}");
}

}  // namespace
}  // namespace kp
