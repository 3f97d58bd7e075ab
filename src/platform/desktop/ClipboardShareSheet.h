#pragma once
// The share sheet of a desktop: the text goes to the clipboard and a toast says so; the player
// pastes it wherever he likes. A desktop has no apps to share to directly, so no target exists
// and ShareTo copies as well. The result reaches the callback in the next frame, as the phone's
// sheet answers later: Shared with the target "clipboard", or NotShared when the copy failed.
//
// Owned by the Services bundle; `toast` and `owner` (the element whose timed calls carry the
// answers) must outlive it. Answers still pending when the owner dies are dropped.

#include <functional>
#include <string>
#include <string_view>

#include "platform/scene/ElementRef.h"
#include "platform/services/ShareSheet.h"

namespace kp {

class Toast;
class ViewElement;

class ClipboardShareSheet final : public ShareSheet {
 public:
  // Puts the UTF-8 text on the clipboard; false when it could not.
  using CopyToClipboard = std::function<bool(const std::string& text)>;

  static constexpr std::string_view kCopiedMessage = "Copied to the clipboard";
  static constexpr std::string_view kNotCopiedMessage = "Could not copy to the clipboard";

  ClipboardShareSheet(Toast& toast, ViewElement& owner, CopyToClipboard copy);

  void Share(std::string subject, std::string text, Callback onResult) override;
  bool HasTarget(std::string_view appPackage) const override;
  void ShareTo(std::string_view appPackage, std::string text, Callback onResult) override;

 private:
  void Copy(const std::string& text, Callback onResult);

  Toast& toast_;
  ElementRef owner_;
  CopyToClipboard copy_;
};

// SDL's clipboard (needs SDL's video to be up: a window exists).
bool CopyToSdlClipboard(const std::string& text);

}  // namespace kp
