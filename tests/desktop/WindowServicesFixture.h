#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/desktop/WindowServices.h"
#include "platform/scene/CanvasGroup.h"
#include "platform/scene/Label.h"
#include "platform/scene/ViewElement.h"
#include "platform/services/Services.h"

namespace kp::test {

inline constexpr float kFrame = 1.f / 60.f;

// The window services on a persistent root of their own, with the clipboard and the URL opener
// recorded instead of reaching SDL. Time passes only through Advance.
class WindowServicesTest : public testing::Test {
 protected:
  WindowServicesTest() {
    WindowServiceOptions options;
    options.copyToClipboard = [this](const std::string& text) {
      copied.push_back(text);
      return clipboardWorks;
    };
    options.openUrl = [this](const std::string& address) {
      opened.push_back(address);
      return true;
    };
    layer = &InstallWindowServices(services, *root, std::move(options));
  }

  void Advance(float seconds) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) engine.Step(kFrame);
  }

  ViewElement& Toast() { return *layer->Find("Toast"); }
  float ToastAlpha() { return Toast().GetComponent<CanvasGroup>()->alpha; }
  bool ToastVisible() { return Toast().ActiveInHierarchy() && ToastAlpha() > 0.f; }
  // The shown lines of a panel, top first.
  static std::vector<std::string> ShownLines(ViewElement& panel) {
    std::vector<std::string> lines;
    for (const auto& child : panel.Children())
      if (child->Name().rfind("Line", 0) == 0 && child->ActiveInHierarchy())
        lines.push_back(child->GetComponent<Label>()->text);
    return lines;
  }

  Engine engine;
  std::unique_ptr<ViewElement> root = ViewElement::CreateRoot(engine, "Persistent");
  Services services;
  ViewElement* layer = nullptr;
  std::vector<std::string> copied;
  std::vector<std::string> opened;
  bool clipboardWorks = true;
};

}  // namespace kp::test
