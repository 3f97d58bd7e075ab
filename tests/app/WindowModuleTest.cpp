// The window module and the program fit together: the module finds every engine name it uses in
// the program (or it would fail to load, and the player would get a bot instead of a window),
// and defines none of the engine's own code (a second copy would mean a second set of the
// engine's statics in one process). Read from the two files' dynamic symbol tables.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "app/WindowModule.h"

namespace kp {
namespace {

namespace fs = std::filesystem;

const fs::path kProgram = fs::path(KP_BINARY_DIR) / "bin" / "kesmarilo";
const fs::path kModule = fs::path(KP_BINARY_DIR) / "bin" / WindowModule::kFileName;

// The dynamic symbols of `file` that `nm` lists with `options`, as "TYPE NAME" or "NAME".
std::set<std::string> Symbols(const fs::path& file, const std::string& options) {
  const std::string command = "nm -D " + options + " '" + file.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::set<std::string> names;
  if (!pipe) return names;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe.get())) {
    std::istringstream fields(line);
    std::string a, b, c;
    fields >> a >> b >> c;
    if (!c.empty())
      names.insert(b + " " + c);  // address, type, name
    else if (!b.empty())
      names.insert(a == "U" || a == "w" ? b : a + " " + b);
  }
  return names;
}

bool IsEngineName(const std::string& name) { return name.find("2kp") != std::string::npos; }

std::string NameOf(const std::string& typed) { return typed.substr(typed.find(' ') + 1); }

TEST(WindowModuleTest, TheProgramLendsTheModuleEveryEngineNameItUsesAndTheModuleCopiesNone) {
  ASSERT_TRUE(fs::exists(kModule)) << kModule;
  std::set<std::string> lent;
  for (const std::string& typed : Symbols(kProgram, "--defined-only")) lent.insert(NameOf(typed));
  ASSERT_FALSE(lent.empty()) << "nm could not read " << kProgram;

  std::set<std::string> needed = Symbols(kModule, "--undefined-only");
  ASSERT_FALSE(needed.empty()) << "nm could not read " << kModule;
  for (const std::string& name : needed) {
    if (IsEngineName(name)) {
      EXPECT_TRUE(lent.count(name)) << "the program does not lend " << name;
    }
  }

  // Strong definitions only: the weak copies of inline functions give way to the program's.
  for (const std::string& typed : Symbols(kModule, "--defined-only")) {
    const char type = typed[0];
    if (type == 'W' || type == 'V' || type == 'w' || type == 'v') continue;
    EXPECT_FALSE(lent.count(NameOf(typed)) && IsEngineName(typed))
        << "the module has its own copy of " << NameOf(typed);
  }
}

TEST(WindowModuleTest, TheModuleIsLookedForBesideTheRunningProgramOnly) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(WindowModule::Path(), self.parent_path() / WindowModule::kFileName);
}

}  // namespace
}  // namespace kp
