#pragma once

#include <string>

#include "platform/core/Event.h"
#include "platform/scene/Component.h"

namespace kp {

// An editable text. The renderer's input layer types into it; tests set the text and submit.
class InputField : public CloneableComponent<InputField> {
 public:
  bool interactable = true;
  int characterLimit = 0;  // 0: none (counted in UTF-8 code points)
  std::string placeholder;
  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;
  Event<const std::string&> onSubmit;

  const std::string& Text() const { return text_; }
  // Cut to the character limit; notifies onValueChanged when the text changes.
  void SetText(std::string text);
  void SetTextWithoutNotify(std::string text);
  // The player finished typing (the enter key): onEndEdit then onSubmit.
  void Submit();

 private:
  std::string Limit(std::string text) const;
  std::string text_;
};

}  // namespace kp
