#pragma once
// Analytics on the desktop: each event, once collection is enabled, is one JSON line appended
// to a file of the data folder ({"at": unix seconds, "user": id, "event": name[, "parameter",
// "value"]}), written as it happens so that a crash keeps what came before it. A file that
// cannot be opened turns analytics off with one warning; analytics never fails the game.
// Owned by the Services bundle.

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/services/Analytics.h"

namespace kp {

class JsonLinesAnalytics final : public Analytics {
 public:
  explicit JsonLinesAnalytics(std::filesystem::path file);

  void CheckDependencies(std::function<void(bool, std::string)> done) override;
  void SetCollectionEnabled(bool enabled) override { enabled_ = enabled; }
  void SetUserProperty(std::string_view, std::string_view) override {}
  void SetUserId(std::string_view id) override { user_ = id; }
  void SetSessionTimeout(int) override {}
  void LogEvent(std::string_view name) override { Write(name, {}, {}); }
  void LogEvent(std::string_view name, std::string_view parameter, std::string_view value) override {
    Write(name, parameter, value);
  }

 private:
  void Write(std::string_view name, std::string_view parameter, std::string_view value);

  std::filesystem::path file_;
  std::ofstream out_;
  std::string user_;
  bool enabled_ = false;
  bool failed_ = false;
};

}  // namespace kp
