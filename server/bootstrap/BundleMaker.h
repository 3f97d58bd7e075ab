#pragma once
// The emoji and gift bundles of the picture folder (velden-images/Android/), painted in code and
// packed as asset bundles (gzip-compressed tar with a manifest):
//   emoji_0 .. emoji_11   one emoji each, main object "emoji_N" (the "local" gift's
//                         `itemNumber` names one), 96 x 96
//   gifts                 the five gift items "rose", "cake", "drink", "kiss", "trophy" (72 x 72)
//                         and where each lands, NAME + "_arrival" (144 x 144); main object "rose"

#include <array>
#include <string>
#include <string_view>

namespace kp::server {

class BundleMaker {
 public:
  static constexpr int kEmojis = 12;
  static constexpr std::array<std::string_view, 5> kGifts = {"rose", "cake", "drink", "kiss", "trophy"};

  static std::string Emoji(int index);  // 0 to kEmojis - 1
  static std::string Gifts();

  static std::string EmojiPicture(int index);
  static std::string GiftPicture(std::string_view kind, bool arrival);
};

}  // namespace kp::server
