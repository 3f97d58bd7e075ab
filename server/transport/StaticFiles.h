#pragma once
// The picture folder under "/velden-images/": GET of a file below the folder, never of anything
// outside it (no "..", no absolute path, no link leading out). Owned by the server's context;
// reads the disk on each request, so pictures dropped in later are served too.

#include <filesystem>
#include <optional>

#include "server/transport/HttpExchange.h"

namespace kp::server {

class StaticFiles {
 public:
  static constexpr std::string_view kPrefix = "/velden-images/";

  explicit StaticFiles(std::filesystem::path folder);

  bool Handles(const HttpRequest& request) const;
  HttpReply Answer(const HttpRequest& request) const;

 private:
  std::optional<std::filesystem::path> Resolve(std::string_view path) const;
  std::filesystem::path folder_;
};

}  // namespace kp::server
