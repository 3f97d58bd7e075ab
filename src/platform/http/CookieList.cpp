/*
 * Picks the cookies that apply to a request and joins them into one header value. HeaderFor parses
 * the address once, turns each jar line into a Cookie, filters by security, expiry, host and path,
 * then sorts what is left. An address or line that cannot be read is passed over without an error:
 * a bad address gives an empty header, a bad line just drops that cookie. Hosts and domains are
 * lowered while parsing, so the matchers compare them exactly.
 */
#include "platform/http/CookieList.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace kp {

namespace {

struct Address {
  bool secure = false;
  std::string host;  // lower case, without brackets
  std::string path = "/";
};

std::string Lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values, which a plain char above 127 can be, hence the cast
  // to unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Reads what cookie matching needs and drops the user part, port, query and fragment. After the
// scheme, "Host:8443/a/b?x=1" gives host "host" and path "/a/b".
std::optional<Address> Parse(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::nullopt;
  Address a;
  const std::string kind = Lower(url.substr(0, scheme));
  if (kind != "https" && kind != "wss" && kind != "http" && kind != "ws") return std::nullopt;
  a.secure = kind == "https" || kind == "wss";
  std::string_view rest = url.substr(scheme + 3);
  const auto end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  // An IPv6 host has colons of its own, so the bracketed form is handled before a colon is taken
  // as the start of the port.
  if (authority.starts_with('[')) {
    authority = authority.substr(1, authority.find(']') - 1);
  } else {
    authority = authority.substr(0, authority.find(':'));
  }
  a.host = Lower(authority);
  // Without a slash right after the host, as in "host?x=1", the path stays "/".
  if (end != std::string_view::npos && rest[end] == '/') {
    std::string_view path = rest.substr(end);
    a.path = std::string(path.substr(0, path.find_first_of("?#")));
  }
  return a;
}

struct Cookie {
  std::string domain;
  bool wholeDomain = false;
  std::string path;
  bool secure = false;
  std::int64_t expires = 0;  // 0: for the session
  std::string name, value;
};

std::optional<Cookie> ReadLine(std::string_view line) {
  constexpr std::string_view kHttpOnly = "#HttpOnly_";
  // An HttpOnly cookie is stored behind this prefix, so it has to be told apart from comment
  // lines, which also begin with '#'.
  if (line.starts_with(kHttpOnly)) line.remove_prefix(kHttpOnly.size());
  else if (line.starts_with('#')) return std::nullopt;
  std::vector<std::string_view> fields;
  // Six fields are cut off at tabs and the remainder is the value, which may therefore be empty or
  // contain tabs. A line with fewer than six tabs is rejected.
  while (fields.size() < 6) {
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    fields.push_back(line.substr(0, tab));
    line.remove_prefix(tab + 1);
  }
  Cookie c;
  c.domain = Lower(fields[0]);
  // The leading dot is dropped so the domain compares directly with a host; whether subdomains
  // match is decided by wholeDomain alone.
  if (c.domain.starts_with('.')) c.domain.erase(0, 1);
  c.wholeDomain = fields[1] == "TRUE";
  c.path = std::string(fields[2]);
  c.secure = fields[3] == "TRUE";
  auto [end, ec] = std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), c.expires);
  if (ec != std::errc()) return std::nullopt;
  c.name = std::string(fields[5]);
  c.value = std::string(line);
  return c;
}

bool HostMatches(const Cookie& c, const std::string& host) {
  if (host == c.domain) return true;
  return c.wholeDomain && host.size() > c.domain.size() && host.ends_with(c.domain) &&
         host[host.size() - c.domain.size() - 1] == '.';
}

// "/game" covers "/game/x" but not "/games". The last index is in range because a path that starts
// with cookiePath and differs from it must be longer.
bool PathMatches(const std::string& cookiePath, const std::string& path) {
  if (cookiePath.empty() || path == cookiePath) return true;
  if (!path.starts_with(cookiePath)) return false;
  return cookiePath.back() == '/' || path[cookiePath.size()] == '/';
}

}  // namespace

std::string CookieList::HeaderFor(const std::vector<std::string>& lines, std::string_view url,
                                  std::int64_t now) {
  const auto address = Parse(url);
  if (!address) return {};
  std::vector<Cookie> sent;
  for (const auto& line : lines) {
    auto c = ReadLine(line);
    // An expiry of 0 marks a session cookie, which does not expire here; one equal to now already
    // counts as expired.
    if (!c || (c->secure && !address->secure) || (c->expires != 0 && c->expires <= now)) continue;
    if (HostMatches(*c, address->host) && PathMatches(c->path, address->path))
      sent.push_back(std::move(*c));
  }
  // The stable sort keeps the jar's order among cookies with equally long paths.
  std::stable_sort(sent.begin(), sent.end(), [](const Cookie& a, const Cookie& b) {
    return a.path.size() > b.path.size();
  });
  std::string header;
  for (const auto& c : sent) {
    if (!header.empty()) header += "; ";
    header += c.name + "=" + c.value;
  }
  return header;
}

}  // namespace kp
