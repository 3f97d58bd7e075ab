#pragma once
// The one controller of the slots scene: the stake and spin-count buttons, one spin or an
// automatic series through "getSlots", the reels turned to the cards the server drew, and the
// result. The server draws, debits and credits; the controller shows what it answers and never
// computes a win. A component of the slots scene's root: the scene builder sets its view
// fields, the scene's end ends its tweens, timed calls and the request in flight.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/Http.h"
#include "platform/scene/Component.h"

namespace kp {

class Animator;
class Button;
class GameContext;
class Image;
class Label;
class ViewElement;

// What one spin came to, for whoever watches the scene (the headless player, tests).
struct SlotsSpinOutcome {
  bool answered = false;  // false: the request failed, or the answer was refused or broken
  bool won = false;
  std::vector<std::string> cards;
  std::int64_t winAmount = 0;
  std::int64_t chips = 0;  // the server's total after the spin
  std::string rank;
  std::string why;  // when not answered
};

class SlotsManager : public Component {
 public:
  static constexpr std::int64_t kMinimumStake = 1'000'000;
  static constexpr std::int32_t kMostSpins = 50;
  static constexpr float kReelTurn = 13.f;
  static constexpr const char* kNeutralStrip = "reel:back";

  explicit SlotsManager(GameContext& context);

  // The reel position of a rank word ("ace" 0.923 .. "king" 11.999); 0 for any other word.
  static float RankPosition(std::string_view rank);
  // The strip of a suit word ("reel:heart"); empty for any other word.
  static std::string SuitStrip(std::string_view suit);

  std::int32_t numberOfSpins = 10;
  std::int64_t betAmount = kMinimumStake;
  bool isPlayingAutoBet = false;
  float card1Offset = 0, card2Offset = 0, card3Offset = 0;
  float gameIndex = 0;

  // The reel surfaces: each image's sprite is its strip, its vertical texture offset the card.
  Image* slot1 = nullptr;
  Image* slot2 = nullptr;
  Image* slot3 = nullptr;

  Label* chipsText = nullptr;
  Label* numberOfSpinsText = nullptr;
  Label* betAmountText = nullptr;
  Label* pairText = nullptr;
  Label* colorText = nullptr;
  Label* seqText = nullptr;
  Label* pureSeqText = nullptr;
  Label* trailText = nullptr;
  Animator* slideAnim = nullptr;
  Button* spinDecreaseButton = nullptr;
  Button* spinIncreaseButton = nullptr;
  Button* betAmountDecreaseButton = nullptr;
  Button* betAmountIncreaseButton = nullptr;
  Button* maxButton = nullptr;
  Button* spinButton = nullptr;
  Label* spinButtonImage = nullptr;  // the spin button's face: spinImage, or stopImage in a series
  std::string spinImage = "SPIN";
  std::string stopImage = "STOP";
  Button* autoSpinButton = nullptr;
  Button* menuButton = nullptr;
  Label* winnerText = nullptr;
  Label* winningTextPro = nullptr;
  std::vector<ViewElement*> winningParticle;

  // After every spin has finished (or failed), once the buttons are set for the next.
  std::function<void(const SlotsSpinOutcome&)> onSpinFinished;

  // The scene's start: overlay hidden, reels on the ace, values, pay table.
  void StartScene();
  void AssignValues();
  void PlaySlots();
  void IncreaseSpin();
  void DecreaseSpin();
  void IncreaseChips();
  void DecreaseChips();
  void MaxCall();
  void SpinSlots();
  void AutoSpin();
  void AutoSpinSlots();
  void SlideInfo();
  void OpenMainMenu();
  void DisableAllButtons();
  void EnableAllButtons();

  void OnDestroy() override;

 private:
  struct Spin {
    bool won = false;
    std::array<float, 3> positions{};
    std::array<std::string, 3> strips;
    std::int64_t chips = 0;
    std::int64_t winAmount = 0;
    std::string rank;
    std::vector<std::string> cards;
  };

  std::array<Image*, 3> Reels() const { return {slot1, slot2, slot3}; }
  std::int64_t Chips() const;
  void ShowStake();
  void ShowSpins();
  void SendSpin();
  void OnAnswer(const std::string& json);
  void OnFailure(const std::string& why);
  static std::optional<Spin> ReadSpin(const std::string& json, std::string& why,
                                      std::string& toast);
  void TurnReels(const Spin& spin);
  void FinishSpin(const Spin& spin);
  void EndBrokenSpin(const std::string& why, const std::string& message);
  void Report(SlotsSpinOutcome outcome);
  void PlayRollSound();

  GameContext& context_;
  std::optional<HttpRequestId> inFlight_;
};

}  // namespace kp
