#pragma once
// The errors of the payload cipher. Callers catch them where the handling of one message ends.

#include <stdexcept>
#include <string>

namespace kp {

// A missing or empty argument, or a key or IV of a size AES cannot use. Param() is the argument's
// name as callers know it: "plainText", "cipherText", "Key" or "IV".
class ArgumentError : public std::invalid_argument {
 public:
  ArgumentError(std::string param, const std::string& reason)
      : std::invalid_argument(param + ": " + reason), param_(std::move(param)) {}
  const std::string& Param() const { return param_; }

 private:
  std::string param_;
};

// The cipher text cannot be turned back into text: malformed Base64, a length that is not a
// whole number of blocks, or bad padding (wrong key, truncated or damaged data).
class CipherError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The deployment settings ENCKEY / ENCIV are not usable: raised when they are configured, so a
// wrong setting stops the program at start-up instead of failing every message later.
class CipherConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kp
