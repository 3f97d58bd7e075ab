#include "server/bootstrap/GameServer.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "server/TempFolder.h"
#include "server/ledger/SqliteLedger.h"

namespace kp::server {
namespace {

// A loopback port held by another program for the test's life.
class TakenPort {
 public:
  TakenPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(fd_, 1) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      throw std::runtime_error("no loopback port to hold");
    port_ = ntohs(address.sin_port);
  }
  ~TakenPort() { close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// The app's embedded server falls back to another port when its last one is taken: the start
// that failed must end cleanly, and the next start on the same folder find every account.
TEST(GameServerStart, AStartRefusedItsPortEndsCleanlyAndTheNextOneServes) {
  test::TempFolder folder;
  TakenPort taken;
  ServerConfig config;
  config.port = taken.Port();
  config.botCount = 3;
  {
    GameServer refused(config, folder.path());
    EXPECT_ANY_THROW(refused.Start());
  }
  config.port = 0;
  GameServer server(config, folder.path());
  server.Start();
  EXPECT_NE(server.Port(), taken.Port());
  EXPECT_TRUE(server.Ledger().Find("bot_3"));
}

}  // namespace
}  // namespace kp::server
