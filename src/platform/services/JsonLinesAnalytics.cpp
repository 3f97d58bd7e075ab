/*
 * Builds each event as one line in memory and writes it with a flush, opening the file only when
 * the first enabled event arrives, so a player who never enables collection gets no file.
 */
#include "platform/services/JsonLinesAnalytics.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>

namespace kp {
namespace {

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

}  // namespace

JsonLinesAnalytics::JsonLinesAnalytics(std::filesystem::path file) : file_(std::move(file)) {}

void JsonLinesAnalytics::CheckDependencies(std::function<void(bool, std::string)> done) {
  if (done) done(true, "Available");
}

void JsonLinesAnalytics::Write(std::string_view name, std::string_view parameter,
                               std::string_view value) {
  if (!enabled_ || failed_) return;
  if (!out_.is_open()) {
    out_.open(file_, std::ios::app);
    if (!out_) {
      failed_ = true;
      spdlog::warn("analytics off: cannot write {}", file_.string());
      return;
    }
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::string line = "{\"at\":" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count());
  line += ",\"user\":";
  AppendQuoted(line, user_);
  line += ",\"event\":";
  AppendQuoted(line, name);
  // An empty parameter leaves out the value as well.
  if (!parameter.empty()) {
    line += ",\"parameter\":";
    AppendQuoted(line, parameter);
    line += ",\"value\":";
    AppendQuoted(line, value);
  }
  line += "}\n";
  out_ << line << std::flush;
}

}  // namespace kp
