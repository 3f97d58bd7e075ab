/*
 * Fills a key-to-text map from a JSON table, with the English table as fallback, and answers
 * lookups from it. LoadLocalizedText empties the map, ReadTable fills it or leaves it empty on
 * failure, and the login scene is requested only after a successful read.
 */
#include "backend/LocalizationManager.h"

#include <spdlog/spdlog.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "backend/GameContext.h"
#include "backend/URL.h"
#include "platform/json/JsonValue.h"
#include "platform/scene/SceneManager.h"

namespace kp {
namespace {

// Turns away "", ".", "..", "a/b" and a name with an embedded zero character, so the name is
// joined to the folder as one component.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != ".." &&
         name.find('\0') == std::string::npos;
}

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

LocalizationManager::LocalizationManager(GameContext& context, std::filesystem::path folder)
    : context_(context), folder_(std::move(folder)) {}

bool LocalizationManager::ReadTable(const std::string& fileName) {
  if (!IsPlainName(fileName)) {
    spdlog::warn("text table \"{}\" is not a file name", fileName);
    return false;
  }
  const std::optional<std::string> text = ReadFile(folder_ / fileName);
  if (!text) {
    spdlog::warn("Cannot Find File!! ({})", (folder_ / fileName).string());
    return false;
  }
  try {
    JsonDocument doc = JsonDocument::Parse(*text);
    const JsonValue items = doc.Root()["items"];
    if (!items.IsArray()) throw JsonError("no \"items\" array");
    for (const JsonValue item : items.Items()) {
      const auto key = item["key"].GetString();
      const auto value = item["value"].GetString();
      if (!key || !value) throw JsonError("an item without a text key and value");
      // emplace leaves an existing key alone, which is why the map has to be empty before a table
      // is read.
      if (!localizedText.emplace(std::string(*key), std::string(*value)).second)
        spdlog::warn("text table {} repeats the key \"{}\"; the first value stays", fileName, *key);
    }
  } catch (const std::exception& e) {
    spdlog::warn("text table {} cannot be read: {}", fileName, e.what());
    // Drops the entries read before the bad one; otherwise they would win over the same keys of
    // the English fallback.
    localizedText.clear();
    return false;
  }
  return true;
}

void LocalizationManager::LoadLocalizedText(const std::string& fileName, bool openLogin) {
  localizedText.clear();
  isHindi = fileName == kHindiTable;
  bool loaded = ReadTable(fileName);
  if (!loaded && fileName != kEnglishTable) {
    // LocalizedText picks its font by this flag, so it must follow the table actually used.
    isHindi = false;
    loaded = ReadTable(kEnglishTable);
  }
  if (loaded && context_.url)
    context_.url->DebugPrint("data loaded : " + std::to_string(localizedText.size()));
  // Set even when no table could be read; lookups then give the missing-key text.
  isReady = true;
  if (loaded && openLogin && context_.url) context_.scenes.Load(context_.url->LOGIN_SCENE);
}

// The reference points into this object, so copy the text to keep it past the next load.
const std::string& LocalizationManager::GetLocalizedValue(std::string_view key) const {
  const auto it = localizedText.find(key);
  return it == localizedText.end() ? missingLocalizedTextString : it->second;
}

}  // namespace kp
