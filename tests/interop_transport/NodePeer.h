#pragma once
// A node script of tools/node run as a child process: its stdout read as JSON lines, its stdin
// fed with JSON commands. Killed and reaped when destroyed. Shared by the interop tests and the
// transport benchmark.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <simdjson.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kp::testing {

inline std::string NodeScript(const std::string& name) {
  return std::string(KP_SOURCE_DIR) + "/tools/node/" + name;
}

class NodePeer {
 public:
  using Clock = std::chrono::steady_clock;

  NodePeer(const std::string& script, const std::vector<std::string>& args) {
    // Everything the child needs is made before fork: the parent has threads, so the child may
    // only call async-signal-safe functions until exec.
    std::vector<std::string> all{"node", script};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      execvp("node", argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toChild = in[1];
    fromChild = out[0];
    fcntl(fromChild, F_SETFL, O_NONBLOCK);
  }

  ~NodePeer() { Kill(); }
  NodePeer(const NodePeer&) = delete;
  NodePeer& operator=(const NodePeer&) = delete;

  void Send(const std::string& jsonLine) {
    const std::string line = jsonLine + "\n";
    if (write(toChild, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      throw std::runtime_error("cannot write to the node peer");
    }
  }

  // Waits up to `timeout` for input, then keeps every complete line that came.
  void Poll(std::chrono::milliseconds timeout) {
    pollfd fd{fromChild, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return;
    char chunk[65536];
    for (;;) {
      const ssize_t n = read(fromChild, chunk, sizeof chunk);
      if (n <= 0) break;
      partial.append(chunk, static_cast<std::size_t>(n));
    }
    for (std::size_t end; (end = partial.find('\n')) != std::string::npos;) {
      lines.push_back(partial.substr(0, end));
      partial.erase(0, end + 1);
    }
  }

  // The first line not yet taken whose "type" is `type` and that `match` accepts; nullopt when
  // none came before the deadline. `between` runs while waiting (to pump a client).
  std::optional<std::string> Take(const std::string& type, std::chrono::milliseconds timeout,
                                  const std::function<bool(simdjson::dom::element)>& match = {},
                                  const std::function<void()>& between = {}) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      for (auto it = lines.begin(); it != lines.end(); ++it) {
        simdjson::dom::element line;
        if (parser.parse(*it).get(line) != simdjson::SUCCESS) continue;
        std::string_view lineType;
        if (line["type"].get_string().get(lineType) || lineType != type) continue;
        if (match && !match(line)) continue;
        std::string taken = std::move(*it);
        lines.erase(it);
        return taken;
      }
      if (Clock::now() >= deadline) return std::nullopt;
      if (between) between();
      Poll(std::chrono::milliseconds(between ? 1 : 20));
    }
  }

  // The "port" of the "listening" line.
  int WaitListening(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto line = Take("listening", timeout);
    if (!line) throw std::runtime_error("the node peer did not start");
    simdjson::dom::parser local;
    return static_cast<int>(int64_t(local.parse(*line)["port"]));
  }

  void Stop() { Signal(SIGSTOP); }
  void Resume() { Signal(SIGCONT); }

  void Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    close(toChild);
    close(fromChild);
  }

  std::vector<std::string> lines;

 private:
  void Signal(int signal) {
    if (pid > 0) kill(pid, signal);
  }

  pid_t pid = -1;
  int toChild = -1;
  int fromChild = -1;
  std::string partial;
  simdjson::dom::parser parser;
};

}  // namespace kp::testing
