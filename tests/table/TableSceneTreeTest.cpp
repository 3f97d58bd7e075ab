/*
 * Checks the tree that TableSceneBuilder makes, before any game is played on it: that the roles
 * the table and the seats use are filled and distinct, that the parts lie on screen without
 * covering each other, and that letters and buttons stand out in colour. The layout tests turn
 * elements into rectangles and the colour tests turn pairs of colours into one contrast number, so
 * both compare plain values and not pictures. The last two tests run behaviour that depends on an
 * element being shown, such as a window that frees its buttons or an effect that starts with its
 * element. TableFixture supplies a started scene for each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "TableFixture.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ViewElement.h"
#include "table/Cards.h"
#include "table/GetButtonList.h"
#include "table/InstantiateGiftsAnimation.h"
#include "table/TableEffects.h"
#include "platform/tween/Tweens.h"

namespace kp::test {
namespace {

using TableSceneTree = TableFixture;

// The element a role lives on, whether the role is the element or one of its components.
ViewElement* ElementOf(ViewElement* element) { return element; }
// Gives null for a null component, so a role that is not filled does not crash while the list is
// being built. With the overload above, elements and components can stand in the same list.
ViewElement* ElementOf(Component* component) { return component ? &component->Owner() : nullptr; }

// Each role its own: two roles wired to one object would make one of them drive the other's view.
void ExpectEachRoleItsOwn(const std::vector<const void*>& roles) {
    // Compares each pair once. The numbers in a failure are positions in the list passed in, so
    // count along that list to find the role. Two empty roles also fail as equal to each other.
    for (std::size_t a = 0; a < roles.size(); ++a) {
        EXPECT_NE(roles[a], nullptr) << "role " << a;
        for (std::size_t b = a + 1; b < roles.size(); ++b)
            EXPECT_NE(roles[a], roles[b]) << "roles " << a << " and " << b;
    }
}

// Every role a seat operation or a handler reaches for; a missing one would make an operation
// silently do nothing on that seat.
TEST_F(TableSceneTree, EverySeatRoleIsInTheTree) {
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        PlayerElements& s = Seat(i);
        // Untyped pointers let elements and components share one list. A component and the element
        // it lives on have different addresses, so a role for each of them is not taken as a
        // double.
        const std::vector<const void*> roles = {
            s.playerPanelGO, s.playerInviteGO, s.nameText, s.chipsText, s.profileImage,
            s.profileImageBlur, s.dealerGO, s.seenGO, s.packGO, s.forceSSGO,
            s.selectingVariationGO, s.chatHeadPanel, s.chatText, s.cardsGO,
            s.cardMainPanel[0], s.cardMainPanel[1], s.cardMainPanel[2], s.localCardsImage[0],
            s.localCardsImage[1], s.localCardsImage[2], s.jokerCardsGO[0], s.jokerCardsGO[1],
            s.jokerCardsGO[2], s.cardMainPanel_1_FirstPos, s.cardMainPanel_2_FirstPos,
            s.cardMainPanel_3_FirstPos, s.viewCardButton, s.timerSlider,
            s.timerColorSliderImage, s.timerHandleColorSliderImage, s.turnAnimationGO,
            s.turnAmountGo, s.turnAmountText, s.turnTypeText, s.glowImageGO,
            s.chipsCanvasGroup, s.chipsMovementText, s.bootAmountTransform, s.winnerTextGO,
            s.winningCardText, s.winGO, s.winGO_Particles, s.winnerTextImage,
            s.acceptSideShowGO, s.declineSideShowGO, s.giftButton};
        ExpectEachRoleItsOwn(roles);
        EXPECT_FALSE(s.blackStrip.empty());
        EXPECT_FALSE(s.blackSprites.empty());
        // Panels have to hang below the owner of the players component, wherever the seat's own
        // element is.
        EXPECT_TRUE(s.playerPanelGO->IsDescendantOf(view.players->Owner()));
        // The seat's views are its own: an operation on seat i never shows on another seat.
        for (ViewElement* e : {ElementOf(s.nameText), ElementOf(s.chipsText),
                               ElementOf(s.profileImage), s.dealerGO, s.seenGO, s.packGO,
                               s.cardsGO, s.cardMainPanel[0], ElementOf(s.timerSlider),
                               ElementOf(s.timerColorSliderImage), s.turnAnimationGO, s.winGO,
                               s.acceptSideShowGO, ElementOf(s.giftButton)}) {
            // Both the other seat's element and its panel are tried as ancestors, because the
            // panel is reached through a role and need not lie under the seat's element.
            for (std::size_t j = 0; j < 5; ++j) {
                if (j == i) continue;
                EXPECT_FALSE(e->IsDescendantOf(Seat(j).Owner()) ||
                             e->IsDescendantOf(*Seat(j).playerPanelGO))
                    << e->Name() << " of seat " << i << " lies in seat " << j;
            }
        }
    }
}

TEST_F(TableSceneTree, EveryTableRoleIsInTheTree) {
    TableElements& t = *table;
    // Not const, unlike the lists for the seats, because the buttons of the view are appended
    // before the check.
    std::vector<const void*> roles = {
        t.tableInfoGO, t.bootAmountText, t.bootAmountText_Info, t.maxChaalText,
        t.maxChaalText_Info, t.maxPotLimitText, t.maxPotLimitText_Info, t.maxNumberOfBlindText,
        t.forceDeductText, t.forceSideShowCountText, t.privateTableCodeGO,
        t.privateTableCodeText, t.variationTableCodeGO, t.variationTableCodeText, t.messageText,
        t.tableMessageText, t.mainTableInfoPanel, t.tableInfoPanels[0], t.tableInfoPanels[1],
        t.tableInfoPanels[2], t.totalAmountOnTableGO, t.totalAmountOnTableText,
        t.chipsBounceAnim, t.tableTotalAmountGO, t.cardDistributePos, t.chaalMenuGO,
        t.chaalButton, t.showButton, t.forcesideshowButton, t.packButton, t.chaalButtonEvent,
        t.showButtonEvent, t.forcesideshowButtonEvent, t.packButtonEvent, t.chaalButtonText,
        t.chaalAmountText, t.amountText, t.increaseButton, t.decreaseButton, t.chaalNONMenuGO,
        t.chaalButtonToggle, t.packButtonToggle, t.showButtonToggle, t.chaalToggleText,
        t.chaalNONAmountText, t.loadingBlindButton, t.loadingShowButton, t.loadingPackButton,
        t.loadingForceButton, t.loadingBlindParticle, t.loadingShowParticle,
        t.loadingPackParticle, t.loadingForceParticle, t.sideShowPanelGO, t.acceptSideShowText,
        t.sideShowSlider, t.acceptSideShowButton, t.declineSideShowButton, t.userShowGO,
        t.userSideShowGO, t.userForceSideShowGO, t.leaveCanvas, t.selectVariationCanvas,
        t.variationSliderValue, t.variationSliderImage, t.valriationSliderText, t.chatCanvas,
        t.chatInputField, t.emojiGO, t.giftsGO, t.switchButton, t._cards};
    const std::vector<const void*> moves = {view.leaveButton, view.leaveConfirmButton, view.leaveCancelButton,
                           view.chatButton, view.chatSendButton, view.chatCloseButton,
                           view.settingsButton, view.storeButton, view.infoButton,
                           view.infoCloseButton, view.shareCodeButton, view.emojiCloseButton,
                           view.giftCloseButton, view.localButtons, view.nonLocalButtons,
                           view.liveButton, view.sideshowEffect, view.forcesideshowEffect};
    // Joined first and checked as one list, so a button of the view that is also wired as a role
    // of the table is found too.
    roles.insert(roles.end(), moves.begin(), moves.end());
    ExpectEachRoleItsOwn(roles);
    // Buttons and what they stand for are kept in separate lists. A difference in length would
    // leave a button without its type, label or gift.
    EXPECT_EQ(view.variationButtons.size(), view.variationTypes.size());
    EXPECT_EQ(view.presetChatButtons.size(), view.presetChatLabels.size());
    EXPECT_EQ(view.localGiftButtons.size(), view.localGiftNames.size());
    EXPECT_EQ(view.nonLocalGiftButtons.size(), t.nonLocalGiftItems.size());
    for (Label* line : view.presetChatLabels) EXPECT_FALSE(line->text.empty());
    for (ViewElement* gift : t.nonLocalGiftItems) {
        const auto* arrival = gift->GetComponent<InstantiateGiftsAnimation>();
        // Stops the test here, since the next line reads through the pointer.
        ASSERT_NE(arrival, nullptr);
        EXPECT_NE(arrival->giftAnimation, nullptr);
        // Asks for the state in the whole hierarchy: a template may be active itself as long as
        // something above it is hidden.
        EXPECT_FALSE(gift->ActiveInHierarchy()) << "templates are not on show";
    }
    // One picture for each card of a full deck.
    EXPECT_EQ(t._cards->cardImage.size(), 52u);
}

TEST_F(TableSceneTree, SeatsSitAroundTheTableOnScreen) {
    // Seat 2 is the local player's, and the other seats are measured against it. It has to be
    // centred to within half a unit.
    const Vec3 local = Seat(2).playerPanelGO->Position();
    EXPECT_NEAR(local.x, 0.f, 0.5f);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Vec3 p = Seat(i).playerPanelGO->Position();
        // The origin is the middle of a screen 1280 wide and 720 high. 100 and 60 are the room
        // kept for half a panel: a seat at x = 530 reaches 630 and passes, one at 540 reaches 640
        // and fails, as the comparison is strict.
        EXPECT_LT(std::abs(p.x) + 100.f, 640.f);
        EXPECT_LT(std::abs(p.y) + 60.f, 360.f);
        if (i != 2) {
            EXPECT_GT(p.y, local.y) << "the local seat is the lowest";
        }
    }
    // Clockwise from the local seat: 3 and 4 on the left, 0 and 1 on the right.
    EXPECT_LT(Seat(3).playerPanelGO->Position().x, 0.f);
    EXPECT_LT(Seat(4).playerPanelGO->Position().x, 0.f);
    EXPECT_GT(Seat(0).playerPanelGO->Position().x, 0.f);
    EXPECT_GT(Seat(1).playerPanelGO->Position().x, 0.f);
    // Height settles the rest of the order: from the local seat at the bottom it goes up the left
    // side by 3 and 4, then down the right side by 0 and 1.
    EXPECT_GT(Seat(4).playerPanelGO->Position().y, Seat(3).playerPanelGO->Position().y);
    EXPECT_GT(Seat(0).playerPanelGO->Position().y, Seat(1).playerPanelGO->Position().y);
}

// A box in scene coordinates, with y growing upwards, so bottom is the smaller value.
struct Rect {
    float left, right, bottom, top;
    // Strict on all sides, so boxes that merely touch do not overlap: one ending at x = 10 and one
    // starting at x = 10 are apart.
    bool Overlaps(const Rect& o) const {
        return left < o.right && o.left < right && bottom < o.top && o.bottom < top;
    }
    // The edges themselves count as on screen, so a part may end exactly at 640 or 360.
    bool OnScreen() const { return left >= -640.f && right <= 640.f && bottom >= -360.f && top <= 360.f; }
};

// Takes the position as the centre and the size as it stands, without scale or rotation. An
// element at (100, 50) with a size of 40 by 20 gives 80 to 120 across and 40 to 60 up.
Rect WorldRect(const ViewElement& e) {
    const Vec3 p = e.Position();
    const Vec2 half = e.Size() * 0.5f;
    return {p.x - half.x, p.x + half.x, p.y - half.y, p.y + half.y};
}

TEST_F(TableSceneTree, SeatsCardsAndBarsDoNotCoverEachOther) {
    std::vector<std::pair<std::string, Rect>> parts;
    for (std::size_t i = 0; i < 5; ++i) {
        // The seat number has to be the last character of the name, because the comparison below
        // reads it from there.
        parts.emplace_back("panel " + std::to_string(i), WorldRect(*Seat(i).playerPanelGO));
        parts.emplace_back("cards " + std::to_string(i), WorldRect(*Seat(i).cardsGO));
        parts.emplace_back("chat " + std::to_string(i), WorldRect(*Seat(i).chatHeadPanel));
    }
    parts.emplace_back("action bar", WorldRect(*table->chaalMenuGO));
    parts.emplace_back("pot", WorldRect(*table->totalAmountOnTableGO));
    parts.emplace_back("settings", WorldRect(view.settingsButton->Owner()));
    parts.emplace_back("store", WorldRect(view.storeButton->Owner()));
    parts.emplace_back("info", WorldRect(view.infoButton->Owner()));
    parts.emplace_back("leave", WorldRect(view.leaveButton->Owner()));
    for (std::size_t a = 0; a < parts.size(); ++a) {
        // Each part is tested for the screen once, in the outer loop, and against the parts after
        // it in the inner one.
        EXPECT_TRUE(parts[a].second.OnScreen()) << parts[a].first;
        for (std::size_t b = a + 1; b < parts.size(); ++b) {
            // Parts of one seat may cover each other: "panel 3" and "cards 3" are skipped, "panel
            // 3" and "cards 4" are compared. The digit test is needed because "store" and "leave"
            // also end in the same character and would otherwise be passed over. Looking at one
            // character is enough while seat numbers have one digit.
            const bool sameSeat = parts[a].first.back() == parts[b].first.back() &&
                                  std::isdigit(static_cast<unsigned char>(parts[a].first.back()));
            if (sameSeat) continue;
            EXPECT_FALSE(parts[a].second.Overlaps(parts[b].second))
                << parts[a].first << " and " << parts[b].first;
        }
    }
}

// A seat's own cards lie over its panel by design, but never over what is written on it: no
// hand, the seat's own included, covers a seat's name or chips.
TEST_F(TableSceneTree, NoCardsCoverASeatsNameOrChips) {
    // Every hand is held against every seat, including its own, which the test above leaves out.
    for (std::size_t c = 0; c < 5; ++c) {
        const Rect cards = WorldRect(*Seat(c).cardsGO);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_FALSE(cards.Overlaps(WorldRect(Seat(i).nameText->Owner())))
                << "cards " << c << " and name " << i;
            EXPECT_FALSE(cards.Overlaps(WorldRect(Seat(i).chipsText->Owner())))
                << "cards " << c << " and chips " << i;
        }
    }
}

// Contrast of two colours as the eye weighs their lightness: 1 (the same) to 21 (black on white).
float Contrast(Color a, Color b) {
    // Turns a colour into one lightness from 0 to 1. The channels are made linear first, since
    // stored values do not grow evenly with light, and then weighted, with green counting most and
    // blue least.
    auto lightness = [](Color c) {
        auto linear = [](float v) {
            // Near black the curve is a straight line; above the threshold it is a power.
            return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
        };
        return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
    };
    const float x = lightness(a);
    const float y = lightness(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The 0.05
    // keeps black from dividing by zero and sets the upper end: 1.05 / 0.05 = 21.
    return (std::max(x, y) + 0.05f) / (std::min(x, y) + 0.05f);
}

// Needs an element that has an Image; the result is read without a check.
Color ImageColor(const ViewElement& e) { return e.GetComponent<Image>()->color; }
// Expects the letters on a child named "Text", as the buttons and toggles below have them.
Color TextColor(const ViewElement& e) { return e.Find("Text")->GetComponent<Label>()->color; }

// The moves and pre-selections read at a glance: rounded buttons whose letters stand out from
// them, the moves each in a colour of its own, the pre-selections apart from the backdrop.
TEST_F(TableSceneTree, MovesAndPreSelectionsAreReadable) {
    const Color backdrop = ImageColor(*view.root->Find("Backdrop"));
    std::vector<Color> moves;
    // The order matters: the first four are the moves whose colours are compared with each other
    // further down. The raise and lower buttons come last and may share a colour.
    for (Button* b : {table->packButton, table->showButton, table->chaalButton,
                      table->forcesideshowButton, table->increaseButton, table->decreaseButton}) {
        const ViewElement& e = b->Owner();
        SCOPED_TRACE(e.Name());
        EXPECT_EQ(e.GetComponent<Image>()->sprite, "ui:button");
        EXPECT_GE(Contrast(TextColor(e), ImageColor(e)), 3.f);
        EXPECT_GE(Contrast(ImageColor(e), backdrop), 2.f);
        moves.push_back(ImageColor(e));
    }
    // The amount on the chaal button is a label of its own, apart from the "Text" child read in
    // the loop, so its contrast is checked separately.
    EXPECT_GE(Contrast(table->chaalAmountText->color, ImageColor(table->chaalButton->Owner())), 3.f);
    for (std::size_t a = 0; a < 4; ++a)
        for (std::size_t b = a + 1; b < 4; ++b) EXPECT_NE(moves[a], moves[b]) << a << " " << b;
    // Held to other bounds than the moves: the toggles may stand out less from the backdrop, 1.8
    // against 2, but their letters must stand out more, 4.5 against 3. The check mark is measured
    // against its box, as that is what lies behind it.
    for (Toggle* t : {table->packButtonToggle, table->showButtonToggle, table->chaalButtonToggle}) {
        const ViewElement& e = t->Owner();
        SCOPED_TRACE(e.Name());
        EXPECT_GE(Contrast(ImageColor(e), backdrop), 1.8f);
        EXPECT_GE(Contrast(TextColor(e), ImageColor(e)), 4.5f);
        EXPECT_GE(Contrast(ImageColor(*e.Find("Check")), ImageColor(*e.Find("Box"))), 3.f);
    }
}

TEST_F(TableSceneTree, PanelsStartClosedAndGiftButtonsComeBackWhenTheirWindowOpens) {
    for (ViewElement* panel : {table->leaveCanvas, table->chatCanvas, table->emojiGO,
                               table->giftsGO, table->selectVariationCanvas,
                               table->mainTableInfoPanel}) {
        EXPECT_FALSE(panel->ActiveSelf()) << panel->Name();
    }
    // Puts the buttons in the state they have after use, so that the window has something to undo.
    view.nonLocalButtons->DisableButtons();
    EXPECT_FALSE(view.nonLocalGiftButtons[0]->interactable);
    // Setting the animator's flag is all that is done to open the window. The buttons must come
    // back from that alone, with no call to enable them.
    table->giftsGO->GetComponent<Animator>()->SetBool("isopen", true);
    EXPECT_TRUE(view.nonLocalGiftButtons[0]->interactable);
}

TEST_F(TableSceneTree, LoopingEffectsStartWhenFirstShown) {
    ViewElement& root = *view.root;
    ViewElement& glow = root.CreateChild("glow");
    // Hidden before the effect is added, so the effect has had no chance to start when the first
    // second passes.
    glow.SetActive(false);
    Image& glowImage = glow.AddComponent<Image>();
    LerpForceColor& lerp = glow.AddComponent<LerpForceColor>();
    lerp.shadowImage = &glowImage;
    lerp.newColor = Color::Black();
    Seconds(1);
    // A full second of hidden time leaves the colour alone. Had the loop been running unseen, it
    // would begin somewhere in the middle when shown.
    EXPECT_EQ(glowImage.color, Color::White());
    glow.SetActive(true);
    // Half a second to the new colour and half a second back, so a whole loop takes one second
    // from the moment of showing.
    Seconds(0.5);
    EXPECT_EQ(glowImage.color, Color::Black());
    Seconds(0.5);
    EXPECT_EQ(glowImage.color, Color::White());

    ViewElement& invite = root.CreateChild("invite");
    Image& inviteImage = invite.AddComponent<Image>();
    inviteImage.sprite = "ui:invite";
    ChangeInviteImage& change = invite.AddComponent<ChangeInviteImage>(context);
    change.img = &inviteImage;
    change.sp = "ui:invite_hi";
    // One frame in the default language first, to show that the picture is not replaced merely
    // because the component is there.
    Frames(1);
    EXPECT_EQ(inviteImage.sprite, "ui:invite");
    // The setting changes while the element is on show, and the next frame has to pick it up
    // without the element being hidden and shown again.
    store.SetInt("Language", 1);
    Frames(1);
    EXPECT_EQ(inviteImage.sprite, "ui:invite_hi");

    ViewElement& winner = root.CreateChild("winner");
    Image& winnerImage = winner.AddComponent<Image>();
    winnerImage.color = Color::FromBytes(10, 20, 30);
    LerpColorSideWinner& flash = winner.AddComponent<LerpColorSideWinner>();
    flash.shadowImage = &winnerImage;
    flash.newColor = Color::White();
    // The fields were filled in after the component was added to a visible element. Hiding and
    // showing it starts the flash with the image and the colour in place.
    winner.SetActive(false);
    winner.SetActive(true);
    Seconds(0.1);
    EXPECT_NE(winnerImage.color, Color::FromBytes(10, 20, 30));
    // Passing true completes the tween instead of dropping it where it stands, and completing is
    // what restores the first colour. Stopped halfway, the image would keep a mixed colour.
    Tweens::Kill(winner, true);
    EXPECT_EQ(winnerImage.color, Color::FromBytes(10, 20, 30)) << "put back when completed";

    ViewElement& badge = root.CreateChild("badge");
    Image& fill = badge.AddComponent<Image>();
    fill.fillAmount = 0.f;
    badge.AddComponent<ShakeIt>().img = &fill;
    // The badge starts empty and must be full by now. The checks are 0.05 s, one frame, past a
    // round time so that the last step of a tween is surely done.
    Seconds(5.55);
    EXPECT_EQ(fill.fillAmount, 1.f);
    Seconds(4.5);  // shaken 1 s, shown 3 s, emptied over 0.5 s
    EXPECT_EQ(fill.fillAmount, 0.f);
    // The shake turns the element, and it has to end exactly upright, or each round would leave
    // the badge a little more tilted.
    EXPECT_EQ(badge.LocalEulerAngles(), (Vec3{}));
    // This check falls at 15.55 s, exactly 10 s after the first one at 5.55 s, so the badge has to
    // be at the same point of its round.
    Seconds(5.5);
    EXPECT_EQ(fill.fillAmount, 1.f) << "again 10 s after the first";
}

}  // namespace
}  // namespace kp::test
