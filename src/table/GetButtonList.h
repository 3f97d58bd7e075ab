#pragma once

#include <vector>

#include "platform/scene/Component.h"

namespace kp {

class Button;

// The buttons of one gift window. Sending a gift makes them unusable; they become usable again
// each time the window that carries this component is shown. Dies with its window.
class GetButtonList : public Component {
public:
    std::vector<Button*> buttons;

    void EnableButtons();
    void DisableButtons();
    void OnEnable() override { EnableButtons(); }
};

}  // namespace kp
