/*
 * Keeps one seat's record and drives what the table shows for it: identity, chips, cards, turn
 * ring, chat bubble, bets and winner effects. Table events arrive with a seat position, and a
 * field missing from an event leaves the stored value as it was. Start must run before the first
 * details update, since it supplies the tElements that the local player's values are written to.
 * Update runs from an engine callback and advances the ring only while isTimerRunning is set.
 * ResetPlayer clears the signs of a played hand, while RemovePlayer also wipes who sits there.
 */
#include "table/PlayerElements.h"
#include "table/HandName.h"

#include <algorithm>

#include <cmath>

#include <memory>
#include <stdexcept>
#include <utility>

#include "backend/GameContext.h"
#include "backend/GameManager.h"
#include "backend/URL.h"
#include "platform/core/Engine.h"
#include "platform/scene/Animator.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/Picture.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/Slider.h"
#include "platform/scene/ViewElement.h"
#include "platform/services/Services.h"
#include "platform/tween/Tweens.h"
#include "table/Cards.h"
#include "table/TableElements.h"
#include "table/TableEvent.h"
#include "table/WireText.h"
#include "format/NumberFormat.h"

namespace kp {
namespace {

constexpr float kCardTurnSeconds = 1.f;
constexpr float kCardTurnOvershoot = 2.f;
// A half turn about the vertical axis shows a card's front. ResetPlayer puts cards back to
// kUpright, so for a card that pose means face down.
constexpr Vec3 kFaceUp{0.f, 180.f, 0.f};
constexpr Vec3 kUpright{0.f, 0.f, 0.f};
constexpr Vec3 kUpsideDown{0.f, 0.f, 180.f};

void Show(ViewElement* element, bool shown) {
    if (element) element->SetActive(shown);
}

void ShowSprite(Image* image, const std::string& sprite) {
    if (!image) return;
    // An image can hold a loaded picture as well as a sprite. The picture is dropped first so that
    // an earlier player's photo does not stay with the new sprite.
    image->picture.reset();
    image->sprite = sprite;
}

void SetText(Label* label, std::string text) {
    if (label) label->text = std::move(text);
}

void Paint(Image* image, Color color) {
    if (image) image->color = color;
}

Tween TurnFaceUp(ViewElement& card) {
    return Tweens::Rotate(card, kFaceUp, kCardTurnSeconds)
        .SetEase(Ease::InOutBack, kCardTurnOvershoot);
}

enum class CardTurn { Pop, JokerReveal, None };

// A type not listed here, including the empty string used while tElements is null, gives None, and
// TurnCards then leaves the cards as they lie.
CardTurn CardTurnFor(const std::string& tableType) {
    if (tableType == "limit" || tableType == "nolimit" || tableType == "private" ||
        tableType == "OLC") {
        return CardTurn::Pop;
    }
    if (tableType == "variation_limit" || tableType == "variation_nolimit") {
        return CardTurn::JokerReveal;
    }
    return CardTurn::None;
}

}  // namespace

PlayerElements::PlayerElements(GameContext& context) : context_(context) {}

void PlayerElements::Awake() {
    update_ = GetEngine().AddUpdate([this] { Update(); });
}

void PlayerElements::Start(TableElements& tableElements, NetworkManager* dispatcher) {
    tElements = &tableElements;
    networkManager = dispatcher;
    Show(chatHeadPanel, false);
    Paint(timerColorSliderImage, normalColor);
    Paint(timerHandleColorSliderImage, normalColor);
}

// ---------------------------------------------------------------- details

void PlayerElements::UpdateDetailsUI(const TableEvent& event, std::size_t pos,
                                     bool updateChipsText) {
    event.Entry(pos);
    // Identity goes first because the later steps ask isLocalPlayer whether to update the player's
    // own controls as well. On the event that seats the local player, the flag must already be set
    // when they run.
    TakeIdentity(event, pos);
    TakeLocalLimits(event, pos);
    TakeChips(event, pos, updateChipsText);
    TakeStake(event, pos);
    TakeFlags(event, pos);
}

void PlayerElements::TakeIdentity(const TableEvent& event, std::size_t pos) {
    const auto& entry = event.Entry(pos);
    if (event.Has(pos, "playerId")) {
        playerID = entry.playerId;
        // The flag is only raised here and RemovePlayer lowers it, so later events without a
        // playerId keep treating the seat as the local one.
        if (playerID == context_.gameManager->localPlayerID) isLocalPlayer = true;
    }
}

void PlayerElements::TakeLocalLimits(const TableEvent& event, std::size_t pos) {
    const auto& entry = event.Entry(pos);
    GameManager& gm = *context_.gameManager;
    if (event.Has(pos, "maxBlind") && isLocalPlayer) {
        tElements->maxNumberOfBlind = entry.maxBlind;
        SetText(tElements->maxNumberOfBlindText, entry.maxBlind);
    }
    if (event.Has(pos, "forceDeduct") && isLocalPlayer) {
        const std::int64_t deduct = WireInt64(entry.forceDeduct, "forceDeduct");
        tElements->forceDeduct = deduct;
        gm.forceDeduct = deduct;
        SetText(tElements->forceDeductText, std::to_string(deduct));
    }
    if (event.Has(pos, "maxTimer")) {
        maxTimer = WireFloat(entry.maxTimer, "maxTimer");
        // The ring is otherwise sized only by ResetPlayer, which the scene start runs before any
        // turn length is known: the first game would show a ring stuck at zero, with no warning.
        if (timerSlider) timerSlider->SetMaxValue(maxTimer);
    }
    if (event.Has(pos, "variation")) {
        const bool choosing = entry.variation == "1";
        // The local player gets the selection canvas when the value is "1". In the other cases the
        // seat's own marker is used, shown for "1" and hidden for other values.
        if (choosing && isLocalPlayer) {
            Show(tElements->selectVariationCanvas, true);
        } else {
            Show(selectingVariationGO, choosing);
        }
    }
}

void PlayerElements::TakeChips(const TableEvent& event, std::size_t pos, bool updateChipsText) {
    const auto& entry = event.Entry(pos);
    GameManager& gm = *context_.gameManager;
    if (event.Has(pos, "chips")) {
        chips = entry.chips;
        if (isLocalPlayer) gm.localPlayerChips = WireInt64(chips, "chips");
        // When this is false the new balance is stored, but the label and previousChips keep the
        // old one, so what the seat shows can lag behind what it holds.
        if (updateChipsText) {
            const std::int64_t value = WireInt64(chips, "chips");
            previousChips = chips;
            SetText(chipsText, NumberFormat::FormatNumber(value));
        }
    }
    if (event.Has(pos, "forcesideshow")) {
        forceSideShow = entry.forcesideshow;
        if (isLocalPlayer) {
            const std::int64_t count = WireInt64(forceSideShow, "forcesideshow");
            SetText(tElements->forceSideShowCountText, NumberFormat::FormatNumber(count));
            gm.localPlayerForceSideshow = count;
        }
    }
    if (event.Has(pos, "position")) position = entry.position;
    if (event.Has(pos, "sittingTable")) sittingTable = WireBool(entry.sittingTable, "sittingTable");
}

void PlayerElements::TakeStake(const TableEvent& event, std::size_t pos) {
    const auto& entry = event.Entry(pos);
    if (!event.Has(pos, "amount")) return;
    amount = entry.amount;
    // For other seats the raw text is enough. For the local player the stake also feeds both chaal
    // labels, and tempAmount starts out equal to amount.
    if (!isLocalPlayer) return;
    const std::int64_t stake = WireInt64(amount, "amount");
    tElements->amount = stake;
    tElements->tempAmount = stake;
    SetText(tElements->chaalAmountText, NumberFormat::FormatNumberOnTable(stake));
    SetText(tElements->chaalNONAmountText, NumberFormat::FormatNumberOnTable(stake));
}

void PlayerElements::TakeFlags(const TableEvent& event, std::size_t pos) {
    const auto& entry = event.Entry(pos);
    // Must come before the name below: it sets isFacebook, which TrimNameForOthers receives. In
    // the other order a new player's name would be trimmed by the previous account type.
    if (event.Has(pos, "facebook")) TakeProfilePicture(event, pos);
    if (event.Has(pos, "isActive")) isActive = WireBool(entry.isActive, "isActive");
    if (event.Has(pos, "isBlind")) {
        isBlind = WireBool(entry.isBlind, "isBlind");
        if (isLocalPlayer) context_.gameManager->isBlind = isBlind;
    }
    if (event.Has(pos, "dealer")) {
        isDealer = entry.dealer == "1";
        Show(dealerGO, isDealer);
    }
    if (event.Has(pos, "name")) {
        SetText(nameText, URL::TrimNameForOthers(entry.name, isFacebook, entry.tempname));
    }
}

void PlayerElements::TakeProfilePicture(const TableEvent& event, std::size_t pos) {
    const auto& entry = event.Entry(pos);
    // The settings panel's default picture is the table's own here: both are the build's
    // "avatar:default".
    const std::string& fallback = tElements->defaultSprite;
    // For a social account, profile "-1" means the picture is fetched by playerID, another value
    // is handed to the image loader, and a missing profile gives the default. For a guest "-1"
    // means the default picture.
    isFacebook = entry.facebook == "1";
    if (!isFacebook) {
        // A guest (or a bot) may name one of the stock pictures; the silhouette otherwise.
        if (!event.Has(pos, "profile") || entry.profile == "-1" || !ShowStockPicture(entry.profile))
            ShowDefaultPicture(fallback);
    } else if (event.Has(pos, "profile") && entry.profile == "-1") {
        RequestSocialPicture();
    } else if (event.Has(pos, "profile")) {
        if (profileImage) context_.gameManager->LoadImagesCO(*profileImage, entry.profile);
        if (profileImageBlur) context_.gameManager->LoadImagesCO(*profileImageBlur, entry.profile);
    } else {
        ShowDefaultPicture(fallback);
    }
}

bool PlayerElements::ShowStockPicture(const std::string& index) {
    GameManager& gm = *context_.gameManager;
    // The sharp image decides. If it is absent or its load is refused, the blurred copy is not
    // tried and the caller shows the default picture on both.
    if (!profileImage || !gm.LoadImagesCO(*profileImage, index)) return false;
    if (profileImageBlur) gm.LoadImagesCO(*profileImageBlur, index);
    return true;
}

void PlayerElements::ShowDefaultPicture(const std::string& sprite) {
    ShowSprite(profileImage, sprite);
    ShowSprite(profileImageBlur, sprite);
}

void PlayerElements::RequestSocialPicture() {
    SocialLogin* social = context_.services.socialLogin.get();
    // Without a login service the seat keeps the picture it already has.
    if (!social) return;
    const std::string path = "/" + playerID + "/picture?type=square&height=128&width=128";
    // The answer may come after the seat (or the whole scene) is gone: hold the seat weakly.
    ElementRef seat = Owner().Ref();
    GameContext* context = &context_;
    social->GraphGet(path, [this, seat, context, path](GraphResult result) {
        // The seat is tested before anything else because `this` and its images may be gone along
        // with it. The context is captured separately so that the scene check below does not go
        // through the seat. A failed request leaves the present picture.
        if (!seat || !result.error.empty()) return;
        const std::string tableScene = context->url ? context->url->TABLE_SCENE : "TableScene";
        if (context->scenes.ActiveName() != tableScene) return;
        // Both images share this one Picture, so the bytes are moved out of the result once and
        // held once.
        auto picture = std::make_shared<Picture>();
        picture->name = path;
        picture->bytes = std::move(result.image);
        if (profileImage) profileImage->picture = picture;
        if (profileImageBlur) profileImageBlur->picture = picture;
    });
}

// ---------------------------------------------------------------- cards

void PlayerElements::AssignCards(const TableEvent& event, std::size_t pos, bool autoView,
                                 bool playCardAnimation) {
    const auto& entry = event.Entry(pos);
    if (!event.Has(pos, "cards")) return;
    // A cards field that is present but empty carries no faces: the pictures and the hand name are
    // left alone, yet autoView still turns the cards over.
    if (!entry.cards.empty()) {
        // The loops below read indexes 0 to 2, so a shorter hand is refused before any of them
        // runs. Cards after the third are ignored.
        if (entry.cards.size() < 3) {
            throw std::out_of_range("a hand of " + std::to_string(entry.cards.size()) + " cards");
        }
        for (std::size_t k = 0; k < 3; ++k) {
            // Marks are only added here. They stay until RevealJokers uses them up or ResetPlayer
            // clears them.
            if (entry.cards[k].var.has_value()) isVarCard[k] = true;
        }
        if (tElements && tElements->_cards) {
            for (const Cards::CardImage& image : tElements->_cards->cardImage) {
                for (std::size_t k = 0; k < 3; ++k) {
                    // Face pictures are found by name, type first and rank second, as in
                    // "heart-ace". A card without a match keeps the image it had.
                    if (image.name == entry.cards[k].type + "-" + entry.cards[k].rank) {
                        ShowSprite(localCardsImage[k], image.sprite);
                    }
                }
            }
        }
        Show(viewCardButton, false);
        Show(seenGO, false);
        if (isLocalPlayer) NameOwnHand(entry);
    }
    if (autoView) TurnCards(playCardAnimation);
}

void PlayerElements::NameOwnHand(const TableResponseDataResponse& entry) {
    if (!handNameText) return;
    // AssignCards has already made sure that three cards exist.
    const std::array<CardsArray, 3> cards{entry.cards[0], entry.cards[1], entry.cards[2]};
    const auto name = HandName(cards, tElements ? tElements->variationType : std::string());
    // An unknown rank or suit gives no name, and the label is then emptied so that the previous
    // hand's name does not remain.
    handNameText->text = name ? std::string(*name) : std::string();
}

void PlayerElements::TurnCards(bool playCardAnimation) {
    const CardTurn turn = CardTurnFor(tElements ? tElements->tableType : std::string());
    if (turn == CardTurn::None) return;
    for (std::size_t k = 0; k < 3; ++k) {
        ViewElement* card = cardMainPanel[k];
        if (!card) continue;
        Sequence sequence = Tweens::NewSequence(*card);
        // Each card has its own sequence, so the three turn over at the same time, one second
        // each.
        sequence.Append(TurnFaceUp(*card));
        if (turn == CardTurn::Pop) {
            if (playCardAnimation) {
                // The growing pause makes the pops run from left to right in index order: card 0
                // pops right after its turn, card 1 after a further 0.1 seconds and card 2 after
                // 0.2. Each pop takes half a second up to 1.5 and half a second back.
                sequence.AppendInterval(static_cast<float>(k) * 0.1f);
                sequence.Append(Tweens::Scale(*card, 1.5f, 0.5f));
                sequence.Append(Tweens::Scale(*card, 1.f, 0.5f));
            }
        } else {
            // Every card present adds this callback, so it can run up to three times. The first
            // run reveals all marked cards and clears their marks, which leaves the later runs
            // nothing to do.
            sequence.AppendCallback([this] { RevealJokers(); });
            sequence.Append(Tweens::Scale(*card, 1.f, 0.5f));
        }
    }
}

void PlayerElements::RevealJokers() {
    for (std::size_t j = 0; j < 3; ++j) {
        if (!isVarCard[j]) continue;
        // Cleared before the effects start, so a second call does not shake the same card again.
        isVarCard[j] = false;
        Show(jokerCardsGO[j], true);
        if (ViewElement* card = cardMainPanel[j]) {
            Tweens::Scale(*card, 1.5f, 0.5f);
            Tweens::ShakeAnchored(*card, 2.f, 3.f,
                                  {.vibrato = 10, .randomness = 3.f, .snapping = false,
                                   .fadeOut = true});
        }
    }
}

void PlayerElements::AssignCardsAfterDelay(const TableEvent& event, std::size_t pos,
                                           bool autoView, bool playCardAnimation) {
    // The event is kept as text and parsed again two seconds later, because the reference passed
    // in need not live that long.
    std::string text = event.Text();
    Sequence sequence = Tweens::NewSequence(Owner());
    sequence.AppendInterval(2.f);
    sequence.AppendCallback([this, text = std::move(text), pos, autoView, playCardAnimation] {
        AssignCards(TableEvent::FromText(text), pos, autoView, playCardAnimation);
    });
}

void PlayerElements::AutoViewCards() {
    // Turns the cards whatever the table type is, without the pop or the joker reveal that
    // TurnCards adds.
    for (ViewElement* card : cardMainPanel) {
        if (card) TurnFaceUp(*card);
    }
}

void PlayerElements::ActivePlayers() {
    if (playerPanelGO && !playerPanelGO->ActiveSelf()) playerPanelGO->SetActive(true);
    Show(playerInviteGO, false);
}

void PlayerElements::CardsDistribute() { Show(cardsGO, true); }

// ---------------------------------------------------------------- chat

void PlayerElements::DisplayChatHead(std::string_view message) {
    // Drops the timer of an earlier message. Otherwise a line sent four seconds after another
    // would be hidden after one second instead of five.
    Owner().CancelInvoke("ResetChatHeads");
    SetText(chatText, std::string(message));
    FitChatBubble(message);
    Show(chatHeadPanel, true);
    Owner().Invoke("ResetChatHeads", 5.f, [this] { ResetChatHeads(); });
}

// A long line wraps inside its bubble, which grows away from its seat: the edge nearest the
// seat's panel stays where it is.
void PlayerElements::FitChatBubble(std::string_view message) {
    if (!chatHeadPanel || !chatText) return;
    // With font size 20 a line is 27 high and a letter counts as 11 wide. A text width of 220 then
    // holds 20 letters a line, so 45 letters need 3 lines and the bubble becomes 3 * 27 + 18 = 99
    // high.
    const float kLineHeight = static_cast<float>(chatText->fontSize) * 1.35f;
    constexpr float kPadding = 18.f;  // the bubble's rim and its tail
    constexpr int kMostLines = 3;
    // An average letter of the bubble's font is about half its size wide.
    std::size_t letters = 0;
    // Counts UTF-8 characters, not bytes: continuation bytes have the form 10xxxxxx and are left
    // out, so an accented letter of two bytes counts once.
    for (unsigned char c : message) letters += (c & 0xC0) != 0x80;
    const float textWidth = chatText->Owner().Size().x;
    const float perLine = std::max(1.f, textWidth / (static_cast<float>(chatText->fontSize) * 0.55f));
    // The lower bound gives an empty message one line, and the upper bound stops the bubble from
    // growing past three.
    const int lines = std::clamp(static_cast<int>(std::ceil(static_cast<float>(letters) / perLine)), 1, kMostLines);
    const float height = static_cast<float>(lines) * kLineHeight + kPadding;
    const Vec2 size = chatHeadPanel->Size();
    const Vec3 at = chatHeadPanel->LocalPosition();
    const bool below = at.y < 0.f;
    // A bubble below its origin keeps its top edge and one above keeps its bottom edge. At y -50
    // with height 45 the top edge is -27.5; at height 99 the centre moves to -77, and the top edge
    // is still -27.5.
    const float fixedEdge = below ? at.y + size.y / 2 : at.y - size.y / 2;
    chatHeadPanel->SetSize({size.x, height});
    chatHeadPanel->SetLocalPosition({at.x, below ? fixedEdge - height / 2 : fixedEdge + height / 2, at.z});
    chatText->Owner().SetSize({textWidth, height - kPadding});
}

void PlayerElements::ResetChatHeads() { Show(chatHeadPanel, false); }

// ---------------------------------------------------------------- emptying and resetting

void PlayerElements::RemovePlayer(bool /*isFirstTime*/) {
    Show(playerPanelGO, false);
    // An empty seat shows as a place to sit, not as nothing.
    Show(playerInviteGO, true);
    if (tElements) ShowDefaultPicture(tElements->defaultSprite);
    // Clearing isLocalPlayer matters most: TakeIdentity does not lower it, so the next player on
    // this seat would otherwise be treated as the local one.
    isLocalPlayer = isDealer = sittingTable = isFacebook = isActive = isBlind = false;
    playerID.clear();
    chips.clear();
    forceSideShow.clear();
    position.clear();
    localPosition.clear();
    amount.clear();
    SetText(nameText, {});
    SetText(chipsText, {});
    Show(cardsGO, false);
    ResetChatHeads();
    ResetPlayer();
}

void PlayerElements::ResetPlayer() {
    // Prepares the seat for another hand without touching playerID, chips or the other identity
    // fields. Each element may be null, so a seat with fewer parts can use the same code.
    Show(dealerGO, false);
    if (handNameText) handNameText->text.clear();
    if (timerSlider) {
        // maxTimer is kept from the last event that carried it, so the ring stays sized for the
        // table's turn length.
        timerSlider->SetMaxValue(maxTimer);
        timerSlider->SetValue(0.f);
    }
    Paint(timerColorSliderImage, normalColor);
    Paint(timerHandleColorSliderImage, normalColor);
    Show(turnAnimationGO, false);
    Show(turnAmountGo, false);
    Show(giftButton, true);

    firstTimer = secondTimer = false;
    // Unrevealed joker marks must not carry over, or the next reveal would mark cards of the new
    // hand.
    isVarCard = {};
    playWinnerAnimation = true;

    if (forceSSGO) forceSSGO->SetLocalScale(0.f);
    if (chipsCanvasGroup) chipsCanvasGroup->alpha = 0.f;
    for (ViewElement* joker : jokerCardsGO) Show(joker, false);
    for (Image* card : localCardsImage) ShowSprite(card, defaultCardSprite);

    Show(winnerTextGO, false);
    Show(selectingVariationGO, false);
    for (ViewElement* card : cardMainPanel) {
        if (card) card->SetLocalEulerAngles(kUpright);
    }

    for (ViewElement* element : {acceptSideShowGO, declineSideShowGO, seenGO, packGO,
                                 viewCardButton, winGO, winGO_Particles}) {
        Show(element, false);
    }

    if (winnerTextImage) {
        // Scale zero and upside down is the starting pose that PlayWinnerBanner animates from;
        // without it a second win would have no turn to show.
        winnerTextImage->SetLocalScale(0.f);
        winnerTextImage->SetLocalEulerAngles(kUpsideDown);
    }

    // These run last and finish the reset: the glow is hidden, the timer stopped with any flash
    // still painting the ring, and the pack colour taken off the strips.
    DisablePlayerGlow();
    ResetPlayerTimer();
    ResetColor();
}

// ---------------------------------------------------------------- turn timer

void PlayerElements::Update() {
    if (!isTimerRunning) return;
    timer += GetEngine().DeltaTime();
    float value = timer;
    if (timerSlider) {
        timerSlider->SetValue(timer);
        // Read back from the slider, so the seconds and the warnings follow the position the ring
        // actually shows. Without a slider the plain timer is used.
        value = timerSlider->Value();
    }
    Show(turnAnimationGO, true);
    ShowSecondsLeft(maxTimer - value);
    // With a maxTimer of 30 the first warning falls between 21 and 27 seconds and the second from
    // 27 on. Each flag is lowered as its warning starts, so a warning starts once and is not
    // restarted on every frame.
    if (value >= 0.7f * maxTimer && value < 0.9f * maxTimer && firstTimer) {
        firstTimer = false;
        StartFirstWarning();
    } else if (value >= 0.9f * maxTimer && secondTimer) {
        secondTimer = false;
        StartSecondWarning();
    } else if (firstTimer && secondTimer) {
        Paint(timerColorSliderImage, normalColor);
        Paint(timerHandleColorSliderImage, normalColor);
    }
}

void PlayerElements::ShowSecondsLeft(float seconds) {
    if (!turnSecondsText) return;
    // Rounded up, so 0.2 seconds left still reads "1" and "0" appears only when the time is used
    // up. A timer past its limit is held at zero.
    const int whole = static_cast<int>(std::ceil(std::max(seconds, 0.f)));
    std::string text = isTimerRunning && maxTimer > 0.f ? std::to_string(whole) : std::string();
    // Set only when it changes: a label that stays the same leaves the frame undrawn.
    if (turnSecondsText->text != text) turnSecondsText->text = std::move(text);
}

void PlayerElements::StartFirstWarning() {
    // The ring flashes on whichever seat has the turn, but vibration and sound are kept for the
    // player's own.
    if (isLocalPlayer && context_.sound) {
        context_.sound->PlayVibration();
        context_.sound->PlaySound("timer-tick-tok");
    }
    for (Image* image : {timerColorSliderImage, timerHandleColorSliderImage}) {
        if (!image) continue;
        // A tween still running on this image would fight the new one over its colour, so it is
        // ended first.
        Tweens::Kill(*image);
        image->color = Color::Black();
        Tweens::Color(*image, alertColor, 0.5f).SetLoops(10, LoopType::Yoyo);
    }
}

void PlayerElements::StartSecondWarning() {
    // The second number is the loop count. At 0.15 seconds a loop the ring flashes for 7.5 seconds
    // and the handle for 1.5.
    const std::pair<Image*, int> flashes[] = {{timerColorSliderImage, 50},
                                              {timerHandleColorSliderImage, 10}};
    for (const auto& [image, loops] : flashes) {
        if (!image) continue;
        Tweens::Kill(*image);
        image->color = alertColor;
        Tweens::Color(*image, Color::Black(), 0.15f).SetLoops(loops, LoopType::Yoyo);
    }
}

void PlayerElements::ResetPlayerTimer() {
    // Lowered first of all: from here on Update returns at once and cannot advance the ring again
    // until a new turn raises it.
    isTimerRunning = false;
    firstTimer = false;
    timer = 0.f;
    if (timerSlider) timerSlider->SetValue(0.f);
    if (turnSecondsText) turnSecondsText->text.clear();
    // A warning's flash would otherwise go on painting the ring after the turn has ended.
    for (Image* image : {timerColorSliderImage, timerHandleColorSliderImage}) {
        if (!image) continue;
        Tweens::Kill(*image);
        image->color = normalColor;
    }
    Show(turnAnimationGO, false);
}

// ---------------------------------------------------------------- bets

void PlayerElements::AssignTurnAmount(const TableEvent& event, std::size_t pos, bool rejoin,
                                      bool preAmount) {
    const auto& entry = event.Entry(pos);
    // The amount field decides whether anything is shown, even when preAmount is the figure to
    // display.
    if (!event.Has(pos, "amount")) return;
    const std::int64_t shown = preAmount ? WireInt64(entry.preAmount, "preAmount")
                                         : WireInt64(entry.amount, "amount");
    Show(turnAmountGo, true);
    SetText(turnAmountText, NumberFormat::FormatNumber(shown));
    // isBlind is the stored state from the last details update, not a field read from this event,
    // so that update has to come first for the label to match the bet.
    if (isBlind) {
        // The count of blinds played; a show or a rejoin carries none ("Blind 0" would lie).
        const bool counted = !rejoin && !entry.blind.empty() && entry.blind != "0";
        SetText(turnTypeText, counted ? "Blind " + entry.blind : std::string("Blind"));
    } else {
        SetText(turnTypeText, "Chaal");
    }
}

void PlayerElements::MoveChips(ViewElement& firstPos, ViewElement& lastPos,
                               std::int64_t totalAmount, std::int64_t amount) {
    if (!chipsCanvasGroup) return;
    // A single chips element per seat is reused for each flight: it jumps to the start, becomes
    // visible and is hidden again on landing.
    ViewElement& chipsElement = chipsCanvasGroup->Owner();
    chipsElement.SetPosition(firstPos.Position());
    chipsCanvasGroup->alpha = 1.f;
    SetText(chipsMovementText, NumberFormat::FormatNumber(amount));
    Tweens::Move(chipsElement, lastPos.Position(), 0.8f)
        .SetEase(Ease::OutSine)
        .OnComplete([this, totalAmount] {
            chipsCanvasGroup->alpha = 0.f;
            // The table total changes only when the chips arrive, so the number does not run ahead
            // of the movement.
            if (tElements) tElements->SetTotalAmountOnTable(totalAmount);
        });
}

// ---------------------------------------------------------------- colours

void PlayerElements::PackColor() {
    // The colours belong to the table, so before Start has supplied tElements there is nothing to
    // paint with. ResetColor undoes this with playColor.
    if (!tElements) return;
    for (Image* image : blackStrip) Paint(image, tElements->packColor);
    for (Image* image : blackSprites) Paint(image, tElements->packColor);
}

void PlayerElements::ResetColor() {
    if (!tElements) return;
    for (Image* image : blackStrip) Paint(image, tElements->playColor);
    for (Image* image : blackSprites) Paint(image, tElements->playColor);
}

// ---------------------------------------------------------------- winner effects

void PlayerElements::Winner_Card(const TableEvent& event, std::size_t pos) {
    const auto& entry = event.Entry(pos);
    // Takes off the packed look first, so that the winner's seat is shown in its normal colours.
    ResetColor();
    Show(winGO, true);
    Show(winGO_Particles, true);
    PlayWinnerBanner();
    playWinnerAnimation = false;
    if (event.Has(pos, "msg")) {
        Show(winnerTextGO, true);
        // The winning text replaces the last bet; without a msg field the bet label stays visible.
        Show(turnAmountGo, false);
        SetText(winningCardText, entry.msg);
    }
    // Stops a turn that was still running when the hand was won, along with its warning flash.
    ResetPlayerTimer();
}

void PlayerElements::PlayWinnerBanner() {
    if (!winnerTextImage) return;
    ViewElement& banner = *winnerTextImage;
    Tweens::Scale(banner, 1.f, 1.f);
    // The banner grows and rights itself together for one second. The shrink is started from the
    // completion callback and waits half a second, so the whole effect lasts two seconds.
    Tweens::Rotate(banner, kUpright, 1.f).OnComplete([&banner] {
        Tweens::Scale(banner, 0.f, 0.5f).SetDelay(0.5f);
    });
}

void PlayerElements::EnablePlayerGlow() {
    Show(glowImageGO, true);
    // The glow ends by itself after three seconds; ResetPlayer may hide it earlier, and the later
    // call then changes nothing.
    Owner().Invoke("DisablePlayerGlow", 3.f, [this] { DisablePlayerGlow(); });
}

void PlayerElements::DisablePlayerGlow() { Show(glowImageGO, false); }

// ---------------------------------------------------------------- gifts

void PlayerElements::OpenItemsWindow() {
    context_.PlaySound("click");
    // Stored before the window is looked up, so the gift target is this seat's player even if no
    // window opens.
    context_.gameManager->secondPlayerNameForGifts = playerID;
    if (!tElements) return;
    // On the player's own seat the button opens the emoji window, on another seat the gift window.
    ViewElement* window = isLocalPlayer ? tElements->emojiGO : tElements->giftsGO;
    if (!window) return;
    if (auto* animator = window->GetComponent<Animator>()) animator->SetBool("isopen", true);
}

void PlayerElements::DisableAndEnableGiftIcon() {
    Show(giftButton, false);
    // Keeps the button hidden for five seconds. A ResetPlayer in that time shows it early, and
    // EnableGiftButton then finds it active and leaves it alone.
    Owner().Invoke("EnableGiftButton", 5.f, [this] { EnableGiftButton(); });
}

void PlayerElements::EnableGiftButton() {
    if (giftButton && !giftButton->ActiveSelf()) giftButton->SetActive(true);
}

}  // namespace kp
