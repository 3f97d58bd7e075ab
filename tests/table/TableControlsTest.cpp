/*
 * Drives the table's controls through their public methods and buttons and checks what the player
 * would then see: which buttons answer, which bars and panels are open, and which texts and sounds
 * come out. TableFixture builds and starts a new scene for each test, so a test sets the rules and
 * chips on the table and the game manager first and calls the operation after that. Nothing
 * happens between calls unless the test steps the manual clock with Seconds or Frames, which is
 * how countdowns, delays and tweens are reached. Several tests run a list of cases on one scene,
 * and there each round has to overwrite what the round before left behind.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <functional>
#include <string>

#include "TableFixture.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ViewElement.h"

namespace kp::test {
namespace {

using TableControls = TableFixture;

// A move takes a click only when the button and its canvas group both allow it, so the three flags
// are read as one answer. Checking the button alone would miss a group that still blocks it.
bool Usable(const Button* button, const CanvasGroup* trigger) {
    return button->interactable && trigger->interactable && trigger->blocksRaycasts;
}

// One row of the turn test: the first fields are copied to the table and the game manager before
// MyTurn, and the last three are the answers expected afterwards.
struct TurnStart {
    const char* name;
    const char* tableType;
    bool blind;
    std::int64_t chips, amount, maxChaal, forceCount, forceDeduct;
    bool canRaise, canBet, canForce;
};

TEST_F(TableControls, WhatTheLocalPlayerMayDoWhenTheTurnBegins) {
    // The two 500 rows differ in being blind or seen: against a limit of 1,000 the blind player
    // may not raise and the seen one may, so a blind stake reaches the limit at half its value.
    // The nolimit row ignores the limit of 1,000 and may raise 5,000, since the double, 10,000, is
    // exactly the chips held. With 1,500 chips the double of 1,000 is out of reach, but betting is
    // not. With 900 chips even the stake is, and that also rules out the force side show, although
    // 5 are held and 1 is needed.
    const TurnStart kCases[] = {
        {"blind at the chaal limit", "limit", true, 10'000, 500, 1'000, 0, 0, false, true, true},
        {"seen below the chaal limit", "limit", false, 10'000, 500, 1'000, 0, 0, true, true, true},
        {"seen at the chaal limit", "private", false, 10'000, 1'000, 1'000, 0, 0, false, true, true},
        {"no limit: chips alone decide", "nolimit", true, 10'000, 5'000, 1'000, 0, 0, true, true, true},
        {"too few chips to double", "variation_nolimit", false, 1'500, 1'000, 0, 0, 0, false, true, true},
        {"fewer chips than the stake", "OLC", false, 900, 1'000, 5'000, 5, 1, false, false, false},
        {"too few force side shows", "nolimit", false, 10'000, 100, 0, 2, 3, true, true, false},
    };
    for (const TurnStart& c : kCases) {
        SCOPED_TRACE(c.name);
        table->tableType = c.tableType;
        table->amount = c.amount;
        table->maxChaalLimit = c.maxChaal;
        table->forceDeduct = c.forceDeduct;
        gm->isBlind = c.blind;
        gm->localPlayerChips = c.chips;
        gm->localPlayerForceSideshow = c.forceCount;
        // Switched on by hand so that finding it off below is the work of MyTurn and not left over
        // from the start or the last case.
        table->decreaseButton->interactable = true;
        table->MyTurn();
        EXPECT_EQ(table->increaseButton->interactable, c.canRaise);
        EXPECT_FALSE(table->decreaseButton->interactable);
        EXPECT_EQ(Usable(table->chaalButton, table->chaalButtonEvent), c.canBet);
        EXPECT_EQ(Usable(table->showButton, table->showButtonEvent), c.canBet);
        EXPECT_EQ(Usable(table->forcesideshowButton, table->forcesideshowButtonEvent), c.canForce);
        EXPECT_TRUE(table->chaalMenuGO->ActiveSelf());
        EXPECT_FALSE(table->chaalNONMenuGO->ActiveSelf());
        EXPECT_FALSE(table->tableInfoGO->ActiveSelf());
        EXPECT_FALSE(table->sideShowPanelGO->ActiveSelf());
        // A blocked button must also refuse the click itself, which Click reports by returning
        // false.
        if (!c.canBet) {
            EXPECT_FALSE(table->chaalButton->Click());
        }
    }
}

TEST_F(TableControls, RaisingOnANoLimitTableDoublesUntilTheChipsRunOut) {
    table->tableType = "nolimit";
    gm->localPlayerChips = 8'000;
    // amount is the stake the turn starts from and tempAmount the one being chosen; both start
    // equal so that the first raise doubles 1,000.
    table->amount = table->tempAmount = 1'000;
    table->MyTurn();
    // Each click doubles the last value. 8,000 equals the chips held and is still allowed; the
    // next step would be 16,000, so the button locks after the third click.
    const std::int64_t expected[] = {2'000, 4'000, 8'000};
    for (std::int64_t amount : expected) {
        ASSERT_TRUE(table->increaseButton->Click());
        EXPECT_EQ(table->tempAmount, amount);
    }
    // The multiplier counts steps from 1 and is not the factor: three raises give 4, while the
    // stake has grown eightfold.
    EXPECT_EQ(table->amountMultiplier, 4);
    EXPECT_EQ(table->amountText->text, "8,000");
    EXPECT_FALSE(table->increaseButton->interactable);
    EXPECT_TRUE(table->decreaseButton->interactable);

    ASSERT_TRUE(table->decreaseButton->Click());
    EXPECT_EQ(table->tempAmount, 4'000);
    EXPECT_EQ(table->amountMultiplier, 3);
    EXPECT_TRUE(table->increaseButton->interactable);
    EXPECT_TRUE(table->decreaseButton->interactable);
    // Called directly, past the button: 4,000 goes to 2,000 and then to 1,000, and the multiplier
    // from 3 to 1, which is where lowering ends.
    table->DecreaseAmount();
    table->DecreaseAmount();
    EXPECT_EQ(table->tempAmount, 1'000);
    EXPECT_EQ(table->amountMultiplier, 1);
    EXPECT_FALSE(table->decreaseButton->interactable);
    // Three raises, one lowering by click and two direct calls make six. The direct calls count
    // too, so the sound belongs to the operation and not to the button.
    EXPECT_EQ(sound->Count("click"), 6);
}

TEST_F(TableControls, RaisingOnALimitTableDoublesAtMostOnce) {
    // The limit is held against the stake before it is doubled: a seen 900 is below 1,000 and
    // becomes 1,800. A blind stake is measured against half the limit, so 400 becomes 800 and 500
    // stays as it is.
    const struct {
        const char* name;
        bool blind;
        std::int64_t amount, potLimit, expectedTemp;
    } kCases[] = {
        {"blind below half the pot limit", true, 400, 1'000, 800},
        {"blind at half the pot limit", true, 500, 1'000, 500},
        {"seen below the pot limit", false, 900, 1'000, 1'800},
        {"seen at the pot limit", false, 1'000, 1'000, 1'000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        table->tableType = "variation_limit";
        // The chaal limit here and the chips below are set far above the stakes, so MyTurn leaves
        // the raise button on and the pot limit alone decides the outcome.
        table->maxChaalLimit = 100'000;
        table->maxTableLimit = c.potLimit;
        gm->isBlind = c.blind;
        gm->localPlayerChips = 1'000'000;
        // The stake and the multiplier go back to their starting point, or a case would begin with
        // the raises of the one before.
        table->amount = table->tempAmount = c.amount;
        table->amountMultiplier = 1;
        table->MyTurn();
        // The first click is accepted even at the pot limit: the amount then stays the same and
        // the button locks. The limit therefore shows its effect at the click and not when the
        // turn begins.
        ASSERT_TRUE(table->increaseButton->Click());
        EXPECT_EQ(table->tempAmount, c.expectedTemp);
        EXPECT_FALSE(table->increaseButton->interactable);
        EXPECT_FALSE(table->increaseButton->Click());
        EXPECT_EQ(table->tempAmount, c.expectedTemp);
        // Where nothing was raised there is nothing to lower, so the way back is tried just for
        // the doubled cases. It must free the raise button again.
        if (c.expectedTemp != c.amount) {
            ASSERT_TRUE(table->decreaseButton->Click());
            EXPECT_EQ(table->tempAmount, c.amount);
            EXPECT_FALSE(table->decreaseButton->interactable);
            EXPECT_TRUE(table->increaseButton->interactable);
        }
    }
}

// A multiplier of 1 is the floor: the 700 is neither halved nor replaced by the table's amount,
// and the button, switched on by hand, goes off.
TEST_F(TableControls, LoweringAtTheStartOnlyLocksTheButton) {
    table->tempAmount = 700;
    table->decreaseButton->interactable = true;
    table->DecreaseAmount();
    EXPECT_EQ(table->tempAmount, 700);
    EXPECT_EQ(table->amountMultiplier, 1);
    EXPECT_FALSE(table->decreaseButton->interactable);
}

TEST_F(TableControls, BarsFollowTheTurn) {
    using Op = std::function<void(TableElements&)>;
    // The four flags stand for the action bar, the waiting bar, the table information and the side
    // show panel, in the order they are checked below.
    const struct {
        const char* name;
        Op op;
        bool actionBar, waitingBar, info, sideShow;
    } kCases[] = {
        {"not my turn", [](TableElements& t) { t.NotMyTurn(); }, false, true, false, false},
        {"not my turn, side show kept", [](TableElements& t) { t.NotMyTurnSS(); }, false, true,
         false, true},
        {"side show asked", [](TableElements& t) { t.OpenSideShowPanel(); }, false, true, false,
         true},
        {"side show answered", [](TableElements& t) { t.CloseSideShowPanel(); }, false, true,
         false, false},
        {"packed", [](TableElements& t) { t.UserPackLocally(); }, false, false, true, false},
        {"reset", [](TableElements& t) { t.ResetTableElements(); }, false, false, true, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The action bar and the side show panel are opened before each operation, so a closed one
        // was closed by it. The waiting bar and the information carry over from the row before:
        // "packed" starts with the waiting bar that "side show answered" left open and has to
        // close it.
        table->chaalMenuGO->SetActive(true);
        table->sideShowPanelGO->SetActive(true);
        table->isSideShowSliderOn = true;
        c.op(*table);
        EXPECT_EQ(table->chaalMenuGO->ActiveSelf(), c.actionBar);
        EXPECT_EQ(table->chaalNONMenuGO->ActiveSelf(), c.waitingBar);
        EXPECT_EQ(table->tableInfoGO->ActiveSelf(), c.info);
        EXPECT_EQ(table->sideShowPanelGO->ActiveSelf(), c.sideShow);
    }
    // The flag is set again in each round, so this speaks for the last row, the reset.
    EXPECT_FALSE(table->isSideShowSliderOn);
}

TEST_F(TableControls, PotShowsOnlyWithChipsInIt) {
    table->GetTotalAmountOnTable(0);
    // Time passes before the check so that a pot shown late, by a delay or at the end of a count,
    // would be caught as well.
    Seconds(1.5);
    EXPECT_FALSE(table->totalAmountOnTableGO->ActiveSelf());
    table->GetTotalAmountOnTable(2'500);
    EXPECT_TRUE(table->totalAmountOnTableGO->ActiveSelf());
    // The pot is visible right after the call, but the bounce has not been triggered at that
    // moment.
    EXPECT_FALSE(table->chipsBounceAnim->IsTriggerSet("bounce"));
    // The extra 0.1 s is two frames of the fixture's clock and lets the count reach its end;
    // before that the text may still show a value on the way to 2,500.
    Seconds(gm->chipCountDuration + 0.1);
    EXPECT_EQ(table->totalAmountOnTableText->text, "2,500");
    EXPECT_EQ(table->totalAmountOnTable, 2'500);
}

TEST_F(TableControls, ResetClearsTheTableForTheNextGame) {
    // The type matters for the private code: here the reset has to clear it, and the second reset
    // at the end, on a private table, has to keep it.
    table->tableType = "nolimit";
    table->isGamePlaying = true;
    table->totalAmountOnTable = 900;
    table->totalAmountOnTableGO->SetActive(true);
    table->totalAmountOnTableText->text = "900";
    table->privateTableCodeText->text = "AB12";
    table->privateTableCodeText->alignment = TextAlign::UpperLeft;
    table->chaalButtonToggle->SetIsOn(true);
    table->packButtonToggle->SetIsOn(true);
    table->chaalButtonText->text = "Chaal";
    table->tableMessageText->text = "hi";
    table->loadingPackButton->SetActive(true);
    // The two children made here are known to the reset by nothing but their tags. They must be
    // destroyed, while the effects the scene itself owns are merely hidden so that the next game
    // can use them.
    ViewElement& root = *view.root;
    ViewElement& potCopy = root.CreateChild("potCopy");
    potCopy.SetTag("TAmount");
    ViewElement& mark = root.CreateChild("mark");
    mark.SetTag("SideShowTag");
    ViewElement* force = view.forcesideshowEffect;
    force->SetActive(true);
    table->OpenSelectVariationCanvas();  // a chooser the last game left open
    table->userShowGO->SetActive(true);
    // Read as open before the reset; without this check the closed state found afterwards would
    // prove nothing.
    Animator& chooser = *table->selectVariationCanvas->GetComponent<Animator>();
    ASSERT_TRUE(chooser.GetBool("isopen"));

    table->ResetTableElements();
    EXPECT_FALSE(table->isGamePlaying);
    EXPECT_EQ(table->totalAmountOnTable, 0);
    EXPECT_FALSE(table->totalAmountOnTableGO->ActiveSelf());
    EXPECT_EQ(table->totalAmountOnTableText->text, "");
    EXPECT_EQ(table->privateTableCodeText->text, "");
    EXPECT_EQ(table->privateTableCodeText->alignment, TextAlign::MiddleCenter);
    EXPECT_FALSE(table->chaalButtonToggle->IsOn());
    EXPECT_FALSE(table->packButtonToggle->IsOn());
    EXPECT_EQ(table->chaalButtonText->text, "Blind");
    EXPECT_EQ(table->chaalToggleText->text, "Blind");
    EXPECT_EQ(table->tableMessageText->text, "");
    EXPECT_FALSE(table->loadingPackButton->ActiveSelf());
    EXPECT_TRUE(potCopy.IsDestroyed());
    EXPECT_TRUE(mark.IsDestroyed());
    EXPECT_FALSE(view.sideshowEffect->IsDestroyed()) << "the hidden template stays";
    EXPECT_FALSE(force->ActiveSelf());
    EXPECT_FALSE(chooser.GetBool("isopen"));
    EXPECT_FALSE(table->userShowGO->ActiveSelf());

    // Players still need the code to join a private table, so it has to outlast the end of a game.
    table->tableType = "private";
    table->privateTableCodeText->text = "AB12";
    table->ResetTableElements();
    EXPECT_EQ(table->privateTableCodeText->text, "AB12");
}

TEST_F(TableControls, FlyingEmojisAndGiftsAreRemovedButNotTheirTemplates) {
    // A copy made from a template and an element carrying the emoji tag stand for what is in
    // flight. The templates have to survive the clearing, because later gifts are copied from
    // them.
    ViewElement& copy = ViewElement::Instantiate(*table->nonLocalGiftItems[0], *view.root);
    ViewElement& emoji = view.root->CreateChild("emoji");
    emoji.SetTag("items_emojis");
    table->DisableEmojis();
    EXPECT_TRUE(copy.IsDestroyed());
    EXPECT_TRUE(emoji.IsDestroyed());
    for (ViewElement* gift : table->nonLocalGiftItems) EXPECT_FALSE(gift->IsDestroyed());
}

TEST_F(TableControls, ChaalLabelInHindi) {
    // The setting changes after the scene was built. The reset reads it again, so both labels
    // follow without a new scene.
    store.SetInt("Language", 1);
    table->ResetTableElements();
    EXPECT_EQ(table->chaalButtonText->text, "Bla''šN@");
    EXPECT_EQ(table->chaalToggleText->text, "Bla''šN@");
}

TEST_F(TableControls, WaitingMarksOfAMove) {
    // Blind and force are being waited for. The marks checked here go in opposite pairs: blind has
    // its button mark on and its particle off, while pack, which was not asked for, has its
    // particle on.
    table->EnableLoadingButtons(true, false, false, true, false);
    EXPECT_TRUE(table->loadingBlindButton->ActiveSelf());
    EXPECT_TRUE(table->loadingForceButton->ActiveSelf());
    EXPECT_TRUE(table->loadingPackParticle->ActiveSelf());
    EXPECT_FALSE(table->loadingBlindParticle->ActiveSelf());
    // Resetting the multiplier also clears the marks, whichever of the eight were on, and puts the
    // step count back to 1.
    table->ResetAmountMultiplier(5'000);
    for (ViewElement* mark : {table->loadingBlindButton, table->loadingShowButton,
                              table->loadingPackButton, table->loadingForceButton,
                              table->loadingBlindParticle, table->loadingShowParticle,
                              table->loadingPackParticle, table->loadingForceParticle}) {
        EXPECT_FALSE(mark->ActiveSelf());
    }
    EXPECT_EQ(table->amountMultiplier, 1);
}

TEST_F(TableControls, SwitchButtonIsUsableTwoSecondsAfterTheStart) {
    EXPECT_FALSE(table->switchButton->interactable);
    // The delay runs from the start of the scene, which the fixture has just made without stepping
    // the clock. The checks fall at 1.9 s and 2.1 s, on either side of the two seconds.
    Seconds(1.9);
    EXPECT_FALSE(table->switchButton->interactable);
    Seconds(0.2);
    EXPECT_TRUE(table->switchButton->interactable);
    // The argument is a delay in seconds. Switching the button off afterwards does not cancel the
    // wait: it is still off at 3.9 s and on again at 4.1 s.
    table->OnSwitchButton(4);
    table->OffSwitchButton();
    Seconds(3.9);
    EXPECT_FALSE(table->switchButton->interactable);
    Seconds(0.2);
    EXPECT_TRUE(table->switchButton->interactable);
}

TEST_F(TableControls, PanelsOpenAndCloseWithTheirSounds) {
    // Drops whatever was played before this point, since the whole list is compared at the end.
    sound->played.clear();
    table->OpenLeaveCanvas();
    EXPECT_TRUE(table->leaveCanvas->ActiveSelf());
    table->CloseLeaveCanvas();
    EXPECT_FALSE(table->leaveCanvas->ActiveSelf());
    view.chatButton->Click();
    EXPECT_TRUE(table->chatCanvas->ActiveSelf());
    view.chatCloseButton->Click();
    EXPECT_FALSE(table->chatCanvas->ActiveSelf());
    table->OpenSelectVariationCanvas();
    EXPECT_TRUE(table->selectVariationCanvas->ActiveSelf());
    table->CloseSelectVariationCanvas();
    EXPECT_FALSE(table->selectVariationCanvas->ActiveSelf());
    // Order counts as well as number. Six steps leave five entries, so not every opening or
    // closing makes a sound.
    EXPECT_EQ(sound->played, (std::vector<std::string>{"click", "close-popup", "click",
                                                       "close-popup", "click"}));
}

TEST_F(TableControls, InformationPageByTableType) {
    // page is the index of the one page to be shown. The -1 of an unknown type matches no index,
    // so the main panel opens with all three pages hidden.
    const struct {
        const char* type;
        int page;
    } kCases[] = {{"limit", 1},           {"nolimit", 1},           {"private", 1},
                  {"variation_limit", 0}, {"variation_nolimit", 0}, {"OLC", 2},
                  {"other", -1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        table->tableType = c.type;
        table->OpenTableInfoPanelCanvas();
        EXPECT_TRUE(table->mainTableInfoPanel->ActiveSelf());
        for (int i = 0; i < 3; ++i) {
            // Checks the hidden pages too, because the page of the previous type must be gone when
            // the next one opens.
            EXPECT_EQ(table->tableInfoPanels[static_cast<std::size_t>(i)]->ActiveSelf(), i == c.page);
        }
        table->CloseTableInfoPanelCanvas();
        EXPECT_FALSE(table->mainTableInfoPanel->ActiveSelf());
    }
}

TEST_F(TableControls, SideShowCountdownRunsOnlyWhileOn) {
    // With a maximum of 10 the value after two seconds is still well inside the range, so it shows
    // the time passed and not the end of the slider.
    table->sideShowSlider->SetMaxValue(10.f);
    table->isSideShowSliderOn = true;
    Seconds(2);
    // The slider fills upwards, one unit a second. The tolerance is a little more than one frame
    // of 0.05 s.
    EXPECT_NEAR(table->sideShowSlider->Value(), 2.f, 0.06f);
    // Switching off does not pause the countdown: the next frame puts the slider back to 0, ready
    // for another side show.
    table->isSideShowSliderOn = false;
    Frames(1);
    EXPECT_EQ(table->sideShowSlider->Value(), 0.f);
}

// The flash restarts every 0.4 s for as long as the chooser stays: the same point of two loops
// shows the same colour, never the flash's end colour held.
TEST_F(TableControls, VariationCountdownFlashesInItsLastThreeSeconds) {
    // Opening the chooser starts a countdown of ten seconds, and the times below add up from here:
    // 0.5 s, 7.1 s and 7.2 s, then one loop at a time to 8.4 s, and 10.4 s after the end.
    table->OpenSelectVariationCanvas();
    Image& bar = *table->variationSliderImage;
    // Adds up the differences of the three colour channels and leaves alpha out. Equality would be
    // too strict for a tween advanced in fractions of a second.
    const auto near = [](Color a, Color b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 0.02f;
    };
    Seconds(0.5);
    EXPECT_EQ(table->valriationSliderText->text, "10") << "whole seconds, never \"09.50\"";
    EXPECT_EQ(bar.color, table->variationSliderNormalColor);
    Seconds(6.6);
    // The flag is false while the flash runs and true again once the countdown is over, so the
    // colour is the thing to read for whether the bar is flashing.
    EXPECT_FALSE(table->isColorChanging);
    Seconds(0.1);
    const Color inFirstLoop = bar.color;
    EXPECT_NE(inFirstLoop, table->variationSliderNormalColor);
    for (int loop = 2; loop <= 4; ++loop) {
        SCOPED_TRACE(loop);
        // Eight frames of 0.05 s, exactly one loop, so the flash is at the same point each time.
        Seconds(0.4);
        EXPECT_TRUE(near(bar.color, inFirstLoop)) << "the flash starts again";
        EXPECT_FALSE(near(bar.color, table->variationSliderHighlitedColor)) << "it is not held";
    }
    Seconds(2);
    EXPECT_FALSE(table->isVariation);
    EXPECT_TRUE(table->isColorChanging);
    EXPECT_EQ(table->valriationSliderText->text, "0");
    // One frame, then two more: the colours compared lie a quarter of a loop apart, so a running
    // flash has to show a difference.
    Seconds(0.05);
    const Color before = bar.color;
    Seconds(0.1);
    EXPECT_NE(bar.color, before) << "the flash goes on past the end of the countdown";
}

TEST_F(TableControls, PrivateTableCodeIsShared) {
    // The message takes the code from this field; the label on the table is left untouched here.
    table->privateTableCode = "K7Q2";
    view.shareCodeButton->Owner().Parent()->SetActive(true);
    view.shareCodeButton->Click();
    // An assertion that stops the test, because the next lines read the first entry. The link at
    // the end of the text is the download link of the fixture's deployment settings.
    ASSERT_EQ(fakes->share->shared.size(), 1u);
    EXPECT_EQ(fakes->share->shared[0].subject, "Kesmarilo Private Table Code");
    EXPECT_EQ(fakes->share->shared[0].text,
              "Waiting for you to join my table on Kesmarilo, #1 card game. Use this code : K7Q2"
              " to join me or click here to download the game https://get.test/k");
}

}  // namespace
}  // namespace kp::test
