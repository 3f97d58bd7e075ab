/*
 * Builds the table's whole view tree in code and records what the game logic needs in
 * TableElements, PlayerElements and the returned TableSceneView. Build lays down four layers under
 * the root, from back to front: controls, seats, bars and panels; the helpers fill them and wire
 * the clicks that just open, close or adjust something. Clicks that make a move are bound
 * elsewhere through the recorded buttons. The view holds plain pointers into the tree, so it is
 * good as long as the root lives. Start must follow Build, because it uses the seats, cards and
 * options that Build records.
 */
#include "scenes/TableSceneBuilder.h"

#include <array>
#include <cmath>
#include <string>

#include "backend/NetworkSpeedChecker.h"
#include "lobby/ViewParts.h"
#include "platform/core/Color.h"
#include "platform/core/Vec.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/Image.h"
#include "platform/scene/InputField.h"
#include "platform/scene/Label.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ViewElement.h"
#include "table/Cards.h"
#include "table/GetButtonList.h"
#include "table/GetPlayersWithPosition.h"
#include "table/InstantiateGiftsAnimation.h"
#include "table/PlayerController.h"
#include "table/PlayerElements.h"
#include "table/TableDisplayOptions.h"
#include "table/TableEffects.h"
#include "table/TableElements.h"

namespace kp {
namespace {

constexpr Color kFelt = Color::FromBytes(20, 95, 60);
constexpr Color kRail = Color::FromBytes(70, 40, 20);
using ViewParts::kBackdrop;
// Alpha 220 of 255 is about 0.86, so a little of the table shows through. BuildInfoPanel raises it
// to 1 for its own panel.
constexpr Color kPanel = Color::FromBytes(20, 20, 30, 220);
using ViewParts::kButton;
using ViewParts::kGold;
// The pre-selections: light enough to stand out from the backdrop, dark enough for white text.
constexpr Color kToggle = Color::FromBytes(62, 84, 130);
// The moves, each its own colour so that a hurried player tells them apart.
constexpr Color kPackColor = Color::FromBytes(200, 55, 50);
constexpr Color kShowColor = Color::FromBytes(125, 75, 200);
// Also the colour of the tick in TickToggle, so a change here recolours the pre-selections and the
// table options too.
constexpr Color kChaalColor = Color::FromBytes(40, 160, 80);
constexpr Color kForceColor = Color::FromBytes(230, 110, 35);
constexpr Color kStepColor = Color::FromBytes(70, 130, 210);

// Centre of each seat's panel, by seat index: 2 at the bottom, then clockwise 3, 4, 0, 1.
constexpr std::array<Vec2, 5> kSeatPositions = {{
    {400.f, 175.f},    // 0: top right
    {520.f, -95.f},    // 1: bottom right
    {0.f, -205.f},     // 2: the local player, bottom centre
    {-520.f, -95.f},   // 3: bottom left
    {-400.f, 175.f},   // 4: top left
}};

// Where a seat's picture sits on its panel.
constexpr Vec2 kPictureAt{-62.f, 0.f};
// The local player's cards (and the See button in their place), clear of the turn ring.
constexpr Vec2 kOwnCardsAt{0.f, 132.f};

using ViewParts::AddImage;
using ViewParts::AddLabel;
using ViewParts::ButtonNode;
using ViewParts::LabelledButton;
using ViewParts::Node;
using ViewParts::OnClick;
using ViewParts::TextNode;

// Hands back the element it was given, so making, hiding and storing it fit in one expression.
ViewElement& Hidden(ViewElement& element) {
    element.SetActive(false);
    return element;
}

// The table's panels are a shade more see-through than the lobby's: the felt shows behind them.
ViewElement& PopupNode(ViewElement& parent, std::string name, Vec2 position, Vec2 size) {
    // The ViewParts prefix is needed: without it the name would find this function again and call
    // itself. The popup must come with an Image, whose colour is replaced here.
    ViewElement& panel = ViewParts::PopupNode(parent, std::move(name), position, size);
    panel.GetComponent<Image>()->color = kPanel;
    return panel;
}

// The key that presses a control, and its hint just above the control, clear of its text.
void KeyHint(ViewElement& control, std::string key, std::string shown) {
    // The same helper serves buttons and toggles: whichever component the control has gets the
    // key, so it must be called after that component is added.
    if (auto* button = control.GetComponent<Button>()) button->shortcut = key;
    if (auto* toggle = control.GetComponent<Toggle>()) toggle->shortcut = key;
    // For a control 56 high this is 28 + 9 = 37; the hint is 16 high and so starts one unit above
    // the control's edge.
    const float above = control.Size().y / 2 + 9.f;
    ViewElement& hint = Node(control, "Key", {0.f, above}, {40.f, 16.f});
    Label& label = AddLabel(hint, std::move(shown), 13, Color::White().WithAlpha(0.75f));
    label.alignment = TextAlign::MiddleCenter;
}

// The image fills as far as the slider has gone, as a slider's fill does.
void FillFollows(Slider& slider, Image& fill) {
    // A method already chosen is kept, so a caller that wants a ring sets Radial360 before the
    // call; without one the fill is horizontal.
    fill.fillMethod = fill.fillMethod == FillMethod::None ? FillMethod::Horizontal : fill.fillMethod;
    // Sets the starting fill, since the listener below runs on changes alone. It holds bare
    // pointers, so slider and image have to live equally long, as two parts of one tree do.
    fill.SetFillAmount(slider.NormalizedValue());
    Slider* s = &slider;
    Image* f = &fill;
    slider.onValueChanged.AddListener([s, f](float) { f->SetFillAmount(s->NormalizedValue()); });
}

// ---------------------------------------------------------------- seats

Vec2 TowardsCentre(Vec2 seat, float distance) {
    // The result is an offset from the seat, not a place on the table. For the seat at (400, 175)
    // the length is about 436.6, so a distance of 70 gives about (-64, -28).
    const float length = std::sqrt(seat.x * seat.x + seat.y * seat.y);
    // A seat at the very centre has no direction and would divide by zero, so it points straight
    // up.
    if (length <= 0.f) return {0.f, distance};
    return {-seat.x / length * distance, -seat.y / length * distance};
}

// The cards of a seat at the side lie on the table's side of its panel, clear of the name and
// chips written on it.
Vec2 BesideSeat(Vec2 seat) { return {seat.x > 0.f ? -182.f : 182.f, 0.f}; }

// The hidden container holds three cards that are active themselves, so showing cardsGO shows them
// all. For the local seat the scale 1.25 gives cards of 70 by 100 with centres at -50, 0 and 50;
// for the others 0.8 gives 44.8 by 64 with centres 32 apart.
void BuildCards(ViewElement& panel, PlayerElements& seat, bool local, Vec2 offset) {
    const float scale = local ? 1.25f : 0.8f;
    const Vec2 cardSize{56.f * scale, 80.f * scale};
    const float spacing = 40.f * scale;
    ViewElement& cards = Hidden(Node(panel, "Cards", offset, {3 * spacing + cardSize.x, cardSize.y}));
    seat.cardsGO = &cards;
    std::array<ViewElement*, 3> places{};
    for (std::size_t k = 0; k < 3; ++k) {
        const Vec2 place{(static_cast<float>(k) - 1.f) * spacing, 0.f};
        // An empty twin at the card's starting place. The twins are recorded as the FirstPos
        // fields below, so the place stays known when the card itself is moved.
        places[k] = &Node(cards, "CardPos" + std::to_string(k + 1), place, cardSize);
        ViewElement& card = Node(cards, "Card" + std::to_string(k + 1), place, cardSize);
        // Fans the cards out: -8, 0 and 8 degrees.
        card.SetLocalEulerAngles({0.f, 0.f, static_cast<float>(k) * 8.f - 8.f});
        seat.cardMainPanel[k] = &card;
        seat.localCardsImage[k] = &AddImage(card, seat.defaultCardSprite);
        // A child of the card, so it moves and turns with it; it is hidden on its own and needs
        // showing separately from the cards.
        ViewElement& joker = Hidden(Node(card, "Joker", {0.f, cardSize.y * 0.3f}, {24.f, 24.f}));
        AddImage(joker, "badge:joker");
        seat.jokerCardsGO[k] = &joker;
    }
    seat.cardMainPanel_1_FirstPos = places[0];
    seat.cardMainPanel_2_FirstPos = places[1];
    seat.cardMainPanel_3_FirstPos = places[2];
}

void BuildBadges(ViewElement& panel, PlayerElements& seat) {
    // Makes a badge hidden, with its picture, as a child of the panel. The explicit return type
    // matters: without it the lambda would return a copy of the element instead of a reference.
    auto badge = [&panel](std::string name, Vec2 position, Vec2 size,
                          std::string sprite) -> ViewElement& {
        ViewElement& element = Hidden(Node(panel, std::move(name), position, size));
        AddImage(element, std::move(sprite));
        return element;
    };
    seat.dealerGO = &badge("Dealer", {-90.f, 45.f}, {32.f, 32.f}, "badge:dealer");
    seat.seenGO = &badge("Seen", {90.f, 45.f}, {32.f, 32.f}, "badge:seen");
    // Over the dimmed picture, clear of the name and chips.
    seat.packGO = &badge("Packed", kPictureAt, {96.f, 30.f}, "badge:pack");
    seat.forceSSGO = &badge("ForceSideShow", {90.f, -45.f}, {32.f, 32.f}, "badge:force");
    // Unlike the other badges this one is active but scaled to nothing, so it is its scale, not
    // its active flag, that brings it into view.
    seat.forceSSGO->SetActive(true);
    seat.forceSSGO->SetLocalScale(0.f);
    // The mark of a player who may force a side show pulses, faster than the turn's glow.
    LerpForceColor& pulse = seat.forceSSGO->AddComponent<LerpForceColor>();
    pulse.shadowImage = seat.forceSSGO->GetComponent<Image>();
    pulse.newColor = Color::White().WithAlpha(0.45f);
    ViewElement& choosing = Hidden(Node(panel, "SelectingVariation", {0.f, 75.f}, {160.f, 26.f}));
    AddImage(choosing, "ui:panel", kPanel);
    TextNode(choosing, "Text", {0.f, 0.f}, {160.f, 26.f}, "Choosing...", 16, kGold);
    seat.selectingVariationGO = &choosing;
}

// The turn: a thick ring round the picture that fills as the time runs out, its colour the
// warnings, and the whole seconds left beside it. The ring has no handle: a dot at rest read as
// an "online" light.
void BuildTurn(ViewElement& panel, PlayerElements& seat, bool local) {
    // The ring's element carries the slider and its child "Fill" the picture. The seat keeps both:
    // the slider to set the time, the image to change the colour.
    ViewElement& ring = Node(panel, "Timer", kPictureAt, {96.f, 96.f});
    seat.timerSlider = &ring.AddComponent<Slider>();
    seat.timerSlider->interactable = false;  // shows the time; a press must not drag it
    ViewElement& fill = Node(ring, "Fill", {0.f, 0.f}, {96.f, 96.f});
    seat.timerColorSliderImage = &AddImage(fill, "ui:turnring", seat.normalColor);
    seat.timerColorSliderImage->fillMethod = FillMethod::Radial360;
    // Comes after Radial360 is set, because FillFollows would otherwise choose a horizontal fill.
    FillFollows(*seat.timerSlider, *seat.timerColorSliderImage);
    // The handle stays hidden, but its image is still recorded, so code that colours ring and
    // handle together has a valid pointer.
    ViewElement& handle = Hidden(Node(ring, "Handle", {0.f, 48.f}, {14.f, 14.f}));
    seat.timerHandleColorSliderImage = &AddImage(handle, "ui:dot", seat.normalColor);
    seat.turnSecondsText = &TextNode(panel, "SecondsLeft", {kPictureAt.x - 44.f, 40.f},
                                     {30.f, 24.f}, "", 18, kGold);
    seat.turnAnimationGO = &Hidden(Node(panel, "TurnAnimation", {0.f, 0.f}, {210.f, 130.f}));
    // The turn's glow breathes while the seat plays.
    LerpColor& breathe = seat.turnAnimationGO->AddComponent<LerpColor>();
    breathe.shadowImage = &AddImage(*seat.turnAnimationGO, "badge:glow", kGold.WithAlpha(0.5f));
    breathe.newColor = kGold.WithAlpha(0.15f);

    // Under the seat; the local seat's would sit under the bar along the bottom, so it goes left.
    const Vec2 stakeAt = local ? Vec2{-185.f, -20.f} : Vec2{0.f, -78.f};
    // The panel reaches 100 to each side and 60 down. At the local seat the box spans -260 to -110
    // and so clears the left edge; at the others its top is at -61, just under the panel.
    ViewElement& stake = Hidden(Node(panel, "TurnAmount", stakeAt, {150.f, 34.f}));
    AddImage(stake, "ui:panel", kPanel);
    seat.turnTypeText = &TextNode(stake, "Type", {-38.f, 0.f}, {74.f, 30.f}, "", 16, kGold);
    seat.turnAmountText = &TextNode(stake, "Amount", {38.f, 0.f}, {74.f, 30.f}, "", 16);
    seat.turnAmountGo = &stake;
}

// Glow, win frame and sparkles are sent to the back one after another, and each call puts its
// element before the earlier ones. The final order from the back is therefore glow, win frame,
// sparkles, then the rest of the panel. Reordering that loop changes which of them covers which.
void BuildEffects(ViewElement& panel, PlayerElements& seat) {
    seat.glowImageGO = &Hidden(Node(panel, "Glow", {0.f, 0.f}, {230.f, 150.f}));
    // The side-show winner's glow flashes.
    LerpColorSideWinner& flash = seat.glowImageGO->AddComponent<LerpColorSideWinner>();
    flash.shadowImage = &AddImage(*seat.glowImageGO, "badge:glow", kGold);
    flash.newColor = Color::White();
    seat.winGO = &Hidden(Node(panel, "Win", {0.f, 0.f}, {230.f, 150.f}));
    AddImage(*seat.winGO, "badge:win", kGold);
    seat.winGO_Particles = &Hidden(Node(panel, "WinParticles", {0.f, 0.f}, {260.f, 170.f}));
    AddImage(*seat.winGO_Particles, "fx:sparkles");
    // Drawn first on the panel: the glow and the sparkles frame the winner's name and chips
    // instead of covering them.
    for (ViewElement* behind : {seat.winGO_Particles, seat.winGO, seat.glowImageGO})
        behind->SetAsFirstSibling();
    // Active from the start but scaled to nothing and turned by 180 degrees, so showing it upright
    // takes both a scale and a turn.
    ViewElement& banner = Node(panel, "WinnerBanner", {0.f, 72.f}, {180.f, 40.f});
    AddImage(banner, "badge:winner");
    banner.SetLocalScale(0.f);
    banner.SetLocalEulerAngles({0.f, 0.f, 180.f});
    seat.winnerTextImage = &banner;
    ViewElement& hand = Hidden(Node(panel, "WinnerText", {0.f, -78.f}, {180.f, 30.f}));
    AddImage(hand, "ui:panel", kPanel);
    seat.winningCardText = &TextNode(hand, "Text", {0.f, 0.f}, {180.f, 30.f}, "", 16, kGold);
    seat.winnerTextGO = &hand;
    // The answer to a side show over the picture, as PACKED is, clear of the name and chips.
    seat.acceptSideShowGO = &Hidden(Node(panel, "AcceptSideShow", kPictureAt, {110.f, 30.f}));
    AddImage(*seat.acceptSideShowGO, "badge:accept");
    seat.declineSideShowGO = &Hidden(Node(panel, "DeclineSideShow", kPictureAt, {110.f, 30.f}));
    AddImage(*seat.declineSideShowGO, "badge:decline");
}

// The bubble sits above a seat; the top seats' bubbles hang below them, clear of the top bar,
// and the local seat's own cards and See button are above it, so its bubble goes to its right.
void BuildChat(ViewElement& panel, PlayerElements& seat, bool local, bool top) {
    // The local seat is tested first, so its bubble goes right whatever `top` says. There it spans
    // 115 to 315, clear of the panel's edge at 100. A top seat at y = 175 gets its bubble at 175 -
    // 95 = 80 on the table.
    const Vec2 at = local ? Vec2{215.f, 20.f} : top ? Vec2{0.f, -95.f} : Vec2{0.f, 95.f};
    ViewElement& bubble = Hidden(Node(panel, "ChatHead", at, {200.f, 44.f}));
    AddImage(bubble, "ui:bubble");
    seat.chatText = &TextNode(bubble, "Text", {0.f, 0.f}, {190.f, 40.f}, "", 16, Color::Black());
    seat.chatHeadPanel = &bubble;
}

void BuildIdentity(ViewElement& panel, PlayerElements& seat) {
    // The same avatar, fainter and 8 units larger, added before the sharp one, so it shows as a
    // rim 4 units wide around it.
    ViewElement& blur = Node(panel, "ProfileBlur", kPictureAt, {76.f, 76.f});
    seat.profileImageBlur = &AddImage(blur, "avatar:default", Color::White().WithAlpha(0.4f));
    ViewElement& face = Node(panel, "Profile", kPictureAt, {68.f, 68.f});
    seat.profileImage = &AddImage(face, "avatar:default");
    // The sharp picture alone joins blackSprites; the faint copy behind it does not. BuildSeat
    // puts the panel's own image in blackStrip.
    seat.blackSprites.push_back(seat.profileImage);
    seat.nameText = &TextNode(panel, "Name", {36.f, 18.f}, {120.f, 28.f}, "", 18);
    seat.chipsText = &TextNode(panel, "Chips", {36.f, -16.f}, {120.f, 28.f}, "", 18, kGold);
}

// The local player's own seat says so.
void BuildYouMark(ViewElement& panel) {
    ViewElement& mark = Node(panel, "You", {kPictureAt.x, -50.f}, {52.f, 20.f});
    AddImage(mark, "ui:panel", kGold);
    TextNode(mark, "Text", {0.f, 0.f}, {52.f, 20.f}, "You", 14, Color::Black());
}

// Makes one seat and fills its record in the players' list. The root holds two alternatives side
// by side, the invitation and the player's panel; both are left active here, and Start puts the
// seats into the not-sitting state afterwards. The index decides the place, the local player's
// extras and the record's localPosition.
PlayerElements& BuildSeat(ViewElement& seats, std::size_t index, GameContext& context,
                          Players& record) {
    const Vec2 at = kSeatPositions[index];
    const bool local = index == GetPlayersWithPosition::kLocalSeat;
    ViewElement& root = Node(seats, "Seat" + std::to_string(index), at, {200.f, 120.f});
    PlayerElements& seat = root.AddComponent<PlayerElements>(context);
    // The controller is given the seat's elements, so PlayerElements has to be added before it.
    PlayerController& controller = root.AddComponent<PlayerController>(seat);

    ViewElement& invite = Node(root, "Invite", {0.f, 0.f}, {120.f, 120.f});
    AddImage(invite, "ui:invite", Color::White().WithAlpha(0.6f));
    invite.AddComponent<ChangeInviteImage>(context).img = invite.GetComponent<Image>();
    invite.GetComponent<ChangeInviteImage>()->sp = "ui:invite_hi";
    seat.playerInviteGO = &invite;

    ViewElement& panel = Node(root, "Panel", {0.f, 0.f}, {200.f, 120.f});
    seat.playerPanelGO = &panel;
    seat.blackStrip.push_back(&AddImage(panel, "ui:seat"));

    // The order of these calls is the drawing order within the panel. The ring, 96 across, comes
    // before the picture of 68 at the same spot, so its rim stays visible; the badges come later,
    // so "Packed" lies over the picture.
    BuildTurn(panel, seat, local);
    BuildIdentity(panel, seat);
    // The seat at x = -520 gets its cards at +182 from its centre. The container is 140.8 wide and
    // starts at 111.6, past the panel's edge at 100.
    BuildCards(panel, seat, local, local ? kOwnCardsAt : BesideSeat(at));
    BuildBadges(panel, seat);
    BuildEffects(panel, seat);
    // A seat above the middle counts as a top seat: here those with index 0 and 4.
    BuildChat(panel, seat, local, at.y > 0.f);
    if (local) {
        BuildYouMark(panel);
        // Left of the own cards, clear of the seat below and the status line above.
        seat.handNameText =
            &TextNode(panel, "HandName", {-185.f, kOwnCardsAt.y}, {130.f, 26.f}, "", 18, kGold);
    }
    // An empty marker without a picture, 70 units from the seat towards the middle of the table.
    // For the local seat this is straight up.
    seat.bootAmountTransform = &Node(panel, "BootAmount", TowardsCentre(at, 70.f), {10.f, 10.f});

    ViewElement& gift = Node(panel, "GiftButton", {90.f, -45.f}, {30.f, 30.f});
    AddImage(gift, "ui:gift");
    OnClick(&gift.AddComponent<Button>(), [&seat] { seat.OpenItemsWindow(); });
    seat.giftButton = &gift;

    // Made for all seats, but the local one alone gets the key here and the click that
    // BindActionBar adds. It is hidden and sits where the local player's cards lie, so the two
    // take turns.
    ViewElement& view = Hidden(Node(panel, "ViewCards", kOwnCardsAt, {110.f, 40.f}));
    AddImage(view, "ui:button", kButton);
    view.AddComponent<Button>();
    TextNode(view, "Text", {0.f, 0.f}, {110.f, 40.f}, "See", 20, Color::Black());
    if (local) KeyHint(view, "v", "V");
    seat.viewCardButton = &view;

    // Hangs on the seat's root and not on the panel, so hiding the panel does not hide it. It is
    // active but fully transparent, and its CanvasGroup's alpha brings picture and amount into
    // view together.
    ViewElement& moving = Node(root, "ChipsMovement", {0.f, 0.f}, {60.f, 40.f});
    seat.chipsCanvasGroup = &moving.AddComponent<CanvasGroup>();
    seat.chipsCanvasGroup->alpha = 0.f;
    AddImage(moving, "chip:stack");
    seat.chipsMovementText = &TextNode(moving, "Text", {0.f, -24.f}, {90.f, 24.f}, "", 16, kGold);

    // From here on the record is complete; Start and the action bar's binding go through its
    // pController without further lookup.
    record.localPosition = std::to_string(index);
    record.playerInviteObject = &invite;
    record.playerPanelObject = &panel;
    record.pController = &controller;
    return seat;
}

// ---------------------------------------------------------------- controls

struct ActionButton {
    Button* button;
    Label* label;
    // BuildActionBar stores this in the field ending in ButtonEvent that belongs to the move.
    CanvasGroup* trigger;
    ViewElement* loading;
    ViewElement* particle;
};

// A move's button in its own colour with white letters; the renderer dims the lot while it
// cannot be pressed.
ActionButton ActionNode(ViewElement& bar, std::string name, float x, std::string text,
                        Color color) {
    LabelledButton b =
        ButtonNode(bar, std::move(name), {x, 0.f}, {140.f, 56.f}, std::move(text), color);
    b.label->color = Color::White();
    ViewElement& element = b.button->Owner();
    // One CanvasGroup on the button's element covers its caption, spinner and sparkles together,
    // as they are all its children.
    CanvasGroup& trigger = element.AddComponent<CanvasGroup>();
    ViewElement& loading = Hidden(Node(element, "Loading", {0.f, 0.f}, {140.f, 56.f}));
    AddImage(loading, "ui:spinner", Color::White().WithAlpha(0.7f));
    // Ten units wider and seven higher than the button on each side, so the sparkles show around
    // it.
    ViewElement& particle = Hidden(Node(element, "Particle", {0.f, 0.f}, {160.f, 70.f}));
    AddImage(particle, "fx:sparkles");
    return {b.button, b.label, &trigger, &loading, &particle};
}

void BuildActionBar(ViewElement& root, TableElements& t) {
    // Shares its place at the bottom with PreSelectBar and TableInfo. It starts hidden, as the
    // pre-selections do, while the table info is the one visible at first.
    ViewElement& bar = Hidden(Node(root, "ActionBar", {0.f, -318.f}, {1280.f, 76.f}));
    t.chaalMenuGO = &bar;
    ActionButton pack = ActionNode(bar, "Pack", -470.f, "Pack", kPackColor);
    ActionButton show = ActionNode(bar, "Show", -310.f, "Show", kShowColor);
    // The element is called "Chaal", but the caption begins as "Blind"; the label is recorded
    // below as chaalButtonText so that the text can change.
    ActionButton chaal = ActionNode(bar, "Chaal", 150.f, "Blind", kChaalColor);
    ActionButton force = ActionNode(bar, "ForceSideShow", 470.f, "Force S.Show", kForceColor);
    force.label->fontSize = 17;  // the longest caption, kept clear of the button's ends
    t.packButton = pack.button;
    t.packButtonEvent = pack.trigger;
    t.showButton = show.button;
    t.showButtonEvent = show.trigger;
    t.chaalButton = chaal.button;
    t.chaalButtonEvent = chaal.trigger;
    t.chaalButtonText = chaal.label;
    // Lifts the caption by 10 to make room for the amount, which spans -25 to -3 beneath it. It
    // relies on ButtonNode naming the label's element "Text".
    t.chaalButton->Owner().Find("Text")->SetLocalPosition({0.f, 10.f, 0.f});
    t.chaalAmountText = &TextNode(chaal.button->Owner(), "Amount", {0.f, -14.f}, {140.f, 22.f},
                                  "", 16, Color::White());
    t.forcesideshowButton = force.button;
    t.forcesideshowButtonEvent = force.trigger;
    t.loadingPackButton = pack.loading;
    t.loadingPackParticle = pack.particle;
    t.loadingShowButton = show.loading;
    t.loadingShowParticle = show.particle;
    t.loadingBlindButton = chaal.loading;
    t.loadingBlindParticle = chaal.particle;
    t.loadingForceButton = force.loading;
    t.loadingForceParticle = force.particle;

    LabelledButton lower = ButtonNode(bar, "Decrease", {-120.f, 0.f}, {56.f, 56.f}, "-", kStepColor);
    LabelledButton raise = ButtonNode(bar, "Increase", {300.f, 0.f}, {56.f, 56.f}, "+", kStepColor);
    for (Label* sign : {lower.label, raise.label}) {
        sign->color = Color::White();
        sign->fontSize = 30;
    }
    t.decreaseButton = lower.button;
    t.increaseButton = raise.button;
    // The keys p, s and c are given to the pre-selections as well, so a key has one meaning as
    // long as just one of the two bars is in use.
    KeyHint(pack.button->Owner(), "p", "P");
    KeyHint(show.button->Owner(), "s", "S");
    KeyHint(chaal.button->Owner(), "c", "C");
    KeyHint(force.button->Owner(), "f", "F");
    KeyHint(lower.button->Owner(), "-", "-");
    KeyHint(raise.button->Owner(), "+", "+");
    // Sits between the two step buttons' left one and the move: it spans -80 to 40, with the lower
    // button ending at -92 and the Chaal button starting at 80.
    t.amountText = &TextNode(bar, "AmountText", {-20.f, 0.f}, {120.f, 40.f}, "", 22, kGold);
    OnClick(t.increaseButton, [&t] { t.IncreaseAmount(); });
    OnClick(t.decreaseButton, [&t] { t.DecreaseAmount(); });
}

// A toggle drawn as a box to tick (empty while off, so it reads as a choice), the box `boxX`
// from the toggle's centre; on when `on`.
Toggle& TickToggle(ViewElement& parent, std::string name, Vec2 at, Vec2 size, float boxX, bool on) {
    // The tick is a separate element that follows the toggle's value. Callers may add further
    // listeners to the returned toggle; the one for the tick is already there.
    ViewElement& element = Node(parent, std::move(name), at, size);
    AddImage(element, "ui:toggle", kToggle);
    Toggle& toggle = element.AddComponent<Toggle>();
    AddImage(Node(element, "Box", {boxX, 0.f}, {30.f, 30.f}), "ui:input", Color::White());
    ViewElement& check = Node(element, "Check", {boxX, 0.f}, {26.f, 26.f});
    AddImage(check, "ui:check", kChaalColor);
    // The starting state is set by hand here and on the toggle, because the listener is added
    // afterwards and hears later changes alone.
    check.SetActive(on);
    toggle.SetIsOnWithoutNotify(on);
    toggle.onValueChanged.AddListener([&check](bool value) { check.SetActive(value); });
    return toggle;
}

Toggle& ToggleNode(ViewElement& bar, std::string name, float x, std::string text, Label** label) {
    // The box spans -77 to -47 and the text begins at -47, so the caption starts right where the
    // box ends.
    Toggle& toggle = TickToggle(bar, std::move(name), {x, 0.f}, {180.f, 56.f}, -62.f, false);
    Label& l = TextNode(toggle.Owner(), "Text", {18.f, 0.f}, {130.f, 50.f}, std::move(text), 20);
    // A null `label` means that the caller has no need to change the caption later.
    if (label) *label = &l;
    return toggle;
}

void BuildPreSelectBar(ViewElement& root, TableElements& t) {
    ViewElement& bar = Hidden(Node(root, "PreSelectBar", {0.f, -318.f}, {1280.f, 76.f}));
    t.chaalNONMenuGO = &bar;
    t.packButtonToggle = &ToggleNode(bar, "PackToggle", -420.f, "Pack", nullptr);
    t.showButtonToggle = &ToggleNode(bar, "ShowToggle", -220.f, "Show", nullptr);
    // The one pre-selection whose label is kept, so its caption can follow the move's, which also
    // begins as "Blind".
    t.chaalButtonToggle = &ToggleNode(bar, "ChaalToggle", 220.f, "Blind", &t.chaalToggleText);
    t.chaalNONAmountText = &TextNode(bar, "Amount", {420.f, 0.f}, {160.f, 40.f}, "", 20, kGold);
    KeyHint(t.packButtonToggle->Owner(), "p", "P");
    KeyHint(t.showButtonToggle->Owner(), "s", "S");
    KeyHint(t.chaalButtonToggle->Owner(), "c", "C");
}

void BuildTableInfo(ViewElement& root, TableElements& t) {
    ViewElement& info = Node(root, "TableInfo", {0.f, -318.f}, {1280.f, 76.f});
    AddImage(info, "ui:panel", kPanel);
    t.tableInfoGO = &info;
    // Makes a caption and an empty value below it, and returns the value's label. The columns are
    // 200 wide and 240 apart, which leaves a gap of 40.
    auto pair = [&info](std::string name, float x, std::string caption) -> Label* {
        TextNode(info, name + "Caption", {x, 14.f}, {200.f, 24.f}, std::move(caption), 14, kGold);
        return &TextNode(info, name, {x, -12.f}, {200.f, 28.f}, "", 20);
    };
    t.bootAmountText = pair("BootAmount", -480.f, "Boot");
    t.maxChaalText = pair("MaxChaal", -240.f, "Max Chaal");
    t.maxPotLimitText = pair("MaxPotLimit", 0.f, "Pot Limit");
    t.maxNumberOfBlindText = pair("MaxBlind", 240.f, "Max Blind");
    t.forceDeductText = pair("ForceDeduct", 480.f, "Force S.Show Cost");
}

void BuildPot(ViewElement& root, TableElements& t) {
    ViewElement& pot = Hidden(Node(root, "Pot", {0.f, 55.f}, {180.f, 48.f}));
    AddImage(pot, "chip:stack");
    t.chipsBounceAnim = &pot.AddComponent<Animator>();
    t.totalAmountOnTableText = &TextNode(pot, "Text", {0.f, -34.f}, {200.f, 28.f}, "", 22, kGold);
    t.totalAmountOnTableGO = &pot;
    // A second chip stack in the same place as the pot. Its label is stored in no field here, so
    // it is reached through the child named "Text".
    ViewElement& copy = Hidden(Node(root, "TableTotalAmount", {0.f, 55.f}, {120.f, 40.f}));
    AddImage(copy, "chip:stack");
    TextNode(copy, "Text", {0.f, -26.f}, {160.f, 24.f}, "", 18, kGold);
    t.tableTotalAmountGO = &copy;
    // A marker without a picture; its position is what counts.
    t.cardDistributePos = &Node(root, "CardDistributePos", {0.f, 150.f}, {10.f, 10.f});
    // Below the pot's amount, so the two never run into each other.
    t.messageText = &TextNode(root, "MessageText", {0.f, -40.f}, {600.f, 30.f}, "", 20);
    // Spans 85 to 115, above the pot, whose picture ends at 79. The other message lies below the
    // pot's amount, so both can be shown at once.
    t.tableMessageText = &TextNode(root, "TableMessageText", {0.f, 100.f}, {600.f, 30.f}, "", 18);
}

// Runs before BuildTopBar, which binds the share button's click through view.shareCodeButton; with
// the order turned round that pointer would not be set yet.
void BuildCodes(ViewElement& root, TableElements& t, TableSceneView& view) {
    ViewElement& code = Hidden(Node(root, "PrivateTableCode", {0.f, 322.f}, {300.f, 40.f}));
    AddImage(code, "ui:panel", kPanel);
    t.privateTableCodeText = &TextNode(code, "Text", {-30.f, 0.f}, {220.f, 36.f}, "", 20, kGold);
    LabelledButton share = ButtonNode(code, "Share", {112.f, 0.f}, {70.f, 32.f}, "Share");
    share.label->fontSize = 16;
    view.shareCodeButton = share.button;
    t.privateTableCodeGO = &code;
    ViewElement& variation = Hidden(Node(root, "VariationTableCode", {0.f, 280.f}, {260.f, 34.f}));
    AddImage(variation, "ui:panel", kPanel);
    t.variationTableCodeText = &TextNode(variation, "Text", {0.f, 0.f}, {250.f, 30.f}, "", 18, kGold);
    t.variationTableCodeGO = &variation;
}

void BuildSideShow(ViewElement& root, TableElements& t) {
    ViewElement& panel = Hidden(Node(root, "SideShowPanel", {0.f, -90.f}, {520.f, 120.f}));
    AddImage(panel, "ui:panel", kPanel);
    t.acceptSideShowText = &TextNode(panel, "Text", {0.f, 36.f}, {500.f, 30.f}, "", 18);
    // Slider and bar share one element, so the bar shows the slider's value without a handle or a
    // track of its own.
    ViewElement& countdown = Node(panel, "Countdown", {0.f, 8.f}, {480.f, 10.f});
    Image& bar = AddImage(countdown, "ui:bar", kGold);
    t.sideShowSlider = &countdown.AddComponent<Slider>();
    FillFollows(*t.sideShowSlider, bar);
    t.acceptSideShowButton = ButtonNode(panel, "Accept", {-110.f, -32.f}, {160.f, 44.f}, "Accept").button;
    t.declineSideShowButton =
        ButtonNode(panel, "Decline", {110.f, -32.f}, {160.f, 44.f}, "Decline").button;
    t.sideShowPanelGO = &panel;
    KeyHint(t.acceptSideShowButton->Owner(), "y", "Y");
    KeyHint(t.declineSideShowButton->Owner(), "n", "N");
    // The three marks are both scaled to nothing and inactive, so showing one takes SetActive and
    // a scale; either step alone leaves it unseen.
    auto mark = [&root](std::string name, std::string sprite) -> ViewElement* {
        ViewElement& element = Node(root, std::move(name), {0.f, 0.f}, {140.f, 50.f});
        AddImage(element, std::move(sprite));
        element.SetLocalScale(0.f);
        return &Hidden(element);
    };
    t.userShowGO = mark("UserShow", "badge:show");
    t.userSideShowGO = mark("UserSideShow", "badge:sideshow");
    t.userForceSideShowGO = mark("UserForceSideShow", "badge:force");
}

// Binds the buttons that open something on this client. Switch and Live are just recorded, because
// their clicks need the NetworkManager, which is made after the view.
void BuildTopBar(ViewElement& root, TableElements& t, TableSceneView& view) {
    view.leaveButton = ButtonNode(root, "Leave", {-590.f, 322.f}, {80.f, 44.f}, "Leave").button;
    t.switchButton = ButtonNode(root, "Switch", {-490.f, 322.f}, {100.f, 44.f}, "Switch").button;
    view.liveButton = ButtonNode(root, "Live", {-380.f, 322.f}, {90.f, 44.f}, "Live").button;
    // Now and then the live dealer's button shakes a sparkle round itself to be noticed; only
    // live dealer tables show it, so no other table pays for the animation.
    ViewElement& attention = Node(view.liveButton->Owner(), "Attention", {0.f, 0.f}, {110.f, 60.f});
    Image& sparkle = AddImage(attention, "fx:sparkles");
    sparkle.fillMethod = FillMethod::Radial360;
    // With nothing filled the sparkle is unseen at rest. It also takes no presses, so it cannot
    // block the button it lies over.
    sparkle.fillAmount = 0.f;
    sparkle.raycastTarget = false;
    attention.AddComponent<ShakeIt>().img = &sparkle;
    // Hides the button's element and with it the sparkle, its child. TableScene passes this same
    // element to NetworkManager as liveButton.
    view.liveButton->Owner().SetActive(false);
    view.infoButton = ButtonNode(root, "Info", {380.f, 322.f}, {80.f, 44.f}, "Info").button;
    view.storeButton = ButtonNode(root, "Store", {480.f, 322.f}, {90.f, 44.f}, "Store").button;
    view.settingsButton = ButtonNode(root, "Settings", {585.f, 322.f}, {100.f, 44.f}, "Settings").button;
    view.chatButton = ButtonNode(root, "Chat", {590.f, -230.f}, {80.f, 44.f}, "Chat").button;
    OnClick(view.leaveButton, [&t] { t.OpenLeaveCanvas(); });
    OnClick(view.infoButton, [&t] { t.OpenTableInfoPanelCanvas(); });
    OnClick(view.storeButton, [&t] { t.OpenInApp(); });
    // The parent is kept because the options panel is in another layer, which is built after this
    // one. The lookup therefore waits for the press.
    ViewElement& scene = *root.Parent();
    OnClick(view.settingsButton, [&t, &scene] {
        ViewElement* options = scene.Find("Panels/OptionsPanel");
        // The app's own settings come first. The table's options open where there are none, and if
        // the panel or its Animator is not found the press does nothing. The path has to match the
        // names given in Build and BuildOptionsPanel.
        if (t.HasSettingCanvas())
            t.OpenSettingCanvas();
        else if (Animator* animator = options ? options->GetComponent<Animator>() : nullptr)
            animator->SetBool("isopen", true);
    });
    OnClick(view.chatButton, [&t] { t.OpenChatCanvas(); });
    KeyHint(view.chatButton->Owner(), "t", "T");
    OnClick(view.shareCodeButton, [&t] { t.SharePCode(); });
}

// The connectivity watch's signal picture, beside the table's buttons at the top right.
void BuildSignal(ViewElement& root, GameContext& context) {
    ViewElement& element = Node(root, "Signal", {308.f, 322.f}, {40.f, 32.f});
    NetworkSpeedChecker& signal = element.AddComponent<NetworkSpeedChecker>(context);
    signal.sprites = {"signal:4", "signal:3", "signal:2", "signal:1"};
    // Starts with the list's last picture, "signal:1", so the list has to be filled before this
    // line.
    signal.networkImage = &AddImage(element, signal.sprites.back());
    signal.networkImage->raycastTarget = false;
}

void BuildLeavePanel(ViewElement& root, TableElements& t, TableSceneView& view) {
    ViewElement& panel = PopupNode(root, "LeavePanel", {0.f, 0.f}, {420.f, 200.f});
    TextNode(panel, "Text", {0.f, 40.f}, {400.f, 40.f}, "Leave the table?", 24);
    // Recorded without a click: leaving is a move, bound in BindPanels. "Stay" just closes the
    // panel and is bound here. The switch question below is split in the same way.
    view.leaveConfirmButton = ButtonNode(panel, "Yes", {-90.f, -40.f}, {140.f, 50.f}, "Leave").button;
    view.leaveCancelButton = ButtonNode(panel, "No", {90.f, -40.f}, {140.f, 50.f}, "Stay").button;
    OnClick(view.leaveCancelButton, [&t] { t.CloseLeaveCanvas(); });
    t.leaveCanvas = &panel;

    // Asked only while the player's chips are in the pot: a switch then gives them up.
    ViewElement& sw = PopupNode(root, "SwitchPanel", {0.f, 0.f}, {460.f, 220.f});
    TextNode(sw, "Text", {0.f, 60.f}, {440.f, 36.f}, "Switch to another table?", 24);
    TextNode(sw, "Warning", {0.f, 22.f}, {440.f, 28.f}, "Your chips in this pot will be lost.", 18,
             kGold);
    view.switchConfirmButton = ButtonNode(sw, "Yes", {-90.f, -50.f}, {140.f, 50.f}, "Switch").button;
    OnClick(ButtonNode(sw, "No", {90.f, -50.f}, {140.f, 50.f}, "Stay").button,
            [&t] { t.CloseSwitchCanvas(); });
    t.switchCanvas = &sw;
}

void BuildVariationPanel(ViewElement& root, TableElements& t, TableSceneView& view) {
    ViewElement& panel = PopupNode(root, "SelectVariationPanel", {0.f, 20.f}, {560.f, 240.f});
    TextNode(panel, "Title", {0.f, 92.f}, {540.f, 36.f}, "Choose the variation", 24, kGold);
    // The first word of a pair is both the element's name and the type that Select_Variations
    // receives; the second is what the player reads. A change to the first therefore changes what
    // is sent, a change to the second does not.
    const std::array<std::pair<const char*, const char*>, 4> kinds = {{
        {"muflis", "Muflis"}, {"AK47", "AK47"}, {"LowJoker", "Lowest Joker"},
        {"HighJoker", "Highest Joker"}}};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // Two columns and two rows: the buttons land at (-125, 35), (125, 35), (-125, -25) and
        // (125, -25).
        const float x = (static_cast<float>(i % 2) - 0.5f) * 250.f;
        const float y = 35.f - static_cast<float>(i / 2) * 60.f;
        view.variationButtons.push_back(
            ButtonNode(panel, kinds[i].first, {x, y}, {230.f, 50.f}, kinds[i].second).button);
        // Has to be added in step with the button above, since BindPanels matches the two lists by
        // index.
        view.variationTypes.emplace_back(kinds[i].first);
    }
    ViewElement& countdown = Node(panel, "Countdown", {-30.f, -95.f}, {420.f, 16.f});
    t.variationSliderImage = &AddImage(countdown, "ui:bar", t.variationSliderNormalColor);
    t.variationSliderValue = &countdown.AddComponent<Slider>();
    // Set before FillFollows, which reads the slider's normalized value at once.
    t.variationSliderValue->SetMaxValue(10.f);
    FillFollows(*t.variationSliderValue, *t.variationSliderImage);
    t.valriationSliderText = &TextNode(panel, "CountdownText", {230.f, -95.f}, {80.f, 28.f}, "", 18);
    t.selectVariationCanvas = &panel;
}

std::size_t CodePoints(const std::string& text) {
    std::size_t n = 0;
    // Counts the bytes that start a UTF-8 code point and passes over continuation bytes, whose top
    // bits are 10. The Hindi caption of the language scene has 5 code points in 15 bytes and so
    // counts 5. A vowel sign counts on its own, so the number can be higher than the letters a
    // reader sees.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

std::string ChatCountText(const InputField& field) {
    const std::size_t n = CodePoints(field.Text());
    const auto limit = static_cast<std::size_t>(field.characterLimit);
    // With a limit of 60, 58 code points give "58/60" and 60 give "60/60  (limit)".
    return std::to_string(n) + "/" + std::to_string(limit) + (n >= limit ? "  (limit)" : "");
}

Color CountColor(const InputField& field) {
    // The same test as in ChatCountText; the two must stay alike, or colour and text would
    // disagree at the limit.
    const bool full = CodePoints(field.Text()) >= static_cast<std::size_t>(field.characterLimit);
    return full ? kPackColor : Color::White().WithAlpha(0.7f);
}

// Fills the chat popup with six ready lines above the input row. The preset and Send clicks are
// bound in BindPanels; here just the counter and the Close button are wired.
void BuildChatPanel(ViewElement& root, TableElements& t, TableSceneView& view) {
    ViewElement& panel = PopupNode(root, "ChatPanel", {380.f, 0.f}, {460.f, 480.f});
    const std::array<const char*, 6> lines = {"Hello!", "Good luck!", "Nice move!",
                                              "Well played!", "Hurry up!", "Thank you!"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The lines are 56 apart, from 180 down to -100. The last ends at -123, above the input's
        // upper edge at -167.
        LabelledButton b = ButtonNode(panel, "Preset" + std::to_string(i),
                                      {0.f, 180.f - static_cast<float>(i) * 56.f}, {420.f, 46.f},
                                      lines[i], Color::FromBytes(60, 60, 80));
        b.label->color = Color::White();
        view.presetChatButtons.push_back(b.button);
        view.presetChatLabels.push_back(b.label);
    }
    ViewElement& input = Node(panel, "Input", {-60.f, -190.f}, {300.f, 46.f});
    AddImage(input, "ui:input", Color::White());
    t.chatInputField = &input.AddComponent<InputField>();
    // The "0/60" first shown below is written by hand and has to change with this number; the
    // listener takes over at the first change of the text.
    t.chatInputField->characterLimit = 60;
    t.chatInputField->placeholder = "Type a message";
    // What is left of the limit, so a cut at it never comes unannounced.
    Label& count = TextNode(panel, "Count", {-60.f, -225.f}, {300.f, 20.f}, "0/60", 13,
                            Color::White().WithAlpha(0.7f));
    count.alignment = TextAlign::MiddleRight;
    InputField* field = t.chatInputField;
    field->onValueChanged.AddListener([&count, field](const std::string&) {
        count.text = ChatCountText(*field);
        count.color = CountColor(*field);
    });
    view.chatSendButton = ButtonNode(panel, "Send", {160.f, -190.f}, {100.f, 46.f}, "Send").button;
    view.chatCloseButton = ButtonNode(panel, "Close", {200.f, 215.f}, {40.f, 40.f}, "X").button;
    OnClick(view.chatCloseButton, [&t] { t.CloseChatCanvas(); });
    t.chatCanvas = &panel;
}

void BuildGiftPanels(ViewElement& root, TableElements& t, TableSceneView& view) {
    // Two popups: twelve emojis, sent by name, and five gifts, sent by index. For both, the order
    // in which the buttons are added has to match the lists beside them.
    ViewElement& emojis = PopupNode(root, "EmojiPanel", {0.f, 0.f}, {520.f, 300.f});
    view.localButtons = &emojis.AddComponent<GetButtonList>();
    for (int i = 0; i < 12; ++i) {
        // Serves as the element's name and as the text that SendLocalGiftItems receives, so
        // renaming the element here changes what is sent.
        const std::string name = "emoji_" + std::to_string(i);
        // Six to a row: 0 to 5 run from (-200, 60) to (200, 60), 6 to 11 from (-200, -30) to (200,
        // -30).
        const Vec2 at{-200.f + static_cast<float>(i % 6) * 80.f, 60.f - static_cast<float>(i / 6) * 90.f};
        ViewElement& item = Node(emojis, name, at, {64.f, 64.f});
        AddImage(item, "emoji:" + std::to_string(i));
        Button& button = item.AddComponent<Button>();
        view.localGiftButtons.push_back(&button);
        view.localGiftNames.push_back(name);
        // The same button is in two lists: this one reaches net.actions through localButtons, the
        // one above is used to bind the clicks.
        view.localButtons->buttons.push_back(&button);
        t.localGiftItems.push_back(&item);
    }
    view.emojiCloseButton = ButtonNode(emojis, "Close", {240.f, 130.f}, {40.f, 40.f}, "X").button;
    OnClick(view.emojiCloseButton, [&t] { t.CloseEmojiPopup(); });
    t.emojiGO = &emojis;

    ViewElement& gifts = PopupNode(root, "GiftPanel", {0.f, 0.f}, {520.f, 220.f});
    view.nonLocalButtons = &gifts.AddComponent<GetButtonList>();
    // The templates themselves stay active and are unseen through this hidden parent.
    ViewElement& templates = Hidden(Node(root, "GiftTemplates", {0.f, 0.f}, {10.f, 10.f}));
    // BindPanels sends a gift's position in this list, and nonLocalGiftItems is filled in the same
    // order. Moving an entry therefore changes the number that stands for it.
    const std::array<const char*, 5> kinds = {"rose", "cake", "drink", "kiss", "trophy"};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const Vec2 at{-200.f + static_cast<float>(i) * 100.f, 0.f};
        ViewElement& choice = Node(gifts, std::string("Gift_") + kinds[i], at, {72.f, 72.f});
        AddImage(choice, std::string("gift:") + kinds[i]);
        Button& button = choice.AddComponent<Button>();
        view.nonLocalGiftButtons.push_back(&button);
        view.nonLocalButtons->buttons.push_back(&button);

        ViewElement& flying = Node(templates, kinds[i], {0.f, 0.f}, {64.f, 64.f});
        AddImage(flying, std::string("gift:") + kinds[i]);
        flying.SetTag("items_emojis");
        ViewElement& arrival = Node(flying, "Arrival", {0.f, 0.f}, {120.f, 120.f});
        AddImage(arrival, std::string("fx:gift_") + kinds[i]);
        arrival.SetTag("items_emojis");
        // The arrival effect is a child of its gift, and the component on the gift holds a pointer
        // to it; the two belong together and share one tag.
        flying.AddComponent<InstantiateGiftsAnimation>().giftAnimation = &arrival;
        t.nonLocalGiftItems.push_back(&flying);
    }
    view.giftCloseButton = ButtonNode(gifts, "Close", {240.f, 90.f}, {40.f, 40.f}, "X").button;
    OnClick(view.giftCloseButton, [&t] { t.CloseGiftPopup(); });
    t.giftsGO = &gifts;
}

// A choice of the options panel: a box to tick and its caption, stored as it is ticked.
Toggle& OptionToggle(ViewElement& panel, std::string name, float y, std::string caption,
                     bool on) {
    // The toggle comes back with its starting value set and no storing listener yet, so building
    // the panel does not write the option. The caller adds that listener to the one that moves the
    // tick.
    Toggle& toggle = TickToggle(panel, std::move(name), {0.f, y}, {380.f, 50.f}, -160.f, on);
    Label& label = TextNode(toggle.Owner(), "Text", {20.f, 0.f}, {300.f, 44.f}, std::move(caption), 20);
    label.alignment = TextAlign::MiddleLeft;
    return toggle;
}

// The table's own display options, where the app brings no settings panel of its own.
void BuildOptionsPanel(ViewElement& root, TableSceneView& view) {
    ViewElement& panel = PopupNode(root, "OptionsPanel", {0.f, 20.f}, {460.f, 250.f});
    TextNode(panel, "Title", {0.f, 90.f}, {420.f, 36.f}, "Table options", 24, kGold);
    // Build sets displayOptions long before the panels, which this function depends on. The
    // options live in the controls layer of the same tree, so the listeners may hold them by
    // reference.
    TableDisplayOptions& options = *view.displayOptions;
    OptionToggle(panel, "FourColourDeck", 30.f, "Four-colour deck", options.FourColourDeck())
        .onValueChanged.AddListener([&options](bool on) { options.SetFourColourDeck(on); });
    OptionToggle(panel, "LargeText", -30.f, "Larger text", options.LargeText())
        .onValueChanged.AddListener([&options](bool on) { options.SetLargeText(on); });
    Animator* animator = panel.GetComponent<Animator>();
    // Closes through the same "isopen" flag that the Settings button raises in BuildTopBar. The
    // Animator comes with the popup.
    OnClick(ButtonNode(panel, "Close", {200.f, 100.f}, {40.f, 40.f}, "X").button,
            [animator] { animator->SetBool("isopen", false); });
    view.optionsPanel = &panel;
}

void BuildInfoPanel(ViewElement& root, TableElements& t, TableSceneView& view) {
    ViewElement& panel = PopupNode(root, "TableInfoPanel", {0.f, 0.f}, {640.f, 420.f});
    const std::array<const char*, 3> titles = {"Variation tables", "Limit and no-limit tables",
                                               "Live dealer tables"};
    // The three pages lie on top of one another and start hidden; their order here is their index
    // in tableInfoPanels, so titles and indices have to be changed together.
    for (std::size_t i = 0; i < titles.size(); ++i) {
        ViewElement& page = Hidden(Node(panel, "Page" + std::to_string(i), {0.f, 0.f}, {620.f, 400.f}));
        TextNode(page, "Title", {0.f, 170.f}, {600.f, 36.f}, titles[i], 24, kGold);
        t.tableInfoPanels[i] = &page;
    }
    // Solid, so the table behind does not show through the figures.
    panel.GetComponent<Image>()->color = kPanel.WithAlpha(1.f);
    // Each figure under its caption.
    auto figure = [&panel](std::string name, Vec2 at, std::string caption) -> Label* {
        // Reads the name to form the caption's, so the move of the name has to wait for the next
        // statement.
        TextNode(panel, name + "Caption", {at.x, at.y + 24.f}, {180.f, 22.f}, std::move(caption), 14, kGold);
        return &TextNode(panel, std::move(name), at, {180.f, 28.f}, "", 18);
    };
    t.bootAmountText_Info = figure("BootAmount", {-200.f, -120.f}, "Boot");
    t.maxChaalText_Info = figure("MaxChaal", {0.f, -120.f}, "Max Chaal");
    t.maxPotLimitText_Info = figure("MaxPotLimit", {200.f, -120.f}, "Pot Limit");
    t.forceSideShowCountText = figure("ForceSideShowCount", {0.f, -180.f}, "Force side shows left");
    // Made after the pages, and so drawn over them: the Close button stays in reach whichever page
    // is shown.
    view.infoCloseButton = ButtonNode(panel, "Close", {290.f, 180.f}, {40.f, 40.f}, "X").button;
    OnClick(view.infoCloseButton, [&t] { t.CloseTableInfoPanelCanvas(); });
    t.mainTableInfoPanel = &panel;
}

// The tags and the two pointers in the view are the ways to find these effects. TableScene copies
// the pointers to NetworkManager.
void BuildEffectTemplates(ViewElement& root, TableSceneView& view) {
    ViewElement& particle = Hidden(Node(root, "SideShowEffect", {0.f, 0.f}, {40.f, 40.f}));
    AddImage(particle, "fx:spark", kGold);
    particle.AddComponent<CanvasGroup>();
    particle.SetTag("SideShowTag");
    view.sideshowEffect = &particle;
    ViewElement& force = Node(root, "ForceSideShowEffect", {0.f, 0.f}, {160.f, 160.f});
    AddImage(force, "fx:force", Color::FromBytes(255, 80, 60));
    force.SetTag("ForceSideShowTag");
    view.forcesideshowEffect = &force;
}

void BuildTable(ViewElement& root) {
    AddImage(Node(root, "Backdrop", {0.f, 0.f}, {1280.f, 720.f}), "table:backdrop", kBackdrop);
    AddImage(Node(root, "Rail", {0.f, 20.f}, {1000.f, 470.f}), "table:rail", kRail);
    // Smaller than the rail behind it, so 30 units of rail show at each side and 25 above and
    // below.
    AddImage(Node(root, "Felt", {0.f, 20.f}, {940.f, 420.f}), "table:felt", kFelt);
}

}  // namespace

// Creation order matters twice here. Later layers are drawn over earlier ones, and some helpers
// read what earlier ones recorded: the top bar needs the share button from BuildCodes, and the
// options panel needs displayOptions.
TableSceneView TableSceneBuilder::Build(ViewElement& root, GameContext& context) {
    TableSceneView view;
    view.root = &root;
    root.SetSize({1280.f, 720.f});
    BuildTable(root);

    // An element without size or picture that just carries the deck. Start passes these cards on
    // to the display options.
    ViewElement& atlas = Hidden(Node(root, "CardAtlas", {0.f, 0.f}, {0.f, 0.f}));
    view.cards = &atlas.AddComponent<Cards>();
    view.cards->cardImage = Cards::StandardDeck();

    ViewElement& controls = Node(root, "Controls", {0.f, 0.f}, {1280.f, 720.f});
    TableElements& t = controls.AddComponent<TableElements>(context);
    view.tableElements = &t;
    view.displayOptions = &controls.AddComponent<TableDisplayOptions>(context);
    BuildPot(controls, t);
    BuildCodes(controls, t, view);

    ViewElement& seats = Node(root, "Seats", {0.f, 0.f}, {1280.f, 720.f});
    view.players = &seats.AddComponent<GetPlayersWithPosition>();
    // kSeatPositions is indexed with the same number, so its five places must be enough for
    // kSeatCount. The record passed along is the one at the same index in _players.
    for (std::size_t i = 0; i < GetPlayersWithPosition::kSeatCount; ++i) {
        BuildSeat(seats, i, context, view.players->_players[i]);
    }

    ViewElement& bars = Node(root, "Bars", {0.f, 0.f}, {1280.f, 720.f});
    BuildTableInfo(bars, t);
    BuildPreSelectBar(bars, t);
    BuildActionBar(bars, t);
    BuildSideShow(bars, t);
    BuildEffectTemplates(bars, view);
    BuildTopBar(bars, t, view);
    BuildSignal(bars, context);

    ViewElement& panels = Node(root, "Panels", {0.f, 0.f}, {1280.f, 720.f});
    BuildLeavePanel(panels, t, view);
    BuildVariationPanel(panels, t, view);
    BuildChatPanel(panels, t, view);
    BuildGiftPanels(panels, t, view);
    BuildInfoPanel(panels, t, view);
    BuildOptionsPanel(panels, view);
    return view;
}

// Works in phases: the elements of all seats start before the first seat is put into its
// not-sitting state, and the players are reset after that. The table's own elements and the
// display options follow. BuildTable calls this before it opens the connection.
void TableSceneBuilder::Start(const TableSceneView& view, NetworkManager* dispatcher) {
    for (Players& seat : view.players->_players) {
        seat.pController->pElements->Start(*view.tableElements, dispatcher);
    }
    for (Players& seat : view.players->_players) seat.pController->notSittingState.NotSitting(true);
    view.players->ResetPlayers();
    view.tableElements->Start();
    view.displayOptions->Start(*view.cards);
}

}  // namespace kp
