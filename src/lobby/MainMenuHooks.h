#pragma once
// What the main menu hands to the parts of the economy that live beside it (the store, the
// bonuses, the rewarded video): each entry point of the menu calls its hook. A hook left empty
// makes its button say that the part is not open yet. Set by whoever registers the menu scene.

#include <functional>

namespace kp {

struct MainMenuHooks {
  std::function<void()> packageListing;     // the store's chip packages
  std::function<void()> dealsListing;       // the store's deals
  std::function<void()> dailyBonus;         // claim the daily bonus
  std::function<void()> showRewardedVideo;  // play a rewarded video for chips
  std::function<void()> loadRewardedVideo;  // ask the ad service for the next video
};

}  // namespace kp
