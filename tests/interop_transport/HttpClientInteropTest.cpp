/*
 * Drives the HTTP client against real https servers run as node processes on localhost, one with a
 * certificate the test CA file vouches for and one without. The servers and certificates are
 * started once and shared by the fixture's tests, while each test makes its own client. A request
 * moves forward only while the client is pumped, so a test starts requests whose callbacks fill
 * optional slots and then loops in Wait until a slot is filled or time runs out. Failures arrive
 * through the same callback as successes, with ok false and a reason.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <chrono>
#include <optional>

#include "interop_transport/NodePeer.h"
#include "interop_transport/TestCertificates.h"
#include "platform/http/HttpClient.h"

namespace kp {
namespace {

using namespace std::chrono_literals;
using testing::NodePeer;
using testing::NodeScript;
using testing::TestCertificates;

class HttpInterop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The certificates come first because both peers are started with them. Each peer's port is
    // known only once it reports that it is listening.
    certificates = new TestCertificates();
    trusted = new NodePeer(NodeScript("https-peer.js"),
                           {"--key", certificates->ServerKey(), "--cert", certificates->ServerCert()});
    trustedPort = trusted->WaitListening();
    impostor = new NodePeer(NodeScript("https-peer.js"), {"--key", certificates->ImpostorKey(),
                                                          "--cert", certificates->ImpostorCert()});
    impostorPort = impostor->WaitListening();
  }
  static void TearDownTestSuite() {
    // The peers go before the certificates they were started with.
    delete trusted;
    delete impostor;
    delete certificates;
  }

  // The host is written as a name, not an address, because TLS checks the certificate against the
  // name in the URL.
  static std::string At(int port, const std::string& path) {
    return "https://localhost:" + std::to_string(port) + path;
  }

  // Pumps until the request is answered; nullopt when the deadline passes first.
  std::optional<HttpResult> Wait(HttpClient& http, std::optional<HttpResult>& slot) {
    // The slot is the caller's variable, filled by its callback during Pump. If it is already
    // filled, the loop is skipped and the answer returned at once, so several requests can be
    // waited for one after another in whatever order they finish.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!slot && std::chrono::steady_clock::now() < deadline) {
      http.Pump();
      // The short poll spaces out the pumps and is left out once the answer is in.
      if (!slot) trusted->Poll(1ms);
    }
    return slot;
  }

  HttpClient Trusting() {
    HttpSettings settings;
    settings.caFile = certificates->CaFile();
    // Returned as a temporary, so the client is built directly in the caller's variable and is
    // neither copied nor moved.
    return HttpClient(settings);
  }

  // gtest builds a new fixture object for every test, so what the whole suite shares has to be
  // static.
  static TestCertificates* certificates;
  static NodePeer* trusted;
  static NodePeer* impostor;
  static int trustedPort, impostorPort;
};

TestCertificates* HttpInterop::certificates = nullptr;
NodePeer* HttpInterop::trusted = nullptr;
NodePeer* HttpInterop::impostor = nullptr;
int HttpInterop::trustedPort = 0;
int HttpInterop::impostorPort = 0;

// A port nobody listens on: bound, then closed, so the kernel refuses connections to it.
int RefusingPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // The braces leave the port at 0, which asks the kernel to pick a free one in bind.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  // The chosen port has to be read back before the socket is closed. It comes in network byte
  // order, hence the ntohs below.
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

TEST_F(HttpInterop, GetsTextAndPostsAnEscapedForm) {
  auto http = Trusting();
  std::optional<HttpResult> text, form;
  http.Get(At(trustedPort, "/text"), [&](const HttpResult& r) { text = r; });
  // The value holds characters with a meaning of their own in a form: a bare "+" would be read as
  // a space and a bare "&" would start a new field.
  http.PostForm(At(trustedPort, "/form"),
                {{"playerData", "q8+/Zw== &x=1"}, {"order_id", "GPA.12-34 ज"}},
                [&](const HttpResult& r) { form = r; });
  // Both requests are under way together, and pumping for the first also moves the second on.
  ASSERT_TRUE(Wait(http, text));
  ASSERT_TRUE(Wait(http, form));
  EXPECT_TRUE(text->ok) << text->reason;
  EXPECT_EQ(text->status, 200);
  EXPECT_EQ(text->body, "plain text ज");
  EXPECT_TRUE(form->ok) << form->reason;
  // The peer echoes the body as it arrived: "+" became %2B, "/" %2F, "=" %3D, the space %20 rather
  // than "+", and the one Hindi letter its three UTF-8 bytes %E0%A4%9C.
  EXPECT_EQ(form->body,
            R"({"contentType":"application/x-www-form-urlencoded","body":)"
            R"("playerData=q8%2B%2FZw%3D%3D%20%26x%3D1&order_id=GPA.12-34%20%E0%A4%9C"})");
}

// A bearer token goes where it is sent and nowhere a redirect leads; a redirect that is not
// followed is the answer, as a browser sees it.
TEST_F(HttpInterop, SendsGivenHeadersAndHandsBackARedirectItWasToldNotToFollow) {
  auto http = Trusting();
  HttpOptions bearer;
  bearer.headers.emplace_back("Authorization", "Bearer T-1");
  // The second server uses the same trusted certificate on another port, so the redirect to it can
  // succeed and a missing token cannot be put down to a failed handshake.
  NodePeer other(NodeScript("https-peer.js"),
                 {"--key", certificates->ServerKey(), "--cert", certificates->ServerCert()});
  const std::string elsewhere = At(other.WaitListening(), "/authorization");
  std::optional<HttpResult> own, redirected, seen, plain;
  http.Get(At(trustedPort, "/authorization"), bearer, [&](const HttpResult& r) { own = r; });
  http.Get(At(trustedPort, "/redirect?to=" + elsewhere), bearer,
           [&](const HttpResult& r) { redirected = r; });
  HttpOptions stay;
  stay.followRedirects = false;
  // The target's "?" and "=" are escaped as %3F and %3D so that they stay part of the "to" value;
  // they are back in plain form in the location checked below.
  http.Get(At(trustedPort, "/redirect?to=http://127.0.0.1:1/signed-in%3Fcode%3Dc"), stay,
           [&](const HttpResult& r) { seen = r; });
  http.Get(At(trustedPort, "/redirect?to=http://127.0.0.1:1/signed-in"), [&](const HttpResult& r) { plain = r; });
  for (auto* r : {&own, &redirected, &seen, &plain}) ASSERT_TRUE(Wait(http, *r));
  EXPECT_EQ(own->body, "Bearer T-1");
  EXPECT_TRUE(redirected->ok) << redirected->reason;
  // The endpoint answers with the Authorization header it received. An empty body together with ok
  // therefore means the redirect was followed and the header left behind.
  EXPECT_EQ(redirected->body, "") << "the token followed a redirect to another host";
  EXPECT_TRUE(seen->ok) << seen->reason;
  EXPECT_EQ(seen->status, 303);
  EXPECT_EQ(seen->location, "http://127.0.0.1:1/signed-in?code=c");
  EXPECT_FALSE(plain->ok) << "a followed redirect stepped down to plain http";
}

TEST_F(HttpInterop, DownloadsBytesWithProgressUpToWhole) {
  auto http = Trusting();
  std::optional<HttpResult> bytes;
  std::vector<double> progress;
  http.GetBytes(At(trustedPort, "/bytes?n=3000000"), [&](double f) { progress.push_back(f); },
                [&](const HttpResult& r) { bytes = r; });
  ASSERT_TRUE(Wait(http, bytes));
  ASSERT_TRUE(bytes->ok) << bytes->reason;
  ASSERT_EQ(bytes->body.size(), 3000000u);
  // The byte expected at index i is i % 251, so the last one is 2999999 % 251 = 47. The cast keeps
  // the comparison right for values above 127 where char is signed.
  EXPECT_EQ(static_cast<unsigned char>(bytes->body[2999999]), 2999999 % 251);
  ASSERT_FALSE(progress.empty());
  // Equal neighbours count as sorted, so a repeated value is allowed but a step back is not. The
  // last report must be exactly 1.0.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 1.0);
}

TEST_F(HttpInterop, EveryKindOfFailureIsAnAnswerWithAReason) {
  struct Case {
    const char* what;
    std::string url;
    // 0 stands for a request that got no HTTP answer at all; only the error page carries a real
    // status.
    long status;
    // A part of the reason, cut before its first letter where the case may differ: "onnect"
    // matches both "Connect" and "connect".
    const char* reasonHas;
  } cases[] = {
      {"error status", At(trustedPort, "/error"), 500, "500"},
      {"refused", At(RefusingPort(), "/text"), 0, "onnect"},
      {"unresolved", "https://no-such-host.invalid/text", 0, "resolve"},
      {"untrusted CA", At(impostorPort, "/text"), 0, "certificate"},
      {"not the web", "file:///etc/passwd", 0, "rotocol"},
  };
  auto http = Trusting();
  for (const auto& c : cases) {
    std::optional<HttpResult> result;
    http.Get(c.url, [&](const HttpResult& r) { result = r; });
    // An unanswered case ends the test here, while the checks below let the remaining cases run.
    ASSERT_TRUE(Wait(http, result)) << c.what;
    EXPECT_FALSE(result->ok) << c.what;
    EXPECT_EQ(result->status, c.status) << c.what;
    EXPECT_NE(result->reason.find(c.reasonHas), std::string::npos) << c.what << ": " << result->reason;
  }
}

// Keeps the cookies a server sets, as a browser does: every later request of the client carries
// them, GET and POST alike, and so does the table socket's address; a server that sets none
// gets none, and another client has a jar of its own.
TEST_F(HttpInterop, KeepsTheCookiesTheServerSetsForEveryLaterRequest) {
  auto http = Trusting();
  auto get = [&](const std::string& path) {
    std::optional<HttpResult> result;
    http.Get(At(trustedPort, path), [&](const HttpResult& r) { result = r; });
    EXPECT_TRUE(Wait(http, result)) << path;
    // The fallback text keeps a missing answer apart from an empty body, which in this test means
    // that no cookie was sent.
    return result ? result->body : "<no answer>";
  };
  auto set = [&](const std::string& header) {
    std::string escaped;
    // Escapes the Set-Cookie line so that its semicolons, spaces and equals signs survive inside a
    // query value. The unsigned type keeps isalnum and the table index within range.
    for (unsigned char c : header) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
        escaped += static_cast<char>(c);
      } else {
        escaped += '%';
        // High half first, then low: ";" is 0x3B, giving 3 and 11, so "%3B".
        escaped += kHex[c >> 4];
        escaped += kHex[c & 15];
      }
    }
    EXPECT_EQ(get("/set-cookie?c=" + escaped), "set");
  };
  // Same host and port as the https server, so the jar has to treat wss as a secure scheme for the
  // session cookie to reach the socket.
  const std::string socket =
      "wss://localhost:" + std::to_string(trustedPort) + "/socket.io/?EIO=4&transport=websocket";

  EXPECT_EQ(get("/cookie"), "") << "nothing set, nothing sent";
  EXPECT_EQ(http.CookieHeader(socket), "");

  set("__Host-session=first; Max-Age=600; Path=/; Secure; HttpOnly; SameSite=Strict");
  EXPECT_EQ(get("/cookie"), "__Host-session=first");
  std::optional<HttpResult> posted;
  http.PostForm(At(trustedPort, "/cookie-form"), {{"a", "1"}}, [&](const HttpResult& r) { posted = r; });
  ASSERT_TRUE(Wait(http, posted));
  EXPECT_EQ(posted->body, "__Host-session=first");
  EXPECT_EQ(http.CookieHeader(socket), "__Host-session=first");
  EXPECT_EQ(http.CookieHeader("http://localhost:" + std::to_string(trustedPort) + "/cookie"), "")
      << "a secure cookie never goes over plain http";
  EXPECT_EQ(http.CookieHeader("https://elsewhere.example/cookie"), "");

  set("__Host-session=second; Max-Age=600; Path=/; Secure; HttpOnly; SameSite=Strict");
  EXPECT_EQ(get("/cookie"), "__Host-session=second") << "the next login's cookie replaces it";

  // The first client still holds its second cookie here, so an empty answer shows that the jars
  // are separate.
  auto other = Trusting();
  std::optional<HttpResult> fresh;
  other.Get(At(trustedPort, "/cookie"), [&](const HttpResult& r) { fresh = r; });
  ASSERT_TRUE(Wait(other, fresh));
  EXPECT_EQ(fresh->body, "") << "another client's jar is its own";

  set("__Host-session=gone; Max-Age=0; Path=/; Secure");
  // Max-Age=0 expires the stored cookie at once. Name and path match the earlier one, so it is
  // that cookie which goes, and Secure is repeated because the __Host- prefix demands it.
  EXPECT_EQ(get("/cookie"), "");
  EXPECT_EQ(http.CookieHeader(socket), "");
}

TEST_F(HttpInterop, WithoutTheCaFileOurOwnServerIsRefusedToo) {
  // Default settings name no CA file. The same URL succeeds through Trusting, so that success
  // rests on the CA file alone.
  HttpClient http;
  std::optional<HttpResult> result;
  http.Get(At(trustedPort, "/text"), [&](const HttpResult& r) { result = r; });
  ASSERT_TRUE(Wait(http, result));
  EXPECT_FALSE(result->ok);
}

TEST_F(HttpInterop, ACancelledRequestNeverAnswers) {
  auto http = Trusting();
  bool cancelledAnswered = false;
  std::optional<HttpResult> other;
  const auto id = http.Get(At(trustedPort, "/text"), [&](const HttpResult&) { cancelledAnswered = true; });
  // This second request keeps the client pumping after the cancel, which gives a stray answer to
  // the first one time to show up.
  http.Get(At(trustedPort, "/text"), [&](const HttpResult& r) { other = r; });
  // One pump gets the requests moving, so Cancel is tried on one that has already been taken up.
  http.Pump();
  http.Cancel(id);
  ASSERT_TRUE(Wait(http, other));
  EXPECT_FALSE(cancelledAnswered);
  // Neither the cancelled request nor the answered one may still be counted.
  EXPECT_EQ(http.Running(), 0u);
}

TEST(HttpSettings, AnUnusableCaFileIsRefusedAtOnce) {
  HttpSettings settings;
  settings.caFile = "/nonexistent/ca.pem";
  // The braces matter: with round brackets the statement would declare a default-built client
  // named settings and never read the file.
  EXPECT_THROW(HttpClient{settings}, std::runtime_error);
  // This file exists but holds no certificate, so being able to open it is not enough.
  settings.caFile = "/etc/hostname";
  EXPECT_THROW(HttpClient{settings}, std::runtime_error);
}

}  // namespace
}  // namespace kp
