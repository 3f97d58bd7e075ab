#pragma once
// Writes gzip-compressed tar archives in memory: the asset bundles the local server serves, and
// the archives tests build, hostile ones included (links, folders, any entry name).

#include <string>
#include <utility>
#include <vector>

namespace kp {

class BundleArchive {
 public:
  enum class Kind { File, Folder, Symlink, Hardlink };

  struct Entry {
    Entry(std::string name, std::string data, Kind kind = Kind::File, std::string target = {})
        : name(std::move(name)), data(std::move(data)), kind(kind), target(std::move(target)) {}
    std::string name;
    std::string data;
    Kind kind = Kind::File;
    std::string target;  // what a link points to
  };

  // Throws std::runtime_error when libarchive cannot write.
  static std::string Write(const std::vector<Entry>& entries);

  // A bundle of the pictures (name, PNG or JPEG bytes) with its manifest; `main` names one.
  static std::string Pack(const std::string& main,
                          const std::vector<std::pair<std::string, std::string>>& pictures);
};

}  // namespace kp
