#include "gui/VirtualDisplay.h"

#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace kp::gui {

namespace {

bool IsNumber(const std::string& line) {
  if (line.empty()) return false;
  for (char c : line)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

bool VirtualDisplay::Available() {
  return access("/usr/bin/Xvfb", X_OK) == 0 || access("/usr/local/bin/Xvfb", X_OK) == 0;
}

VirtualDisplay::VirtualDisplay(const std::filesystem::path& log, const std::string& screen,
                               std::chrono::milliseconds timeout) {
  // -displayfd 1: Xvfb takes the first free display number and writes it on its stdout once it
  // accepts connections.
  server_ = std::make_unique<ChildProcess>(ChildProcess::Options{
      {"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
      {},
      log});
  const auto number = server_->WaitForLine(IsNumber, timeout);
  if (!number) throw std::runtime_error("Xvfb reported no display; see " + log.string());
  name_ = ":" + *number;
}

}  // namespace kp::gui
