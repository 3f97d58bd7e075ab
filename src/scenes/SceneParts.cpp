/*
 * Makes the common pieces of the start-up scenes, either by handing over to the lobby's ViewParts
 * or by adding images and texts to plain nodes. Larger pieces are put together from the smaller
 * ones here, and callers reach inside them by child name. Names such as "Panel" and "Subtitle"
 * must therefore stay as they are.
 */
#include "scenes/SceneParts.h"

#include "backend/GameContext.h"
#include "backend/LocalizationManager.h"
#include "backend/LocalizedText.h"
#include "lobby/ViewParts.h"
#include "platform/scene/Button.h"
#include "platform/scene/Image.h"
#include "platform/scene/Label.h"
#include "platform/scene/Slider.h"
#include "platform/scene/ViewElement.h"

namespace kp::scene_parts {

// The start-up scenes are drawn with the lobby's builders; only their defaults differ.
ViewElement& Node(ViewElement& parent, std::string name, Vec2 position, Vec2 size) {
  return ViewParts::Node(parent, std::move(name), position, size);
}

Label& Text(ViewElement& parent, std::string name, Vec2 position, Vec2 size, std::string text,
            int fontSize, Color color) {
  return ViewParts::TextNode(parent, std::move(name), position, size, std::move(text), fontSize,
                             color);
}

// The felt is centred 40 units above the middle, so it covers y = -220 to 300 and lies behind both
// texts.
ViewElement& Backdrop(ViewElement& root, const std::string& subtitle) {
  ViewElement& backdrop = Node(root, "Backdrop", {0.f, 0.f}, {1280.f, 720.f});
  backdrop.AddComponent<Image>().color = kBackdrop;
  Image& felt = Node(backdrop, "Felt", {0.f, 40.f}, {1100.f, 520.f}).AddComponent<Image>();
  felt.sprite = "table:felt";
  felt.color = kFelt;
  Text(backdrop, "Title", {0.f, 230.f}, {900.f, 90.f}, "Teen Patti", 72, kGold);
  Text(backdrop, "Subtitle", {0.f, 165.f}, {900.f, 40.f}, subtitle, 28);
  return backdrop;
}

LabelledButton ButtonNode(ViewElement& parent, std::string name, Vec2 position, Vec2 size,
                          std::string text, Color color) {
  const ViewParts::LabelledButton made =
      ViewParts::ButtonNode(parent, std::move(name), position, size, std::move(text), color, 26);
  // Copied field by field because ViewParts has its own struct of the same name.
  return {made.button, made.label};
}

// Returns the dimming layer and not the panel, so a single SetActive shows or hides both. The
// title sits 40 units below the panel's top: at a height of 340 that is y = 130.
ViewElement& Popup(ViewElement& parent, std::string name, Vec2 size, const std::string& title) {
  ViewElement& shade = Node(parent, std::move(name), {0.f, 0.f}, {1280.f, 720.f});
  shade.AddComponent<Image>().color = Color::Black().WithAlpha(0.6f);
  ViewElement& panel = Node(shade, "Panel", {0.f, 0.f}, size);
  Image& frame = panel.AddComponent<Image>();
  frame.sprite = "ui:panel";
  frame.color = kPanel;
  Text(panel, "Title", {0.f, size.y / 2 - 40.f}, {size.x - 40.f, 50.f}, title, 34, kGold);
  shade.SetActive(false);
  return shade;
}

void KeyedText(GameContext& context, ViewElement& element, std::string key) {
  LocalizationManager* texts = context.localization;
  // Without a ready, non-empty table no component is added, and the element keeps the text it was
  // made with.
  if (!texts || !texts->GetIsReady() || texts->localizedText.empty()) return;
  element.AddComponent<LocalizedText>(*texts, std::move(key)).Begin();
}

Slider& Bar(ViewElement& parent, std::string name, Vec2 position, Vec2 size) {
  ViewElement& bar = Node(parent, std::move(name), position, size);
  Image& back = bar.AddComponent<Image>();
  back.sprite = "ui:bar";
  back.color = Color::FromBytes(60, 60, 80);
  Slider& slider = bar.AddComponent<Slider>();
  // For display only: the value is set by code, not by dragging.
  slider.interactable = false;
  Image& fill = Node(bar, "Fill", {0.f, 0.f}, size).AddComponent<Image>();
  fill.sprite = "ui:bar";
  fill.color = kGold;
  fill.fillMethod = FillMethod::Horizontal;
  // Sets the first fill by hand, since the listener below runs only on a change.
  fill.SetFillAmount(slider.NormalizedValue());
  // The slider and its fill sit in the same bar, so both references last as long as the listener.
  slider.onValueChanged.AddListener([&slider, &fill](float) {
    fill.SetFillAmount(slider.NormalizedValue());
  });
  return slider;
}

}  // namespace kp::scene_parts
