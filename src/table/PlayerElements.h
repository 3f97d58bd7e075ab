#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Subscription.h"
#include "platform/scene/Component.h"

namespace kp {

class Button;
class CanvasGroup;
class GameContext;
class Image;
class Label;
class NetworkManager;
class Slider;
class TableElements;
class TableEvent;
class ViewElement;
struct TableResponseDataResponse;

// One seat's record of what the server last said about its player, and the seat's view: panel,
// name, chips, pictures, badges, chat bubble, three cards, turn ring, stake, moving chips,
// colours, winner effects and the gift button. A component of the seat's element in the table
// scene's tree (made by TableSceneBuilder), so it lives and dies with the table scene; every
// view pointer below points into that same seat and is set by the builder.
//
// The operations taking (event, pos) read entry `pos` of the event's `response`; an index past
// the end, or a number or flag the server wrote wrongly, throws (std::out_of_range,
// WireValueError) so that the dispatcher ends the handling of that response only.
class PlayerElements : public Component {
public:
    explicit PlayerElements(GameContext& context);

    // When the table scene starts: links the table controls and the dispatcher, hides the chat
    // bubble and paints both timer images in normalColor.
    void Start(TableElements& tableElements, NetworkManager* dispatcher);

    // --- seat record: what the server last sent about the player, as text where it sends text
    TableElements* tElements = nullptr;
    NetworkManager* networkManager = nullptr;
    bool isLocalPlayer = false;
    std::string playerID;
    std::string chips;
    std::string previousChips;
    std::string forceSideShow;
    std::string position;
    std::string localPosition;
    std::string amount;
    bool sittingTable = false;
    bool isFacebook = false;
    bool isActive = false;
    bool isBlind = false;
    bool isDealer = false;
    bool playWinnerAnimation = true;
    float maxTimer = 0.f;
    float timer = 0.f;
    bool isTimerRunning = false;
    bool firstTimer = false;
    bool secondTimer = false;
    Color normalColor = Color::FromBytes(80, 220, 100);
    Color alertColor = Color::FromBytes(235, 60, 50);
    std::array<bool, 3> isVarCard{};

    // --- panel and identity
    ViewElement* playerPanelGO = nullptr;
    ViewElement* playerInviteGO = nullptr;
    Label* nameText = nullptr;
    Label* chipsText = nullptr;
    Image* profileImage = nullptr;
    Image* profileImageBlur = nullptr;
    ViewElement* dealerGO = nullptr;
    ViewElement* seenGO = nullptr;
    ViewElement* packGO = nullptr;
    ViewElement* forceSSGO = nullptr;
    ViewElement* selectingVariationGO = nullptr;
    ViewElement* chatHeadPanel = nullptr;
    Label* chatText = nullptr;

    // --- cards
    ViewElement* cardsGO = nullptr;
    std::array<ViewElement*, 3> cardMainPanel{};
    std::array<Image*, 3> localCardsImage{};
    std::array<ViewElement*, 3> jokerCardsGO{};
    ViewElement* cardMainPanel_1_FirstPos = nullptr;
    ViewElement* cardMainPanel_2_FirstPos = nullptr;
    ViewElement* cardMainPanel_3_FirstPos = nullptr;
    std::string defaultCardSprite = "card:back";
    ViewElement* viewCardButton = nullptr;

    // --- turn and effects
    Slider* timerSlider = nullptr;
    Image* timerColorSliderImage = nullptr;
    Image* timerHandleColorSliderImage = nullptr;
    Label* turnSecondsText = nullptr;
    Label* handNameText = nullptr;     // the local player's own hand, named once seen  // the whole seconds left of the running turn
    ViewElement* turnAnimationGO = nullptr;
    ViewElement* turnAmountGo = nullptr;
    Label* turnAmountText = nullptr;
    Label* turnTypeText = nullptr;
    ViewElement* glowImageGO = nullptr;
    CanvasGroup* chipsCanvasGroup = nullptr;
    Label* chipsMovementText = nullptr;
    ViewElement* bootAmountTransform = nullptr;
    ViewElement* winnerTextGO = nullptr;
    Label* winningCardText = nullptr;
    ViewElement* winGO = nullptr;
    ViewElement* winGO_Particles = nullptr;
    ViewElement* winnerTextImage = nullptr;
    ViewElement* acceptSideShowGO = nullptr;
    ViewElement* declineSideShowGO = nullptr;
    std::vector<Image*> blackStrip;
    std::vector<Image*> blackSprites;
    ViewElement* giftButton = nullptr;

    // --- details and cards
    void UpdateDetailsUI(const TableEvent& event, std::size_t pos, bool updateChipsText);
    // The local player's seen hand named on its seat (HandName).
    void NameOwnHand(const TableResponseDataResponse& entry);
    // One of the cached stock profile pictures by its index; false when it is not there.
    bool ShowStockPicture(const std::string& index);
    void AssignCards(const TableEvent& event, std::size_t pos, bool autoView,
                     bool playCardAnimation);
    // The same as AssignCards, 2 s later, on a copy of the event's text.
    void AssignCardsAfterDelay(const TableEvent& event, std::size_t pos, bool autoView,
                               bool playCardAnimation);
    void AutoViewCards();
    void ActivePlayers();
    void CardsDistribute();
    void DisplayChatHead(std::string_view message);
    void ResetChatHeads();
    void RemovePlayer(bool isFirstTime);
    void ResetPlayer();

    // --- turn timer, bets, colours, winner effects, gifts
    void ResetPlayerTimer();
    void AssignTurnAmount(const TableEvent& event, std::size_t pos, bool rejoin, bool preAmount);
    void MoveChips(ViewElement& firstPos, ViewElement& lastPos, std::int64_t totalAmount,
                   std::int64_t amount);
    void PackColor();
    void ResetColor();
    void Winner_Card(const TableEvent& event, std::size_t pos);
    // The banner of the winner: grows and turns upright over 1 s, shrinks 0.5 s after that.
    void PlayWinnerBanner();
    void EnablePlayerGlow();
    void DisablePlayerGlow();
    void OpenItemsWindow();
    void DisableAndEnableGiftIcon();
    void EnableGiftButton();

    // One frame of the turn timer (run by the engine's update phase while the seat lives).
    void Update();

    void Awake() override;

    GameContext& Context() const { return context_; }

private:
    void TakeIdentity(const TableEvent& event, std::size_t pos);
    void TakeLocalLimits(const TableEvent& event, std::size_t pos);
    void TakeChips(const TableEvent& event, std::size_t pos, bool updateChipsText);
    void TakeStake(const TableEvent& event, std::size_t pos);
    void TakeFlags(const TableEvent& event, std::size_t pos);
    void TakeProfilePicture(const TableEvent& event, std::size_t pos);
    void ShowDefaultPicture(const std::string& sprite);
    void RequestSocialPicture();
    void TurnCards(bool playCardAnimation);
    void RevealJokers();
    void ShowSecondsLeft(float seconds);
    void FitChatBubble(std::string_view message);
    void StartFirstWarning();
    void StartSecondWarning();

    GameContext& context_;
    Subscription update_;
};

}  // namespace kp
