/*
 * Walks the window's button list and sets each entry's interactable flag, passing over null
 * entries in both directions.
 */
#include "table/GetButtonList.h"

#include "platform/scene/Button.h"

namespace kp {

void GetButtonList::EnableButtons() {
    for (Button* button : buttons) {
        if (button) button->interactable = true;
    }
}

void GetButtonList::DisableButtons() {
    for (Button* button : buttons) {
        if (button) button->interactable = false;
    }
}

}  // namespace kp
