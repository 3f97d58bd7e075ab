#pragma once
// The picture folder under "/velden-images/": GET of a file below the folder, never of anything
// outside it (no "..", no absolute path, no link leading out). Owned by the server's context;
// reads the disk on each request, so pictures dropped in later are served too. A file that is
// not there may be made on the spot: `makeMissing` gets its path below the folder and answers
// its bytes (and keeps them there for the next time), or nothing for a name it does not make.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "server/transport/HttpExchange.h"

namespace kp::server {

class StaticFiles {
 public:
  static constexpr std::string_view kPrefix = "/velden-images/";

  using MakeMissing = std::function<std::optional<std::string>(std::string_view relative)>;

  explicit StaticFiles(std::filesystem::path folder, MakeMissing makeMissing = {});

  bool Handles(const HttpRequest& request) const;
  HttpReply Answer(const HttpRequest& request) const;

 private:
  std::optional<std::filesystem::path> Resolve(std::string_view path) const;
  std::optional<std::string> Made(std::string_view path) const;
  static HttpReply Reply(const HttpRequest& request, const std::filesystem::path& name,
                         std::string bytes);

  std::filesystem::path folder_;
  MakeMissing makeMissing_;
  mutable std::mutex making_;  // two first requests of one picture make and write it once
};

}  // namespace kp::server
