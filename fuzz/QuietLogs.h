#pragma once
// Included by the targets that run game or table code: its logs would bury libFuzzer's own
// lines and cost most of each run. libFuzzer calls this once before the first input.
#include <spdlog/spdlog.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  spdlog::set_level(spdlog::level::off);
  return 0;
}
