// kesmarilo-server out of file descriptors: accepting fails for as long as the connections it
// holds stay open. It must wait between tries and log the failure about once a second, not spin
// on it (a core at 100 % and a log growing by megabytes a second).

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace kp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ChildProcess;

// "[2026-12-24 11:50:41.890] ..." -> milliseconds since midnight.
long LoggedAt(const std::string& line) {
  int h = 0, m = 0, s = 0, ms = 0;
  // The date is matched but not stored, so only the four time fields count; a line without this
  // stamp gives -1.
  if (std::sscanf(line.c_str(), "[%*d-%*d-%*d %d:%d:%d.%d]", &h, &m, &s, &ms) != 4) return -1;
  // For 11:50:41.890 this is 42641 seconds, so 42641890.
  return ((h * 60L + m) * 60L + s) * 1000L + ms;
}

// Seconds of CPU the process has used so far.
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  std::vector<std::string> fields;
  while (stat >> field) fields.push_back(field);
  if (fields.size() < 15) return -1;
  // Counting from zero, fields 13 and 14 are the user and system time in clock ticks. Splitting at
  // blanks keeps these places because the program's name contains none.
  return (std::stod(fields[13]) + std::stod(fields[14])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

TEST(AcceptBackoff, OutOfFileDescriptorsTheListenerWaitsAndLogsOnceASecond) {
  const fs::path folder = fs::path(KP_BINARY_DIR) / "tests" / "e2e" / "data" / "accept-backoff";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string server = std::string(KP_BINARY_DIR) + "/bin/kesmarilo-server";
  // The shell lowers its own descriptor limit to 48, then exec replaces it with the server, which
  // keeps both the limit and the process id that CpuSeconds reads. The arguments after the script
  // arrive as $0, the program, and $1, its data folder.
  ChildProcess process({{"/bin/sh", "-c",
                         "ulimit -n 48 && exec \"$0\" --data \"$1\" --port 0 --bot-count 0"
                         " --handshake-timeout 60000 --max-connections-per-address 1000",
                         server, (folder / "server").string()},
                        {},
                        folder / "server.log"});
  auto port = process.WaitForLine([](const std::string& l) { return l.rfind("port ", 0) == 0; },
                                  30s);
  ASSERT_TRUE(port) << "see " << process.Log();

  std::vector<int> sockets;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port->substr(5))));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // 80 connections are more than 48 descriptors can hold. Connecting can still succeed for those
  // not accepted, as the kernel completes them in the listen queue.
  for (int i = 0; i < 80; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      break;
    }
    // Kept open until the measurements are done, since closing them would let the server accept
    // again.
    sockets.push_back(fd);
  }
  auto failed = [](const std::string& l) { return l.find("accept failed") != std::string::npos; };
  std::vector<std::string> lines;
  std::size_t next = 0;
  for (int i = 0; i < 4; ++i) {
    std::size_t index = 0;
    auto line = process.WaitForLineAfter(next, failed, 10s, &index);
    ASSERT_TRUE(line) << "no accept failure logged; see " << process.Log();
    lines.push_back(*line);
    // Searching on from the line after the match keeps one failure from being counted twice.
    next = index + 1;
  }
  // Read before the sockets close, while accepting still fails.
  const double cpu = CpuSeconds(process.Pid());
  for (int fd : sockets) ::close(fd);

  // Compares the second line with the third and the third with the fourth; 900 ms leaves some
  // slack below the full second.
  for (std::size_t i = 2; i < lines.size(); ++i) {
    EXPECT_GE(LoggedAt(lines[i]) - LoggedAt(lines[i - 1]), 900) << lines[i - 1] << "\n" << lines[i];
  }
  std::printf("%s\n", lines.back().c_str());
  // The system's text for a process at its descriptor limit, which shows that accept failed for
  // the intended reason.
  EXPECT_NE(lines.back().find("Too many open files"), std::string::npos) << lines.back();
  // The two gaps checked above span at least 1.8 s, so a server spinning on a full core would use
  // more than this.
  EXPECT_LT(cpu, 1.0) << "the server spun on the failing accept";
}

}  // namespace
}  // namespace kp
