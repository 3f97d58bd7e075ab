#pragma once
// The menu's bonuses: the daily bonus every 4 hours with its countdown on the bonus button and
// the chest that throws chips (TapToOpenBonus), the reminder through the push service after a
// claim, and the rewarded video whose reward is asked for only when the video ran to its end.
// The server decides every amount and whether a claim is allowed; the panel shows its answer
// and adds it to the global state's totals.
//
// A component of an element of the scene that shows it (Build makes a self-contained one: the
// button, the watch-video button, the result popups and the chest); it subscribes to the ad
// service while shown and unsubscribes when hidden, so a video that ends in another scene
// gives no reward. Its requests end with it.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Vec.h"
#include "platform/http/Http.h"
#include "platform/scene/Component.h"
#include "platform/services/RewardedAds.h"

namespace kp {

class Button;
class GameContext;
class Label;
class ViewElement;

// The chest of the daily-bonus popup: its collect button throws ten chips along the waypoints,
// one every 0.1 s, each shaking the pile where it lands, then hides the chest. Once per visit.
class TapToOpenBonus : public Component {
 public:
  static constexpr int kChips = 10;
  static constexpr float kStep = 0.1f;

  explicit TapToOpenBonus(GameContext& context) : context_(context) {}

  ViewElement* bonusGO = nullptr;
  ViewElement* chipsPrefabGO = nullptr;
  ViewElement* chipsPos = nullptr;
  ViewElement* mainchipsPos = nullptr;
  std::vector<ViewElement*> waypoints;
  std::vector<Vec3> waypointsVector;
  Label* chipsText = nullptr;
  Label* forceText = nullptr;
  int chipCounter = 0;

  // The chest's start: the waypoints' world positions are taken once.
  void TakeWaypoints();
  void CollectButtonOnCLick();

 private:
  void ThrowChip();

  GameContext& context_;
};

class BonusPanel : public Component {
 public:
  static constexpr float kInterval = 14400.f;

  explicit BonusPanel(GameContext& context);

  // A bonus corner on `parent`: the bonus button, the watch-video button, both result popups
  // and the chest, wired to a new panel, which it returns.
  static BonusPanel& Build(ViewElement& parent, GameContext& context);

  Label* bonusTimerText = nullptr;
  Button* bonusTimerButton = nullptr;
  Button* watchVideoButton = nullptr;
  Label* rewardText = nullptr;
  Label* forceSideShowText = nullptr;
  Label* videoChipsReward = nullptr;
  Label* videoForceReward = nullptr;
  ViewElement* bonusOpenGO = nullptr;
  ViewElement* videoSeenGO = nullptr;
  TapToOpenBonus* tapToOpenBonus = nullptr;
  float bonusTimer = 0;
  bool startBonusTimer = false;

  // After a bonus was added to the totals (the menu refreshes its profile labels).
  std::function<void(std::int64_t chips, std::int64_t forceSideShows)> onTotalsChanged;
  // The wall clock for the reminder's send time; tests set their own.
  std::function<std::time_t()> now = [] { return std::time(nullptr); };

  // The countdown from the global state's remaining time (the marker 14400 means none).
  void StartCountdown();
  void DailyBonus();
  void SetLocalNotification();
  void RequestRewardedVideo();
  void ShowRewardedVideo();
  void RewardedAdCompletedHandler(const std::string& network, const std::string& location);
  void RewardedAdSkippedHandler(const std::string& network, const std::string& location);
  void VideoReward();
  void UpdateProfileSection(const std::string& reward, const std::string& forceSideShow);
  void UpdateProfileSectionWithAdBonus(const std::string& reward, const std::string& forceSideShow);

  // "{hours}h:{minutes}m:{seconds}s", two digits each, hours within the day.
  static std::string Countdown(float seconds);
  // The moment 14400 s after `claimedAt`, in UTC: "Friday, 18 December 2026 06:52:31".
  static std::string SendAfter(std::time_t claimedAt);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Tick();
  void OnDailyAnswer(const std::string& json);
  void OnVideoAnswer(const std::string& json);
  void AddToTotals(const std::string& reward, const std::string& forceSideShow);
  void Open(ViewElement* popup);

  GameContext& context_;
  std::vector<HttpRequestId> requests_;
  RewardedAds::Subscription adSubscription_ = 0;
};

}  // namespace kp
