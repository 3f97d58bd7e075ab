/*
 * Checks that a bundle archive opens into named pictures and that each kind of malformed archive
 * is refused for the right reason. The refusal cases start from the same three good entries,
 * change one thing, pack the result and pass it to AssetBundle::Open. Comparing part of the error
 * text matters, since an archive refused for another reason would otherwise pass unnoticed. The
 * pictures are bare PNG headers, which is enough because nothing here decodes them.
 */
#include "platform/bundle/AssetBundle.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "bundle/BundleBytes.h"
#include "platform/bundle/BundleArchive.h"
#include "platform/crypto/Base64.h"

namespace kp {
namespace {

using Kind = BundleArchive::Kind;
using Entries = std::vector<BundleArchive::Entry>;

// Pictures are named without their file ending here, while the archive's entries carry it.
const std::string kManifest = R"({"main":"smile","pictures":["smile","wink"]})";

// The order matters to the cases below: they replace the manifest at index 0 and wink.png at index
// 2, and remove the manifest as the first entry.
Entries GoodEntries() {
  return {{"manifest.json", kManifest},
          {"smile.png", test::PngHeader(64, 64)},
          {"wink.png", test::PngHeader(32, 48)}};
}

// Packs a changed copy of the good entries. Write takes links, paths and repeated names as they
// come, so the refusal is left to Open.
std::string With(const std::function<void(Entries&)>& change) {
  Entries entries = GoodEntries();
  change(entries);
  return BundleArchive::Write(entries);
}

TEST(AssetBundle, AWellFormedBundleGivesItsPicturesByName) {
  const auto bundle = AssetBundle::Open(BundleArchive::Write(GoodEntries()));
  EXPECT_EQ(bundle->MainName(), "smile");
  ASSERT_TRUE(bundle->Main());
  EXPECT_EQ(bundle->Main()->bytes.size(), test::PngHeader(64, 64).size());
  ASSERT_TRUE(bundle->Find("wink"));
  EXPECT_EQ(bundle->Find("wink")->name, "wink.png");
  // The manifest is an entry of the archive but not a picture, so it cannot be found by name.
  EXPECT_FALSE(bundle->Find("manifest"));
  EXPECT_FALSE(bundle->Find("nothing"));
  EXPECT_EQ(bundle->Names(), (std::vector<std::string>{"smile", "wink"}));

  // Pack writes the manifest itself. Its first argument names the main picture, which need not be
  // the first in the list.
  const std::string packed = BundleArchive::Pack("b", {{"a", test::PngHeader(1, 1)}, {"b", test::PngHeader(2, 2)}});
  EXPECT_EQ(AssetBundle::Open(packed)->MainName(), "b");
}

struct Hostile {
  const char* what;
  std::string archive;
  const char* reason;  // a part of the refusal's text
};

std::vector<Hostile> HostileBundles() {
  BundleLimits limits;
  // The returned change keeps its own copy of the entry, because the parameter is gone by the time
  // With calls it. The same holds for replace.
  auto add = [](BundleArchive::Entry e) { return [e](Entries& entries) { entries.push_back(e); }; };
  auto replace = [](std::size_t at, BundleArchive::Entry e) {
    return [at, e](Entries& entries) { entries[at] = e; };
  };
  std::string good = BundleArchive::Write(GoodEntries());
  // Each case breaks one rule. The oversized entry begins with a real PNG header, so only its
  // length is wrong. The flipped bytes, 20 to 59, lie behind the gzip signature, so the archive is
  // still recognised and reported as corrupt, unlike the plain text, which is not an archive at
  // all.
  return {
      {"a parent folder", With(add({"../evil.png", test::PngHeader(1, 1)})), "not a plain picture name"},
      {"a path", With(add({"sub/evil.png", test::PngHeader(1, 1)})), "not a plain picture name"},
      {"an absolute path", With(add({"/tmp/evil.png", test::PngHeader(1, 1)})), "not a plain picture name"},
      {"another ending", With(add({"evil.sh", "#!/bin/sh"})), "not a plain picture name"},
      {"a symbolic link", With(replace(2, {"wink.png", "", Kind::Symlink, "/etc/passwd"})), "not a plain file"},
      {"a hard link", With(replace(2, {"wink.png", "", Kind::Hardlink, "smile.png"})), "not a plain file"},
      {"a folder", With(add({"pictures", "", Kind::Folder})), "not a plain file"},
      {"a repeated entry", With(add({"wink.png", test::PngHeader(8, 8)})), "comes twice"},
      {"an entry over the size limit",
       With(replace(2, {"wink.png", test::PngHeader(8, 8) + std::string(limits.maxEntryBytes, '\0')})),
       "larger than"},
      {"too many entries",
       With([&](Entries& e) {
         // Together with the three good entries this makes 259, above the limit of 256. The added
         // contents are not pictures, yet the count is the expected reason, so it has to be
         // checked before the contents.
         for (std::size_t i = 0; i < limits.maxEntries; ++i) e.push_back({"x" + std::to_string(i) + ".png", "x"});
       }),
       "more than 256 entries"},
      {"a cut archive", good.substr(0, good.size() / 2), "corrupt"},
      {"flipped bytes", [&] { std::string s = good; for (std::size_t i = 20; i < 60; ++i) s[i] ^= 0x5a; return s; }(), "corrupt"},
      {"no archive at all", "just some text", "not gzip-compressed tar"},
      // Found by the fuzz target: libarchive fails here without giving a reason.
      {"a failure without a reason",
       Base64::Decode("H4sIAAAAAAACA+3TPQrCQBCG4REby3gD2VrCRvMDuYpYBImSQNaQTSrxbh7D28TVRrSxSkB9n2Z+GJjqqzJT7HPb+qU9"
                      "GhmGduIwfFTnvWq9jp79fR/o0J0vtIygs23WuPfyn06qygqjUlWqpaqrXdsyuVXpxs3bs+DXlX5tDgP/+Jj/"
                      "IHnNv44TvSL/Y+iv/UXmM/HEm04UeQAAAAAAAAAAkkDWkE0q8W4ew9vE1QAA"),
       "corrupt"},
      {"no manifest", With([](Entries& e) { e.erase(e.begin()); }), "no manifest.json"},
      {"a manifest that is not JSON", With(replace(0, {"manifest.json", "{main:"})), "not JSON"},
      {"a manifest without pictures", With(replace(0, {"manifest.json", R"({"main":"smile"})"})), "lists no pictures"},
      {"a hostile picture name",
       With(replace(0, {"manifest.json", R"({"main":"smile","pictures":["smile","wink","../x"]})"})),
       "names a picture \"../x\""},
      {"a named picture missing",
       With(replace(0, {"manifest.json", R"({"main":"smile","pictures":["smile","wink","frown"]})"})),
       "\"frown\" is missing"},
      {"a main object that is no picture",
       With(replace(0, {"manifest.json", R"({"main":"frown","pictures":["smile","wink"]})"})),
       "main object \"frown\""},
      {"an entry the manifest does not name",
       With(replace(0, {"manifest.json", R"({"main":"smile","pictures":["smile"]})"})),
       "\"wink.png\" is not in the manifest"},
      {"a picture over the pixel limit", With(replace(2, {"wink.png", test::PngHeader(4097, 16)})),
       "4097 x 16 pixels"},
      {"a picture of another kind", With(replace(2, {"wink.png", "GIF89a\x10\0\x10\0"})), "not a PNG or JPEG"},
  };
}

// Only BundleError is caught, so an exception of another type fails the test as well, and so does
// an archive that opens.
TEST(AssetBundle, RefusesHostileAndBrokenArchives) {
  for (const Hostile& h : HostileBundles()) {
    SCOPED_TRACE(h.what);
    try {
      AssetBundle::Open(h.archive);
      ADD_FAILURE() << "opened";
    } catch (const BundleError& e) {
      EXPECT_NE(std::string(e.what()).find(h.reason), std::string::npos) << e.what();
    }
  }
}

TEST(AssetBundle, OnlyPlainNamesAreSafe) {
  // A dot is refused even in "emoji.png", since names carry no ending. The two bytes of an
  // accented letter are refused too, and the long run of digits shows that length is limited
  // although each character is allowed.
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "x..y", "c:evil", "a b", "emoji.png",
                          "\xc3\xa9", "0123456789012345678901234567890123456789012345678901234567890123456789"})
    EXPECT_FALSE(AssetBundle::IsSafeName(bad)) << bad;
  for (const char* good : {"emoji_3", "gifts", "Gift-2"}) EXPECT_TRUE(AssetBundle::IsSafeName(good)) << good;
}

}  // namespace
}  // namespace kp
