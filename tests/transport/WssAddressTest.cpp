/*
 * Pins down how WssAddress::Parse must split the wss URLs it accepts, and which inputs must give
 * an empty result.
 */
#include "platform/socketio/WssAddress.h"

#include <gtest/gtest.h>

namespace kp {
namespace {

TEST(WssAddress, TakesApartTheAddressesItAccepts) {
  struct Case {
    const char* url;
    const char* host;
    const char* port;
    // A missing path becomes "/", so "?x=1" is expected as "/?x=1".
    const char* target;
    // Keeps the port even when it defaulted to 443, and restores the brackets that host drops:
    // "::1" and "9" give "[::1]:9".
    const char* hostHeader;
  } cases[] = {
      {"wss://127.0.0.1:3000/socket.io/?EIO=4&transport=websocket", "127.0.0.1", "3000",
       "/socket.io/?EIO=4&transport=websocket", "127.0.0.1:3000"},
      {"wss://game.example.com", "game.example.com", "443", "/", "game.example.com:443"},
      {"WSS://Host:8443?x=1", "Host", "8443", "/?x=1", "Host:8443"},
      {"wss://[::1]:9/p", "::1", "9", "/p", "[::1]:9"},
  };
  for (const auto& c : cases) {
    const auto address = WssAddress::Parse(c.url);
    // Must be fatal, since the checks below dereference the result; a failure also skips the
    // remaining cases.
    ASSERT_TRUE(address) << c.url;
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
    EXPECT_EQ(address->target, c.target);
    EXPECT_EQ(address->HostHeader(), c.hostHeader);
  }
}

TEST(WssAddress, RefusesOtherSchemesAndBrokenAuthorities) {
  // Ports 0 and 65536 sit just outside the valid range, and "h:" is refused although "h" alone
  // would get 443.
  for (const char* url : {"ws://h:1/", "https://h/", "wss://", "wss://:80/", "wss://h:0/",
                          "wss://h:65536/", "wss://h:abc/", "wss://h:/", "wss://[::1/",
                          "wss://[::1]x/", "wss://user@h/", "wss:// h/", ""}) {
    EXPECT_FALSE(WssAddress::Parse(url)) << url;
  }
}

}  // namespace
}  // namespace kp
