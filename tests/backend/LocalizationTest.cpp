/*
 * Checks how language tables are loaded from JSON files and reach the labels. The fixture writes
 * an English table into a text folder and hands that folder to the LocalizationManager, which the
 * tests then make load a table by file name. LocalizedText and Localisation set their label when
 * Begin runs, so table or stored language must be in place before it. LoadLocalizations joins the
 * steps: it stores the choice, loads the table and changes the scene.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "BackendFixture.h"
#include "backend/LoadLocalizations.h"
#include "backend/Localisation.h"
#include "backend/LocalizationManager.h"
#include "backend/LocalizedText.h"
#include "platform/scene/Label.h"
#include "platform/scene/Toggle.h"

namespace kp::test {
namespace {

class LocalizationTest : public BackendFixture {
 protected:
  LocalizationTest() : texts(context.MakeLocalizationManager(folder / "text")) {
    std::filesystem::create_directories(folder / "text");
    // Present in every test, since a Hindi table that cannot be loaded is replaced by this one.
    Write("localisedText_en.json", R"({"items":[{"key":"hello","value":"Hello"}]})");
    texts._hiFont = "hindi-font";
    texts._enFont = "latin-font";
  }

  void Write(const std::string& name, const std::string& text) {
    std::ofstream(folder / "text" / name) << text;
  }

  Label& NewLabel(const char* name) {
    return scenes.ActiveScene()->Root().CreateChild(name).AddComponent<Label>();
  }

  LocalizationManager& texts;
};

TEST_F(LocalizationTest, AKeyedLabelTakesTheTablesTextAndFont) {
  Write("localisedText_hi.json",
        R"({"items":[{"key":"hello","value":"nmSte"},{"key":"hello","value":"second"}]})");
  texts.LoadLocalizedText("localisedText_hi.json", false);
  EXPECT_TRUE(texts.isHindi);
  EXPECT_TRUE(texts.GetIsReady());
  Label& label = NewLabel("greeting");
  // Begin looks the key up in the table loaded at that moment and also sets the font that goes
  // with the language.
  label.Owner().AddComponent<LocalizedText>(texts, "hello").Begin();
  EXPECT_EQ(label.text, "nmSte") << "a repeated key keeps its first value";
  EXPECT_EQ(label.font, "hindi-font");
  EXPECT_EQ(texts.GetLocalizedValue("absent"), "Key not found");

  texts.LoadLocalizedText("localisedText_en.json", false);
  EXPECT_FALSE(texts.isHindi);
  EXPECT_EQ(texts.GetLocalizedValue("hello"), "Hello");
}

TEST_F(LocalizationTest, ABrokenHindiTableLeavesEnglish) {
  const std::pair<const char*, const char*> cases[] = {
      {"missing", nullptr},
      {"not JSON", "{\"items\": [ {\"key\": "},
      {"no items", R"({"entries":[]})"},
      {"numbers", R"({"items":[{"key":"hello","value":7}]})"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    // Removes the previous round's file; "missing" has no text, so nothing is written in its
    // place.
    std::filesystem::remove(folder / "text" / "localisedText_hi.json");
    if (text) Write("localisedText_hi.json", text);
    texts.LoadLocalizedText("localisedText_hi.json", false);
    EXPECT_FALSE(texts.isHindi);
    EXPECT_EQ(texts.GetLocalizedValue("hello"), "Hello");
  }
  // The name leads out of the text folder and must be refused, with the English texts still
  // available.
  texts.LoadLocalizedText("../../settings.db", false);
  EXPECT_EQ(texts.GetLocalizedValue("hello"), "Hello") << "a path is no table name";
}

TEST_F(LocalizationTest, ChoosingALanguageStoresItLoadsItsTableAndOpensTheLogin) {
  scenes.Register("SelectLanguage", [](Scene&) {});
  scenes.LoadImmediately("SelectLanguage");
  Write("localisedText_hi.json", R"({"items":[{"key":"hello","value":"nmSte"}]})");
  LoadLocalizations& choice =
      scenes.ActiveScene()->Root().CreateChild("Choice").AddComponent<LoadLocalizations>(context);
  choice.LoadHindi();
  // The scene change takes effect during a frame, not inside LoadHindi.
  Frames(1);
  EXPECT_EQ(store.GetInt("Language"), 1);
  EXPECT_TRUE(texts.isHindi);
  EXPECT_EQ(scenes.ActiveName(), "LoginScene");
}

TEST_F(LocalizationTest, APerLabelHindiTextShowsOnlyWithLanguageOne) {
  // Only 1 swaps the text; 0 and 2 leave what the label already had.
  for (const auto& [language, text] : {std::pair{0, "Pack"}, {1, "pEk"}, {2, "Pack"}}) {
    store.SetInt("Language", language);
    Label& label = NewLabel("pack");
    // Set before Begin, which either replaces this text or keeps it.
    label.text = "Pack";
    label.Owner().AddComponent<Localisation>(context, "pEk").Begin();
    EXPECT_EQ(label.text, text) << language;
  }
}

}  // namespace
}  // namespace kp::test
