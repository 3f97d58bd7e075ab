#pragma once
// The player's display choices at the table, kept in the settings store: the four-colour deck
// (clubs green, diamonds blue) and larger texts. A component of the table scene's tree; Start()
// applies what the store holds, and each setter stores the choice and applies it at once, to the
// cards on the table and every text of the scene.

#include "platform/scene/Component.h"

namespace kp {

class Cards;
class GameContext;
class ViewElement;

class TableDisplayOptions : public Component {
public:
    // Reads the stored choices, so the controls built after it show them.
    explicit TableDisplayOptions(GameContext& context);

    // Larger texts are this much larger.
    static constexpr float kLargeTextScale = 1.15f;

    void Start(Cards& cards);
    bool FourColourDeck() const { return fourColour_; }
    bool LargeText() const { return largeText_; }
    void SetFourColourDeck(bool on);
    void SetLargeText(bool on);

private:
    void ApplyDeck();
    void ScaleTexts(bool larger);

    GameContext& context_;
    Cards* cards_ = nullptr;
    bool fourColour_ = false;
    bool largeText_ = false;
    bool textsScaled_ = false;
};

}  // namespace kp
