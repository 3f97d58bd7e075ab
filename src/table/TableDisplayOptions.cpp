/*
 * Keeps two display choices in step between the settings store, the deck used for dealing and the
 * elements already in the scene. Both the start and the setters go through ApplyDeck and
 * ScaleTexts, which walk the whole tree from its root. Each compares the current look with the
 * wanted one first, so applying the same choice twice changes nothing.
 */
#include "table/TableDisplayOptions.h"

#include <cmath>
#include <string>

#include "backend/GameContext.h"
#include "backend/SettingsKeys.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/ViewElement.h"
#include "platform/store/SettingsStore.h"
#include "table/Cards.h"

namespace kp {

namespace {

bool IsCardFace(const std::string& sprite) {
    // The back is left out because it looks the same in both decks and must not get the
    // four-colour mark.
    return sprite.rfind("card:", 0) == 0 && sprite != "card:back";
}

bool EndsWith(const std::string& s, std::string_view end) {
    // The length test comes first because the unsigned subtraction would wrap round for a string
    // shorter than the ending.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

TableDisplayOptions::TableDisplayOptions(GameContext& context)
    : context_(context),
      fourColour_(context.settings.GetInt(settings_keys::kFourColourDeck, 0) == 1),
      largeText_(context.settings.GetInt(settings_keys::kLargeText, 0) == 1) {}

void TableDisplayOptions::Start(Cards& cards) {
    cards_ = &cards;
    ApplyDeck();
    ScaleTexts(largeText_);
}

void TableDisplayOptions::SetFourColourDeck(bool on) {
    context_.settings.SetInt(settings_keys::kFourColourDeck, on ? 1 : 0);
    fourColour_ = on;
    ApplyDeck();
}

void TableDisplayOptions::SetLargeText(bool on) {
    context_.settings.SetInt(settings_keys::kLargeText, on ? 1 : 0);
    largeText_ = on;
    ScaleTexts(on);
}

void TableDisplayOptions::ApplyDeck() {
    // Before Start there is no Cards to update, but the pictures in the tree are still changed.
    if (cards_) cards_->cardImage = Cards::StandardDeck(fourColour_);
    // The faces already dealt change with the deck.
    Owner().Root().ForEach([this](ViewElement& e) {
        Image* image = e.GetComponent<Image>();
        if (!image || !IsCardFace(image->sprite)) return;
        const bool marked = EndsWith(image->sprite, Cards::kFourColourMark);
        if (fourColour_ && !marked) image->sprite += Cards::kFourColourMark;
        if (!fourColour_ && marked) image->sprite.resize(image->sprite.size() - Cards::kFourColourMark.size());
    });
}

void TableDisplayOptions::ScaleTexts(bool larger) {
    // Stops the factor from compounding: a size of 20 becomes 23, and a second request for larger
    // text would otherwise make it 26. Switching back divides 23 by the same factor and rounds to
    // 20.
    if (larger == textsScaled_) return;
    textsScaled_ = larger;
    const float factor = larger ? kLargeTextScale : 1.f / kLargeTextScale;
    Owner().Root().ForEach([factor](ViewElement& e) {
        // A button's caption is sized to its button; the texts to read are the rest.
        const ViewElement* parent = e.Parent();
        // Looks at the element and its direct parent only; a label nested deeper inside a button
        // is still scaled.
        if (e.GetComponent<Button>() || (parent && parent->GetComponent<Button>())) return;
        for (Label* label : e.GetComponents<Label>())
            label->fontSize = static_cast<int>(std::lround(static_cast<float>(label->fontSize) * factor));
    });
}

}  // namespace kp
