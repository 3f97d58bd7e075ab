#include "backend/DeploymentSettings.h"

#include <charconv>

#include "platform/services/Browser.h"

namespace kp {
namespace {

void Require(bool ok, const std::string& message) {
  if (!ok) throw DeploymentError(message);
}

bool IsPort(const std::string& text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && value >= 1 && value <= 65535;
}

void RequireWebAddressIfSet(const std::string& address, const char* name) {
  Require(address.empty() || IsWebAddress(address),
          std::string(name) + " must be an http or https address, not \"" + address + "\"");
}

}  // namespace

void DeploymentSettings::Validate() const {
  Require(!serverBaseAddress.empty(), "the server base address is not set");
  Require(serverBaseAddress.rfind("https://", 0) == 0 && IsWebAddress(serverBaseAddress),
          "the server base address must be https://host, not \"" + serverBaseAddress + "\"");
  Require(serverBaseAddress.back() != '/',
          "the server base address must not end with '/': \"" + serverBaseAddress + "\"");
  Require(IsPort(port), "the server port must be a number from 1 to 65535, not \"" + port + "\"");
  Require(cipherKey.size() == 32, "the cipher key must be exactly 32 bytes, it has " +
                                      std::to_string(cipherKey.size()));
  Require(cipherIv.size() == 16,
          "the cipher IV must be exactly 16 bytes, it has " + std::to_string(cipherIv.size()));
  RequireWebAddressIfSet(webSite, "the web site");
  RequireWebAddressIfSet(socialPage, "the social page");
  RequireWebAddressIfSet(storePage, "the store page");
}

}  // namespace kp
