/*
 * Carries a sign-in through a chain of HTTP requests, each started from the callback of the one
 * before: Open fetches the page, OnPage posts its form or takes a redirect that came at once, and
 * FollowRedirect calls the app back. One request runs at a time and request_ holds its id, with 0
 * for none. A step that fails ends the chain in Give, which only logs. Saved cookies go out with
 * the page and form requests and are stored again after an accepted form.
 */
#include "platform/services/HeadlessSignInBrowser.h"

#include <spdlog/spdlog.h>

#include <fstream>
#include <regex>
#include <stdexcept>

#include "platform/crypto/UrlQuery.h"

namespace kp {
namespace {

// The ampersand must come last: "&amp;lt;" then becomes the text "&lt;", whereas decoding it first
// would turn it into "<". Each search resumes after the character just written.
std::string DecodeEntities(std::string text) {
  static const std::pair<std::string_view, char> kEntities[] = {
      {"&quot;", '"'}, {"&#39;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
  for (const auto& [entity, c] : kEntities)
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, entity.size(), 1, c);
  return text;
}

// Finds only values in double quotes. The whitespace required before the name keeps "name" from
// matching inside "data-name". `name` goes into the pattern unescaped, so it must hold no regex
// characters. A missing attribute and an empty one both give an empty string.
std::string Attribute(const std::string& tag, const std::string& name) {
  const std::regex pattern("\\s" + name + "\\s*=\\s*\"([^\"]*)\"", std::regex::icase);
  std::smatch match;
  return std::regex_search(tag, match, pattern) ? DecodeEntities(match[1]) : std::string();
}

// "https://host:port" of an address.
std::string Origin(const std::string& address) {
  const std::size_t scheme = address.find("://");
  if (scheme == std::string::npos) return {};
  return address.substr(0, address.find('/', scheme + 3));
}

}  // namespace

HeadlessSignInBrowser::HeadlessSignInBrowser(std::unique_ptr<Browser> others, Http& http,
                                             HeadlessSignInOptions options)
    : others_(std::move(others)), http_(http), options_(std::move(options)) {}

// The pending callback captures `this`, so it must not run after destruction.
HeadlessSignInBrowser::~HeadlessSignInBrowser() {
  if (request_) http_.Cancel(request_);
}

HeadlessSignInBrowser::Form HeadlessSignInBrowser::ReadForm(std::string_view html) {
  const std::string text(html);
  const std::regex formTag("<form\\b[^>]*>", std::regex::icase);
  std::smatch form;
  if (!std::regex_search(text, form, formTag)) throw std::runtime_error("the page has no form");
  Form result;
  result.action = Attribute(form.str(), "action");
  // Inputs are read only up to the end of the first form, or to the end of the page when no
  // closing tag is found.
  const std::size_t end = text.find("</form", static_cast<std::size_t>(form.position()));
  const std::string body = text.substr(static_cast<std::size_t>(form.position()),
                                       end == std::string::npos ? std::string::npos
                                                                : end - form.position());
  const std::regex inputTag("<input\\b[^>]*>", std::regex::icase);
  for (auto it = std::sregex_iterator(body.begin(), body.end(), inputTag);
       it != std::sregex_iterator(); ++it) {
    const std::string tag = it->str();
    if (Attribute(tag, "type") == "hidden")
      result.hidden.emplace_back(Attribute(tag, "name"), Attribute(tag, "value"));
  }
  return result;
}

std::string HeadlessSignInBrowser::WithQueryValue(const std::string& address, std::string_view name,
                                                  std::string_view value) {
  // Replaces but does not add: an address without a query, or without that field, keeps its fields
  // as they are.
  const std::size_t mark = address.find('?');
  if (mark == std::string::npos) return address;
  std::vector<std::pair<std::string, std::string>> fields;
  for (auto& [n, v] : ParseQuery(std::string_view(address).substr(mark + 1)))
    fields.emplace_back(n, n == name ? std::string(value) : v);
  return address.substr(0, mark + 1) + BuildQuery(fields);
}

HttpOptions HeadlessSignInBrowser::WithCookies() const {
  HttpOptions options;
  // Redirects must come back as a result, because OnPage and the form's callback read `location`
  // to learn that the provider accepted the sign-in.
  options.followRedirects = false;
  std::string cookies;
  if (std::ifstream in(options_.cookieFile); in && std::getline(in, cookies) && !cookies.empty())
    options.headers.emplace_back("Cookie", cookies);
  return options;
}

void HeadlessSignInBrowser::KeepCookies(const std::string& page) {
  const std::string cookies = http_.CookieHeader(page);
  if (options_.cookieFile.empty() || cookies.empty()) return;
  // Written beside the target and renamed over it, so an interrupted write leaves the previous
  // cookies in place. Access is narrowed to the owner before the rename. The folder must exist,
  // since permissions() throws when the temporary file is missing.
  const auto temporary = options_.cookieFile.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << cookies << '\n';
  }
  std::filesystem::permissions(temporary, std::filesystem::perms::owner_read |
                                              std::filesystem::perms::owner_write);
  std::filesystem::rename(temporary, options_.cookieFile);
}

bool HeadlessSignInBrowser::Open(std::string_view address) {
  // The check for an empty option matters: every string starts with the empty one, so without it
  // all addresses would be taken for the sign-in page.
  if (options_.signInAddress.empty() || !address.starts_with(options_.signInAddress))
    return others_->Open(address);
  if (!IsWebAddress(address)) return false;
  spdlog::info("headless browser: opening the sign-in page");
  // A copy, because the view may be gone by the time the callback runs.
  const std::string page(address);
  if (request_) http_.Cancel(request_);
  request_ = http_.Get(page, WithCookies(), [this, page](const HttpResult& r) { OnPage(page, r); });
  return true;
}

void HeadlessSignInBrowser::Give(std::string_view what, const HttpResult& result) {
  spdlog::warn("headless browser: {} ({}); the window stays as it is", what,
               result.reason.empty() ? "no redirect" : result.reason);
}

// A provider that knows this browser may send it straight back; else the page's form is filled.
void HeadlessSignInBrowser::OnPage(const std::string& page, const HttpResult& result) {
  // Cleared first, since this request is over and its id must not be cancelled later.
  request_ = 0;
  if (!result.ok) return Give("the sign-in page did not load", result);
  if (!result.location.empty()) return FollowRedirect(result.location);
  if (options_.displayName.empty()) return Give("nobody to sign in", result);
  Form form;
  try {
    form = ReadForm(result.body);
  } catch (const std::exception& e) {
    return Give(e.what(), result);
  }
  HttpFields fields = form.hidden;
  fields.emplace_back("name", options_.displayName);
  // An action of "/login" gets the page's origin in front. Other forms, including an empty action,
  // are left as they are for the check below.
  const std::string action = form.action.starts_with('/') ? Origin(page) + form.action : form.action;
  if (!action.starts_with(Origin(page)))
    return Give("the form posts to another site", result);
  // Success is recognised by the redirect alone: a page that loads without one, such as the form
  // shown again, counts as not accepted.
  request_ = http_.PostForm(action, fields, WithCookies(), [this, page](const HttpResult& r) {
    request_ = 0;
    if (!r.ok || r.location.empty()) return Give("the sign-in was not accepted", r);
    KeepCookies(page);
    FollowRedirect(r.location);
  });
}

void HeadlessSignInBrowser::FollowRedirect(const std::string& location) {
  std::string target = location;
  if (options_.tamperState) target = WithQueryValue(target, "state", "tampered-state");
  // Sent without WithCookies, so the provider's saved cookies are not added to the request to the
  // app.
  request_ = http_.Get(target, [this](const HttpResult& r) {
    request_ = 0;
    if (!r.ok) Give("the app did not answer the redirect", r);
  });
}

}  // namespace kp
