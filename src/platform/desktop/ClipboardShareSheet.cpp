/*
 * Answers each share request by copying the text and showing a toast, then reports the result
 * through the owner's timed calls. Share and ShareTo both end in Copy, which ignores subject and
 * app.
 */
#include "platform/desktop/ClipboardShareSheet.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include "platform/scene/ViewElement.h"
#include "platform/services/Toast.h"

namespace kp {

bool CopyToSdlClipboard(const std::string& text) {
  if (SDL_SetClipboardText(text.c_str()) == 0) return true;
  spdlog::warn("share: the clipboard refused the text: {}", SDL_GetError());
  return false;
}

ClipboardShareSheet::ClipboardShareSheet(Toast& toast, ViewElement& owner, CopyToClipboard copy)
    : toast_(toast), owner_(owner.Ref()), copy_(std::move(copy)) {}

void ClipboardShareSheet::Share(std::string, std::string text, Callback onResult) {
  Copy(text, std::move(onResult));
}

bool ClipboardShareSheet::HasTarget(std::string_view) const { return false; }

void ClipboardShareSheet::ShareTo(std::string_view, std::string text, Callback onResult) {
  Copy(text, std::move(onResult));
}

void ClipboardShareSheet::Copy(const std::string& text, Callback onResult) {
  bool copied = false;
  try {
    // An empty copy function or a thrown std::exception counts as a failed copy, so the toast and
    // the callback still follow.
    copied = copy_ && copy_(text);
  } catch (const std::exception& e) {
    spdlog::warn("share: copying to the clipboard failed: {}", e.what());
  }
  toast_.Show(copied ? kCopiedMessage : kNotCopiedMessage, 2);
  ViewElement* owner = owner_.Get();
  if (!onResult || !owner) return;
  // Scheduled rather than called here, so the callback never runs inside the caller's own Share
  // call.
  owner->Invoke("share result", 0.f, [onResult = std::move(onResult), copied] {
    onResult(copied ? ShareResult::Shared : ShareResult::NotShared, copied ? "clipboard" : "");
  });
}

}  // namespace kp
