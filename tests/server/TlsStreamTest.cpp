// The server's TLS stream over a real loopback connection, against Asio's own TLS client: order
// and completion of written-behind frames, the wait at the cap of pending output for a peer that
// stops reading, closing while a write waits, reads across records, what an idle connection
// holds, the closing handshake and the deadline. Every wait is for an event, with a deadline.
#include "server/transport/TlsStream.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "server/TempFolder.h"
#include "server/bootstrap/DataFolder.h"

namespace kp::server::test {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using ErrorCode = boost::system::error_code;

// Bytes that tell their own position, so a reordered or lost piece shows.
std::string Pattern(std::size_t size, std::size_t from = 0) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (from + i) * 7 % 26);
  return text;
}

class TlsStreamTest : public ::testing::Test {
 protected:
  TlsStreamTest() : files_(DataFolder::Prepare(folder_.path(), ServerConfig{})) {
    serverTls_.use_certificate_chain_file(files_.certFile.string());
    serverTls_.use_private_key_file(files_.certKeyFile.string(), asio::ssl::context::pem);
    SSL_CTX_set_mode(serverTls_.native_handle(), SSL_MODE_RELEASE_BUFFERS);
    clientTls_.load_verify_file(files_.certFile.string());
    clientTls_.set_verify_mode(asio::ssl::verify_peer);
  }

  // A client connected to a server stream, both handshakes done. `socketBuffer` (bytes) keeps
  // the kernel's buffers small, so that a peer that does not read is felt soon.
  void Connect(int socketBuffer = 0) {
    asio::ip::tcp::acceptor acceptor(io_, {asio::ip::make_address("127.0.0.1"), 0});
    client_.emplace(io_, clientTls_);
    if (socketBuffer > 0) {
      client_->next_layer().open(asio::ip::tcp::v4());
      client_->next_layer().set_option(asio::socket_base::receive_buffer_size(socketBuffer));
    }
    client_->next_layer().connect(acceptor.local_endpoint());
    asio::ip::tcp::socket accepted(io_);
    acceptor.accept(accepted);
    if (socketBuffer > 0) accepted.set_option(asio::socket_base::send_buffer_size(socketBuffer));
    server_.emplace(std::move(accepted), serverTls_);

    std::optional<ErrorCode> serverDone, clientDone;
    server_->async_handshake([&](ErrorCode ec) { serverDone = ec; });
    client_->async_handshake(asio::ssl::stream_base::client, [&](ErrorCode ec) { clientDone = ec; });
    ASSERT_TRUE(RunUntil([&] { return serverDone && clientDone; }));
    ASSERT_FALSE(*serverDone) << serverDone->message();
    ASSERT_FALSE(*clientDone) << clientDone->message();
  }

  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = 5s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= end) return false;
      io_.restart();
      io_.run_one_for(end - now);
    }
    return true;
  }

  // Runs every handler that is ready until none is left: what remains waits on the network.
  void RunUntilQuiet() {
    io_.restart();
    while (io_.poll() > 0) io_.restart();
  }

  // Reads `size` bytes on the client.
  std::string ClientReads(std::size_t size) {
    std::string got(size, '\0');
    std::optional<ErrorCode> done;
    asio::async_read(*client_, asio::buffer(got), [&](ErrorCode ec, std::size_t) { done = ec; });
    EXPECT_TRUE(RunUntil([&] { return done.has_value(); })) << "the client got too little";
    EXPECT_FALSE(done.value_or(ErrorCode()));
    return got;
  }

  TempFolder folder_;
  ServerFiles files_;
  asio::io_context io_;
  asio::ssl::context serverTls_{asio::ssl::context::tls_server};
  asio::ssl::context clientTls_{asio::ssl::context::tls_client};
  std::optional<asio::ssl::stream<asio::ip::tcp::socket>> client_;
  std::optional<TlsStream> server_;
};

TEST_F(TlsStreamTest, AWriteLeavesAtOnceAndWhatIsCorkedLeavesTogetherInOrder) {
  Connect();
  // Uncorked, a write leaves in the call that made it: nothing is pending when it completes.
  std::size_t pendingAtCompletion = 1;
  std::optional<ErrorCode> first;
  const std::string hello = Pattern(300);
  asio::async_write(*server_, asio::buffer(hello), [&](ErrorCode ec, std::size_t) {
    first = ec;
    pendingAtCompletion = server_->PendingOutput();
  });
  ASSERT_TRUE(RunUntil([&] { return first.has_value(); }));
  EXPECT_FALSE(*first);
  EXPECT_EQ(pendingAtCompletion, 0u);
  EXPECT_EQ(ClientReads(hello.size()), hello);

  // Corked: a run of frames (a header and a payload each, as the WebSocket layer writes them)
  // completes without a byte reaching the peer, and reaches it whole and in order on uncork.
  server_->Cork();
  std::string sent;
  std::vector<std::string> headers, payloads;
  for (std::size_t size : {5u, 900u, 17000u, 1u, 4000u}) {
    headers.push_back(Pattern(3, sent.size()));
    payloads.push_back(Pattern(size, sent.size() + 3));
    sent += headers.back() + payloads.back();
  }
  int completed = 0;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    std::array<asio::const_buffer, 2> frame{asio::buffer(headers[i]), asio::buffer(payloads[i])};
    asio::async_write(*server_, frame, [&](ErrorCode ec, std::size_t) { completed += !ec; });
  }
  ASSERT_TRUE(RunUntil([&] { return completed == static_cast<int>(headers.size()); }));
  RunUntilQuiet();
  EXPECT_EQ(client_->next_layer().available(), 0u) << "bytes left while corked";
  EXPECT_GT(server_->PendingOutput(), sent.size());

  server_->Uncork();
  EXPECT_EQ(ClientReads(sent.size()), sent);
  RunUntilQuiet();
  EXPECT_EQ(server_->PendingOutput(), 0u);
  EXPECT_EQ(server_->BufferedBytes(), 0u) << "an idle connection keeps no buffer";
}

TEST_F(TlsStreamTest, APeerThatStopsReadingHoldsWritesAtTheCapAndClosingEndsTheWaitingOne) {
  Connect(16 * 1024);
  const std::string chunk = Pattern(8 * 1024);
  std::size_t acknowledged = 0;
  std::optional<ErrorCode> failed;
  std::function<void()> writeNext = [&] {
    asio::async_write(*server_, asio::buffer(chunk), [&](ErrorCode ec, std::size_t n) {
      if (ec) return void(failed = ec);
      acknowledged += n;
      if (acknowledged < 4 * 1024 * 1024) writeNext();
    });
  };
  writeNext();
  RunUntilQuiet();
  // The kernel's buffers are full and the pending output is at its cap: the writer waits.
  ASSERT_LT(acknowledged, 4u * 1024 * 1024);
  EXPECT_FALSE(failed);
  EXPECT_GE(server_->PendingOutput(), TlsStream::kWriteBehindLimit);
  EXPECT_LT(server_->PendingOutput(), TlsStream::kWriteBehindLimit + 2 * chunk.size());

  // Reading again lets it on, every byte in order.
  const std::size_t before = acknowledged;
  std::string got = ClientReads(before);
  for (std::size_t at = 0; at < before; at += chunk.size())
    ASSERT_EQ(got.compare(at, chunk.size(), chunk), 0) << "at byte " << at;
  ASSERT_TRUE(RunUntil([&] { return acknowledged > before; }));

  // Stopped again, then closed under the waiting write: it ends with an error, and so does the
  // next one, at once.
  RunUntilQuiet();
  ASSERT_FALSE(failed);
  ErrorCode ignored;
  server_->next_layer().close(ignored);
  ASSERT_TRUE(RunUntil([&] { return failed.has_value(); }));
  std::optional<ErrorCode> after;
  asio::async_write(*server_, asio::buffer(chunk), [&](ErrorCode ec, std::size_t) { after = ec; });
  ASSERT_TRUE(RunUntil([&] { return after.has_value(); }));
  EXPECT_TRUE(*after);
}

TEST_F(TlsStreamTest, ReadsOfAnySizeGetEveryByteAcrossRecordsAndKeepNothingAfter) {
  Connect();
  // Records of 16 KB and a tail, then small writes of a record each.
  std::string sent = Pattern(40000);
  for (int i = 0; i < 20; ++i) sent += Pattern(37, sent.size());
  std::optional<ErrorCode> written;
  asio::async_write(*client_, asio::buffer(sent), [&](ErrorCode ec, std::size_t) { written = ec; });

  std::string got;
  std::size_t sizes[] = {1, 7, 1000, 16384, 65536};
  std::size_t round = 0;
  std::optional<ErrorCode> failed;
  std::array<char, 65536> buffer;
  std::function<void()> readNext = [&] {
    const std::size_t size = sizes[round++ % std::size(sizes)];
    server_->async_read_some(asio::buffer(buffer.data(), size), [&](ErrorCode ec, std::size_t n) {
      if (ec) return void(failed = ec);
      got.append(buffer.data(), n);
      if (got.size() < sent.size()) readNext();
    });
  };
  readNext();
  ASSERT_TRUE(RunUntil([&] { return got.size() >= sent.size() || failed; }));
  ASSERT_FALSE(failed) << failed->message();
  EXPECT_EQ(got, sent);
  EXPECT_EQ(server_->BufferedBytes(), 0u);

  // A peer that goes without its close_notify: the read ends as a cut stream.
  std::optional<ErrorCode> ended;
  server_->async_read_some(asio::buffer(buffer), [&](ErrorCode ec, std::size_t) { ended = ec; });
  client_->next_layer().shutdown(asio::socket_base::shutdown_send);
  ASSERT_TRUE(RunUntil([&] { return ended.has_value(); }));
  EXPECT_EQ(*ended, asio::ssl::error::stream_truncated);
}

TEST_F(TlsStreamTest, ShutdownFollowsWhatWasWrittenAndEndsWhenThePeerHasEnded) {
  Connect();
  server_->Cork();
  const std::string last = Pattern(5000);
  asio::async_write(*server_, asio::buffer(last), [](ErrorCode, std::size_t) {});
  std::optional<ErrorCode> shut;
  server_->async_shutdown([&](ErrorCode ec) { shut = ec; });

  EXPECT_EQ(ClientReads(last.size()), last);
  std::array<char, 16> rest;
  std::optional<ErrorCode> clientEnd;
  client_->async_read_some(asio::buffer(rest), [&](ErrorCode ec, std::size_t) { clientEnd = ec; });
  ASSERT_TRUE(RunUntil([&] { return clientEnd.has_value(); }));
  EXPECT_EQ(*clientEnd, asio::error::eof) << "close_notify after the data";
  EXPECT_FALSE(shut) << "the server waits for the peer's end";

  client_->async_shutdown([](ErrorCode) {});
  ASSERT_TRUE(RunUntil([&] { return shut.has_value(); }));
  EXPECT_FALSE(*shut);
}

TEST_F(TlsStreamTest, ADeadlineThatPassesEndsTheOutstandingReadAsATimeout) {
  Connect();
  server_->expires_after(50ms);
  std::array<char, 16> buffer;
  std::optional<ErrorCode> ended;
  server_->async_read_some(asio::buffer(buffer), [&](ErrorCode ec, std::size_t) { ended = ec; });
  ASSERT_TRUE(RunUntil([&] { return ended.has_value(); }));
  EXPECT_EQ(*ended, boost::beast::error::timeout);

  // Taken back before it passes, it leaves a read that waits longer alone.
  Connect();
  server_->expires_after(50ms);
  server_->expires_never();
  const std::string text = Pattern(10);
  asio::steady_timer later(io_, 150ms);
  later.async_wait([&](ErrorCode) {
    asio::async_write(*client_, asio::buffer(text), [](ErrorCode, std::size_t) {});
  });
  std::optional<std::size_t> got;
  server_->async_read_some(asio::buffer(buffer), [&](ErrorCode ec, std::size_t n) {
    got = ec ? 0 : n;
  });
  ASSERT_TRUE(RunUntil([&] { return got.has_value(); }));
  EXPECT_EQ(std::string(buffer.data(), *got), text);
}

}  // namespace
}  // namespace kp::server::test
