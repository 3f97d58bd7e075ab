// The headless client against a game server it did not start: kesmarilo-server runs as a
// process of its own and the client is pointed at it with --server, its cipher key and IV and
// its CA. The chips check then reads the server's record from its own pushes instead of its
// ledger. A private table is the shortest road through whole games, and it also takes the code
// join through the configured server.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e/E2eFolders.h"
#include "support/ChildProcess.h"

namespace kp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ChildProcess;
using e2e::FirstLine;
using e2e::Fresh;
using e2e::Program;

bool StartsWith(const std::string& line, const std::string& prefix) {
  return line.rfind(prefix, 0) == 0;
}

TEST(ConfiguredServer, TheClientPlaysWholeGamesAtAServerItDidNotStart) {
  const fs::path folder = Fresh("configured-server");
  const fs::path files = folder / "server";
  ChildProcess server({{Program("kesmarilo-server"), "--data", files.string(), "--port", "0",
                        "--fast-pace"},
                       {},
                       folder / "server.log"});
  const auto port = server.WaitForLine([](const std::string& l) { return StartsWith(l, "port "); },
                                       30s);
  ASSERT_TRUE(port) << "the server reported no port; see " << server.Log();

  ChildProcess client({{Program("kesmarilo"), "--headless", "--autoplay", "--table", "private",
                        "--games", "2", "--data-dir", (folder / "client").string(), "--server",
                        "https://127.0.0.1:" + port->substr(5), "--cipher-key",
                        FirstLine(files / "cipher" / "key.txt"), "--cipher-iv",
                        FirstLine(files / "cipher" / "iv.txt"), "--ca-file",
                        (files / "tls" / "cert.pem").string()},
                       {},
                       folder / "client.log"});
  const std::optional<int> status = client.Wait(200s);
  ASSERT_TRUE(status) << "the client did not finish in time; see " << client.Log();
  EXPECT_EQ(*status, 0) << "see " << client.Log();
  const auto played = client.WaitForLine([](const std::string& l) { return StartsWith(l, "played 2 games"); },
                                         1s);
  EXPECT_TRUE(played) << "see " << client.Log();
  const auto trouble = client.WaitForLine([](const std::string& l) {
    return l.find("[warning]") != std::string::npos || l.find("[error]") != std::string::npos;
  }, 1s);
  EXPECT_FALSE(trouble) << *trouble;
}

}  // namespace
}  // namespace kp
