// The four-colour deck and larger texts: stored as chosen, applied at once to what the table
// shows, and again when the next table opens.
#include <gtest/gtest.h>

#include "TableFixture.h"
#include "backend/SettingsKeys.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/Toggle.h"
#include "table/TableDisplayOptions.h"

namespace kp::test {
namespace {

class DisplayOptions : public TableFixture {
protected:
    // Places a player and assigns a fixed hand: index 0 is the ace of clubs, 1 the two of diamonds
    // and 2 the king of spades. The tests pass these indexes to Face.
    void Deal(std::size_t seat) {
        Place(seat, R"({"playerId":"p","cards":[{"rank":"ace","type":"club"},)"
                    R"({"rank":"two","type":"diamond"},{"rank":"king","type":"spade"}]})");
        Seat(seat).AssignCards(Event(R"({"cards":[{"rank":"ace","type":"club"},)"
                                     R"({"rank":"two","type":"diamond"},{"rank":"king","type":"spade"}]})"),
                               0, false, false);
    }
    std::string Face(std::size_t seat, std::size_t k) { return Seat(seat).localCardsImage[k]->sprite; }
    // The option's toggle, with the panel opened as the player opens it.
    Toggle& Option(const char* name) {
        // Each call clicks the settings button again, even if an earlier call has already opened
        // the panel.
        view.settingsButton->Click();
        return *view.optionsPanel->Find(name)->GetComponent<Toggle>();
    }
};

TEST_F(DisplayOptions, SettingsButtonOpensTheOptionsWhereTheAppHasNoSettingsPanel) {
    view.settingsButton->Click();
    EXPECT_TRUE(view.optionsPanel->ActiveSelf());
    EXPECT_TRUE(view.optionsPanel->GetComponent<Animator>()->GetBool("isopen"));
}

// The suffix ":4" tells a four-colour sprite from a plain one. Seat 2 is dealt before the option
// changes, so its new sprites prove a repaint, while seat 3 covers a later deal.
TEST_F(DisplayOptions, FourColourDeckRepaintsTheDealtFacesAndIsStored) {
    Deal(2);
    EXPECT_EQ(Face(2, 0), "card:club-ace");
    Option("FourColourDeck").Click();
    EXPECT_EQ(store.GetInt(settings_keys::kFourColourDeck), 1);
    EXPECT_EQ(Face(2, 0), "card:club-ace:4");
    EXPECT_EQ(Face(2, 1), "card:diamond-two:4");
    Deal(3);
    EXPECT_EQ(Face(3, 2), "card:spade-king:4") << "cards dealt later come from the new deck";

    scenes.LoadImmediately("TableScene");
    // The table pointer is taken anew from the view after the load, before Deal and Face use the
    // seats again.
    table = view.tableElements;
    Deal(2);
    EXPECT_EQ(Face(2, 0), "card:club-ace:4") << "the next table remembers";
    EXPECT_TRUE(Option("FourColourDeck").IsOn());
    // The option was restored as on, so this click turns it off and the plain sprite returns.
    Option("FourColourDeck").Click();
    EXPECT_EQ(Face(2, 0), "card:club-ace");
}

// One label belongs to a seat and the other to the table itself, so both places are covered. The
// sizes are copied first because the option changes the labels in place. Exact equality at the end
// rules out drift from rounding on the way up and down.
TEST_F(DisplayOptions, LargerTextGrowsEveryTextAndShrinksItBackExactly) {
    Label& name = *Seat(2).nameText;
    Label& pot = *table->totalAmountOnTableText;
    const int nameSize = name.fontSize;
    const int potSize = pot.fontSize;
    Option("LargeText").Click();
    EXPECT_GT(name.fontSize, nameSize);
    EXPECT_GT(pot.fontSize, potSize);
    EXPECT_EQ(store.GetInt(settings_keys::kLargeText), 1);
    Option("LargeText").Click();
    EXPECT_EQ(name.fontSize, nameSize);
    EXPECT_EQ(pot.fontSize, potSize);
}

}  // namespace
}  // namespace kp::test
