/*
 * Checks what a server finds on disk at start: generated keys and certificate, the picture folder,
 * and settings read from TOML. Most tests work in a fresh temporary folder, call the production
 * code on it and then look at the files themselves, so both the returned value and what stays on
 * disk are covered. DataFolder::Prepare supplies keys, certificate and folders, AssetMaker fills
 * the picture folder one name at a time, and DataFolder's ReadFile and WriteFile plant and inspect
 * files. Repeating a call on the same folder shows what is kept and what is made again.
 */
#include "server/bootstrap/DataFolder.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <vector>

#include "server/TempFolder.h"
#include "platform/bundle/AssetBundle.h"
#include "server/bootstrap/AssetMaker.h"
#include "server/bootstrap/BundleMaker.h"

namespace kp::server {
namespace {

namespace fs = std::filesystem;

TEST(DataFolder, FirstRunMakesEverythingAndLaterRunsReuseIt) {
  test::TempFolder folder;
  ServerConfig config;
  // The config names no key files here, so key, IV, receipt key and certificate must all come from
  // Prepare itself.
  auto first = DataFolder::Prepare(folder.path(), config);
  EXPECT_EQ(first.cipherKey.size(), 32u);
  EXPECT_EQ(first.cipherIv.size(), 16u);
  EXPECT_EQ(first.receiptKey.size(), 32u);
  for (auto& file : {first.certFile, first.certKeyFile})
    EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_TRUE(fs::is_directory(first.imagesFolder / "Android"));
  EXPECT_FALSE(fs::exists(first.imagesFolder / "profile_image_23.png"))
      << "pictures are made when first asked for, not at start";

  struct stat info {};
  ASSERT_EQ(::stat(first.certKeyFile.c_str(), &info), 0);
  // The mask 0077 keeps the group and other bits: mode 0600 gives 0, while 0640 would leave 0040
  // and fail.
  EXPECT_EQ(info.st_mode & 0077, 0u) << "the private key is readable by others";
  ASSERT_EQ(::stat((folder.path() / "cipher" / "key.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u);

  // The certificate text is read before the second Prepare. Both runs use the same path, so a
  // regenerated certificate would otherwise be compared with itself.
  auto cert = DataFolder::ReadFile(first.certFile);
  auto second = DataFolder::Prepare(folder.path(), config);
  EXPECT_EQ(second.cipherKey, first.cipherKey);
  EXPECT_EQ(second.cipherIv, first.cipherIv);
  EXPECT_EQ(second.receiptKey, first.receiptKey);
  EXPECT_EQ(DataFolder::ReadFile(second.certFile), cert);

  // A second folder must get its own key. This rules out a constant built into the program, which
  // the reuse checks above would accept.
  test::TempFolder other;
  EXPECT_NE(DataFolder::Prepare(other.path(), config).cipherKey, first.cipherKey);
}

TEST(DataFolder, ConfiguredFilesReplaceTheGeneratedOnes) {
  test::TempFolder folder;
  // The file holds 32 key characters and a newline, 33 bytes in all. The expected key has 32, so
  // the line end a text editor leaves must not become part of the key.
  DataFolder::WriteFile(folder.path() / "my.key", "0123456789abcdef0123456789ABCDEF\n", true);
  // Eight bytes, where the IV needs 16.
  DataFolder::WriteFile(folder.path() / "short.iv", "tooshort", true);
  ServerConfig config;
  config.cipherKeyFile = (folder.path() / "my.key").string();
  EXPECT_EQ(DataFolder::Prepare(folder.path() / "data", config).cipherKey,
            "0123456789abcdef0123456789ABCDEF");
  // The key file stays configured and valid from here on, so the IV file is the only thing that
  // can make Prepare throw: first for its length, then because it does not exist. Neither may fall
  // back to a generated IV.
  config.cipherIvFile = (folder.path() / "short.iv").string();
  EXPECT_THROW(DataFolder::Prepare(folder.path() / "data", config), std::runtime_error);
  config.cipherIvFile = (folder.path() / "missing.iv").string();
  EXPECT_THROW(DataFolder::Prepare(folder.path() / "data", config), std::runtime_error);
}

TEST(DataFolder, CertificateNamesLocalhostAndLoopback) {
  test::TempFolder folder;
  auto files = DataFolder::Prepare(folder.path(), ServerConfig{});
  auto pem = DataFolder::ReadFile(files.certFile);
  // The BIO reads straight from pem's memory without copying it, so pem has to outlive the BIO.
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  // The parsed certificate no longer depends on the BIO, which is freed before the assertion
  // because a failed ASSERT returns from the test at once.
  BIO_free(bio);
  ASSERT_NE(cert, nullptr);
  EXPECT_EQ(X509_check_host(cert, "localhost", 0, 0, nullptr), 1);
  EXPECT_EQ(X509_check_ip_asc(cert, "127.0.0.1", 0), 1);
  // X509_check_host gives 1 for a match, 0 for no match and a negative value for an error, so the
  // other name is compared against 1 and not tested as a boolean.
  EXPECT_NE(X509_check_host(cert, "example.com", 0, 0, nullptr), 1);
  // The get0 call lends the certificate's own key: it is not freed here and is valid only until
  // X509_free. Verifying the certificate with the key it carries proves that it is self-signed.
  EVP_PKEY* key = X509_get0_pubkey(cert);
  EXPECT_EQ(X509_verify(cert, key), 1) << "not self-signed";
  X509_free(cert);
}

// Every bundle the server makes opens as a client opens it, with the pictures the table asks for.
TEST(AssetMaker, BundlesOpenAsTheClientReadsThem) {
  for (int i = 0; i < BundleMaker::kEmojis; ++i) {
    const auto emoji = AssetBundle::Open(*AssetMaker::Make("Android/emoji_" + std::to_string(i)));
    EXPECT_EQ(emoji->MainName(), "emoji_" + std::to_string(i));
  }
  const auto gifts = AssetBundle::Open(*AssetMaker::Make("Android/gifts"));
  // Each gift kind needs two pictures in the one bundle, the plain one and one with the suffix
  // _arrival.
  for (std::string_view kind : BundleMaker::kGifts) {
    EXPECT_TRUE(gifts->Find(kind)) << kind;
    EXPECT_TRUE(gifts->Find(std::string(kind) + "_arrival")) << kind;
  }
}

// A bundle kept in the format this server wrote before is made again; others stay.
TEST(AssetMaker, PreparingTheFolderDropsBundlesOfTheOldFormat) {
  test::TempFolder folder;
  const auto images = folder.path() / "images";
  // The first call provides the folder in which the two files are planted; the second one below is
  // the call under test.
  AssetMaker::PreparePictureFolder(images);
  // The length is given because the text contains zero bytes. Built from the bare literal, the
  // string would stop after five bytes and lose the last three.
  DataFolder::WriteFile(images / "Android" / "emoji_3", std::string("KPB1\1\0\0\0", 8), false);
  DataFolder::WriteFile(images / "Android" / "mine", "dropped in by hand", false);
  AssetMaker::PreparePictureFolder(images);
  EXPECT_FALSE(fs::exists(images / "Android" / "emoji_3"));
  EXPECT_TRUE(fs::exists(images / "Android" / "mine"));
  // The dropped bundle comes back only on request, and the new file must open in the present
  // format.
  ASSERT_TRUE(AssetMaker::MakeMissing(images, "Android/emoji_3"));
  EXPECT_NO_THROW(AssetBundle::Open(DataFolder::ReadFile(images / "Android" / "emoji_3")));
}

// Each made name gives its picture and keeps it for the next time; other names give nothing and
// write nothing, and a link put in place of a subfolder is not written through.
TEST(AssetMaker, MakesKnownPicturesOnceAskedAndNothingElse) {
  test::TempFolder folder;
  const auto images = folder.path() / "images";
  AssetMaker::PreparePictureFolder(images);
  struct Case {
    const char* relative;
    const char* magic;  // nullptr: not made
  };
  // Made names are recognised by their first bytes, the PNG signature or gzip's 1f 8b. The refused
  // ones sit just outside the rule: 24 and 12 are one past the last number, 01 has a leading zero,
  // emoji_3 lacks its folder, and two paths step through a parent folder.
  const std::vector<Case> cases = {
      {"profile_image_0.png", "\x89PNG"}, {"profile_image_23.png", "\x89PNG"},
      {"promotional.png", "\x89PNG"},     {"Android/emoji_11", "\x1f\x8b"},
      {"Android/gifts", "\x1f\x8b"},          {"profile_image_24.png", nullptr},
      {"profile_image_01.png", nullptr},  {"profile_image_.png", nullptr},
      {"profile_image_x.png", nullptr},   {"Android/emoji_12", nullptr},
      {"emoji_3", nullptr},               {"../promotional.png", nullptr},
      {"Android/../gifts", nullptr},      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    const auto made = AssetMaker::MakeMissing(images, c.relative);
    if (!c.magic) {
      EXPECT_FALSE(made);
      continue;
    }
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->starts_with(c.magic));
    // The file must hold the same bytes as the returned picture, so the first answer and later
    // ones read from disk agree.
    EXPECT_EQ(DataFolder::ReadFile(images / c.relative), *made);
  }

  // A picture dropped in by hand is never overwritten.
  DataFolder::WriteFile(images / "promotional.png", "mine", false);
  AssetMaker::MakeMissing(images, "promotional.png");
  EXPECT_EQ(DataFolder::ReadFile(images / "promotional.png"), "mine");

  // The real folder has to go first, since a link cannot be created under a name that exists. The
  // picture is still returned below, but nothing may land in the link's target.
  fs::remove_all(images / "Android");
  fs::create_directories(folder.path() / "elsewhere");
  fs::create_directory_symlink(folder.path() / "elsewhere", images / "Android");
  EXPECT_TRUE(AssetMaker::MakeMissing(images, "Android/gifts"));
  EXPECT_FALSE(fs::exists(folder.path() / "elsewhere" / "gifts")) << "written through a link";
}

TEST(ServerConfig, TomlFileSetsKnownKeysAndRefusesOthers) {
  test::TempFolder folder;
  auto file = folder.path() / "server.toml";
  DataFolder::WriteFile(file, "port = 0\nturn_time = 12\nmaintenance = true\n"
                              "blocked_players = [\"p1\", \"p2\"]\n", false);
  ServerConfig config;
  config.LoadToml(file);
  EXPECT_EQ(config.port, 0);
  EXPECT_TRUE(config.maintenance);
  EXPECT_EQ(config.blockedPlayers.size(), 2u);
  // The file gives seconds and the game works in milliseconds: 12 becomes 12000.
  EXPECT_EQ(config.Game().turnTime, std::chrono::milliseconds(12000));

  // These texts are well-formed and use known keys, so LoadToml must accept them and the refusal
  // must come from Validate. A throw while loading would fail the test.
  for (auto text : {"port = -5\n", "port = 70000\n", "bots_per_table = 5\n", "threads = 0\n",
                    "bot_think_min = 9\n"}) {
    DataFolder::WriteFile(file, text, false);
    // A new config for each text keeps a bad value of the previous round from causing the throw.
    ServerConfig fresh;
    fresh.LoadToml(file);
    EXPECT_THROW(fresh.Validate(), std::invalid_argument) << text;
  }
  // These fail earlier, in LoadToml: an unknown key, a string where a number belongs, and a line
  // that is not TOML.
  for (auto text : {"prot = 1\n", "port = \"x\"\n", "port = \n"}) {
    DataFolder::WriteFile(file, text, false);
    ServerConfig fresh;
    EXPECT_THROW(fresh.LoadToml(file), std::runtime_error) << text;
  }
}

}  // namespace
}  // namespace kp::server
