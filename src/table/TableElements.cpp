/*
 * Runs the controls shared by the whole table: the action bars, the stake being chosen, the pot,
 * the waiting marks, the panels and two countdowns. Seat operations choose which bar is visible;
 * MyTurn also sets the stake back to amount, and the raise buttons then change tempAmount until
 * the turn ends. Chips and blindness are read from the game manager at each use, so it must exist
 * and be current before MyTurn. Update, registered in Awake, advances both sliders every frame
 * according to isSideShowSliderOn and isVariation.
 */
#include "table/TableElements.h"

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <limits>
#include <string>

#include "backend/DeploymentSettings.h"
#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/Image.h"
#include "platform/scene/InputField.h"
#include "platform/scene/Label.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ViewElement.h"
#include "platform/services/Services.h"
#include "platform/tween/Tweens.h"
#include "table/Cards.h"
#include "format/NumberFormat.h"

namespace kp {
namespace {

void Show(ViewElement* element, bool shown) {
    if (element) element->SetActive(shown);
}

void SetInteractable(Button* button, bool usable) {
    if (button) button->interactable = usable;
}

// Twice a stake, held at the largest amount rather than wrapping round.
std::int64_t Twice(std::int64_t x) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // Compared before multiplying, since signed overflow is undefined. Half of the maximum is
    // rounded down, so doubling a value equal to it still fits.
    if (x > kMax / 2) return kMax;
    if (x < std::numeric_limits<std::int64_t>::min() / 2) return std::numeric_limits<std::int64_t>::min();
    return 2 * x;
}

// "00.00": at least two whole digits and two decimals.
// Whole seconds, counted up as a clock does: "10" until a full second has gone, "0" at the end.
std::string CountdownText(float seconds) {
    // Rounding up turns 2.1 s into "3" and exactly 2 s into "2"; the clamp keeps a slightly
    // negative rest from reaching the text.
    return std::to_string(static_cast<int>(std::ceil(std::max(seconds, 0.f))));
}

}  // namespace

TableElements::TableElements(GameContext& context) : context_(context) {}

void TableElements::Awake() {
    update_ = GetEngine().AddUpdate([this] { Update(); });
}

// Decides whether a raise is bounded by the table's limits and by one doubling a turn. The names
// must match exactly; any other type, an empty one included, counts as having no limit.
bool TableElements::IsLimitTable() const {
    return tableType == "limit" || tableType == "variation_limit" || tableType == "private" ||
           tableType == "OLC";
}

std::int64_t TableElements::LocalChips() const { return context_.gameManager->localPlayerChips; }

bool TableElements::LocalIsBlind() const { return context_.gameManager->isBlind; }

// Switches a button together with the canvas group that takes its touches. With blocksRaycasts
// off, a disabled trigger lets touches through instead of swallowing them. Either pointer may be
// null.
void TableElements::SetUsable(Button* button, CanvasGroup* trigger, bool usable) {
    SetInteractable(button, usable);
    if (trigger) {
        trigger->interactable = usable;
        trigger->blocksRaycasts = usable;
    }
}

// ---------------------------------------------------------------- set-up and reset

void TableElements::Start() {
    ResetTableElements();
    _cards = Owner().Root().GetComponentInChildren<Cards>(true);
    CloseLeaveCanvas();
    CloseChatCanvas();
    DisableLoadingButtons();
    // The switch button is unusable for the first 2 s of the table, until the timed call enables
    // it.
    OffSwitchButton();
    OnSwitchButton(2.f);
}

// Brings the table back to its look between games. It runs at the start and again from each seat's
// GameFinished, so every step sets a fixed state and does not depend on what the last run left.
// The chosen stake is not touched here; MyTurn resets that.
void TableElements::ResetTableElements() {
    isGamePlaying = false;
    localDealtIn = false;
    Show(totalAmountOnTableGO, false);
    Show(tableInfoGO, true);
    totalAmountOnTable = 0;
    if (totalAmountOnTableText) totalAmountOnTableText->text.clear();

    for (Toggle* toggle : {chaalButtonToggle, packButtonToggle, showButtonToggle}) {
        if (toggle && toggle->IsOn()) toggle->SetIsOn(false);
    }

    Show(variationTableCodeGO, false);
    if (privateTableCodeText) {
        privateTableCodeText->alignment = TextAlign::MiddleCenter;
        // A private table keeps its code on show from game to game; on other tables a leftover
        // code is cleared.
        if (tableType != "private") privateTableCodeText->text.clear();
    }

    ViewElement& root = Owner().Root();
    // The pot copy and side-show marks are destroyed, whereas the force side-show element is only
    // hidden and so stays in the tree for reuse.
    if (ViewElement* potCopy = root.FindWithTag("TAmount")) potCopy->Destroy();
    for (ViewElement* mark : root.FindAllWithTag("SideShowTag")) mark->Destroy();
    CloseSelectVariationCanvas();
    if (ViewElement* force = root.FindWithTag("ForceSideShowTag")) force->SetActive(false);
    Show(userShowGO, false);

    if (chaalButtonText) context_.gameManager->LanguageConverter(*chaalButtonText, "Bla''šN@", "Blind");
    if (chaalToggleText) context_.gameManager->LanguageConverter(*chaalToggleText, "Bla''šN@", "Blind");

    Show(chaalMenuGO, false);
    Show(chaalNONMenuGO, false);
    Show(sideShowPanelGO, false);
    isSideShowSliderOn = false;

    DisableLoadingButtons();
    if (tableMessageText) tableMessageText->text.clear();
    UserPackLocally();
}

// Hides both action bars, unlike NotMyTurn, which leaves the waiting bar on show. The table
// information takes their place.
void TableElements::UserPackLocally() {
    Show(chaalMenuGO, false);
    Show(chaalNONMenuGO, false);
    Show(sideShowPanelGO, false);
    Show(tableInfoGO, true);
}

// ---------------------------------------------------------------- action bars

void TableElements::MyTurn() {
    const std::int64_t chips = LocalChips();
    // A raise needs chips for the doubled stake: with amount 100, a player holding 150 can bet but
    // not raise.
    bool canRaise = chips >= Twice(amount);
    if (canRaise && IsLimitTable()) {
        // A blind player's doubled stake must stay below the limit, a seen player's undoubled one.
        // With amount 100 and a limit of 200, the blind player cannot raise, since 200 is not
        // below 200, but the seen player can.
        canRaise = LocalIsBlind() ? Twice(amount) < maxChaalLimit : amount < maxChaalLimit;
    }
    SetInteractable(increaseButton, canRaise);
    // The turn opens at the lowest stake, so there is nothing to step back from yet.
    SetInteractable(decreaseButton, false);
    // A raise chosen in the last turn is no part of this one.
    amountMultiplier = 1;
    tempAmount = amount;
    ShowAmount();

    // A player who cannot cover the plain stake loses the bet, show and force side-show buttons;
    // the pack button is not touched.
    if (chips < amount) {
        SetUsable(chaalButton, chaalButtonEvent, false);
        SetUsable(showButton, showButtonEvent, false);
        SetUsable(forcesideshowButton, forcesideshowButtonEvent, false);
    } else {
        SetUsable(chaalButton, chaalButtonEvent, true);
        SetUsable(showButton, showButtonEvent, true);
        // Chips alone are not enough here: the player's force side-show balance must also cover
        // forceDeduct.
        SetUsable(forcesideshowButton, forcesideshowButtonEvent,
                  context_.gameManager->localPlayerForceSideshow >= forceDeduct);
    }

    Show(chaalMenuGO, true);
    Show(chaalNONMenuGO, false);
    Show(tableInfoGO, false);
    Show(sideShowPanelGO, false);
}

void TableElements::NotMyTurn() {
    NotMyTurnSS();
    Show(sideShowPanelGO, false);
}

// Swaps the action bar for the waiting bar without touching the side-show panel, which lets
// OpenSideShowPanel and a waiting seat keep it visible.
void TableElements::NotMyTurnSS() {
    Show(chaalMenuGO, false);
    Show(chaalNONMenuGO, true);
    Show(tableInfoGO, false);
}

void TableElements::OpenSideShowPanel() {
    NotMyTurnSS();
    Show(sideShowPanelGO, true);
}

void TableElements::CloseSideShowPanel() {
    NotMyTurn();
    // With the flag down, the next Update puts the side-show slider back to 0, so the next request
    // counts from the beginning.
    isSideShowSliderOn = false;
}

// ---------------------------------------------------------------- bet amount

void TableElements::IncreaseAmount() {
    context_.PlaySound("click");
    const std::int64_t chips = LocalChips();
    // Tests the plain stake, not the chosen one; the chosen stake is checked after the doubling,
    // at the end.
    if (chips < Twice(amount)) {
        SetInteractable(increaseButton, false);
        return;
    }
    if (IsLimitTable()) {
        const bool belowPotLimit =
            LocalIsBlind() ? amount < maxTableLimit / 2 : amount < maxTableLimit;
        if (belowPotLimit) DoubleAmount();
        // A limit table allows one raise a turn, so the button goes off after a single press and
        // only DecreaseAmount turns it on again.
        SetInteractable(increaseButton, false);
    } else {
        DoubleAmount();
    }
    if (amountMultiplier >= 2) SetInteractable(decreaseButton, true);
    // Switches the button off when the next doubling could not be paid. With 1000 chips and an
    // amount of 100, the stake goes 200, 400, 800 and stops there, since 1600 is out of reach.
    if (chips < Twice(tempAmount)) SetInteractable(increaseButton, false);
}

void TableElements::DecreaseAmount() {
    context_.PlaySound("click");
    // A multiplier of 1 means the plain stake, so the bet can never be stepped below amount.
    if (amountMultiplier > 1) {
        HalveAmount();
        SetInteractable(increaseButton, true);
        // One step down on a limit table is already the plain stake, because only one step up was
        // possible.
        if (IsLimitTable()) SetInteractable(decreaseButton, false);
    }
    if (amountMultiplier <= 1) SetInteractable(decreaseButton, false);
}

void TableElements::DoubleAmount() {
    // The multiplier counts steps, not the factor: three doublings of 100 give a stake of 800 and
    // a multiplier of 4. DoubleAmount and HalveAmount must change both values together.
    ++amountMultiplier;
    tempAmount = Twice(tempAmount);
    ShowAmount();
}

void TableElements::HalveAmount() {
    --amountMultiplier;
    tempAmount /= 2;
    ShowAmount();
}

// The middle number and the Chaal button both read what a press of the button bets.
void TableElements::ShowAmount() {
    const std::string text = NumberFormat::FormatNumberOnTable(tempAmount);
    if (amountText) amountText->text = text;
    if (chaalAmountText) chaalAmountText->text = text;
}

// Ignores its argument and leaves tempAmount and the shown figure alone; MyTurn sets those when
// the next turn starts.
void TableElements::ResetAmountMultiplier(std::int64_t /*amount*/) {
    amountMultiplier = 1;
    DisableLoadingButtons();
}

// ---------------------------------------------------------------- pot

void TableElements::SetTotalAmountOnTable(std::int64_t potAmount) { CountPot(potAmount, true); }

// Takes the pot without the bounce and returns nothing, despite the name. It also reveals the pot
// if it was hidden, but not for an empty pot.
void TableElements::GetTotalAmountOnTable(std::int64_t potAmount) {
    CountPot(potAmount, false);
    if (totalAmountOnTableGO && !totalAmountOnTableGO->ActiveSelf() && totalAmountOnTable > 0) {
        totalAmountOnTableGO->SetActive(true);
    }
}

void TableElements::CountPot(std::int64_t potAmount, bool bounce) {
    // The amount is the whole pot, not an addition, so receiving the same figure twice does not
    // count it twice.
    totalAmountOnTable = potAmount;
    GameManager& gm = *context_.gameManager;
    if (totalAmountOnTableText) {
        gm.CountChips(gm.tempTotalAmountOnTable, potAmount, *totalAmountOnTableText);
    }
    if (bounce && chipsBounceAnim) chipsBounceAnim->SetTrigger("bounce");
}

// ---------------------------------------------------------------- waiting marks

void TableElements::EnableLoadingButtons(bool buttonLoading, bool blindParticle,
                                         bool showParticle, bool packParticle,
                                         bool forceParticle) {
    // The first flag drives all four button marks together, while each particle effect has a flag
    // of its own.
    for (ViewElement* mark : {loadingBlindButton, loadingShowButton, loadingPackButton,
                              loadingForceButton}) {
        Show(mark, buttonLoading);
    }
    Show(loadingBlindParticle, blindParticle);
    Show(loadingShowParticle, showParticle);
    Show(loadingPackParticle, packParticle);
    Show(loadingForceParticle, forceParticle);
}

void TableElements::DisableLoadingButtons() {
    EnableLoadingButtons(false, false, false, false, false);
}

// ---------------------------------------------------------------- switch table button

void TableElements::OffSwitchButton() { SetInteractable(switchButton, false); }

void TableElements::OnSwitchButton(float delay) {
    // The delay is in seconds, and the call is scheduled on the owning element.
    Owner().Invoke("InvokeSwitch", delay, [this] { InvokeSwitch(); });
}

void TableElements::InvokeSwitch() { SetInteractable(switchButton, true); }

// ---------------------------------------------------------------- panels

void TableElements::SetPanelOpen(ViewElement* panel, bool open) {
    if (!panel) return;
    if (auto* animator = panel->GetComponent<Animator>()) animator->SetBool("isopen", open);
}

void TableElements::OpenLeaveCanvas() {
    context_.PlaySound("click");
    SetPanelOpen(leaveCanvas, true);
}

void TableElements::CloseLeaveCanvas() {
    context_.PlaySound("close-popup");
    SetPanelOpen(leaveCanvas, false);
}

void TableElements::OpenSwitchCanvas() {
    context_.PlaySound("click");
    SetPanelOpen(switchCanvas, true);
}

void TableElements::CloseSwitchCanvas() {
    context_.PlaySound("close-popup");
    SetPanelOpen(switchCanvas, false);
}

void TableElements::OpenChatCanvas() {
    context_.PlaySound("click");
    SetPanelOpen(chatCanvas, true);
}

void TableElements::CloseChatCanvas() {
    context_.PlaySound("close-popup");
    SetPanelOpen(chatCanvas, false);
}

void TableElements::CloseEmojiPopup() {
    context_.PlaySound("close-popup");
    SetPanelOpen(emojiGO, false);
}

void TableElements::CloseGiftPopup() {
    context_.PlaySound("close-popup");
    SetPanelOpen(giftsGO, false);
}

void TableElements::OpenSettingCanvas() { context_.gameManager->OpenSettingCanvas(); }

bool TableElements::HasSettingCanvas() const { return context_.gameManager->settingCanvas != nullptr; }

void TableElements::OpenInApp() {
    // The shop is opened through a callback, and with none set the press does nothing.
    if (openInApp) openInApp();
}

void TableElements::OpenSelectVariationCanvas() {
    context_.PlaySound("click");
    // Update takes frame time off this value, so the slider's maximum is the length of the choice
    // in seconds. Filling it here gives each opening the full time.
    if (variationSliderValue) variationSliderValue->SetValue(variationSliderValue->MaxValue());
    SetPanelOpen(selectVariationCanvas, true);
    // Starts the countdown and arms the end warning for it.
    isVariation = true;
    isColorChanging = true;
}

void TableElements::CloseSelectVariationCanvas() { SetPanelOpen(selectVariationCanvas, false); }

void TableElements::OpenTableInfoPanelCanvas() {
    context_.PlaySound("click");
    SetPanelOpen(mainTableInfoPanel, true);
    // Stays -1 for a type not listed below, which matches no index and hides every page.
    // "variation_limit", for example, shows page 0 and hides the others.
    int page = -1;
    if (tableType == "limit" || tableType == "nolimit" || tableType == "private") page = 1;
    if (tableType == "variation_limit" || tableType == "variation_nolimit") page = 0;
    if (tableType == "OLC") page = 2;
    for (int i = 0; i < static_cast<int>(tableInfoPanels.size()); ++i) {
        Show(tableInfoPanels[static_cast<std::size_t>(i)], i == page);
    }
}

void TableElements::CloseTableInfoPanelCanvas() {
    context_.PlaySound("close-popup");
    SetPanelOpen(mainTableInfoPanel, false);
}

void TableElements::DisableEmojis() {
    for (ViewElement* item : Owner().Root().FindAllWithTag("items_emojis")) item->Destroy();
}

void TableElements::SharePCode() {
    ShareSheet* share = context_.services.share.get();
    // Without a share service on the device the press has no effect.
    if (!share) return;
    share->Share("Kesmarilo Private Table Code",
                 "Waiting for you to join my table on Kesmarilo, #1 card game. Use this code : " +
                     privateTableCode +
                     " to join me or click here to download the game " +
                     context_.deployment.shortDownloadLink,
                 {});
}

// ---------------------------------------------------------------- countdowns

void TableElements::Update() {
    const float dt = GetEngine().DeltaTime();
    if (sideShowSlider) {
        // Counts up in seconds while a side show waits for its answer and is held at 0 the rest of
        // the time.
        sideShowSlider->SetValue(isSideShowSliderOn ? sideShowSlider->Value() + dt : 0.f);
    }
    if (isVariation) UpdateVariationCountdown(dt);
}

void TableElements::UpdateVariationCountdown(float dt) {
    if (!variationSliderValue) return;
    variationSliderValue->SetValue(variationSliderValue->Value() - dt);
    const float left = variationSliderValue->Value();
    if (valriationSliderText) valriationSliderText->text = CountdownText(left);
    // Despite its name, isColorChanging is true while the warning has yet to start. It drops once
    // the colour tween begins, so the last 3 s do not add a new endless tween every frame.
    if (left <= 3.f && isColorChanging) {
        if (variationSliderImage) {
            Tweens::Color(*variationSliderImage, variationSliderHighlitedColor, 0.4f)
                .SetLoops(-1, LoopType::Restart)
                .SetEase(Ease::OutBack);
        }
        isColorChanging = false;
    } else if (left > 3.f && variationSliderImage) {
        variationSliderImage->color = variationSliderNormalColor;
        // The warning loops forever, so it has to be killed once the time is above 3 s again, as
        // after a reopening; otherwise it would keep painting over the normal colour.
        Tweens::Kill(*variationSliderImage);
    }
    // At zero the countdown stops itself and the warning is armed again for the next one. The
    // colour loop is not ended here but by the branch above, once a new countdown has more than 3
    // s left.
    if (left <= 0.f) {
        isColorChanging = true;
        isVariation = false;
    }
}

}  // namespace kp
