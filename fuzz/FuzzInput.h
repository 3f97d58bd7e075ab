#pragma once
// The fuzzer's bytes read as a stream of small choices; past the end every choice is 0.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kp::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // One of `count` choices.
  std::size_t Pick(std::size_t count) { return count ? Byte() % count : 0; }
  // Up to `most` bytes as text.
  std::string Text(std::size_t most) {
    const std::size_t length = Pick(most + 1);
    std::string text;
    for (std::size_t i = 0; i < length && !Empty(); ++i) text += static_cast<char>(Byte());
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace kp::fuzz
