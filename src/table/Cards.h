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

    // Every suit and rank the server deals, as "card:<name>" sprites.
    static std::vector<CardImage> StandardDeck();
};

}  // namespace kp
