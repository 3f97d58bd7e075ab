#pragma once
// The settings of one deployment of the game: which server it talks to and the secrets and
// addresses shared with that server. Nothing here has a compiled-in value; the app fills it from
// its configuration file and command line (or from the embedded local server) and checks it with
// Validate() before anything uses it. Owned by the app; outlives every object that reads it.

#include <stdexcept>
#include <string>
#include <string_view>

namespace kp {

class DeploymentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DeploymentSettings {
  std::string serverBaseAddress;  // "https://host" (scheme and host, no trailing '/')
  std::string port = "8443";      // of the REST endpoints
  std::string cipherKey;          // 32 ASCII characters, shared with the server
  std::string cipherIv;           // 16 ASCII characters, shared with the server
  std::string caFile;             // trusted besides the system's store; empty for none
  std::string supportMail;        // the support mailbox, without "mailto:"
  std::string webSite;            // base of "about-us.html" and "terms.html", ends with '/'
  std::string socialPage;         // the game's page on the social network
  std::string storePage;          // the app store's details page; "?id=" + appPackageId follows
  std::string appPackageId;
  std::string pushAppId;
  std::string downloadLink;       // inside the invitation text
  std::string shortDownloadLink;  // inside the private-table invitation
  std::string storeService;       // the store endpoint, ends with '/'; empty: the game server's "/store/"
  // The social login's provider: its sign-in page, token and graph addresses (https; empty: the
  // game server's own under "/oauth/") and the client id it knows this app by (the local
  // server's own by default; not a secret).
  std::string socialSignIn, socialToken, socialGraph;
  std::string socialClientId = "kesmarilo";

  // Throws DeploymentError naming the first setting that cannot work: a base address that is
  // not https with a host (or ends in '/'), a port that is not 1..65535, a key that is not 32
  // bytes or an IV that is not 16, a web address (site, social page, store page) that is set
  // but not http(s), or a store service or social-login address that is set but not https.
  void Validate() const;

  // Fills the settings found in the [deployment] table of a TOML text, leaving the others as
  // they are; other tables are not looked at. Keys: server, port, cipher_key, cipher_iv, ca_file,
  // support_mail, web_site, social_page, store_page, app_package_id, push_app_id, download_link,
  // short_download_link, store_service, social_sign_in, social_token, social_graph,
  // social_client_id. Throws DeploymentError (naming `source` and the line) for a text that
  // is not TOML, an unknown key or a value that is not a string (the port may be an integer).
  void ReadToml(std::string_view toml, std::string_view source);
  void ReadTomlFile(const std::string& path);

  // The store page of this app: storePage + "?id=" + appPackageId.
  std::string StoreAddress() const { return storePage + "?id=" + appPackageId; }
  // Where the store layer buys: storeService, else the game server's own store.
  std::string StoreService() const {
    return storeService.empty() ? serverBaseAddress + ":" + port + "/store/" : storeService;
  }
  // The social-login addresses, the game server's own where none is set.
  std::string SocialSignIn() const { return SocialOr(socialSignIn, "authorize"); }
  std::string SocialToken() const { return SocialOr(socialToken, "token"); }
  std::string SocialGraph() const { return SocialOr(socialGraph, "graph"); }

 private:
  std::string SocialOr(const std::string& set, const char* own) const {
    return set.empty() ? serverBaseAddress + ":" + port + "/oauth/" + own : set;
  }
};

}  // namespace kp
