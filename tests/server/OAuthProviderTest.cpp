// The server's social sign-in on its own, with plain requests and a clock the test sets: a code
// for a typed name buys one token, once, within its lifetime, with the verifier of its challenge
// and the exact redirect it was issued for; requests it cannot serve are never redirected; and
// "onUserLogin" takes a social login only with a token issued for that id.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crypto/PkcePair.h"
#include "platform/crypto/UrlQuery.h"
#include "platform/json/JsonValue.h"
#include "server/ServerFixture.h"
#include "server/TempFolder.h"
#include "server/rest/OAuthProvider.h"
#include "server/rest/SocialAccounts.h"

namespace kp::server::test {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string HeaderOf(const HttpReply& reply, std::string_view name) {
  for (const auto& [n, v] : reply.headers)
    if (n == name) return v;
  return {};
}

class SignIn : public ::testing::Test {
 protected:
  static constexpr const char* kRedirect = "http://127.0.0.1:5123/signed-in";

  Pairs AuthorizeFields(const std::string& state = "state-1") const {
    return {{"response_type", "code"}, {"client_id", "kesmarilo"},      {"redirect_uri", kRedirect},
            {"state", state},          {"code_challenge", pkce.challenge}, {"code_challenge_method", "S256"},
            {"scope", "public_profile email"}};
  }
  HttpReply Get(const std::string& target, const std::string& cookie = {},
                const std::string& authorization = {}) {
    HttpRequest r;
    r.method = "GET";
    r.target = target;
    r.cookie = cookie;
    r.authorization = authorization;
    return provider.Answer(r);
  }
  HttpReply Post(const std::string& path, const Pairs& fields) {
    HttpRequest r;
    r.method = "POST";
    r.target = path;
    r.contentType = "application/x-www-form-urlencoded";
    r.body = BuildQuery(fields);
    return provider.Answer(r);
  }
  HttpReply Page(const Pairs& fields) { return Get("/oauth/authorize?" + BuildQuery(fields)); }
  HttpReply Submit(Pairs fields, const std::string& name) {
    fields.emplace_back("name", name);
    return Post("/oauth/authorize", fields);
  }
  // The code of a sign-in as `name`; the browser's cookie in `cookie`.
  std::string CodeFor(const std::string& name, std::string* cookie = nullptr) {
    const HttpReply r = Submit(AuthorizeFields(), name);
    EXPECT_EQ(r.status, 303) << r.body;
    if (cookie) *cookie = r.setCookie.substr(0, r.setCookie.find(';'));
    return RedirectQuery(r)["code"];
  }
  QueryFields RedirectQuery(const HttpReply& r) {
    const std::string location = HeaderOf(r, "Location");
    EXPECT_EQ(location.rfind(std::string(kRedirect) + "?", 0), 0u) << location;
    return ParseQuery(location.substr(location.find('?') + 1));
  }
  Pairs Exchange(const std::string& code) const {
    return {{"grant_type", "authorization_code"}, {"code", code}, {"redirect_uri", kRedirect},
            {"client_id", "kesmarilo"},           {"code_verifier", pkce.verifier}};
  }
  std::string TokenOf(const HttpReply& r) {
    return r.status == 200 ? JsonDocument::Parse(r.body).Root()["access_token"].ScalarText() : "";
  }
  std::string ErrorOf(const HttpReply& r) {
    return JsonDocument::Parse(r.body).Root()["error"].ScalarText();
  }

  TempFolder folder;
  SocialAccounts accounts{folder.path() / "social.sqlite"};
  double now = 1'000'000;
  OAuthProvider provider{accounts, [this] { return now; }, OAuthProviderOptions{"kesmarilo"}};
  PkcePair pkce = PkcePair::Make();
};

TEST_F(SignIn, ATypedNameBecomesAnAccountWhoseTokenReadsItsNameAndPicture) {
  const HttpReply page = Page(AuthorizeFields("a\"><script>x</script>"));
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.body.find("<script>"), std::string::npos) << "the state went into the page raw";
  EXPECT_NE(page.body.find("a&quot;&gt;&lt;script&gt;"), std::string::npos);

  const HttpReply signedIn = Submit(AuthorizeFields(), "  Asha <3 \xe0\xa4\x85  ");
  ASSERT_EQ(signedIn.status, 303);
  const QueryFields back = RedirectQuery(signedIn);
  EXPECT_EQ(back.at("state"), "state-1");
  const HttpReply token = Post("/oauth/token", Exchange(back.at("code")));
  ASSERT_EQ(token.status, 200) << token.body;
  EXPECT_EQ(HeaderOf(token, "Cache-Control"), "no-store");
  const std::string bearer = "Bearer " + TokenOf(token);

  const HttpReply me = Get("/oauth/graph/me?fields=id,name", {}, bearer);
  ASSERT_EQ(me.status, 200);
  const JsonDocument doc = JsonDocument::Parse(me.body);
  const std::string id = doc.Root()["id"].ScalarText();
  EXPECT_EQ(doc.Root()["name"].ScalarText(), "Asha <3 \xe0\xa4\x85") << "trimmed, kept otherwise";
  EXPECT_EQ(provider.PlayerOfToken(TokenOf(token)), id);
  for (const std::string& path :
       {std::string("/oauth/graph/me/picture?type=square"), "/oauth/graph/" + id + "/picture"}) {
    const HttpReply picture = Get(path, {}, bearer);
    EXPECT_EQ(picture.contentType, "image/png") << path;
    EXPECT_EQ(picture.body.substr(0, 4), "\x89PNG") << path;
  }
  EXPECT_EQ(Get("/oauth/graph/me", {}, "Bearer forged").status, 401);
  EXPECT_EQ(Get("/oauth/graph/me").status, 401);
  EXPECT_EQ(Get("/oauth/graph/1234/picture", {}, bearer).status, 404);

  now += 3601;
  EXPECT_EQ(Get("/oauth/graph/me", {}, bearer).status, 401) << "the token outlived its hour";
}

TEST_F(SignIn, ACodeBuysOneTokenOnlyWithItsVerifierRedirectAndClientWithinItsMinute) {
  struct Case {
    const char* what;
    std::function<void(Pairs&)> change;
  } cases[] = {
      {"another verifier", [](Pairs& p) { p[4].second = PkcePair::Make().verifier; }},
      {"another redirect", [](Pairs& p) { p[2].second = "http://127.0.0.1:5124/signed-in"; }},
      {"another client", [](Pairs& p) { p[3].second = "another-app"; }},
      {"a code made up", [](Pairs& p) { p[1].second = RandomUrlText(32); }},
      {"a code past its minute", [this](Pairs&) { now += 61; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pairs exchange = Exchange(CodeFor("Asha"));
    c.change(exchange);
    const HttpReply refused = Post("/oauth/token", exchange);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(ErrorOf(refused), "invalid_grant");
  }

  const std::string code = CodeFor("Asha");
  const std::string first = TokenOf(Post("/oauth/token", Exchange(code)));
  ASSERT_TRUE(provider.PlayerOfToken(first));
  EXPECT_EQ(ErrorOf(Post("/oauth/token", Exchange(code))), "invalid_grant");
  EXPECT_FALSE(provider.PlayerOfToken(first)) << "a code used twice must take its token back";
  Pairs otherGrant = Exchange(CodeFor("Asha"));
  otherGrant[0].second = "password";
  EXPECT_EQ(ErrorOf(Post("/oauth/token", otherGrant)), "unsupported_grant_type");
}

TEST_F(SignIn, ARequestItCannotServeIsShownAndNeverRedirected) {
  struct Case {
    const char* what;
    std::size_t field;
    std::string value;
  } cases[] = {
      {"another site", 2, "https://example.com/signed-in"},
      {"a host by name", 2, "http://localhost:5123/signed-in"},
      {"no port", 2, "http://127.0.0.1/signed-in"},
      {"a port past 65535", 2, "http://127.0.0.1:70000/signed-in"},
      {"user info", 2, "http://127.0.0.1:5123@example.com/signed-in"},
      {"a fragment", 2, "http://127.0.0.1:5123/signed-in#x"},
      {"an unknown client", 1, "another-app"},
      {"no challenge", 4, ""},
      {"a plain challenge", 5, "plain"},
      {"a token instead of a code", 0, "token"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pairs fields = AuthorizeFields();
    fields[c.field].second = c.value;
    for (const HttpReply& r : {Page(fields), Submit(fields, "Asha")}) {
      EXPECT_EQ(r.status, 400);
      EXPECT_EQ(HeaderOf(r, "Location"), "");
    }
  }
  for (const std::string& name :
       {std::string(), std::string("   "), std::string("tab\there"), std::string(OAuthProvider::kMaxName + 1, 'x'),
        std::string("bad \xff byte"), std::string("cut \xe0\xa4")}) {
    SCOPED_TRACE(name);
    const HttpReply again = Submit(AuthorizeFields(), name);
    EXPECT_EQ(again.status, 400);
    EXPECT_NE(again.body.find("<form"), std::string::npos) << "the page comes back to be typed again";
  }
  std::string longestHindi;
  for (std::size_t i = 0; i < OAuthProvider::kMaxName; ++i) longestHindi += "\xe0\xa4\x85";
  EXPECT_EQ(Submit(AuthorizeFields(), longestHindi).status, 303) << "characters count, not bytes";
  Pairs cancel = AuthorizeFields();
  cancel.emplace_back("cancel", "1");
  const HttpReply cancelled = Submit(cancel, "");
  ASSERT_EQ(cancelled.status, 303);
  EXPECT_EQ(RedirectQuery(cancelled).at("error"), "access_denied");
}

TEST_F(SignIn, TheBrowserThatSignedInIsLetBackInAsTheSameAccountAndNoOtherIs) {
  std::string cookie;
  const std::string firstCode = CodeFor("Asha", &cookie);
  const auto first = provider.PlayerOfToken(TokenOf(Post("/oauth/token", Exchange(firstCode))));
  ASSERT_TRUE(first);
  const std::string page = "/oauth/authorize?" + BuildQuery(AuthorizeFields());
  const HttpReply again = Get(page, cookie);
  ASSERT_EQ(again.status, 303) << "the remembered browser was shown the page again";
  const auto second =
      provider.PlayerOfToken(TokenOf(Post("/oauth/token", Exchange(RedirectQuery(again)["code"]))));
  EXPECT_EQ(second, first);
  EXPECT_EQ(Get(page, std::string(OAuthProvider::kBrowserCookie) + "=forged").status, 200);
  const auto other = provider.PlayerOfToken(TokenOf(Post("/oauth/token", Exchange(CodeFor("Asha")))));
  EXPECT_NE(other, first) << "typing the same name must not enter the first account";
}

class SocialLoginCheck : public ServerFixture {};

TEST_F(SocialLoginCheck, ASocialLoginNeedsATokenIssuedForThatId) {
  const std::string forTheOwner = SocialToken("owner");
  const auto loginWith = [&](const std::string& token) {
    const std::string request =
        R"({"playerId":"victim","type":"d","type_facebook":"true","deviceType":"Android",)"
        R"("notificationID":"123","name":"x","deviceId":"d")" +
        (token.empty() ? std::string() : R"(,"accessToken":")" + token + "\"") + "}";
    return Fetch(server->BaseUrl() + "/onUserLogin?id=" + server->Cipher().Encrypt(request), Ca());
  };
  for (const std::string& token : {std::string(), std::string("forged"), forTheOwner}) {
    SCOPED_TRACE(token);
    const HttpResult r = loginWith(token);
    Answer refused(Decrypted(r));
    EXPECT_EQ(refused.Status(), "error");
    EXPECT_EQ(refused["responseMessage"].AsString(), "socialToken");
    EXPECT_EQ(r.cookie, "") << "a refused login starts no session";
  }
  EXPECT_FALSE(server->Ledger().Find("victim"));
  EXPECT_EQ(Answer(SocialLogin("victim", "d")).Status(), "success");
}

}  // namespace
}  // namespace kp::server::test
