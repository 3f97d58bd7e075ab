// The desktop's social sign-in on the app's side: the proof key, the one-shot loopback listener
// (real sockets on a free port, the listener's clock set by the test) and the whole attempt
// against a fake Http and browser on a manually stepped engine: every way the browser can come
// back wrong ends the attempt once, through its callback, with the listener closed.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/crypto/PkcePair.h"
#include "platform/crypto/UrlQuery.h"
#include "platform/http/FakeHttp.h"
#include "platform/services/FakeServices.h"
#include "platform/services/HeadlessSignInBrowser.h"
#include "platform/services/LoopbackRedirectListener.h"
#include "platform/services/OAuthSocialLogin.h"

namespace kp {
namespace {

using namespace std::chrono_literals;

// A browser's connection to the listener. Connecting to a closed port fails.
class BrowserSocket {
 public:
  // The outcome of the connect is stored instead of asserted, because several tests expect the
  // port to be closed. Address and port go in network byte order, hence htonl and htons.
  explicit BrowserSocket(unsigned short port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  // The descriptor closes with the object, so a temporary used just to ask Connected() leaves
  // nothing open. Do not copy an object of this class: both copies would close the same
  // descriptor.
  ~BrowserSocket() { close(fd_); }
  bool Connected() const { return connected_; }
  // MSG_NOSIGNAL turns a write to a connection the listener has already closed into an error
  // return, where a SIGPIPE would end the test process. A failed assertion leaves Send, not the
  // calling test.
  void Send(const std::string& text) { ASSERT_EQ(send(fd_, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size())); }
  // Everything until the other side closes, or what came within the deadline.
  std::string ReadAll(std::chrono::milliseconds deadline = 5s) {
    std::string all;
    const auto end = std::chrono::steady_clock::now() + deadline;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      // Waits at most 50 ms at a time so that the deadline is looked at again. A deadline shorter
      // than that can be overrun: ReadAll(10ms) may take about 50 ms when nothing arrives.
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
      // Zero means the other side closed in good order and a negative value an error; both end the
      // reading and keep what has come so far.
      if (got <= 0) break;
      all.append(buffer, static_cast<std::size_t>(got));
    }
    return all;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// Pumps until `done` holds or the deadline passes (the socket's bytes arrive on their own time).
bool PumpUntil(const std::function<void()>& pump, const std::function<bool()>& done,
               std::chrono::milliseconds deadline = 5s) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  // The condition is tested before the first pump, so one that already holds costs nothing. This
  // deadline runs on the real clock, while the listener and the engine go by the time the test
  // hands them, so waiting here does not bring their own limits nearer.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    pump();
    std::this_thread::yield();
  }
  return true;
}

TEST(ProofKey, TheChallengeIsTheVerifiersS256AndEachPairIsFresh) {
  // The example of RFC 7636, appendix B.
  EXPECT_EQ(PkcePair::ChallengeOf("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  const PkcePair a = PkcePair::Make(), b = PkcePair::Make();
  // 43 characters is the length of 32 bytes in unpadded Base64: 256 bits in groups of six need 42
  // full groups and one partial.
  EXPECT_EQ(a.verifier.size(), 43u);
  EXPECT_EQ(a.verifier.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  EXPECT_NE(a.verifier, b.verifier);
  EXPECT_EQ(a.challenge, PkcePair::ChallengeOf(a.verifier));
  // The bits of fb ff in groups of six, filled up with zeros, are 62, 63 and 60, which the URL
  // alphabet writes as -, _ and 8.
  EXPECT_EQ(Base64Url("\xfb\xff"), "-_8") << "the URL alphabet, unpadded";
}

TEST(QueryText, ValuesSurviveTheRoundTripAndBrokenEscapesStayAsTheyAre) {
  // Holds a space, the characters that have a meaning of their own in a query or an address, and
  // three bytes above 0x7f that form one UTF-8 character.
  const std::string odd = "a b&c=d+e%/?#\xe0\xa4\x85";
  const QueryFields back = ParseQuery(BuildQuery({{"x", odd}, {"y", ""}}));
  EXPECT_EQ(back.at("x"), odd);
  EXPECT_EQ(back.at("y"), "");
  // One odd thing per field: %zz is not hexadecimal, %4 is cut short, the plus stands for a space,
  // a comes twice, && encloses an empty field and flag has no equals sign. None of them may fail
  // the parse. Since at throws on a missing key, flag has to be present with an empty value.
  const QueryFields broken = ParseQuery("a=%zz&b=%4&c=1+2&a=second&&flag");
  EXPECT_EQ(broken.at("a"), "%zz") << "the first of two wins";
  EXPECT_EQ(broken.at("b"), "%4");
  EXPECT_EQ(broken.at("c"), "1 2");
  EXPECT_EQ(broken.at("flag"), "");
}

TEST(LoopbackListener, OneRedirectIsAnsweredAndKeptAndEverythingElseWaitsOrIsDropped) {
  LoopbackRedirectListener listener("/signed-in", 100, "<p>close me</p>");
  ASSERT_TRUE(listener.IsOpen());
  EXPECT_EQ(listener.RedirectUri(), "http://127.0.0.1:" + std::to_string(listener.Port()) + "/signed-in");
  using State = LoopbackRedirectListener::State;
  // The clock stays at 1 until the last check, so the limit of 100 cannot pass however long the
  // sockets take.
  const auto pump = [&] { listener.Pump(1); };

  // Connected first and left silent, so the listener has to serve the later connections without
  // waiting for this one to speak.
  BrowserSocket idle(listener.Port());  // a browser's spare connection that never speaks
  BrowserSocket favicon(listener.Port());
  favicon.Send("GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  std::string notFound;
  // The listener runs on this same thread, so short reads have to alternate with pumps; one long
  // read would wait for an answer that nothing is producing.
  ASSERT_TRUE(PumpUntil(pump, [&] { return !(notFound += favicon.ReadAll(10ms)).empty(); }));
  EXPECT_NE(notFound.find("404"), std::string::npos);
  BrowserSocket huge(listener.Port());
  // Goes past the size limit without ending its headers, so the refusal has to come from the size
  // alone.
  huge.Send("GET /signed-in?" + std::string(LoopbackRedirectListener::kMaxRequest + 10, 'x'));
  std::string tooLarge;
  ASSERT_TRUE(PumpUntil(pump, [&] { return !(tooLarge += huge.ReadAll(10ms)).empty(); }));
  EXPECT_NE(tooLarge.find("431"), std::string::npos);
  // Neither refused request counts as the redirect, although the oversized one names the right
  // path.
  EXPECT_EQ(listener.Pump(1), State::Waiting);

  BrowserSocket back(listener.Port());
  // The escape %2B stands for a literal plus and %20 for a space; the query is expected decoded,
  // as a+b and s t.
  back.Send("GET /signed-in?code=a%2Bb&state=s%20t HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  ASSERT_TRUE(PumpUntil(pump, [&] { return listener.Pump(1) == State::Redirected; }));
  const std::string page = back.ReadAll();
  EXPECT_NE(page.find("200 OK"), std::string::npos);
  EXPECT_NE(page.find("<p>close me</p>"), std::string::npos);
  EXPECT_EQ(listener.Query().at("code"), "a+b");
  EXPECT_EQ(listener.Query().at("state"), "s t");
  EXPECT_FALSE(listener.IsOpen());
  EXPECT_FALSE(BrowserSocket(listener.Port()).Connected()) << "the port stayed open";
  // 1000 is far beyond the limit of 100, yet a listener that has its redirect must not turn into
  // one that timed out.
  EXPECT_EQ(listener.Pump(1000), State::Redirected) << "the outcome does not change";
}

TEST(LoopbackListener, NoRedirectByTheDeadlineClosesIt) {
  LoopbackRedirectListener listener("/signed-in", 100, "");
  BrowserSocket slow(listener.Port());
  slow.Send("GET /signed-in?code=c");  // never finishes its request
  // The limit itself already counts as too late: 99.9 still waits, 100 times out. The half-sent
  // request neither extends the time nor shows up in the query.
  EXPECT_EQ(listener.Pump(99.9), LoopbackRedirectListener::State::Waiting);
  EXPECT_EQ(listener.Pump(100), LoopbackRedirectListener::State::TimedOut);
  EXPECT_FALSE(listener.IsOpen());
  EXPECT_TRUE(listener.Query().empty());
}

// Fixture for a whole attempt. Begin starts it and notes what the browser was sent, ComeBack plays
// the browser's return over a real socket, and AnswerLast replies to the newest HTTP request. They
// go in that order, as ComeBack needs the port from Begin and its callers need the state.
class OAuthAttempt : public ::testing::Test {
 protected:
  OAuthAttempt() {
    OAuthSettings settings{"https://provider.test/oauth/authorize", "https://provider.test/oauth/token",
                           "https://provider.test/oauth/graph", "kesmarilo", 120};
    login.emplace(engine, http, browser, settings);
  }

  // Starts an attempt; the authorisation address's query in `sent`.
  void Begin() {
    // Each callback adds an entry, so one that comes twice for the same attempt shows up in the
    // count.
    login->LogIn({"public_profile", "email"}, [this](SocialLoginResult r) { results.push_back(r); });
    // Exactly one opened address is allowed, so a test that begins again has to clear
    // browser.opened first.
    ASSERT_EQ(browser.opened.size(), 1u);
    const std::string& address = browser.opened.back();
    ASSERT_EQ(address.rfind("https://provider.test/oauth/authorize?", 0), 0u);
    // Read back from the address the browser got, so the tests answer with what was really sent.
    // The values are decoded here and need escaping when they go into a new query.
    sent = ParseQuery(address.substr(address.find('?') + 1));
    // Remembered because ListeningPort turns to 0 once the listener closes, and the old number is
    // still needed to show that the port refuses connections.
    port = login->ListeningPort();
    ASSERT_NE(port, 0);
  }
  // The browser comes back with `query`; pumps until the attempt has moved on.
  void ComeBack(const std::string& query) {
    BrowserSocket socket(port);
    ASSERT_TRUE(socket.Connected());
    socket.Send("GET /signed-in?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Counted before the first step, because the attempt moves on as the engine steps.
    const std::size_t asked = http.requests.size();
    // A step of zero runs a frame without moving the clock, so waiting for the socket cannot use
    // up the attempt's time. Moving on means either a new request, which is the code exchange, or
    // a result. Old results have to be cleared beforehand, or this returns at once.
    ASSERT_TRUE(PumpUntil([&] { engine.Step(0.f); },
                          [&] { return http.requests.size() > asked || !results.empty(); }));
  }
  void AnswerLast(std::string body, long status = 200) {
    // Any status but 200 is answered as a failure that still carries its body, so the provider's
    // error JSON reaches the code under test.
    if (status == 200)
      http.Succeed(http.Last().id, std::move(body));
    else
      http.Answer(http.Last().id, {false, status, std::move(body), "HTTP status " + std::to_string(status), {}});
    // Pumping delivers the answer, so the attempt's next request or its result is there when this
    // returns.
    http.Pump();
  }
  std::string Field(const FakeHttp::Request& r, const std::string& name) {
    for (const auto& [n, v] : r.fields)
      if (n == name) return v;
    // A marker instead of an empty string, so a missing field differs from an empty one and is
    // readable in a failure message. Header below does the same.
    return "<none>";
  }
  std::string Header(const FakeHttp::Request& r, const std::string& name) {
    for (const auto& [n, v] : r.options.headers)
      if (n == name) return v;
    return "<none>";
  }

  Engine engine;
  FakeHttp http;
  FakeBrowser browser;
  // Declared after engine, http and browser, so it is destroyed before the objects it was built
  // on.
  std::optional<OAuthSocialLogin> login;
  std::vector<SocialLoginResult> results;
  QueryFields sent;
  unsigned short port = 0;
};

TEST_F(OAuthAttempt, ACodeComingBackWithTheStateIsExchangedWithTheVerifierForTheTokenAndItsPlayer) {
  engine.Step(0.f);
  Begin();
  EXPECT_EQ(sent.at("response_type"), "code");
  EXPECT_EQ(sent.at("client_id"), "kesmarilo");
  EXPECT_EQ(sent.at("code_challenge_method"), "S256");
  EXPECT_EQ(sent.at("scope"), "public_profile email");
  // A Base64 character carries 6 bits: 21 of them hold 126, too few, and 22 hold 132.
  EXPECT_GE(sent.at("state").size(), 22u) << "at least 128 random bits";
  EXPECT_EQ(sent.at("redirect_uri"), "http://127.0.0.1:" + std::to_string(port) + "/signed-in");

  ComeBack("code=the-code&state=" + EscapeQueryValue(sent.at("state")));
  EXPECT_EQ(login->ListeningPort(), 0) << "the listener stays open after its redirect";
  // A copy, because Last() means a newer request once the exchange has been answered.
  const FakeHttp::Request exchange = http.Last();
  EXPECT_EQ(exchange.url, "https://provider.test/oauth/token");
  EXPECT_EQ(Field(exchange, "grant_type"), "authorization_code");
  EXPECT_EQ(Field(exchange, "code"), "the-code");
  EXPECT_EQ(Field(exchange, "redirect_uri"), sent.at("redirect_uri"));
  // Hashing the verifier sent now has to give the challenge sent with the authorisation address;
  // that match is how a provider ties a code to the client that asked for it.
  EXPECT_EQ(PkcePair::ChallengeOf(Field(exchange, "code_verifier")), sent.at("code_challenge"));
  AnswerLast(R"({"access_token":"T-1","token_type":"Bearer","expires_in":3600})");
  EXPECT_EQ(http.Last().url, "https://provider.test/oauth/graph/me?fields=id,name");
  EXPECT_EQ(Header(http.Last(), "Authorization"), "Bearer T-1");
  // The token alone does not finish the login. The callback waits for the identity request,
  // because the player's id becomes part of the current token.
  EXPECT_TRUE(results.empty()) << "logged in before the player was known";
  AnswerLast(R"({"id":"7001","name":"Asha"})");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].cancelled);
  EXPECT_EQ(results[0].error, "");
  ASSERT_TRUE(login->CurrentToken());
  EXPECT_EQ(login->CurrentToken()->userId, "7001");
  EXPECT_EQ(login->CurrentToken()->token, "T-1");

  std::vector<GraphResult> graph;
  login->GraphGet("/7001/picture?type=square", [&](GraphResult r) { graph.push_back(r); });
  EXPECT_EQ(http.Last().url, "https://provider.test/oauth/graph/7001/picture?type=square");
  EXPECT_EQ(Header(http.Last(), "Authorization"), "Bearer T-1");
  // The first byte is not valid UTF-8 by itself, so this shows that the body reaches image as raw
  // bytes.
  AnswerLast("\x89PNG-bytes");
  ASSERT_EQ(graph.size(), 1u);
  EXPECT_EQ(std::string(graph[0].image.begin(), graph[0].image.end()), "\x89PNG-bytes");

  login->LogOut();
  // Without a token the request can only fail, but the error still comes with the next pump and
  // not inside GraphGet, so a caller is not called back before the call returns.
  login->GraphGet("/me?field=name", [&](GraphResult r) { graph.push_back(r); });
  EXPECT_EQ(graph.size(), 1u) << "answered inside the call";
  http.Pump();
  ASSERT_EQ(graph.size(), 2u);
  EXPECT_FALSE(graph[1].error.empty()) << "a graph request without a token";
}

TEST_F(OAuthAttempt, EveryWrongWayBackEndsTheAttemptOnceWithTheListenerClosed) {
  // One row for each way back. The query function gets the escaped state of the running attempt,
  // and the two answers decide both what is replied and how many requests are expected. An
  // identity answer needs a token answer beside it, since that stage comes second. A refusal
  // counts as cancelled when it brings the right state; the same refusal without the state is a
  // plain error, as nothing ties it to this attempt.
  struct Case {
    const char* what;
    std::function<std::string(const std::string& state)> query;
    const char* tokenAnswer;     // nullptr: the exchange must not be asked
    long tokenStatus;
    const char* identityAnswer;  // nullptr: no identity asked
    bool cancelled;
  } cases[] = {
      {"a forged state", [](auto&) { return "code=c&state=forged"; }, nullptr, 0, nullptr, false},
      {"no state", [](auto&) { return "code=c"; }, nullptr, 0, nullptr, false},
      {"an error without the state", [](auto&) { return "error=access_denied"; }, nullptr, 0, nullptr, false},
      {"no code", [](auto& s) { return "state=" + s; }, nullptr, 0, nullptr, false},
      {"the player refused", [](auto& s) { return "error=access_denied&state=" + s; }, nullptr, 0, nullptr, true},
      {"the provider failed", [](auto& s) { return "error=server_error&state=" + s; }, nullptr, 0, nullptr, false},
      {"an expired or reused code", [](auto& s) { return "code=c&state=" + s; },
       R"({"error":"invalid_grant"})", 400, nullptr, false},
      {"a token answer without a token", [](auto& s) { return "code=c&state=" + s; }, "{}", 200, nullptr, false},
      {"a token that names nobody", [](auto& s) { return "code=c&state=" + s; },
       R"({"access_token":"T"})", 200, R"({"name":"no id"})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one login object, which also shows that a failed attempt does not block the
    // next. Leftovers would spoil a row: Begin insists on one opened address, and ComeBack stops
    // at once when it sees an old result.
    results.clear();
    browser.opened.clear();
    const std::size_t asked = http.requests.size();
    Begin();
    ComeBack(c.query(EscapeQueryValue(sent.at("state"))));
    if (c.tokenAnswer) {
      ASSERT_EQ(http.requests.size(), asked + 1);
      AnswerLast(c.tokenAnswer, c.tokenStatus);
      if (c.identityAnswer) AnswerLast(c.identityAnswer);
    }
    // Rows with a wrong state or no code leave the count as it was, a failed exchange adds one,
    // and the row that gets as far as the identity adds two.
    EXPECT_EQ(http.requests.size(), asked + (c.tokenAnswer ? 1 : 0) + (c.identityAnswer ? 1 : 0));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].cancelled, c.cancelled);
    EXPECT_FALSE(results[0].error.empty());
    EXPECT_FALSE(login->IsLoggedIn());
    EXPECT_EQ(login->ListeningPort(), 0);
    // The port is tried with a real connection, so the check does not rest on what the login says
    // about itself.
    EXPECT_FALSE(BrowserSocket(port).Connected());
  }
}

TEST_F(OAuthAttempt, AClosedBrowserEndsTheAttemptAtTheDeadlineAndALogOutDropsItSilently) {
  Begin();
  // The settings allow 120 seconds: after 119 the attempt is still open, and two more make 121.
  engine.Step(119.f);
  EXPECT_TRUE(results.empty());
  engine.Step(2.f);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].cancelled);
  EXPECT_FALSE(BrowserSocket(port).Connected());

  results.clear();
  browser.opened.clear();
  Begin();
  login->LogOut();
  EXPECT_EQ(login->ListeningPort(), 0);
  EXPECT_FALSE(BrowserSocket(port).Connected());
  // Far past the limit, so a timer left over from the abandoned attempt would have fired by now.
  engine.Step(200.f);
  EXPECT_TRUE(results.empty()) << "an abandoned attempt called back";
}

TEST_F(OAuthAttempt, GoingBackEndsTheAttemptAsCancelledAtTheNextFrameEvenWhileItsCodeIsExchanged) {
  // The two passes cancel at different stages: first while the listener is still waiting, then
  // after the redirect, when the listener is closed already and the token request is what has to
  // be stopped.
  for (const bool exchanging : {false, true}) {
    results.clear();
    browser.opened.clear();
    Begin();
    if (exchanging) ComeBack("state=" + sent["state"] + "&code=abc");
    // Cancelling closes the port at once but leaves the callback to the next step, so the code
    // that cancels is not called back in the middle of its own work.
    login->CancelLogIn();
    EXPECT_EQ(login->ListeningPort(), 0);
    EXPECT_FALSE(BrowserSocket(port).Connected());
    EXPECT_TRUE(results.empty()) << "called back inside the back key";
    engine.Step(0.f);
    ASSERT_EQ(results.size(), 1u) << exchanging;
    EXPECT_TRUE(results[0].cancelled);
    if (exchanging) {
      EXPECT_TRUE(http.Last().cancelled) << "the exchange was left running";
    }
    // No attempt is running any more, so this must neither call back nor disturb the login.
    login->CancelLogIn();
    engine.Step(0.f);
    EXPECT_EQ(results.size(), 1u) << "an ended attempt was cancelled again";
  }
}

TEST_F(OAuthAttempt, ABrowserThatCannotOpenThePageEndsTheAttemptAtTheNextFrame) {
  // An intent address is not one the browser accepts, so opening the page fails right away. The
  // attempt still reports that at the next step, after LogIn has returned.
  OAuthSocialLogin unopenable(engine, http, browser,
                              {"intent://authorize", "https://t", "https://g", "kesmarilo", 120});
  unopenable.LogIn({}, [this](SocialLoginResult r) { results.push_back(r); });
  EXPECT_TRUE(results.empty()) << "called back inside LogIn";
  EXPECT_EQ(unopenable.ListeningPort(), 0);
  engine.Step(0.f);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].error.empty());
}

TEST(HeadlessBrowser, CompletesTheSignInPageAsABrowserAndHandsOtherAddressesOn) {
  FakeHttp http;
  auto others = std::make_unique<FakeBrowser>();
  // A reference kept for the checks, because ownership moves into the browser with the next
  // statement. It stays valid while that browser lives.
  FakeBrowser& system = *others;
  HeadlessSignInBrowser browser(std::move(others), http,
                                {"https://p.test/oauth/authorize", "Asha", true, {}});
  EXPECT_TRUE(browser.Open("https://example.org/terms.html"));
  EXPECT_EQ(system.opened, std::vector<std::string>{"https://example.org/terms.html"});
  EXPECT_TRUE(http.requests.empty());

  // An address on the configured sign-in page is fetched through http, whereas the one above went
  // to the wrapped browser without a request.
  ASSERT_TRUE(browser.Open("https://p.test/oauth/authorize?state=s1"));
  EXPECT_FALSE(http.Last().options.followRedirects) << "a browser sees the redirect itself";
  // The page sets several tasks at once: the hidden value has to be unescaped to a&b", the text
  // field takes the name from the settings, the relative action is resolved against the page's
  // host, and the second form must add nothing to what is posted.
  http.Succeed(http.Last().id,
               "<html><form method=\"post\" action=\"/oauth/authorize\">"
               "<input type=\"hidden\" name=\"state\" value=\"a&amp;b&quot;\">"
               "<input type=\"text\" name=\"name\"></form>"
               "<form action=\"https://elsewhere/\"><input type=\"hidden\" name=\"x\" value=\"y\"></form></html>");
  http.Pump();
  const FakeHttp::Request post = http.Last();
  EXPECT_EQ(post.method, FakeHttp::Method::PostForm);
  EXPECT_EQ(post.url, "https://p.test/oauth/authorize");
  EXPECT_EQ(post.fields, (HttpFields{{"state", "a&b\""}, {"name", "Asha"}}));
  // The redirect comes as an ordinary answer with its target in the last field, and the browser
  // has to request that target itself.
  http.Answer(post.id, {true, 303, "", "", "http://127.0.0.1:5000/signed-in?code=c&state=s1"});
  http.Pump();
  // The redirect said state=s1. With these settings the browser goes back with a different state
  // and leaves the code alone, which gives the app a wrong state to reject.
  EXPECT_EQ(http.Last().url, "http://127.0.0.1:5000/signed-in?code=c&state=tampered-state");
}

}  // namespace
}  // namespace kp
