#pragma once
// A program run by a test or a benchmark, the one way they run one: its stdout and stderr are read on a thread of their own (so a chatty
// child never blocks on a full pipe), kept as lines and copied to a log file, and a test waits
// for a line it expects with a deadline. Stopped (SIGTERM, then SIGKILL) and reaped when
// destroyed.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kp::test {

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;

  struct Options {
    std::vector<std::string> argv;              // argv[0] is looked up on PATH
    std::map<std::string, std::string> env;     // set on top of this process's environment
    std::filesystem::path log;                  // both streams, line by line
  };

  // Throws std::runtime_error when the program cannot be started.
  explicit ChildProcess(Options options);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The first line (of either stream, from the start) that `match` accepts; nullopt when none
  // came within `timeout` or the child closed its streams first.
  std::optional<std::string> WaitForLine(const std::function<bool(const std::string&)>& match,
                                         std::chrono::milliseconds timeout);
  // Lines after the `skip` first ones; a test that waits for the next of a repeated line
  // passes how many it has seen.
  std::optional<std::string> WaitForLineAfter(std::size_t skip,
                                              const std::function<bool(const std::string&)>& match,
                                              std::chrono::milliseconds timeout,
                                              std::size_t* index = nullptr);

  // Waits up to `timeout` for the child to end by itself; its exit status as waitpid reports
  // it, or nullopt while it still runs.
  std::optional<int> Wait(std::chrono::milliseconds timeout);

  // SIGTERM, then up to `grace` for the child to end, then SIGKILL. Returns the exit status as
  // waitpid reports it; repeated calls return the first result.
  int Stop(std::chrono::milliseconds grace = std::chrono::seconds(10));
  // Sends `signal` to a running child; its end is then awaited with Wait.
  void Signal(int signal);
  bool Running() const { return pid_ > 0; }
  // Peak resident memory of the child in KiB, once it has been reaped.
  long PeakResidentKiB() const { return peakResidentKiB_; }
  // User plus system CPU time of the child, once it has been reaped.
  double CpuSeconds() const { return cpuSeconds_; }
  pid_t Pid() const { return pid_; }
  const std::filesystem::path& Log() const { return options_.log; }

 private:
  bool Ended(std::chrono::milliseconds timeout);
  int Reap();
  void ReadStreams(int out, int err);
  void Keep(std::string& partial, const char* bytes, std::size_t size);

  Options options_;
  pid_t pid_ = -1;
  int pidfd_ = -1;
  int status_ = -1;
  long peakResidentKiB_ = 0;
  double cpuSeconds_ = 0;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable grew_;
  std::vector<std::string> lines_;
  bool closed_ = false;
  std::ofstream logFile_;
};

}  // namespace kp::test
