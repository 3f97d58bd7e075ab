// The table's small looping effects sit on the elements they animate and move them once shown.
#include <gtest/gtest.h>

#include "TableFixture.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "table/TableEffects.h"

namespace kp::test {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class SceneEffects : public TableFixture {};

// The order matters: check that each component is attached, show its element, record the colours,
// then let time run. A colour that differs afterwards must have been changed while the effect was
// running.
TEST_F(SceneEffects, EachEffectAnimatesItsElementOnceShown) {
    struct Case {
        const char* what;
        ViewElement* element;
        std::function<bool()> placed;
    };
    PlayerElements& seat = Seat(1);
    ViewElement& live = view.liveButton->Owner();
    ViewElement* attention = live.Find("Attention");
    // Stops the test at once if the element is absent, as later lines dereference it.
    ASSERT_NE(attention, nullptr);
    const Case cases[] = {
        {"turn glow breathes", seat.turnAnimationGO,
         [&] { return seat.turnAnimationGO->GetComponent<LerpColor>() != nullptr; }},
        {"force side show mark pulses", seat.forceSSGO,
         [&] { return seat.forceSSGO->GetComponent<LerpForceColor>() != nullptr; }},
        {"side show winner glow flashes", seat.glowImageGO,
         [&] { return seat.glowImageGO->GetComponent<LerpColorSideWinner>() != nullptr; }},
        {"live dealer button shakes", attention,
         [&] { return attention->GetComponent<ShakeIt>() != nullptr; }},
    };
    // The surrounding panel, the mark's scale and the live button are set up before the elements
    // themselves are shown.
    seat.playerPanelGO->SetActive(true);
    seat.forceSSGO->SetLocalScale(1.f);
    live.SetActive(true);
    for (const Case& c : cases) {
        EXPECT_TRUE(c.placed()) << c.what;
        c.element->SetActive(true);
    }
    // Colours are copied before any time passes, giving the effects a fixed value to be compared
    // with.
    const Color glow = seat.turnAnimationGO->GetComponent<Image>()->color;
    const Color mark = seat.forceSSGO->GetComponent<Image>()->color;
    const Color win = seat.glowImageGO->GetComponent<Image>()->color;
    Seconds(0.3);
    EXPECT_NE(seat.turnAnimationGO->GetComponent<Image>()->color, glow);
    EXPECT_NE(seat.forceSSGO->GetComponent<Image>()->color, mark);
    EXPECT_NE(seat.glowImageGO->GetComponent<Image>()->color, win);
    // Together with the earlier 0.3 s this makes 5.8 s, past the five-second wait before the first
    // shake.
    Seconds(5.5);
    EXPECT_GT(attention->GetComponent<Image>()->fillAmount, 0.f) << "the first shake comes after 5 s";
}

}  // namespace
}  // namespace kp::test
