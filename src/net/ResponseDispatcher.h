#pragma once
// Applies one decrypted table push: starts the pacing pause of its kind, then runs the handler of
// its `responseMessage`, testing the kinds in the order of kResponseKinds. A handler throws to
// end its handling (a malformed number, an entry the server left out); the dispatcher catches
// it there, logs it, and the pause already running opens the gate as usual.
//
// Owned by the NetworkManager; the handlers it holds act on that manager's scene.

#include <array>
#include <functional>
#include <string_view>

#include "net/ResponseKinds.h"

namespace kp {

class NetworkManager;
class TableEvent;

class ResponseDispatcher {
 public:
  using Handler = std::function<void(const TableEvent&)>;
  enum class Outcome { Unknown, Completed, Failed };

  explicit ResponseDispatcher(NetworkManager& net) : net_(net) {}

  // Sets the handler of a known kind; a kind without handler only pauses.
  void SetHandler(std::string_view responseMessage, Handler handler);
  Outcome Dispatch(const TableEvent& event);

 private:
  NetworkManager& net_;
  std::array<Handler, kResponseKinds.size()> handlers_;
};

}  // namespace kp
