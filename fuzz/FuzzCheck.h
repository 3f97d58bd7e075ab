#pragma once
// What every fuzz target shares: a broken property stops the run at once with the reason, so
// libFuzzer keeps the input that showed it.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kp::fuzz {

[[noreturn]] inline void Broken(std::string_view what) {
  std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

inline void Check(bool holds, std::string_view what) {
  if (!holds) Broken(what);
}

}  // namespace kp::fuzz
