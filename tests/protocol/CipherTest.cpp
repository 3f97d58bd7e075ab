/*
 * Checks AES-256-CBC encryption with Base64 text around it: which error each bad input gives, the
 * size of the output, and that texts survive the round trip. The tests share one key, one IV and a
 * list of sample texts; because both key and IV are fixed, equal texts encrypt equally and results
 * can be compared as strings. The last tests pass the samples through the openssl and node
 * commands, using files in a temporary directory, and compare both directions. They need both
 * commands on the path and a POSIX system.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/crypto/Base64.h"
#include "platform/crypto/EncDec.h"

namespace kp {
namespace {

// Test-only key material; deployments configure their own.
const std::string kKey = "0123456789abcdefghijKLMNOPQRSTUV";
// The key has 32 bytes and the IV 16, as AES-256-CBC requires. Keep both free of spaces and shell
// characters, since Node() puts them on a command line without quotes.
const std::string kIv = "fedcba9876543210";

// No sample may be empty, because Encrypt refuses empty text, or start with a byte order mark,
// because Decrypt drops it. The single full block matters since padding then adds a whole second
// block.
const std::vector<std::string> kSamples = {
    "{\"status\":\"success\",\"responseMessage\":\"play_chaal\"}",
    "नमस्ते दुनिया, तीन पत्ती",                // Devanagari
    "ANy i%la@I ke Aane tk p{it+aa kre'",    // legacy-font Hindi
    "saš@ xae Agla gem jLdI xuä hoga - Bla''šN@",
    "0123456789abcdef",                       // exactly one block
    "x",
    "emoji \xF0\x9F\x83\x8F and \"quotes\" \\ back\nslash\ttab",
};

// Turns the outcome of a call into text that can be compared. Any other exception comes back as a
// message, so the row fails with its reason and the remaining rows still run.
template <class F>
std::string ArgumentNamed(F&& call) {
  try {
    call();
  } catch (const ArgumentError& e) {
    return e.Param();
  } catch (const std::exception& e) {
    return std::string("other error: ") + e.what();
  }
  return "no error";
}

TEST(EncDec, ArgumentErrorsNameTheArgumentInTheOrderChecked) {
  const EncDec cipher(kKey, kIv);
  // The rows about decrypt keys need a well-formed cipher text, because the text is decoded before
  // the key is checked.
  const std::string valid = cipher.Encrypt("hello");
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string param;
  };
  // Rows with several bad arguments pin the order of the checks: three empty strings name the
  // text, not the key. An empty IV is reported as Key, while an IV that is present but has the
  // wrong size is reported as IV.
  const std::vector<Case> cases = {
      {"Encrypt of empty text", [&] { cipher.Encrypt(""); }, "plainText"},
      {"Decrypt of empty text", [&] { cipher.Decrypt(""); }, "cipherText"},
      {"text before key", [] { EncDec::AESEncrypt("", "", ""); }, "plainText"},
      {"cipher text before key", [] { EncDec::AESDecrypt("", "", ""); }, "cipherText"},
      {"empty key", [] { EncDec::AESEncrypt("x", "", kIv); }, "Key"},
      {"empty IV names Key", [] { EncDec::AESEncrypt("x", kKey, ""); }, "Key"},
      {"empty key on decrypt", [&] { EncDec::AESDecrypt(valid, "", kIv); }, "Key"},
      {"empty IV on decrypt", [&] { EncDec::AESDecrypt(valid, kKey, ""); }, "Key"},
      {"key of 20 bytes", [] { EncDec::AESEncrypt("x", std::string(20, 'k'), kIv); }, "Key"},
      {"IV of 8 bytes", [] { EncDec::AESEncrypt("x", kKey, "12345678"); }, "IV"},
  };
  for (const Case& c : cases) EXPECT_EQ(ArgumentNamed(c.call), c.param) << c.what;
}

TEST(EncDec, MalformedBase64FailsBeforeTheKeyIsLookedAt) {
  // Key and IV are empty as well, which gives an ArgumentError when the text is well formed; the
  // CipherError shows that decoding comes first.
  EXPECT_THROW(EncDec::AESDecrypt("not*base64!", "", ""), CipherError);
}

TEST(EncDec, ConfigurationRejectsKeysAndIvsOfTheWrongSize) {
  // Each row breaks only one of the two: keys of 31, 33 and 0 bytes, then IVs of 15, 17 and 0. The
  // constructor reports these as CipherConfigError, unlike the static calls above.
  for (auto [key, iv] : std::vector<std::pair<std::string, std::string>>{
           {kKey.substr(1), kIv}, {kKey + "W", kIv}, {"", kIv},
           {kKey, kIv.substr(1)}, {kKey, kIv + "x"}, {kKey, ""}}) {
    EXPECT_THROW(EncDec(key, iv), CipherConfigError) << key.size() << "/" << iv.size();
  }
  EXPECT_NO_THROW(EncDec(kKey, kIv));
}

TEST(EncDec, CipherTextSizeFollowsPkcs7Blocks) {
  const EncDec cipher(kKey, kIv);
  // Padding adds 1 to 16 bytes, so 15 bytes fill one block and 16 need two. Base64 then writes 4
  // characters for every 3 bytes begun: 16 bytes give 24, 32 give 44 and 48 give 64.
  for (auto [bytes, base64] : std::vector<std::pair<std::size_t, std::size_t>>{
           {1, 24}, {15, 24}, {16, 44}, {17, 44}, {31, 44}, {32, 64}}) {
    const std::string text(bytes, 'a');
    const std::string encrypted = cipher.Encrypt(text);
    EXPECT_EQ(encrypted.size(), base64) << bytes;
    // The length of the Base64 text can't prove whole blocks, as 31 to 33 bytes all give 44
    // characters.
    EXPECT_EQ(Base64::Decode(encrypted).size() % 16, 0u);
    EXPECT_EQ(encrypted, cipher.Encrypt(text)) << "same key and IV give the same text";
  }
}

TEST(EncDec, RoundTripKeepsEveryCharacter) {
  const EncDec cipher(kKey, kIv);
  std::vector<std::string> texts = kSamples;
  // 10003 bytes are 625 blocks and 3 bytes over; the different ending shows up a lost or misplaced
  // tail.
  texts.push_back(std::string(10000, 'z') + "end");
  for (const std::string& text : texts) {
    EXPECT_EQ(cipher.Decrypt(cipher.Encrypt(text)), text);
    EXPECT_EQ(EncDec::AESDecrypt(EncDec::AESEncrypt(text, kKey, kIv), kKey, kIv), text);
  }
}

TEST(EncDec, DecryptFailsOnDamagedCipherText) {
  const EncDec cipher(kKey, kIv);
  const std::string good = cipher.Encrypt("{\"status\":\"success\",\"response\":[]}");
  std::string bytes = Base64::Decode(good);
  std::string flipped = bytes;
  // Changing one bit of the last cipher block scrambles the whole last plain block, and with it
  // the padding. A scrambled block still ends in valid padding about once in 256, so a new key, IV
  // or text here, or another wrong key below, can turn a passing check into a failing one.
  flipped.back() ^= 0x01;
  struct Case {
    const char* what;
    std::string cipherText;
  };
  // The rows go from broken Base64 to sound Base64 around broken blocks. The text has 34 bytes and
  // so three blocks; without the last one the plain text ends in '[', which is no padding length
  // from 1 to 16.
  const std::vector<Case> cases = {
      {"character outside the alphabet", good.substr(0, 4) + "*" + good.substr(5)},
      {"URL-safe alphabet", "ab-_" + good.substr(4)},
      {"line break", good.substr(0, 8) + "\n" + good.substr(8)},
      {"space", good.substr(0, 8) + " " + good.substr(9)},
      {"length not a multiple of 4", good.substr(0, good.size() - 1)},
      {"padding in the middle", "QQ==" + good},
      {"too much padding", "A==="},
      {"not whole blocks", Base64::Encode("12345")},
      {"truncated by one block", Base64::Encode(bytes.substr(0, bytes.size() - 16))},
      {"last byte damaged", Base64::Encode(flipped)},
  };
  for (const Case& c : cases) EXPECT_THROW(cipher.Decrypt(c.cipherText), CipherError) << c.what;
  // The wrong key keeps the right length of 32, so the constructor accepts it and the failure
  // comes from decrypting.
  EXPECT_THROW(EncDec(kKey.substr(0, 31) + "!", kIv).Decrypt(good), CipherError) << "wrong key";
  EXPECT_EQ(cipher.Decrypt(good), "{\"status\":\"success\",\"response\":[]}")
      << "a failure leaves the cipher usable";
}

// The mark is dropped on decryption and only at the start: after an "a" it stays, and a text made
// of nothing else becomes empty.
TEST(EncDec, DecryptDropsOnlyALeadingByteOrderMark) {
  const EncDec cipher(kKey, kIv);
  EXPECT_EQ(cipher.Decrypt(cipher.Encrypt("\xEF\xBB\xBF{\"a\":1}")), "{\"a\":1}");
  EXPECT_EQ(cipher.Decrypt(cipher.Encrypt("a\xEF\xBB\xBF")), "a\xEF\xBB\xBF");
  EXPECT_EQ(cipher.Decrypt(cipher.Encrypt("\xEF\xBB\xBF")), "");
}

TEST(EncDec, DecryptLeavesRoomToParseInPlace) {
  const EncDec cipher(kKey, kIv);
  for (const std::string& text : kSamples) {
    // The spare room belongs to this very string. A copy need not keep the capacity, so the result
    // is measured where Decrypt returned it.
    const std::string plain = cipher.Decrypt(cipher.Encrypt(text));
    EXPECT_GE(plain.capacity() - plain.size(), EncDec::kSpareCapacity);
  }
}

TEST(EncDec, InstancesAndThreadsDoNotShareCipherState) {
  // More keys than a thread caches, used in turn, and one instance used by several threads.
  std::vector<EncDec> ciphers;
  std::vector<std::string> expected;
  // Seven keys, each one letter from 'a' to 'g' repeated 32 times. The expected texts come from
  // the static call, so instances are compared with something other than themselves.
  for (char c = 'a'; c < 'a' + 7; ++c) {
    ciphers.emplace_back(std::string(32, c), kIv);
    expected.push_back(EncDec::AESEncrypt("same text", std::string(32, c), kIv));
  }
  // Going round again makes every key return after all the others were used, when a stale cached
  // state would show.
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < ciphers.size(); ++i) {
      EXPECT_EQ(ciphers[i].Encrypt("same text"), expected[i]);
      EXPECT_EQ(ciphers[i].Decrypt(expected[i]), "same text");
    }
  }
  const EncDec shared(kKey, kIv);
  // Sized before the threads start and never resized, with each thread writing only its own
  // element, so no lock is needed. The counts are read after the joins.
  std::vector<int> failures(6, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < failures.size(); ++t) {
    // The index is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      // The number at the end gives each thread a text of its own, so state mixed between threads
      // changes a result.
      const std::string text = kSamples[t % kSamples.size()] + std::to_string(t);
      const std::string want = EncDec::AESEncrypt(text, kKey, kIv);
      for (int i = 0; i < 500; ++i) {
        if (shared.Encrypt(text) != want || shared.Decrypt(want) != text) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

TEST(Base64, EncodesEveryByteValueAndDecodesItBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // The lengths cover all three remainders of a division by 3, hence no, one and two padding
  // characters, and the empty text.
  for (std::size_t n : {0, 1, 2, 3, 4, 5, 256}) {
    const std::string bytes = all.substr(0, n);
    const std::string text = Base64::Encode(bytes);
    // Groups of 3 bytes, rounded up, at 4 characters each: 4 bytes give (4 + 2) / 3 = 2 groups and
    // 8 characters.
    EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(Base64::Decode(text), bytes);
  }
  // These two bytes give the six-bit values 62, 63 and 60, so both characters that differ in the
  // URL-safe alphabet appear.
  EXPECT_EQ(Base64::Encode("\xfb\xff"), "+/8=");
  EXPECT_EQ(Base64::Decode("+/8="), "\xfb\xff");
}

TEST(Base64, DecodesEveryLengthAndPaddingTheEncoderWrites) {
  std::string bytes;
  for (int n = 0; n < 200; ++n) {
    EXPECT_EQ(Base64::Decode(Base64::Encode(bytes)), bytes) << n << " bytes";
    // Grows the text after the check, so lengths 0 to 199 are tested. The factor is odd, so no
    // byte value repeats within that range.
    bytes += static_cast<char>(n * 37 + 11);
  }
  // Starts longer than the results, to show that DecodeInto replaces the old content and its
  // length instead of appending.
  std::string reused(500, 'x');
  Base64::DecodeInto("QUJD", reused);
  EXPECT_EQ(reused, "ABC");
  Base64::DecodeInto("", reused);
  EXPECT_EQ(reused, "");
}

TEST(Base64, RefusesEveryTextThatIsNotStrictBase64) {
  const std::string good = Base64::Encode("strict texts only, please");
  struct Case {
    const char* what;
    std::string text;
  };
  // The NUL row passes its length because a plain literal would end at the NUL. In "Zm9=" the '9'
  // is 61, binary 111101, where '8' is 60, binary 111100: the last two bits fall under the padding
  // and must be zero.
  const std::vector<Case> cases = {
      {"length not a multiple of 4", "QUJ"},
      {"character outside the alphabet", "QU*D"},
      {"byte above ASCII", "QU\xc3\xa9"},
      {"NUL byte", std::string("QU\0D", 4)},
      {"URL-safe characters", "QU-_"},
      {"whitespace in the last group", "QUJ "},
      {"padding first in the last group", "=UJD"},
      {"three padding characters", "Q==="},
      {"four padding characters", "===="},
      {"padding between characters", "QU=D"},
      {"character after the padding", "Q=J="},
      {"padding inside an earlier group", "QQ==" + good},
      {"bad character far from the end", good.substr(0, 8) + "!" + good.substr(9)},
      // "fo" is "Zm8=" and "f" is "Zg==": the bits the padding drops must be zero.
      {"bits set under one padding character", "Zm9="},
      {"bits set under two padding characters", "Zh=="},
      {"bits set under the padding after a long text", good + "Zm9="},
  };
  for (const Case& c : cases) {
    std::string out = "kept";
    EXPECT_THROW(Base64::DecodeInto(c.text, out), CipherError) << c.what;
  }
}

// Long texts are decoded many characters at a time: a bad character must be caught wherever it
// stands, and a good text read the same whichever road its characters take.
TEST(Base64, ABadCharacterIsCaughtAtEveryPositionOfALongText) {
  std::string bytes;
  // 120 bytes encode to 160 characters without padding, so every position holds a character of the
  // alphabet.
  for (int i = 0; i < 120; ++i) bytes += static_cast<char>(i * 53 + 7);
  const std::string good = Base64::Encode(bytes);
  ASSERT_EQ(Base64::Decode(good), bytes);
  // Besides control and high bytes these are the neighbours of the alphabet's ranges: '.' before
  // '/', ':' after '9', '@' and '[' around the capitals, '`' and '{' around the small letters. A
  // range check that is off by one would let one of them through.
  for (char bad : {'*', '-', '_', ' ', '\n', '\0', '\x7f', '\x80', '\xc3', '\xff', '.', ':', '@',
                   '[', '`', '{'}) {
    for (std::size_t at = 0; at < good.size(); ++at) {
      std::string text = good;
      text[at] = bad;
      std::string out;
      EXPECT_THROW(Base64::DecodeInto(text, out), CipherError)
          << "character " << int(static_cast<unsigned char>(bad)) << " at " << at;
    }
  }
  // Stops before the last group of four, the only place where padding is allowed.
  for (std::size_t at = 0; at + 4 < good.size(); ++at) {
    std::string text = good;
    text[at] = '=';
    EXPECT_THROW(Base64::Decode(text), CipherError) << "padding at " << at;
  }
}

// The other side of the wire is not ours: the openssl command and node's crypto must read what
// we write and write what we read.
class ExternalCipher : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep runs at the same time out of each other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("kp-cipher-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string WriteFile(const std::string& name, const std::string& content) {
    const auto path = dir_ / name;
    // The unnamed stream is closed at the end of this statement, so the content is on disk before
    // a command opens the path. Binary mode keeps the bytes as they are.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  // Output of a shell command; fails the test when it exits with an error.
  static std::string Run(const std::string& command) {
    // Error output is joined to the result so that a failure shows the command's message; a
    // warning from a successful command would end up in the result too.
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
      ADD_FAILURE() << "cannot run " << command;
      return {};
    }
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
  }

  static std::string Hex(const std::string& s) {
    std::string out;
    char buf[3];
    // The bytes must be unsigned: a negative char would be widened and print as more than two
    // digits.
    for (unsigned char c : s) {
      std::snprintf(buf, sizeof buf, "%02x", c);
      out += buf;
    }
    return out;
  }

  static std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }

  // The key is given as raw hex, so no password derivation takes part. -A keeps the Base64 on one
  // line, which is how our side writes it and the only form it reads.
  std::string OpenSsl(const std::string& direction, const std::string& input) {
    return Run("openssl enc " + direction + " -aes-256-cbc -K " + Hex(kKey) + " -iv " + Hex(kIv) +
               " -base64 -A -in " + WriteFile("in", input));
  }

  // Runs node's crypto once over all texts: one hex text per line in, one result per line out
  // (Base64 when encrypting, hex of the text when decrypting).
  std::vector<std::string> Node(const std::string& direction, const std::vector<std::string>& inputs) {
    const std::string script = WriteFile("cipher.js", R"(
const crypto = require('crypto');
const fs = require('fs');
const [direction, key, iv, file] = process.argv.slice(2);
const lines = fs.readFileSync(file, 'latin1').split('\n').filter((l) => l.length > 0);
const k = Buffer.from(key, 'latin1'), v = Buffer.from(iv, 'latin1');
for (const line of lines) {
  const input = Buffer.from(line, 'hex');
  if (direction === 'encrypt') {
    const c = crypto.createCipheriv('aes-256-cbc', k, v);
    console.log(Buffer.concat([c.update(input), c.final()]).toString('base64'));
  } else {
    const d = crypto.createDecipheriv('aes-256-cbc', k, v);
    const bytes = Buffer.from(input.toString('latin1'), 'base64');
    console.log(Buffer.concat([d.update(bytes), d.final()]).toString('hex'));
  }
}
)");
    std::string lines;
    // Hex keeps a text with a line break of its own on a single line. Empty inputs would vanish,
    // as the script skips empty lines.
    for (const std::string& input : inputs) lines += Hex(input) + "\n";
    std::istringstream out(Run("node " + script + " " + direction + " " + kKey + " " + kIv + " " +
                               WriteFile("in", lines)));
    std::vector<std::string> results;
    for (std::string line; std::getline(out, line);) results.push_back(line);
    return results;
  }

  static std::string Unhex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
  }

  std::filesystem::path dir_;
};

TEST_F(ExternalCipher, OpenSslCommandAgreesBothWays) {
  const EncDec cipher(kKey, kIv);
  for (const std::string& text : kSamples) {
    const std::string theirs = Trimmed(OpenSsl("-e", text));
    EXPECT_EQ(theirs, cipher.Encrypt(text)) << text;
    EXPECT_EQ(cipher.Decrypt(theirs), text);
    // Compared without trimming, so stray bytes after the decrypted text are noticed.
    EXPECT_EQ(OpenSsl("-d", cipher.Encrypt(text)), text);
  }
}

TEST_F(ExternalCipher, NodeCryptoAgreesBothWays) {
  const EncDec cipher(kKey, kIv);
  // One start of node per direction handles all the samples.
  const std::vector<std::string> theirs = Node("encrypt", kSamples);
  std::vector<std::string> ours;
  for (const std::string& text : kSamples) ours.push_back(cipher.Encrypt(text));
  const std::vector<std::string> readBack = Node("decrypt", ours);
  // Checked with ASSERT because the loop below indexes all three lists by the sample's number.
  ASSERT_EQ(theirs.size(), kSamples.size());
  ASSERT_EQ(readBack.size(), kSamples.size());
  for (std::size_t i = 0; i < kSamples.size(); ++i) {
    EXPECT_EQ(theirs[i], ours[i]) << kSamples[i];
    EXPECT_EQ(cipher.Decrypt(theirs[i]), kSamples[i]);
    EXPECT_EQ(Unhex(readBack[i]), kSamples[i]);
  }
}

}  // namespace
}  // namespace kp
