// Load on the local game server: N players, each its own Socket.IO connection over wss (our
// SocketIoClient, as the game uses it), seated five to a table (N/5 tables) and playing at the
// fast pace: every player bets on his turn and chats every two seconds or so (a tenth of that in
// the heavy run). The server runs as
// its own process (kesmarilo-server, 2 threads), so its memory is its own; on a machine of 4 or
// more cores it is pinned to cores 0 and 1 and the harness to the others.
//
// Reported, over a 10-second window once every player is seated:
//   pushes_per_s      pushes received by all players together
//   push_p50/p99_ms   push latency: from the moment the server hands a push to its transport
//                     (the "sentNs" stamp of --stamp-pushes, read on CLOCK_MONOTONIC, which the
//                     two processes share) to the moment the client's handler gets it from
//                     Pump on its driver thread, as the game would on its main thread
//   chat_p50/p99_ms   a chat line from the sender's emit to each player's handler: the way up,
//                     the table and the way down
//   server_peak_MB    the server's VmHWM;  server_cpu_cores  its CPU time per second
//   server_cpu_us_per_push  the server's CPU time over the pushes received
//   server_kB_per_player    the server's resident memory with every player seated, less what
//                     it held before the first connection, per player
//   harness_cpu_cores the harness's own CPU (players and drivers), to tell whose limit a tail is
//   load_avg_1m       the machine's load at the end of the window (the tail depends on it)
// KP_LOAD_SERVER names another kesmarilo-server binary to load (an older build, to compare),
// KP_LOAD_THREADS its network threads (2 unless set); KP_LOAD_KEEP keeps its data folder and
// log in the temporary folder. The line "window open: server pid N" on stderr marks the start
// of the window, for a profiler attached from outside.
//
// The connections are SocketIoClients rather than a Beast loop of the harness's own, so that no
// further translation unit compiles the WebSocket templates; each client runs its own network
// thread (N threads) and hands its events over through its inbox, which a few driver threads
// drain (each pumps its own share of the players, as the game's frame loop pumps its one).

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <strings.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "wire/ClientRecords.h"
#include "platform/crypto/EncDec.h"
#include "support/ChildProcess.h"
#include "platform/json/JsonValue.h"
#include "platform/json/Record.h"
#include "platform/socketio/SocketIoClient.h"
#include "platform/socketio/SocketIoPacket.h"


namespace {

using Clock = std::chrono::steady_clock;

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  auto text = s.str();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// kesmarilo-server in a fresh data folder, stopped with SIGTERM when this object goes.
class ServerProcess {
 public:
  explicit ServerProcess(const std::string& cores) : folder_(FreshFolder()), server_(Options(cores)) {
    const auto line = server_.WaitForLine(
        [](const std::string& l) { return l.starts_with("port "); }, std::chrono::seconds(30));
    if (!line) throw std::runtime_error("kesmarilo-server did not report its port");
    port_ = static_cast<unsigned short>(std::stoi(line->substr(5)));
    key_ = ReadText(folder_ / "data" / "cipher" / "key.txt");
    iv_ = ReadText(folder_ / "data" / "cipher" / "iv.txt");
  }
  ~ServerProcess() {
    const int status = server_.Stop();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      std::fprintf(stderr, "kesmarilo-server did not end cleanly (wait status %d)\n", status);
    if (!std::getenv("KP_LOAD_KEEP")) std::filesystem::remove_all(folder_);
  }

  unsigned short port() const { return port_; }
  std::string ca() const { return (folder_ / "data" / "tls" / "cert.pem").string(); }
  const std::string& key() const { return key_; }
  const std::string& iv() const { return iv_; }

  // The server's own pid (taskset execs it, so a pinned server has the same one).
  pid_t Pid() const { return server_.Pid(); }
  // VmHWM of the server.
  double PeakMegabytes() const { return StatusKb("VmHWM:") / 1024.0; }
  double ResidentKilobytes() const { return static_cast<double>(StatusKb("VmRSS:")); }
  double CpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(server_.Pid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    auto close = text.rfind(')');
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
      if (i == 14) utime = std::stol(f);
      if (i == 15) stime = std::stol(f);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

 private:
  static std::filesystem::path FreshFolder() {
    auto folder = std::filesystem::temp_directory_path() /
                  ("kp-load-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
  }
  kp::test::ChildProcess::Options Options(const std::string& cores) const {
    const char* other = std::getenv("KP_LOAD_SERVER");
    std::vector<std::string> args{other && *other ? std::string(other)
                                                  : std::string(KP_BINARY_DIR) + "/bin/kesmarilo-server",
                                  "--data", (folder_ / "data").string(), "--port", "0",
                                  "--fast-pace", "--bot-count", "0", "--threads", Threads(),
                                  "--start-chips", "1000000000", "--bot-chat=false",
                                  "--stamp-pushes",
                                  // every player comes from loopback: the caps are the load's
                                  "--max-connections", "100000",
                                  "--max-connections-per-address", "100000"};
    if (!cores.empty()) args.insert(args.begin(), {"taskset", "-c", cores});
    return {std::move(args), {}, folder_ / "server.log"};
  }
  // KP_LOAD_THREADS tries the server with another number of network threads.
  static std::string Threads() {
    const char* threads = std::getenv("KP_LOAD_THREADS");
    return threads && *threads ? threads : "2";
  }
  long StatusKb(const std::string& field) const {
    std::ifstream in("/proc/" + std::to_string(server_.Pid()) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.starts_with(field)) return std::stol(line.substr(field.size()));
    return 0;
  }

  static inline int counter_ = 0;
  const std::filesystem::path folder_;
  kp::test::ChildProcess server_;
  unsigned short port_ = 0;
  std::string key_, iv_;
};

// One keep-alive HTTPS connection for the REST calls that seat the players.
class Rest {
 public:
  Rest(std::string base, const std::string& ca, const kp::EncDec& cipher)
      : base_(std::move(base)), cipher_(cipher), curl_(curl_easy_init()) {
    curl_easy_setopt(curl_, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, 10000L);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* out) {
      static_cast<std::string*>(out)->append(d, s * n);
      return s * n;
    });
    // Each login's session cookie goes with the calls after it, and to that player's socket.
    curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &cookie_);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, +[](char* d, size_t s, size_t n, void* out) {
      std::string_view line(d, s * n);
      if (line.size() > 11 && strncasecmp(d, "set-cookie:", 11) == 0) {
        line.remove_prefix(11);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        *static_cast<std::string*>(out) = std::string(line.substr(0, line.find(';')));
      }
      return s * n;
    });
  }
  ~Rest() { curl_easy_cleanup(curl_); }

  // "name=value" of the last session cookie the server handed out.
  const std::string& Cookie() const { return cookie_; }

  kp::JsonDocument Call(const std::string& endpoint, const std::string& json) {
    body_.clear();
    auto url = base_ + "/" + endpoint + "?id=" + cipher_.Encrypt(json);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    if (auto rc = curl_easy_perform(curl_); rc != CURLE_OK)
      throw std::runtime_error(endpoint + " failed: " + curl_easy_strerror(rc));
    return kp::JsonDocument::Parse(cipher_.Decrypt(body_));
  }

 private:
  std::string base_;
  const kp::EncDec& cipher_;
  CURL* curl_;
  std::string body_;
  std::string cookie_;
};

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// What the players of one driver thread saw; `measuring` and `seated` are shared by all.
struct Stats {
  std::atomic<bool>& measuring;
  std::atomic<int>& seated;
  std::int64_t pushes = 0;
  std::vector<double> pushLatencyMs;
  std::vector<double> chatLatencyMs;
};

// One player: a table connection of his own, made and driven by one driver thread.
class Player {
 public:
  Player(const std::string& url, const kp::SocketIoSettings& settings, const kp::EncDec& cipher,
         Stats& stats, std::string playerId, std::string tbid, std::chrono::milliseconds chatEvery)
      : socket_(settings), cipher_(cipher), stats_(stats),
        playerId_(std::move(playerId)), tbid_(std::move(tbid)), chatEvery_(chatEvery) {
    socket_.On("connect", [this](const std::string&) { OnConnect(); });
    socket_.On("tableResponse", [this](const std::string& argument) { OnPush(argument); });
    socket_.Connect(url);
  }

  // Hands over what arrived and chats when it is time.
  void Pump(Clock::time_point now) {
    socket_.Pump();
    if (seated_ && now >= nextChat_) {
      kp::ChaatJSON chat{playerId_, "t" + std::to_string(NowNs())};
      Emit("send_message", kp::WriteRecord(chat));
      ScheduleChat(now);
    }
  }

  void Close() { socket_.Close(); }

 private:
  void OnConnect() {
    if (joined_) return;
    joined_ = true;
    kp::PlayerLoginJSON play{tbid_, playerId_, "limit", "100"};
    Emit("play", kp::WriteRecord(play));
  }

  void OnPush(const std::string& argument) {
    const auto receivedNs = NowNs();
    auto envelope = kp::JsonDocument::Parse(argument);
    if (stats_.measuring) {
      ++stats_.pushes;
      if (auto sent = envelope.Root()["sentNs"].GetInt64())
        stats_.pushLatencyMs.push_back(static_cast<double>(receivedNs - *sent) / 1e6);
    }
    auto push = kp::JsonDocument::Parse(cipher_.Decrypt(envelope.Root()["data"].AsString()));
    auto message = push.Root()["responseMessage"].AsString();
    auto first = push.Root()["response"][0];
    if (message == "get_table_info" && !seated_) {
      seated_ = true;
      ++stats_.seated;
      ScheduleChat(Clock::now());
    } else if (message == "user_turn" && first["playerId"].AsString() == playerId_) {
      Emit("play_chaal", R"({"multiplier":"1"})");
    } else if (message == "send_message" && stats_.measuring) {
      auto text = first["messages"].AsString();
      if (text.starts_with("t")) {
        auto sentNs = std::stoll(std::string(text.substr(1)));
        stats_.chatLatencyMs.push_back(static_cast<double>(receivedNs - sentNs) / 1e6);
      }
    }
  }

  void ScheduleChat(Clock::time_point now) {
    thread_local std::mt19937 random{std::random_device{}()};
    // Spread over [chatEvery / 2, chatEvery * 3 / 2) so that the tables do not chat in step.
    const auto spread = static_cast<unsigned>(chatEvery_.count());
    nextChat_ = now + chatEvery_ / 2 + std::chrono::milliseconds(random() % std::max(1u, spread));
  }

  void Emit(const std::string& event, const std::string& plain) {
    socket_.Emit(event, "{\"data\":" + kp::JsonQuote(cipher_.Encrypt(plain)) + "}");
  }

  kp::SocketIoClient socket_;
  const kp::EncDec& cipher_;
  Stats& stats_;
  std::string playerId_, tbid_;
  std::chrono::milliseconds chatEvery_;
  Clock::time_point nextChat_{};
  bool joined_ = false;
  bool seated_ = false;
};

// CPU seconds of this process (every thread: drivers and the players' network threads).
double HarnessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double oneMinute = 0;
  in >> oneMinute;
  return oneMinute;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Keeps the harness off the cores the server is pinned to.
void PinHarnessAwayFrom(int serverCores) {
  const auto cores = static_cast<int>(std::thread::hardware_concurrency());
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c = serverCores; c < cores; ++c) CPU_SET(c, &set);
  sched_setaffinity(0, sizeof set, &set);
}

// A share of the players, made, pumped and closed on a thread of its own until told to stop.
// A client's TLS context reads the system's trust store (tens of milliseconds), so the players
// are made on these threads too.
class Driver {
 public:
  Driver(std::atomic<bool>& measuring, std::atomic<int>& seated)
      : stats_{measuring, seated, 0, {}, {}} {}

  template <class MakePlayer>
  void Start(std::vector<int> indices, MakePlayer make) {
    thread_ = std::thread([this, indices = std::move(indices), make] {
      std::vector<std::unique_ptr<Player>> players;
      for (int i : indices) players.push_back(make(i, stats_));
      while (!stop_) {
        const auto now = Clock::now();
        for (auto& p : players) p->Pump(now);
        std::this_thread::yield();
      }
      for (auto& p : players) p->Close();
    });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  const Stats& Seen() const { return stats_; }

 private:
  Stats stats_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Each player holds a socket and its own io_context's descriptors here, and a socket in the
// server (which inherits the limit): the soft limit is raised as far as the hard one allows.
bool EnoughOpenFiles(int players) {
  const auto need = static_cast<rlim_t>(players) * 5 + 256;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur < need) {
    limit.rlim_cur = std::min(need, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  return limit.rlim_cur >= need;
}

void BM_ServerLoad(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  if (!EnoughOpenFiles(players))
    return state.SkipWithError("too few open files allowed for this many players (ulimit -Hn)");
  const std::chrono::milliseconds chatEvery{state.range(1)};
  const bool pinned = std::thread::hardware_concurrency() >= 4;
  for (auto _ : state) {
    ServerProcess server(pinned ? "0,1" : "");
    if (pinned) PinHarnessAwayFrom(2);
    kp::EncDec cipher(server.key(), server.iv());
    Rest rest("https://127.0.0.1:" + std::to_string(server.port()), server.ca(), cipher);
    std::vector<std::string> tables;
    const double idleKb = server.ResidentKilobytes();
    std::vector<std::string> cookies;
    const auto restStart = Clock::now();
    for (int i = 0; i < players; ++i) {
      auto id = "load_" + std::to_string(i);
      rest.Call("onUserLogin", R"({"playerId":")" + id + R"(","type":")" + id +
                               R"(","type_facebook":"false","deviceType":"Android",)"
                               R"("notificationID":"123","name":")" + id +
                               R"(","deviceId":")" + id + R"("})");
      cookies.push_back(rest.Cookie());
      auto table = rest.Call("findTable", R"({"playerId":")" + id +
                                              R"(","type":"limit","bootAmount":"100"})");
      tables.emplace_back(table.Root()["response"]["tbid"].AsString());
    }
    state.counters["rest_s"] = std::chrono::duration<double>(Clock::now() - restStart).count();
    state.counters["tables"] = static_cast<double>(
        std::set<std::string>(tables.begin(), tables.end()).size());

    std::atomic<bool> measuring{false};
    std::atomic<int> seated{0};
    const auto connectStart = Clock::now();
    const std::string url =
        "wss://127.0.0.1:" + std::to_string(server.port()) + "/socket.io/?EIO=4&transport=websocket";
    std::vector<std::unique_ptr<Driver>> drivers;
    const int driverCount = 2;
    for (int d = 0; d < driverCount; ++d) {
      std::vector<int> share;
      for (int i = d; i < players; i += driverCount) share.push_back(i);
      drivers.push_back(std::make_unique<Driver>(measuring, seated));
      drivers.back()->Start(std::move(share), [&, chatEvery](int i, Stats& stats) {
        kp::SocketIoSettings settings;
        settings.caFile = server.ca();
        settings.cookie = cookies[static_cast<size_t>(i)];
        return std::make_unique<Player>(url, settings, cipher, stats,
                                        "load_" + std::to_string(i),
                                        tables[static_cast<size_t>(i)], chatEvery);
      });
    }
    const auto seatDeadline = Clock::now() + std::chrono::seconds(90);
    while (seated < players && Clock::now() < seatDeadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    state.counters["seated"] = seated.load();
    state.counters["server_kB_per_player"] =
        (server.ResidentKilobytes() - idleKb) / static_cast<double>(std::max(players, 1));
    state.counters["seat_s"] = std::chrono::duration<double>(Clock::now() - connectStart).count();

    const auto window = std::chrono::seconds(10);
    auto cpuBefore = server.CpuSeconds();
    auto harnessBefore = HarnessCpuSeconds();
    measuring = true;
    // A profiler attached from outside waits for this line (the seating takes 20-40 s).
    std::fprintf(stderr, "window open: server pid %d\n", static_cast<int>(server.Pid()));
    auto start = Clock::now();
    std::this_thread::sleep_for(window);
    measuring = false;
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    auto cpu = server.CpuSeconds() - cpuBefore;
    auto harnessCpu = HarnessCpuSeconds() - harnessBefore;
    state.counters["server_peak_MB"] = server.PeakMegabytes();
    for (auto& d : drivers) d->Stop();

    std::int64_t pushes = 0;
    std::vector<double> pushLatency, chatLatency;
    for (auto& d : drivers) {
      pushes += d->Seen().pushes;
      pushLatency.insert(pushLatency.end(), d->Seen().pushLatencyMs.begin(),
                         d->Seen().pushLatencyMs.end());
      chatLatency.insert(chatLatency.end(), d->Seen().chatLatencyMs.begin(),
                         d->Seen().chatLatencyMs.end());
    }
    state.counters["pushes_per_s"] = static_cast<double>(pushes) / seconds;
    state.counters["push_p50_ms"] = Percentile(pushLatency, 0.50);
    state.counters["push_p99_ms"] = Percentile(pushLatency, 0.99);
    state.counters["push_max_ms"] = Percentile(pushLatency, 1.0);
    state.counters["chat_p50_ms"] = Percentile(chatLatency, 0.50);
    state.counters["chat_p99_ms"] = Percentile(chatLatency, 0.99);
    state.counters["server_cpu_cores"] = cpu / seconds;
    state.counters["server_cpu_us_per_push"] =
        pushes > 0 ? cpu * 1e6 / static_cast<double>(pushes) : 0;
    state.counters["harness_cpu_cores"] = harnessCpu / seconds;
    // Other work on the machine shows in the tail of the latencies; this says how much there was.
    state.counters["load_avg_1m"] = LoadAverage();
    drivers.clear();
  }
}

// {players, ms between two chat lines of a player}: the game's own pace, then ten times the chat.
BENCHMARK(BM_ServerLoad)
    ->ArgNames({"players", "chat_ms"})
    ->Args({200, 2000})
    ->Args({1000, 2000})
    ->Args({1000, 200})
    ->Args({2000, 2000})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
