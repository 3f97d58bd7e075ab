/*
 * Decides which addresses may leave the program and how much of one a log shows. The checks look
 * at the text alone: characters first, then scheme, then whether something follows it.
 */
#include "platform/services/Browser.h"

#include <algorithm>
#include <cctype>

namespace kp {
namespace {

// `prefix` must be lower case, since only `text` is lowered.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           // The cast matters: std::tolower is undefined for negative char values.
           return std::tolower(static_cast<unsigned char>(b)) == a;
         });
}

bool HasUnsafeCharacter(std::string_view address) {
  return std::any_of(address.begin(), address.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
}

bool HasHostAfter(std::string_view address, std::size_t schemeLength) {
  return address.size() > schemeLength && address[schemeLength] != '/' &&
         address[schemeLength] != '?' && address[schemeLength] != '#';
}

}  // namespace

bool IsWebAddress(std::string_view address) {
  if (HasUnsafeCharacter(address)) return false;
  if (StartsWithNoCase(address, "https://")) return HasHostAfter(address, 8);
  if (StartsWithNoCase(address, "http://")) return HasHostAfter(address, 7);
  return false;
}

bool IsOpenableAddress(std::string_view address) {
  if (IsWebAddress(address)) return true;
  return !HasUnsafeCharacter(address) && StartsWithNoCase(address, "mailto:") &&
         address.size() > 7;
}

std::string_view LoggedAddress(std::string_view address) {
  // Without a '?' find gives npos, and substr then keeps the whole address.
  return address.substr(0, address.find('?'));
}

}  // namespace kp
