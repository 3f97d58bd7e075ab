#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace kp {

// A server text that does not hold the value its field stands for. Thrown inside a handler, it
// ends the handling of that response only (the dispatcher catches it).
class WireValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The server sends numbers and flags as JSON strings; these read them strictly. `field` names
// the value in the error.
// A whole decimal number that fits in 64 bits, optional sign, nothing else (no blanks, no
// point, not empty).
std::int64_t WireInt64(std::string_view text, std::string_view field);
// A decimal number ("12", "12.5", "-0.25"); no exponent, no blanks, not empty.
float WireFloat(std::string_view text, std::string_view field);
// The words true and false in any letter case.
bool WireBool(std::string_view text, std::string_view field);

}  // namespace kp
