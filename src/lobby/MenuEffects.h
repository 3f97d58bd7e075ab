#pragma once
// Small self-running behaviours of the lobby's elements: a typewriter reveal, a random tip, the
// animated "Selecting a Variation" text, an endless turn with a pulse, a zoom, a bob, a
// scrolling texture, and the re-enabling of the table's buttons. Each starts by itself when its
// element starts or is shown and needs nothing else; each is a component of its element and
// ends with it.

#include <array>
#include <random>
#include <string>

#include "platform/core/Vec.h"
#include "platform/scene/Component.h"

namespace kp {

class GetButtonList;
class Image;
class Label;

// Reveals its label's text one character every 0.1 s (and a frame), holds the whole text for
// 5 s, and starts again from none. SetText changes the text it reveals.
class TextTyper : public Component {
 public:
  void Awake() override;
  void SetText(std::string text);
  int VisibleCharacters() const { return visible_; }

  Label* m_TextComponent = nullptr;
  bool hasTextChanged = false;

 private:
  void Run();
  std::string full_;
  int visible_ = 0;
};

// Shows one of five tips, drawn anew each time the element is shown.
class GenerateRandomTips : public Component {
 public:
  void Awake() override;
  void OnEnable() override;

  Label* tipText = nullptr;
  std::array<std::string, 5> tipMessages;

 private:
  std::mt19937 random_{std::random_device{}()};
};

// "Selecting a Variation" with 0 to 3 dots, a step at once and then every 0.2 s while shown.
class SelectVariationText : public Component {
 public:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  // The text of the step for the value read, and the value after the step.
  static std::string TextFor(int varNum);

  Label* varText = nullptr;
  int varNum = 0;

 private:
  void Step();
  bool running_ = false;
};

// Turns by rotateAngle degrees about z every rotateTime seconds forever, and meanwhile scales to
// `scale` and back every scaleTime seconds forever.
class Rotate : public Component {
 public:
  Rotate(float angle, float time, Vec3 toScale, float toScaleTime)
      : rotateAngle(angle), rotateTime(time), scale(toScale), scaleTime(toScaleTime) {}
  void Awake() override;

  float rotateAngle;
  float rotateTime;
  Vec3 scale;
  float scaleTime;
};

// Scales its picture's element to zero over a second and back, forever.
class ZoomInOut : public Component {
 public:
  explicit ZoomInOut(Image& image) : img(&image) {}
  void Awake() override;

  Image* img;
};

// Bobs: every frame the element rises by sin(time since start) x the frame's time.
class SinMovement : public Component {
 public:
  void Awake() override;

  Vec3 _newPosition;

 private:
  double start_ = 0;
};

// Scrolls its picture's texture sideways, half a texture a second.
class wave : public Component {
 public:
  explicit wave(Image& image) : mat(&image) {}
  void Awake() override;

  Image* mat;

 private:
  double start_ = 0;
};

// Re-enables the table's buttons each time its element is shown.
class ButtonListEnabler : public Component {
 public:
  explicit ButtonListEnabler(GetButtonList& list) : getButtonList(&list) {}
  void OnEnable() override;

  GetButtonList* getButtonList;
};

}  // namespace kp
