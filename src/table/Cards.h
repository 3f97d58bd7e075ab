#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"

namespace kp {

// The card atlas of the table scene. A card's face is the image whose name is the server's
// `type` + "-" + `rank` ("heart-ace", "spade-ten"); `sprite` is what an Image shows for it
// ("card:heart-ace"; the renderer draws cards from that name). A component of the scene's
// tree, found by the table controls when the scene starts.
class Cards : public Component {
public:
    struct CardImage {
        std::string name;
        std::string sprite;
    };

    std::vector<CardImage> cardImage;

    // Every suit and rank the server deals, as "card:<name>" sprites; the four-colour faces
    // carry the mark kFourColourMark after the name ("card:club-ace:4").
    static constexpr std::string_view kFourColourMark = ":4";
    static std::vector<CardImage> StandardDeck(bool fourColour = false);
};

}  // namespace kp
