#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/PushReader.h"
#include "platform/crypto/EncDec.h"
#include "platform/json/JsonValue.h"

namespace kp {
namespace {

const EncDec kCipher("0123456789abcdefghijKLMNOPQRSTUV", "fedcba9876543210");

std::string Envelope(const std::string& plain) {
  return "{\"data\":\"" + kCipher.Encrypt(plain) + "\"}";
}

// The envelope the server writes is read in place; every other form of the same JSON gives the
// same string, and an envelope without a "data" string is refused.
TEST(PushReader, FindsTheCipherTextInEveryFormOfTheEnvelope) {
  struct Case {
    const char* envelope;
    const char* expected;  // nullptr: refused
  };
  const std::vector<Case> cases = {
      {R"({"data":"QUJD+/=="})", "QUJD+/=="},
      {R"({"data":"QUJD\/+=="})", "QUJD/+=="},
      {R"({"data":"QUJD","sentNs":12})", "QUJD"},
      {R"({"sentNs":12,"data":"QUJD"})", "QUJD"},
      {R"( { "data" : "QUJD" } )", "QUJD"},
      {R"({"data":"QU\"JD"})", "QU\"JD"},
      {R"({"data":""})", ""},
      {R"({"data":12})", nullptr},
      {R"({"other":"QUJD"})", nullptr},
      {R"({"data":"QUJD"}})", nullptr},
      {R"({"data":"QUJD)", nullptr},
      {R"("QUJD")", nullptr},
  };
  for (const Case& c : cases) {
    std::string scratch;
    if (c.expected) {
      EXPECT_EQ(PushReader::CipherText(c.envelope, scratch), c.expected) << c.envelope;
    } else {
      EXPECT_THROW(PushReader::CipherText(c.envelope, scratch), JsonError) << c.envelope;
    }
  }
}

// The buffers of one push serve the next: nothing of the first may show through the second,
// shorter or longer, whether it was handed back or a read failed in between.
TEST(PushReader, ReusedBuffersCarryNothingFromOnePushToTheNext) {
  const std::string longPush =
      R"({"status":"success","responseMessage":"new_players_connected","response":[)"
      R"({"playerId":"p1","chips":"500","profile":"https://pictures.example/a-rather-long-name.png"},)"
      R"({"playerId":"p2","chips":"700","cards":[{"rank":"A","type":"spade"}]}]})";
  const std::string shortPush =
      R"({"status":"success","responseMessage":"play_chaal","response":[{"playerId":"p3"}]})";
  PushReader reader;

  TableEvent first = reader.Read(Envelope(longPush), kCipher);
  ASSERT_EQ(first.EntryCount(), 2u);
  EXPECT_EQ(first.Entry(1).cards.size(), 1u);
  EXPECT_EQ(first.Text(), longPush);
  reader.Recycle(std::move(first));

  TableEvent second = reader.Read(Envelope(shortPush), kCipher);
  EXPECT_EQ(second.Text(), shortPush);
  EXPECT_EQ(second.Data().responseMessage, "play_chaal");
  ASSERT_EQ(second.EntryCount(), 1u);
  EXPECT_EQ(second.Entry(0).playerId, "p3");
  EXPECT_FALSE(second.Has(0, "chips"));
  EXPECT_FALSE(second.Has(1, "cards"));
  EXPECT_TRUE(second.Tree()["response"][1].IsMissing());
  reader.Recycle(std::move(second));

  EXPECT_THROW(reader.Read(R"({"data":"not base64!"})", kCipher), std::exception);
  EXPECT_THROW(reader.Read(Envelope("[1,2]"), kCipher), JsonError);

  TableEvent third = reader.Read(Envelope(longPush), kCipher);
  EXPECT_EQ(third.Text(), longPush);
  EXPECT_EQ(third.Entry(0).profile, "https://pictures.example/a-rather-long-name.png");
  EXPECT_TRUE(third.Has(1, "cards"));
}

}  // namespace
}  // namespace kp
