#pragma once
// The device's picture cache: the picture of key K is the file K + ".png" in the data folder,
// holding the bytes exactly as downloaded, and the settings store keeps under K the address the
// file came from. The loading scene and the picture views fill it; profile pictures are read
// from it.
//
// A plain helper over the data folder and the settings store it is given, which outlive it.
// Keys come from the server, so only a key of letters, digits, '_' and '-' names a file; any
// other is refused and never becomes a path.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/scene/Picture.h"

namespace kp {

class SettingsStore;

class PictureCache {
 public:
  // Larger pictures are refused before anything decodes them.
  static constexpr int kMaxSide = kMaxPictureSide;

  PictureCache(std::filesystem::path folder, SettingsStore& settings);

  static bool IsSafeKey(std::string_view key);
  // Empty for a key that is not safe.
  std::filesystem::path Path(std::string_view key) const;
  bool Has(std::string_view key) const;
  // The address stored under the key, when there is one.
  std::optional<std::string> StoredAddress(std::string_view key) const;

  // Why bytes cannot be kept as a picture (not PNG or JPEG, or larger than kMaxSide on a
  // side), or empty when they can.
  static std::string Refusal(std::string_view bytes);
  // Replaces the file in one step (the old one stays whole until the new one is written) and
  // stores the address. Returns what went wrong, or empty.
  std::string Write(std::string_view key, std::string_view bytes, std::string_view address);

 private:
  std::filesystem::path folder_;
  SettingsStore& settings_;
};

}  // namespace kp
