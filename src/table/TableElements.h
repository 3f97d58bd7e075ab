#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Subscription.h"
#include "platform/scene/Component.h"

namespace kp {

class Animator;
class Button;
class CanvasGroup;
class Cards;
class GameContext;
class Image;
class InputField;
class Label;
class Slider;
class Toggle;
class ViewElement;

// The table's own state (type, limits, pot, the local player's bet amount) and its controls:
// the action bars, the bet amount buttons, the pot, the side-show answer panel and the variation
// chooser with their countdowns, and the leave, chat, settings, information, emoji and gift
// panels. One per table scene: a component of the scene's controls element (made by
// TableSceneBuilder), so it dies with the scene; the view pointers point into that tree.
//
// A button's input trigger (`chaalButtonEvent`, ...) is the canvas group on the button's
// element: a trigger that is off blocks the button's input even while it looks usable.
// Panels open and close through their Animator flag "isopen".
class TableElements : public Component {
public:
    explicit TableElements(GameContext& context);

    // --- table state
    std::string tableType;
    std::string variationType;  // the variation the table plays ("AK47"...); empty for none
    bool localDealtIn = false;  // the local player was dealt into the running game
    std::int64_t maxChaalLimit = 0;
    std::int64_t maxTableLimit = 0;
    std::string maxNumberOfBlind;
    bool isGamePlaying = false;
    std::int64_t totalAmountOnTable = 0;
    std::string privateTableCode;
    std::int64_t forceDeduct = 0;
    std::int64_t amount = 1;
    std::int64_t tempAmount = 1;
    std::int64_t amountMultiplier = 1;
    bool isSideShowSliderOn = false;
    bool isVariation = false;
    bool isColorChanging = false;
    Color packColor = Color::FromBytes(90, 90, 90);
    Color playColor = Color::White();
    Color variationSliderNormalColor = Color::FromBytes(80, 220, 100);
    Color variationSliderHighlitedColor = Color::FromBytes(235, 60, 50);
    Cards* _cards = nullptr;
    std::string defaultSprite = "avatar:default";

    // --- table information
    ViewElement* tableInfoGO = nullptr;
    Label* bootAmountText = nullptr;
    Label* bootAmountText_Info = nullptr;
    Label* maxChaalText = nullptr;
    Label* maxChaalText_Info = nullptr;
    Label* maxPotLimitText = nullptr;
    Label* maxPotLimitText_Info = nullptr;
    Label* maxNumberOfBlindText = nullptr;
    Label* forceDeductText = nullptr;
    Label* forceSideShowCountText = nullptr;
    ViewElement* privateTableCodeGO = nullptr;
    Label* privateTableCodeText = nullptr;
    ViewElement* variationTableCodeGO = nullptr;
    Label* variationTableCodeText = nullptr;
    Label* messageText = nullptr;
    Label* tableMessageText = nullptr;
    ViewElement* mainTableInfoPanel = nullptr;
    std::array<ViewElement*, 3> tableInfoPanels{};

    // --- pot
    ViewElement* totalAmountOnTableGO = nullptr;
    Label* totalAmountOnTableText = nullptr;
    Animator* chipsBounceAnim = nullptr;
    ViewElement* tableTotalAmountGO = nullptr;
    ViewElement* cardDistributePos = nullptr;

    // --- the local player's action bar
    ViewElement* chaalMenuGO = nullptr;
    Button* chaalButton = nullptr;
    Button* showButton = nullptr;
    Button* forcesideshowButton = nullptr;
    Button* packButton = nullptr;
    CanvasGroup* chaalButtonEvent = nullptr;
    CanvasGroup* showButtonEvent = nullptr;
    CanvasGroup* forcesideshowButtonEvent = nullptr;
    CanvasGroup* packButtonEvent = nullptr;
    Label* chaalButtonText = nullptr;
    Label* chaalAmountText = nullptr;
    Label* amountText = nullptr;
    Button* increaseButton = nullptr;
    Button* decreaseButton = nullptr;

    // --- pre-selection bar, shown while waiting
    ViewElement* chaalNONMenuGO = nullptr;
    Toggle* chaalButtonToggle = nullptr;
    Toggle* packButtonToggle = nullptr;
    Toggle* showButtonToggle = nullptr;
    Label* chaalToggleText = nullptr;
    Label* chaalNONAmountText = nullptr;

    // --- waiting marks of the action buttons
    ViewElement* loadingBlindButton = nullptr;
    ViewElement* loadingShowButton = nullptr;
    ViewElement* loadingPackButton = nullptr;
    ViewElement* loadingForceButton = nullptr;
    ViewElement* loadingBlindParticle = nullptr;
    ViewElement* loadingShowParticle = nullptr;
    ViewElement* loadingPackParticle = nullptr;
    ViewElement* loadingForceParticle = nullptr;

    // --- side show
    ViewElement* sideShowPanelGO = nullptr;
    Label* acceptSideShowText = nullptr;
    Slider* sideShowSlider = nullptr;
    Button* acceptSideShowButton = nullptr;
    Button* declineSideShowButton = nullptr;
    ViewElement* userShowGO = nullptr;
    ViewElement* userSideShowGO = nullptr;
    ViewElement* userForceSideShowGO = nullptr;

    // --- panels
    ViewElement* leaveCanvas = nullptr;
    ViewElement* switchCanvas = nullptr;
    ViewElement* selectVariationCanvas = nullptr;
    Slider* variationSliderValue = nullptr;
    Image* variationSliderImage = nullptr;
    Label* valriationSliderText = nullptr;
    ViewElement* chatCanvas = nullptr;
    InputField* chatInputField = nullptr;
    ViewElement* emojiGO = nullptr;
    ViewElement* giftsGO = nullptr;
    Button* switchButton = nullptr;
    std::vector<ViewElement*> localGiftItems;
    std::vector<ViewElement*> nonLocalGiftItems;

    // The store's package list; set by whoever holds the store (the lobby's store panel).
    std::function<void()> openInApp;

    // --- set-up and reset
    // When the table scene starts: ResetTableElements, find the card atlas, close the leave
    // and chat panels, hide the waiting marks, and the switch button usable after 2 s.
    void Start();
    void ResetTableElements();
    void UserPackLocally();

    // --- action bars
    void MyTurn();
    void NotMyTurn();
    void NotMyTurnSS();
    void OpenSideShowPanel();
    void CloseSideShowPanel();

    // --- bet amount
    void IncreaseAmount();
    void DecreaseAmount();
    void ResetAmountMultiplier(std::int64_t amount);

    // --- pot
    void SetTotalAmountOnTable(std::int64_t amount);
    void GetTotalAmountOnTable(std::int64_t amount);

    // --- waiting marks
    void EnableLoadingButtons(bool buttonLoading, bool blindParticle, bool showParticle,
                              bool packParticle, bool forceParticle);
    void DisableLoadingButtons();

    // --- switch table button
    void OffSwitchButton();
    void OnSwitchButton(float delay);
    void InvokeSwitch();

    // --- panels
    void OpenLeaveCanvas();
    void CloseLeaveCanvas();
    // The question before a switch that gives up the player's chips in the pot.
    void OpenSwitchCanvas();
    bool HasSettingCanvas() const;
    void CloseSwitchCanvas();
    void OpenChatCanvas();
    void CloseChatCanvas();
    void CloseEmojiPopup();
    void CloseGiftPopup();
    void OpenSettingCanvas();
    void OpenInApp();
    void OpenSelectVariationCanvas();
    void CloseSelectVariationCanvas();
    void OpenTableInfoPanelCanvas();
    void CloseTableInfoPanelCanvas();
    void DisableEmojis();
    void SharePCode();

    // "limit", "variation_limit", "private" and "OLC" cap the chaal and the pot.
    bool IsLimitTable() const;

    // One frame of the side-show and variation countdowns.
    void Update();

    void Awake() override;

private:
    std::int64_t LocalChips() const;
    bool LocalIsBlind() const;
    void SetUsable(Button* button, CanvasGroup* trigger, bool usable);
    void DoubleAmount();
    void HalveAmount();
    void ShowAmount();
    void CountPot(std::int64_t amount, bool bounce);
    void SetPanelOpen(ViewElement* panel, bool open);
    void UpdateVariationCountdown(float dt);

    GameContext& context_;
    Subscription update_;
};

}  // namespace kp
