/*
 * Starts a program with fork and execve, then follows it along two paths: a reader thread drains
 * its pipes, and a pidfd tells when the process ends. ReadStreams passes each chunk to Keep, which
 * stores whole lines and wakes WaitForLineAfter through grew_. Wait and Stop both finish in Reap,
 * which sets pid_ to -1, so later calls return the stored status. mutex_ covers the lines and
 * closed_ but not pid_ or status_, so Wait, Stop and Signal belong on one thread.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace kp::test {

namespace {

// A name with a slash is used as it stands; otherwise the first directory holding an executable of
// that name wins. For "/a:/b" the pieces are 0 to 2 and 3 to 5, then start becomes 6 and the loop
// ends.
std::string FindOnPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  throw std::runtime_error(name + " is not on the PATH");
}

// Inherited entries that `extra` overrides are dropped, so the child does not find the old value
// ahead of the new one.
std::vector<std::string> Environment(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (!extra.count(name)) out.push_back(entry);
  }
  for (const auto& [name, value] : extra) out.push_back(name + "=" + value);
  return out;
}

// The pointers borrow the strings' own buffers, so `texts` must outlive them unchanged. execve
// finds the end of the array by the closing null.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

ChildProcess::ChildProcess(Options options) : options_(std::move(options)) {
  if (options_.argv.empty()) throw std::runtime_error("no program to run");
  // Everything the child needs is made before fork: this process has threads, so the child may
  // only make async-signal-safe calls until exec.
  const std::string program = FindOnPath(options_.argv.front());
  std::vector<std::string> args = options_.argv;
  std::vector<std::string> env = Environment(options_.env);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  logFile_.open(options_.log);
  int out[2], err[2];
  // Close-on-exec keeps these descriptors out of the executed program. A stray copy of a write end
  // would keep the reader from seeing end of file.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // dup2 clears close-on-exec on the copy, so descriptors 1 and 2 stay open across execve.
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    const int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, STDIN_FILENO);
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which sees an ordinary exit with status 127.
    _exit(127);
  }
  // The parent's write ends must go, or the pipes stay open after the child ends and ReadStreams
  // never finishes.
  close(out[1]);
  close(err[1]);
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  reader_ = std::thread([this, o = out[0], e = err[0]] { ReadStreams(o, e); });
}

// Stop comes first because the reader runs until both pipes close. The join must precede the
// destruction of the members that the thread uses.
ChildProcess::~ChildProcess() {
  Stop();
  if (reader_.joinable()) reader_.join();
}

void ChildProcess::ReadStreams(int out, int err) {
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  // One unfinished line per stream, so halves of stdout and stderr lines are never joined.
  std::string partial[2];
  int open = 2;
  char chunk[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A closed pipe with nothing left may report only POLLHUP; the read then returns 0 and
      // retires the slot. poll ignores negative descriptors.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        Keep(partial[i], chunk, static_cast<std::size_t>(n));
        continue;
      }
      close(fds[i].fd);
      fds[i].fd = -1;
      --open;
    }
  }
  // A last line without a newline is stored under the same lock that sets closed_, so a waiter
  // cannot see the end and miss that line.
  std::lock_guard lock(mutex_);
  for (std::string& rest : partial)
    if (!rest.empty()) lines_.push_back(std::move(rest));
  closed_ = true;
  grew_.notify_all();
}

// For "ab\ncd" the line "ab" is stored and "cd" stays in `partial` until the next chunk completes
// it.
void ChildProcess::Keep(std::string& partial, const char* bytes, std::size_t size) {
  partial.append(bytes, size);
  std::lock_guard lock(mutex_);
  for (std::size_t end; (end = partial.find('\n')) != std::string::npos;) {
    lines_.push_back(partial.substr(0, end));
    logFile_ << lines_.back() << '\n';
    partial.erase(0, end + 1);
  }
  logFile_.flush();
  grew_.notify_all();
}

std::optional<std::string> ChildProcess::WaitForLine(
    const std::function<bool(const std::string&)>& match, std::chrono::milliseconds timeout) {
  return WaitForLineAfter(0, match, timeout);
}

// `match` runs with mutex_ held, so it must not wait for lines on this object, and a slow one
// holds up the reader. `index` counts from the very first line; index + 1 as `skip` waits for the
// next match.
std::optional<std::string> ChildProcess::WaitForLineAfter(
    std::size_t skip, const std::function<bool(const std::string&)>& match,
    std::chrono::milliseconds timeout, std::size_t* index) {
  const auto deadline = Clock::now() + timeout;
  std::unique_lock lock(mutex_);
  for (std::size_t next = skip;;) {
    for (; next < lines_.size(); ++next) {
      if (!match(lines_[next])) continue;
      if (index) *index = next;
      return lines_[next];
    }
    // Checked only after the stored lines, so output from before the close can still match.
    if (closed_) return std::nullopt;
    // A line that arrives right at the deadline still gets its look: a timeout counts only when
    // nothing new was stored.
    if (grew_.wait_until(lock, deadline) == std::cv_status::timeout && next == lines_.size())
      return std::nullopt;
  }
}

bool ChildProcess::Ended(std::chrono::milliseconds timeout) {
  pollfd fd{pidfd_, POLLIN, 0};
  return pidfd_ < 0 || poll(&fd, 1, static_cast<int>(timeout.count())) > 0;
}

// Needs an unreaped child and blocks until it ends. wait4 also returns the child's own resource
// usage, with ru_maxrss in KiB on Linux.
int ChildProcess::Reap() {
  rusage usage{};
  wait4(pid_, &status_, 0, &usage);
  peakResidentKiB_ = usage.ru_maxrss;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  cpuSeconds_ = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  if (pidfd_ >= 0) close(pidfd_);
  pidfd_ = -1;
  // The system may reuse the pid after reaping; -1 keeps Signal and Stop from reaching an
  // unrelated process.
  pid_ = -1;
  return status_;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return status_;
  if (!Ended(timeout)) return std::nullopt;
  return Reap();
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

// An ended child keeps its pid until Reap, so the second kill cannot hit another process. SIGKILL
// cannot be caught, which lets the wait in Reap finish.
int ChildProcess::Stop(std::chrono::milliseconds grace) {
  if (pid_ <= 0) return status_;
  kill(pid_, SIGTERM);
  if (!Ended(grace)) kill(pid_, SIGKILL);
  return Reap();
}

}  // namespace kp::test
