#pragma once
// The keys the game keeps in the settings store. A key is never deleted. Besides these, each
// cached picture keeps the address it was last downloaded from under its `image_key` (text),
// and each downloaded asset bundle is marked 1 under its name (integer).

#include <string_view>

namespace kp::settings_keys {

// Integer, absent until the player picks a language: 1 Hindi, 0 English.
inline constexpr std::string_view kLanguage = "Language";
// Float, 0 when absent: 1 after a social login, which the login screen then repeats by itself.
inline constexpr std::string_view kFacebook = "Facebook";
// Integer, stored 1 when the sound manager first starts: 1 plays sounds.
inline constexpr std::string_view kSound = "Sound";
// Integer, stored 1 when the sound manager first starts: 1 vibrates.
inline constexpr std::string_view kVibration = "Vibration";
// Text, "0" when absent: the boot amount of the table the player last sat at.
inline constexpr std::string_view kPreviousBootAmount = "PreviousBootAmount";

// Integer, 0 when absent: 1 draws clubs green and diamonds blue at the table.
inline constexpr std::string_view kFourColourDeck = "FourColourDeck";
// Integer, 0 when absent: 1 writes the table's texts larger.
inline constexpr std::string_view kLargeText = "LargeText";

}  // namespace kp::settings_keys
