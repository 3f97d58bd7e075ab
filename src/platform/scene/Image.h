#pragma once

#include <memory>
#include <string>

#include "platform/core/Color.h"
#include "platform/core/Vec.h"
#include "platform/scene/Component.h"
#include "platform/scene/Picture.h"

namespace kp {

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

// A picture on its element's rect: a named sprite of the build, or a downloaded picture (which
// wins when set). Plain settings read by the renderer.
class Image : public CloneableComponent<Image> {
 public:
  std::string sprite;
  std::shared_ptr<const Picture> picture;
  Color color = Color::White();
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1.f;        // 0..1 of the fill method
  bool fillClockwise = true;
  Vec2 textureOffset;            // scroll of the texture, in texture sizes (1 = one whole turn)
  Vec2 textureScale{1.f, 1.f};
  bool preserveAspect = false;
  bool raycastTarget = true;

  void SetFillAmount(float f) { fillAmount = f < 0.f ? 0.f : (f > 1.f ? 1.f : f); }
};

}  // namespace kp
