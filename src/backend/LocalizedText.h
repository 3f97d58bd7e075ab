#pragma once
// A label whose text is a key of the loaded text table: when it starts it takes the table's
// value and the font of the table's language. A component on the label's element.

#include <string>

#include "platform/scene/Component.h"

namespace kp {

class LocalizationManager;

class LocalizedText : public Component {
 public:
  LocalizedText(LocalizationManager& manager, std::string key) : key(std::move(key)), manager_(manager) {}

  std::string key;

  void Begin();

 private:
  LocalizationManager& manager_;
};

}  // namespace kp
