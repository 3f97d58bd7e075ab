#pragma once
// The services of a desktop that has a window, put into an app's Services bundle in one call:
//
//   InstallWindowServices(services, sceneManager.PersistentRoot());
//
// after MakeDesktopServices, once the window is open (the clipboard needs SDL's video) and
// before any scene makes a web view. It replaces the bundle's toast, alert, share sheet and
// browser with the window-drawn toast (WindowToast), the window-drawn alert (WindowAlert), the
// clipboard share sheet (ClipboardShareSheet) and SDL's URL opener (UrlBrowser), points the
// web-view factory at that browser (ExternalWebView: a web view made earlier would hold the
// browser that is replaced), and leaves every other service as it was.
//
// Their elements hang under one layer, "WindowServices", made as the last child of
// `persistentRoot`, so the renderer draws it over the scene and input reaches it first; each
// toast or alert shown moves the layer back to the end, over persistent elements added later.
//
// The bundle owns the new services (the share sheet uses the toast: replace neither alone).
// `persistentRoot` may die before them: they then fall back to the log. The options' functions
// stand in for SDL's in tests.

#include "platform/desktop/ClipboardShareSheet.h"
#include "platform/desktop/UrlBrowser.h"

namespace kp {

struct Services;
class ViewElement;

struct WindowServiceOptions {
  ClipboardShareSheet::CopyToClipboard copyToClipboard = CopyToSdlClipboard;
  UrlBrowser::OpenUrl openUrl = OpenWithSdl;
};

// Returns the layer it made.
ViewElement& InstallWindowServices(Services& services, ViewElement& persistentRoot,
                                   WindowServiceOptions options = {});

}  // namespace kp
