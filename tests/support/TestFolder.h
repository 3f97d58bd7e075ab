#pragma once
// A fresh, empty folder per test, named after the running test so that parallel tests never
// share one; whatever an earlier run left there is removed first.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace kp::test {

inline std::filesystem::path MakeTestFolder(std::string_view prefix) {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(prefix) + "-" + info->test_suite_name() + "-" + info->name();
  for (char& c : name)
    if (c == '/') c = '_';  // parameterised tests carry a slash in their names
  auto path = std::filesystem::path(testing::TempDir()) / name;
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

}  // namespace kp::test
