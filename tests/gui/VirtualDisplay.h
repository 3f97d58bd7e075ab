#pragma once
// An X server of its own for a test: Xvfb on a display number it picks itself (-displayfd), so
// tests running side by side never share or race for a display.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "support/ChildProcess.h"

namespace kp::gui {

using test::ChildProcess;

class VirtualDisplay {
 public:
  // Whether Xvfb can be run here at all.
  static bool Available();

  // Starts Xvfb with one screen of the given size; throws std::runtime_error when it does not
  // report its display within `timeout`.
  VirtualDisplay(const std::filesystem::path& log, const std::string& screen = "1280x720x24",
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // ":N", for DISPLAY.
  const std::string& Name() const { return name_; }

 private:
  std::unique_ptr<ChildProcess> server_;
  std::string name_;
};

}  // namespace kp::gui
