#pragma once
// Where an e2e test keeps what its processes leave, and the programs it runs.

#include <filesystem>
#include <fstream>
#include <string>

namespace kp::e2e {

// An empty folder of the build tree for one test.
inline std::filesystem::path Fresh(const std::string& name) {
  const std::filesystem::path folder =
      std::filesystem::path(KP_BINARY_DIR) / "tests" / "e2e" / "data" / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

inline std::string Program(const char* name) {
  return std::string(KP_BINARY_DIR) + "/bin/" + name;
}

inline std::string FirstLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace kp::e2e
