#pragma once

#include <string>

#include "platform/core/Color.h"
#include "platform/core/Subscription.h"
#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"

namespace kp {

class GameContext;
class Image;

// Small looping effects of the table scene's images. Each is a component of the element it
// animates and starts the first time that element is shown; its tweens and timed calls die with
// the element.

// The image tweens to newColor and back, forever (1 s each way).
class LerpColor : public Component {
public:
    Image* shadowImage = nullptr;
    Color newColor = Color::White();
    float duration = 1.f;
    void OnEnable() override;

private:
    bool started_ = false;
};

// LerpColor at twice the pace (0.5 s each way): the force side show's marks.
class LerpForceColor : public LerpColor {
public:
    LerpForceColor() { duration = 0.5f; }
};

// The side-show winner's flash: to newColor over 0.2 s, forever, restarting each time; the
// image's own colour comes back if the flash is ever completed.
class LerpColorSideWinner : public Component {
public:
    Image* shadowImage = nullptr;
    Color newColor = Color::White();
    Color oldColor;
    void OnEnable() override;

private:
    bool started_ = false;
};

// 5 s after start and then every 10 s: the image fills, its rotation shakes for 1 s, and 3 s
// later it empties.
class ShakeIt : public Component {
public:
    Image* img = nullptr;
    void OnEnable() override;

private:
    void ShakeOnce();
    bool started_ = false;
};

// While the language setting is Hindi, the image shows the Hindi picture `sp`: checked when
// first shown and again whenever the setting changes while the table is open.
class ChangeInviteImage : public Component {
public:
    explicit ChangeInviteImage(GameContext& context) : context_(context) {}
    Image* img = nullptr;
    std::string sp;
    void OnEnable() override;

private:
    void ShowLanguage();
    GameContext& context_;
    Subscription languageWatch_;
};

}  // namespace kp
