// Which cookies of a jar go with a request, by address, as a browser picks them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/http/CookieList.h"

namespace kp {
namespace {

// A fixed clock makes expiry exact: "lang" runs out 100 seconds after it, and "old" ran out one
// second before it.
constexpr std::int64_t kNow = 1'800'000'000;

TEST(CookieList, PicksTheCookiesOfTheAddressByTheBrowsersRules) {
  // The tab-separated fields are host, sub-domain flag, path, secure flag, expiry in Unix seconds,
  // name and value. An expiry of 0 marks a session cookie, which the clock does not end. The
  // #HttpOnly_ prefix belongs to a real cookie, so a leading # alone must not make a line a
  // comment.
  const std::vector<std::string> jar = {
      "#HttpOnly_127.0.0.1\tFALSE\t/\tTRUE\t0\t__Host-session\ttoken",
      "127.0.0.1\tFALSE\t/\tFALSE\t1800000100\tlang\thi",
      "127.0.0.1\tFALSE\t/\tFALSE\t1799999999\told\tgone",
      "127.0.0.1\tFALSE\t/velden-images\tFALSE\t0\tpics\tyes",
      ".games.example\tTRUE\t/\tTRUE\t0\twide\tw",
      "api.games.example\tFALSE\t/\tTRUE\t0\tnarrow\tn",
      "# a comment line",
      "broken line without tabs",
  };
  struct Case {
    const char* what;
    std::string url;
    std::string header;
  } cases[] = {
      {"the table socket's address gets the REST server's cookies", "wss://127.0.0.1:8443/socket.io/?EIO=4",
       "__Host-session=token; lang=hi"},
      {"https with the port and a query", "https://127.0.0.1:8443/onUserLogin?id=a+b/c=",
       "__Host-session=token; lang=hi"},
      {"a longer matching path comes first", "https://127.0.0.1/velden-images/x.png",
       "pics=yes; __Host-session=token; lang=hi"},
      {"a path that only begins with the cookie's does not match", "https://127.0.0.1/velden-imagesX",
       "__Host-session=token; lang=hi"},
      {"secure cookies stay off plain connections", "ws://127.0.0.1/socket.io/", "lang=hi"},
      {"another host gets none of them", "https://127.0.0.2/", ""},
      {"a domain cookie reaches its sub-domains, a host cookie only its host",
       "https://api.games.example/x", "wide=w; narrow=n"},
      {"host names are matched without regard to case", "https://WWW.Games.Example/", "wide=w"},
      {"a look-alike domain is not a sub-domain", "https://evilgames.example/", ""},
      {"no address at all", "not an address", ""},
      {"a scheme that carries no cookies", "ftp://127.0.0.1/", ""},
  };
  // The whole header is compared, so order counts: the longer path goes first, and cookies with
  // equal paths keep their jar order. A path must end at a segment border, and a domain at a dot,
  // which is why evilgames.example gets nothing.
  for (const auto& c : cases) {
    EXPECT_EQ(CookieList::HeaderFor(jar, c.url, kNow), c.header) << c.what;
  }
}

}  // namespace
}  // namespace kp
