#include <SDL_ttf.h>

#include "Offscreen.h"
#include "platform/render/TextCache.h"
#include "platform/scene/Label.h"
#include "platform/text/LegacyDevanagari.h"

namespace kp::test {
namespace {

using HindiTextTest = Offscreen;

constexpr Rgba kBlack{0, 0, 0, 255};

Label& TextAt(ViewElement& root, float y, std::string text, std::string font = "") {
  ViewElement& e = root.CreateChild("label");
  e.SetLocalPosition({0.f, y, 0.f});
  e.SetSize({1000.f, 60.f});
  Label& label = e.AddComponent<Label>();
  label.text = std::move(text);
  label.font = std::move(font);
  label.fontSize = 30;
  return label;
}

// A label in the legacy Hindi font is drawn as its Devanagari, not as the Latin letters stored.
TEST_F(HindiTextTest, ALegacyHindiLabelDrawsAsItsDevanagari) {
  TextAt(*root_, 200.f, "Agla gem jLdI xuä hoga -", LegacyDevanagari::kFontName);
  TextAt(*root_, 100.f, "अगला गेम जल्दी शुरू होगा ।");
  TextAt(*root_, 0.f, "Agla gem jLdI xuä hoga -");
  Draw();
  auto row = [&](float y) {
    std::vector<int> ink;
    for (float x = -480.f; x < 480.f; x += 40.f) ink.push_back(Differing({x, y}, {40.f, 60.f}, kBlack));
    return ink;
  };
  EXPECT_EQ(row(200.f), row(100.f));
  EXPECT_NE(row(200.f), row(0.f));
  EXPECT_GT(Differing({0.f, 200.f}, {1000.f, 60.f}, kBlack), 200);
}

// Every Devanagari code point the game's Hindi texts turn into has a glyph in the face, so
// nothing shows as a box; DejaVu, the face of every other text, has none of them.
TEST_F(HindiTextTest, TheDevanagariFaceHasEveryGlyphTheGameDraws) {
  TextCache& texts = view_->Texts();
  TTF_Font* deva = texts.DevanagariFont(24);
  ASSERT_NE(deva, nullptr) << "the Devanagari font is not installed (scripts/install-deps)";
  const char* legacy[] = {"cal", "xae", "saš@ xae", "Bla''šN@", "ANy i%la@I ke Aane tk p{it+aa kre'",
                          "ne$vkR se kneK$ hae rha heW -", "%el s'sa/no kI ja'c", "lagAa£$",
                          "ApnI bajI ims krne pr Aapkae $ebl se h$aya gya hW -", "^ae$a jaekr"};
  for (const char* text : legacy) {
    const std::string shown = LegacyDevanagari::ToUnicode(text);
    for (std::size_t i = 0; i + 2 < shown.size(); ++i) {
      if (static_cast<unsigned char>(shown[i]) != 0xE0) continue;
      const Uint32 cp = (shown[i] & 0x0F) << 12 | (shown[i + 1] & 0x3F) << 6 | (shown[i + 2] & 0x3F);
      EXPECT_TRUE(TTF_GlyphIsProvided32(deva, cp)) << text << ": U+" << std::hex << cp;
      EXPECT_FALSE(TTF_GlyphIsProvided32(texts.Font(24), cp)) << "DejaVu gained Devanagari";
    }
  }
}

// A chat line that mixes the scripts shows both: the Latin part in DejaVu, the Hindi in Noto.
TEST_F(HindiTextTest, AMixedLineDrawsBothScripts) {
  TextCache& texts = view_->Texts();
  const int latin = texts.Measure("Ravi: ", 24).first;
  const int both = texts.Measure("Ravi: नमस्ते", 24).first;
  EXPECT_GT(latin, 20);
  EXPECT_GT(both, latin + 30);
  const TextCache::Text* wrapped = texts.Get("Ravi: नमस्ते नमस्ते नमस्ते नमस्ते", 24, false, 120);
  ASSERT_NE(wrapped, nullptr);
  EXPECT_LE(wrapped->width, 120);
  EXPECT_GT(wrapped->height, 2 * 24) << "wrapped onto several lines";
}

}  // namespace
}  // namespace kp::test
