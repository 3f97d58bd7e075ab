/*
 * Starts each image effect when its element is enabled and keeps later enables from stacking a
 * second loop or watcher on the first. The tween effects and the shake use a flag for this, the
 * language picture its own subscription.
 */
#include "table/TableEffects.h"

#include "backend/GameContext.h"
#include "platform/core/Engine.h"
#include "platform/scene/Image.h"
#include "platform/scene/ViewElement.h"
#include "platform/store/SettingsStore.h"
#include "platform/tween/Tweens.h"

namespace kp {

void LerpColor::OnEnable() {
    // Without an image the flag stays down, so a later enable can still start the effect.
    if (started_ || !shadowImage) return;
    started_ = true;
    Tweens::Color(*shadowImage, newColor, duration).SetLoops(-1, LoopType::Yoyo);
}

void LerpColorSideWinner::OnEnable() {
    if (started_ || !shadowImage) return;
    started_ = true;
    // Read before the tween begins, while the image still has its own colour.
    oldColor = shadowImage->color;
    Image* image = shadowImage;
    const Color old = oldColor;
    Tweens::Color(*image, newColor, 0.2f)
        .SetLoops(-1, LoopType::Restart)
        .OnComplete([image, old] { image->color = old; });
}

void ShakeIt::OnEnable() {
    if (started_) return;
    started_ = true;
    Owner().InvokeRepeating("ShakeIt", 5.f, 10.f, [this] { ShakeOnce(); });
}

void ShakeIt::ShakeOnce() {
    if (!img) return;
    // The steps take 0.5 + 1 + 3 + 0.5 = 5 s, so one run ends well before the next, 10 s after it
    // began.
    Sequence sequence = Tweens::NewSequence(Owner());
    sequence.Append(Tweens::Fill(*img, 1.f, 0.5f).SetEase(Ease::OutBack));
    sequence.Append(Tweens::ShakeRotation(Owner(), 1.f, 10.f,
                                          {.vibrato = 10, .randomness = 90.f, .fadeOut = true}));
    sequence.AppendInterval(3.f);
    sequence.Append(Tweens::Fill(*img, 0.f, 0.5f).SetEase(Ease::InBack));
}

void ChangeInviteImage::OnEnable() {
    if (languageWatch_.Active()) return;
    ShowLanguage();
    languageWatch_ = context_.settings.OnChange("Language", [this] { ShowLanguage(); });
}

void ChangeInviteImage::ShowLanguage() {
    if (img && context_.settings.GetInt("Language", 0) == 1) img->sprite = sp;
}

}  // namespace kp
