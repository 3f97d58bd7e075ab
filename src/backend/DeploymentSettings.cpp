/*
 * Fills the settings from TOML and checks them. ReadTomlFile() passes its text to ReadToml(),
 * which stores values by key and judges only their type; whether a value can work is left to
 * Validate(), which must run after the last source has been read. Reading again overwrites just
 * the keys present, so sources can be layered. Failures on both paths surface as DeploymentError.
 */
#include "backend/DeploymentSettings.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <utility>

#include <toml++/toml.h>

#include "platform/services/Browser.h"

namespace kp {
namespace {

void Require(bool ok, const std::string& message) {
  if (!ok) throw DeploymentError(message);
}

// The whole text must be the number: "8443" passes, "8443x" stops short of the end, " 8443" and
// "+8443" do not parse, and "70000" parses but is out of range. A number too large for int is
// reported through error.
bool IsPort(const std::string& text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && value >= 1 && value <= 65535;
}

void RequireWebAddressIfSet(const std::string& address, const char* name) {
  Require(address.empty() || IsWebAddress(address),
          std::string(name) + " must be an http or https address, not \"" + address + "\"");
}

// Gives the "source:line" prefix of the messages, such as "game.toml:12".
std::string Where(std::string_view source, const toml::source_region& region) {
  return std::string(source) + ":" + std::to_string(region.begin.line);
}

}  // namespace

void DeploymentSettings::ReadToml(std::string_view toml, std::string_view source) {
  toml::table document;
  try {
    document = toml::parse(toml, source);
  } catch (const toml::parse_error& e) {
    throw DeploymentError(Where(source, e.source()) + ": " + std::string(e.description()));
  }
  const toml::table* table = document["deployment"].as_table();
  // A text without a [deployment] table is not an error and changes nothing.
  if (!table) return;
  // Member pointers let one loop store every setting. A new setting needs a row here, or its key
  // is rejected as unknown.
  const std::pair<const char*, std::string DeploymentSettings::*> keys[] = {
      {"server", &DeploymentSettings::serverBaseAddress},
      {"port", &DeploymentSettings::port},
      {"cipher_key", &DeploymentSettings::cipherKey},
      {"cipher_iv", &DeploymentSettings::cipherIv},
      {"ca_file", &DeploymentSettings::caFile},
      {"support_mail", &DeploymentSettings::supportMail},
      {"web_site", &DeploymentSettings::webSite},
      {"social_page", &DeploymentSettings::socialPage},
      {"store_page", &DeploymentSettings::storePage},
      {"app_package_id", &DeploymentSettings::appPackageId},
      {"push_app_id", &DeploymentSettings::pushAppId},
      {"download_link", &DeploymentSettings::downloadLink},
      {"short_download_link", &DeploymentSettings::shortDownloadLink},
      {"store_service", &DeploymentSettings::storeService},
      {"social_sign_in", &DeploymentSettings::socialSignIn},
      {"social_token", &DeploymentSettings::socialToken},
      {"social_graph", &DeploymentSettings::socialGraph},
      {"social_client_id", &DeploymentSettings::socialClientId}};
  // Values are stored as they are met, so if a later key throws, the earlier ones have already
  // been changed.
  for (const auto& [key, node] : *table) {
    // The init-capture gives the key an ordinary name, since a C++17 lambda cannot capture a
    // structured binding directly.
    const auto known = std::find_if(std::begin(keys), std::end(keys),
                                    [&name = key](const auto& k) { return name.str() == k.first; });
    if (known == std::end(keys))
      throw DeploymentError(Where(source, node.source()) + ": unknown setting \"" +
                            std::string(key.str()) + "\" in [deployment]");
    if (const auto* text = node.as_string()) {
      this->*(known->second) = text->get();
    } else if (const auto* number = node.as_integer(); number && key.str() == "port") {
      port = std::to_string(number->get());
    } else {
      throw DeploymentError(Where(source, node.source()) + ": the setting \"" +
                            std::string(key.str()) + "\" must be a string");
    }
  }
}

void DeploymentSettings::ReadTomlFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DeploymentError("cannot read the settings file " + path);
  std::ostringstream text;
  text << in.rdbuf();
  // The path serves as the source name, so parse errors point into the file.
  ReadToml(text.str(), path);
}

void DeploymentSettings::Validate() const {
  // The checks stop at the first failure, and their order matters: back() further down needs the
  // non-empty address established here.
  Require(!serverBaseAddress.empty(), "the server base address is not set");
  // rfind with position 0 can match only at the start, so this is a prefix test; it narrows
  // IsWebAddress(), which lets plain http through.
  Require(serverBaseAddress.rfind("https://", 0) == 0 && IsWebAddress(serverBaseAddress),
          "the server base address must be https://host, not \"" + serverBaseAddress + "\"");
  Require(serverBaseAddress.back() != '/',
          "the server base address must not end with '/': \"" + serverBaseAddress + "\"");
  Require(IsPort(port), "the server port must be a number from 1 to 65535, not \"" + port + "\"");
  // size() counts bytes, not letters: a non-ASCII character in UTF-8 takes two or more of the 32.
  Require(cipherKey.size() == 32, "the cipher key must be exactly 32 bytes, it has " +
                                      std::to_string(cipherKey.size()));
  Require(cipherIv.size() == 16,
          "the cipher IV must be exactly 16 bytes, it has " + std::to_string(cipherIv.size()));
  RequireWebAddressIfSet(webSite, "the web site");
  RequireWebAddressIfSet(socialPage, "the social page");
  RequireWebAddressIfSet(storePage, "the store page");
  // Empty is allowed because StoreService() then falls back to the game server; testing it first
  // also keeps back() off an empty string.
  Require(storeService.empty() || (storeService.rfind("https://", 0) == 0 &&
                                   IsWebAddress(storeService) && storeService.back() == '/'),
          "the store service must be https://host/.../, not \"" + storeService + "\"");
  // The code, the verifier and the token travel to these.
  for (const auto& [address, name] : {std::pair{&socialSignIn, "social_sign_in"},
                                      std::pair{&socialToken, "social_token"},
                                      std::pair{&socialGraph, "social_graph"}})
    Require(address->empty() || (address->rfind("https://", 0) == 0 && IsWebAddress(*address)),
            std::string(name) + " must be an https address, not \"" + *address + "\"");
}

}  // namespace kp
