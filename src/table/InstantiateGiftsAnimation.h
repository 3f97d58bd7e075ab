#pragma once

#include "platform/scene/Component.h"

namespace kp {

class ViewElement;

// Carried by every gift template that can fly between seats: `giftAnimation` is the element
// (a template in the gift's own subtree) that is copied where the gift lands.
class InstantiateGiftsAnimation : public CloneableComponent<InstantiateGiftsAnimation> {
public:
    ViewElement* giftAnimation = nullptr;
};

}  // namespace kp
