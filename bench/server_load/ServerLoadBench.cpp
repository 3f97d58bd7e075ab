// Load on the local game server: N players, each its own Socket.IO connection over wss, seated
// five to a table (N/5 tables) and playing at the fast pace: every player bets on his turn and
// chats every two seconds. The server runs as its own process (kesmarilo-server, 2 threads,
// pinned to 2 cores when the machine has 4 or more), so its memory is its own.
//
// Reported: pushes/s received by all players, the latency of a chat line from the sender's emit
// to each player's receipt of the relayed push (p50, p99; it includes the way up, so it bounds
// the push latency from above), and the server's peak resident memory and CPU.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "net/records/ClientRecords.h"
#include "platform/crypto/EncDec.h"
#include "platform/json/JsonValue.h"
#include "platform/json/Record.h"
#include "platform/socketio/SocketIoPacket.h"

extern char** environ;

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using Clock = std::chrono::steady_clock;

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  auto text = s.str();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// kesmarilo-server in a fresh data folder, killed with SIGTERM when this object goes.
class ServerProcess {
 public:
  explicit ServerProcess(const std::string& cores) {
    folder_ = std::filesystem::temp_directory_path() /
              ("kp-load-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(folder_);
    std::vector<std::string> args{std::string(KP_BINARY_DIR) + "/bin/kesmarilo-server",
                                  "--data", folder_.string(), "--port", "0", "--fast-pace",
                                  "--bot-count", "0", "--threads", "2",
                                  "--start-chips", "1000000000", "--bot-chat=false"};
    if (!cores.empty()) args.insert(args.begin(), {"taskset", "-c", cores});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
      throw std::runtime_error("cannot start kesmarilo-server");
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    port_ = ReadPort(out[0]);
    close(out[0]);
    key_ = ReadText(folder_ / "cipher" / "key.txt");
    iv_ = ReadText(folder_ / "cipher" / "iv.txt");
  }
  ~ServerProcess() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    std::filesystem::remove_all(folder_);
  }

  unsigned short port() const { return port_; }
  std::string ca() const { return (folder_ / "tls" / "cert.pem").string(); }
  const std::string& key() const { return key_; }
  const std::string& iv() const { return iv_; }

  // VmHWM of the server (the child of taskset when pinned, which is the server itself: exec).
  double PeakMegabytes() const { return StatusKb("VmHWM:") / 1024.0; }
  double CpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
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
  unsigned short ReadPort(int fd) {
    std::string text;
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char chunk[256];
      auto n = read(fd, chunk, sizeof chunk);
      if (n <= 0) break;
      text.append(chunk, static_cast<size_t>(n));
      auto at = text.find("port ");
      auto end = text.find('\n', at);
      if (at != std::string::npos && end != std::string::npos)
        return static_cast<unsigned short>(std::stoi(text.substr(at + 5, end - at - 5)));
    }
    throw std::runtime_error("kesmarilo-server did not report its port");
  }
  long StatusKb(const std::string& field) const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.starts_with(field)) return std::stol(line.substr(field.size()));
    return 0;
  }

  static inline int counter_ = 0;
  std::filesystem::path folder_;
  pid_t pid_ = -1;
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
  }
  ~Rest() { curl_easy_cleanup(curl_); }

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
};

struct Stats {
  std::atomic<std::int64_t> pushes{0};
  std::atomic<int> seated{0};
  std::atomic<bool> measuring{false};
  std::mutex mutex;
  std::vector<double> chatLatencyMs;
};

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

class Player : public std::enable_shared_from_this<Player> {
 public:
  Player(asio::io_context& io, asio::ssl::context& tls, const kp::EncDec& cipher, Stats& stats,
         std::string playerId, std::string tbid)
      : ws_(asio::make_strand(io), tls), chatTimer_(ws_.get_executor()), cipher_(cipher),
        stats_(stats), playerId_(std::move(playerId)), tbid_(std::move(tbid)) {}

  void Start(const asio::ip::tcp::endpoint& server) {
    beast::get_lowest_layer(ws_).async_connect(server, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      SSL_set_tlsext_host_name(self->ws_.next_layer().native_handle(), "localhost");
      self->ws_.next_layer().async_handshake(asio::ssl::stream_base::client, [self](beast::error_code ec) {
        if (ec) return;
        self->ws_.async_handshake("localhost", "/socket.io/?EIO=4&transport=websocket",
                                  [self](beast::error_code ec) {
                                    if (ec) return;
                                    self->ws_.text(true);
                                    self->Read();
                                  });
      });
    });
  }

  void Stop() {
    asio::post(ws_.get_executor(), [self = shared_from_this()] {
      self->stopped_ = true;
      self->chatTimer_.cancel();
      beast::get_lowest_layer(self->ws_).close();
    });
  }

 private:
  void Read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return;
      auto frame = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      self->OnFrame(frame);
      self->Read();
    });
  }

  void OnFrame(const std::string& frame) {
    if (frame.starts_with("0")) return Write("40");
    if (frame == "2") return Write("3");
    if (frame.starts_with("40")) {
      kp::PlayerLoginJSON play{tbid_, playerId_, "limit", "100"};
      Emit("play", kp::WriteRecord(play));
      return;
    }
    if (!frame.starts_with("42")) return;
    auto packet = kp::SocketIoPacket::Decode(frame);
    if (!packet || packet->name != "tableResponse") return;
    auto receivedNs = NowNs();
    if (stats_.measuring) stats_.pushes++;
    auto envelope = kp::JsonDocument::Parse(packet->FirstArgument());
    auto push = kp::JsonDocument::Parse(cipher_.Decrypt(envelope.Root()["data"].AsString()));
    auto message = push.Root()["responseMessage"].AsString();
    auto first = push.Root()["response"][0];
    if (message == "get_table_info" && !seated_) {
      seated_ = true;
      stats_.seated++;
      ScheduleChat();
    } else if (message == "user_turn" && first["playerId"].AsString() == playerId_) {
      Emit("play_chaal", R"({"multiplier":"1"})");
    } else if (message == "send_message" && stats_.measuring) {
      auto text = first["messages"].AsString();
      if (text.starts_with("t")) {
        auto sentNs = std::stoll(std::string(text.substr(1)));
        std::lock_guard lock(stats_.mutex);
        stats_.chatLatencyMs.push_back(static_cast<double>(receivedNs - sentNs) / 1e6);
      }
    }
  }

  void ScheduleChat() {
    thread_local std::mt19937 random{std::random_device{}()};
    chatTimer_.expires_after(std::chrono::milliseconds(1500 + random() % 1000));
    chatTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->stopped_) return;
      kp::ChaatJSON chat{self->playerId_, "t" + std::to_string(NowNs())};
      self->Emit("send_message", kp::WriteRecord(chat));
      self->ScheduleChat();
    });
  }

  void Emit(std::string_view event, const std::string& plain) {
    Write(kp::EncodeEvent(event, "{\"data\":" + kp::JsonQuote(cipher_.Encrypt(plain)) + "}"));
  }

  void Write(std::string frame) {
    if (stopped_) return;
    queue_.push_back(std::move(frame));
    if (queue_.size() == 1) DoWrite();
  }
  void DoWrite() {
    ws_.async_write(asio::buffer(queue_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return;
      self->queue_.pop_front();
      if (!self->queue_.empty()) self->DoWrite();
    });
  }

  websocket::stream<asio::ssl::stream<beast::tcp_stream>> ws_;
  asio::steady_timer chatTimer_;
  const kp::EncDec& cipher_;
  Stats& stats_;
  std::string playerId_, tbid_;
  beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  bool seated_ = false;
  bool stopped_ = false;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void BM_ServerLoad(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  const auto cores = std::thread::hardware_concurrency();
  for (auto _ : state) {
    ServerProcess server(cores >= 4 ? "0,1" : "");
    kp::EncDec cipher(server.key(), server.iv());
    Rest rest("https://127.0.0.1:" + std::to_string(server.port()), server.ca(), cipher);
    std::vector<std::string> tables;
    for (int i = 0; i < players; ++i) {
      auto id = "load_" + std::to_string(i);
      rest.Call("onUserLogin", R"({"playerId":")" + id + R"(","type":"d","type_facebook":"false",)"
                               R"("deviceType":"Android","notificationID":"123","name":")" + id +
                               R"(","deviceId":"d"})");
      auto table = rest.Call("findTable", R"({"playerId":")" + id +
                                              R"(","type":"limit","bootAmount":"100"})");
      tables.emplace_back(table.Root()["response"]["tbid"].AsString());
    }
    state.counters["tables"] = static_cast<double>(
        std::set<std::string>(tables.begin(), tables.end()).size());

    asio::io_context io;
    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.load_verify_file(server.ca());
    tls.set_verify_mode(asio::ssl::verify_peer);
    Stats stats;
    std::vector<std::shared_ptr<Player>> all;
    asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), server.port());
    for (int i = 0; i < players; ++i) {
      all.push_back(std::make_shared<Player>(io, tls, cipher, stats, "load_" + std::to_string(i),
                                             tables[static_cast<size_t>(i)]));
      all.back()->Start(endpoint);
    }
    auto work = asio::make_work_guard(io);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) threads.emplace_back([&] { io.run(); });

    auto deadline = Clock::now() + std::chrono::seconds(60);
    while (stats.seated < players && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    state.counters["seated"] = stats.seated.load();

    const auto window = std::chrono::seconds(10);
    auto cpuBefore = server.CpuSeconds();
    stats.measuring = true;
    auto start = Clock::now();
    std::this_thread::sleep_for(window);
    stats.measuring = false;
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    auto cpu = server.CpuSeconds() - cpuBefore;

    state.counters["pushes_per_s"] = static_cast<double>(stats.pushes) / seconds;
    {
      std::lock_guard lock(stats.mutex);
      state.counters["chat_p50_ms"] = Percentile(stats.chatLatencyMs, 0.50);
      state.counters["chat_p99_ms"] = Percentile(stats.chatLatencyMs, 0.99);
      state.counters["chat_samples"] = static_cast<double>(stats.chatLatencyMs.size());
    }
    state.counters["server_peak_MB"] = server.PeakMegabytes();
    state.counters["server_cpu_cores"] = cpu / seconds;

    for (auto& p : all) p->Stop();
    work.reset();
    io.stop();
    for (auto& t : threads) t.join();
  }
}

BENCHMARK(BM_ServerLoad)->Arg(200)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
