#pragma once
// The keyed texts of the game: a text table (a JSON file {"items": [{"key", "value"}...]} in the
// app's read-only data folder) loaded into a map, "localisedText_hi.json" for Hindi, and what a
// key reads as. A table that is missing, unreadable or not of that shape leaves English in
// place (the English table is loaded instead) with a warning; a key a table repeats keeps its
// first value, with a warning. A file name is a name in that folder, never a path.
//
// One per GameContext (GameContext::MakeLocalizationManager), living as long as the context.
// Main thread only.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace kp {

class GameContext;

class LocalizationManager {
 public:
  static constexpr const char* kHindiTable = "localisedText_hi.json";
  static constexpr const char* kEnglishTable = "localisedText_en.json";

  LocalizationManager(GameContext& context, std::filesystem::path readOnlyFolder);

  std::map<std::string, std::string, std::less<>> localizedText;
  bool isReady = false;
  bool isHindi = false;
  std::string missingLocalizedTextString = "Key not found";
  std::string _hiFont, _enFont;

  // Loads the table; with `openLogin`, the login scene follows once the manager is ready.
  void LoadLocalizedText(const std::string& fileName, bool openLogin = true);
  const std::string& GetLocalizedValue(std::string_view key) const;
  bool GetIsReady() const { return isReady; }

 private:
  // The table's entries, or false when the file cannot be read as a table.
  bool ReadTable(const std::string& fileName);

  GameContext& context_;
  std::filesystem::path folder_;
};

}  // namespace kp
