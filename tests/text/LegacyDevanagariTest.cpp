/*
 * Converts legacy-font text, in which Latin letters and signs stand for Devanagari shapes, and
 * compares the result with the Unicode it should read as. One loop sends each row of a table
 * through Convert and demands both the exact text and an empty list of unknown characters. The
 * other tests cover characters outside the mapping, marks that lack a neighbour, broken UTF-8, and
 * the separate check for real Devanagari code points.
 */
#include <gtest/gtest.h>

#include "platform/text/LegacyDevanagari.h"

namespace kp {
namespace {

struct Case {
  const char* legacy;   // as the game stores it
  const char* unicode;  // as a reader of Hindi expects to see it
  const char* english;  // what it says
};

// Every Hindi text of the game, with the Devanagari it must draw as. Where the stored text
// itself spells a word unusually, the expected text follows the stored one letter for letter.
const Case kTexts[] = {
    {"cal", "चाल", "Chaal"},
    {"xae", "शो", "Show"},
    {"saš@ xae", "साइड शो", "Side show"},
    {"Bla''šN@", "ब्लांइन्ड", "Blind"},
    {"Agla gem jLdI xuä hoga -", "अगला गेम जल्दी शुरू होगा ।", "Next game starts shortly"},
    {"ANy i%la@I ke Aane tk p{it+aa kre'", "अन्य खिलाडी के आने तक प्रतिक्षा करें",
     "Waiting for other players"},
    {"Agla gem xuä haene tk pit=a kre -", "अगला गेम शुरू होने तक पतिक्षा करे ।",
     "Wait until the next game starts"},
    {"ApnI bajI ims krne pr Aapkae $ebl se h$aya gya hW -",
     "अपनी बाजी मिस करने पर आपको टेबल से हटाया गया है ।", "Removed from the table for missing turns"},
    {"h$a idya gya -", "हटा दिया गया ।", "Removed"},
    {"ne$vkR se kneK$ hae rha heW -", "नेटवर्क से कनेक्ट हो रहा है ।", "Connecting to server"},
    {"%el s'sa/no kI ja'c", "खेल संसाधनो की जांच", "Checking game resources"},
    {"saerI ne$vkR meeeeN$eneNs me hW - plIj pUn kaeiXaXa kree - ",
     "सोरी नेटवर्क मेन्टेनेन्स मे है । पलीज पून कोशिश करे । ", "Sorry, under maintenance"},
    {" @eek kI sei$'g ", " डेक की सेटिंग ", "Setting up the deck"},
    {"ka@R imlana", "कार्ड मिलाना", "Shuffling the cards"},
    {"i%lai@yo' kI sei$'g ", "खिलाडियों की सेटिंग ", "Setting up the players"},
    {"sb ho gya - %el ka Aan'd le' -", "सब हो गया । खेल का आनंद लें ।", "All done, enjoy the game"},
    {"fesbUk me' jaye -", "फेसबूक में जाये ।", "Login with Facebook"},
    {"lagAa£$", "लागआउट", "Logout"},
    {"bons", "बोनस", "Bonus"},
    {"mufils", "मुफलिस", "Muflis"},
    {"^ae$a jaekr", "छोटा जोकर", "Lowest joker"},
    {"b@a jaekr", "बडा जोकर", "Highest joker"},
    // The game's own text table.
    {"lae@ hae rha heW -", "लोड हो रहा है ।", "Loading"},
    {"%el xuä kre'", "खेल शुरू करें", "Start the game"},
    {"mehman bnkr %ele'", "मेहमान बनकर खेलें", "Play as Guest"},
};

TEST(LegacyDevanagariTest, EveryHindiTextOfTheGameReadsAsHindi) {
  for (const Case& c : kTexts) {
    // The stored order is not always the Unicode order. In "idya" the short i comes before its
    // consonant but must follow it in दिया; in "ka@R" the R comes last but must move ahead of the
    // ड in कार्ड.
    const LegacyDevanagari::Result r = LegacyDevanagari::Convert(c.legacy);
    EXPECT_EQ(r.text, c.unicode) << c.english << ": " << c.legacy;
    EXPECT_TRUE(r.unknown.empty()) << c.english;
  }
}

TEST(LegacyDevanagariTest, UnknownCharactersAreKeptAndReported) {
  // The spaces and the 7 pass through without a report, while Q and ~ are kept in the text and
  // also listed in order of appearance.
  const LegacyDevanagari::Result r = LegacyDevanagari::Convert("cal Q7 ~");
  EXPECT_EQ(r.text, "चाल Q7 ~");
  EXPECT_EQ(r.unknown, (std::vector<char32_t>{U'Q', U'~'}));
  EXPECT_EQ(LegacyDevanagari::Convert("i").text, "ि") << "a short i with nothing after it";
  EXPECT_EQ(LegacyDevanagari::Convert("R").text, "र्") << "a reph with nothing before it";
  // The literal is split because c and a are hex digits and would otherwise be read as part of the
  // \xff escape. The bad byte costs one U+FFFD, and conversion goes on with the next character.
  EXPECT_EQ(LegacyDevanagari::Convert("\xff" "cal").text, "\uFFFD" "चाल") << "broken UTF-8";
}

TEST(LegacyDevanagariTest, DevanagariIsFoundByCodePoint) {
  EXPECT_TRUE(LegacyDevanagari::HasDevanagari("chat: नमस्ते"));
  EXPECT_FALSE(LegacyDevanagari::HasDevanagari("Bla''šN@"));
  EXPECT_FALSE(LegacyDevanagari::HasDevanagari(""));
}

}  // namespace
}  // namespace kp
