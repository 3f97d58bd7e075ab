#pragma once
// Services for a desktop without the phone's platform: messages go to the log, the browser is
// the system's (xdg-open), sound is silent until the renderer installs a mixer, and what a
// desktop lacks (social login, store, ads) answers as unavailable. Push notifications are
// desktop notifications over the session bus, recorded in the data folder where there is none.
// The renderer replaces the toast, the alert and the audio player with window-drawn / mixer
// ones when it has a window.

#include <filesystem>
#include <string>

#include "platform/services/Services.h"

namespace kp {

class Engine;

// DBUS_SESSION_BUS_ADDRESS, or empty when the session has no bus.
std::string SessionBusAddress();

struct DesktopServiceOptions {
  std::filesystem::path dataFolder;  // must exist; holds the device id file
  bool openSystemBrowser = true;     // false: only log the addresses (headless runs, CI)
  bool analytics = true;             // events as JSON lines in dataFolder/analytics.jsonl
  Engine* engine = nullptr;          // pumps the push service each frame
  std::string sessionBus = SessionBusAddress();
};

Services MakeDesktopServices(const DesktopServiceOptions& options);

// The id of this installation: read from `dataFolder`/device-id, made (random, 32 hex digits)
// and kept there on first use. Throws std::runtime_error when the folder cannot be written.
std::string LoadOrMakeDeviceId(const std::filesystem::path& dataFolder);
// The same for any id kept in a file of its own.
std::string LoadOrMakeRandomId(const std::filesystem::path& file);

}  // namespace kp
