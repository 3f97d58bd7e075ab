#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks). Decoding is strict: any
// character outside the alphabet, whitespace included, a length that is not a multiple of four or
// misplaced padding is a CipherError, so a damaged payload never decodes to something else.

#include <string>
#include <string_view>

namespace kp {

class Base64 {
 public:
  static std::string Encode(std::string_view bytes);
  static std::string Decode(std::string_view text);
  // Decodes into `out` (replacing its contents) so a hot loop can reuse one buffer.
  static void DecodeInto(std::string_view text, std::string& out);
};

}  // namespace kp
