#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace kp {

using ListenerId = std::uint32_t;

// A list of listeners called in the order they were added. Adding or removing listeners from
// inside a call is safe: a listener added during a call is first called next time, a listener
// removed during a call is not called any more.
template <class... Args>
class Event {
 public:
  ListenerId AddListener(std::function<void(Args...)> fn) {
    ListenerId id = ++lastId_;
    listeners_.push_back({id, std::move(fn)});
    return id;
  }

  void RemoveListener(ListenerId id) {
    for (auto& l : listeners_)
      if (l.id == id) l.id = 0;
    Compact();
  }

  void RemoveAllListeners() {
    for (auto& l : listeners_) l.id = 0;
    Compact();
  }

  std::size_t ListenerCount() const {
    std::size_t n = 0;
    for (auto& l : listeners_) n += l.id != 0;
    return n;
  }

  void Invoke(Args... args) {
    ++depth_;
    const std::size_t count = listeners_.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (listeners_[i].id == 0) continue;
      // Copy: the listener may remove itself (and so destroy its function) while it runs.
      auto fn = listeners_[i].fn;
      try {
        fn(args...);
      } catch (...) {
        --depth_;
        Compact();
        throw;
      }
    }
    --depth_;
    Compact();
  }

 private:
  struct Listener {
    ListenerId id;
    std::function<void(Args...)> fn;
  };

  void Compact() {
    if (depth_ > 0) return;
    std::erase_if(listeners_, [](const Listener& l) { return l.id == 0; });
  }

  std::vector<Listener> listeners_;
  ListenerId lastId_ = 0;
  int depth_ = 0;
};

}  // namespace kp
