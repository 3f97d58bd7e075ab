/*
 * Looks a push up by its message, starts its pause and runs its handler, reporting the result as
 * an Outcome.
 */
#include "net/ResponseDispatcher.h"

#include <spdlog/spdlog.h>

#include <stdexcept>
#include <string>

#include "net/NetworkManager.h"
#include "table/TableEvent.h"

namespace kp {

void ResponseDispatcher::SetHandler(std::string_view responseMessage, Handler handler) {
  const auto kind = FindResponseKind(responseMessage);
  if (!kind) throw std::invalid_argument("no such table response: " + std::string(responseMessage));
  handlers_[*kind] = std::move(handler);
}

ResponseDispatcher::Outcome ResponseDispatcher::Dispatch(const TableEvent& event) {
  const std::string& message = event.Data().responseMessage;
  const auto kind = FindResponseKind(message);
  if (!kind) return Outcome::Unknown;
  // Started before the handler, so a handler that throws cannot leave the push without its pause.
  // An unknown kind has returned already and starts none.
  net_.StartPacing(kResponseKinds[*kind].delay);
  const Handler& handler = handlers_[*kind];
  if (!handler) return Outcome::Completed;
  try {
    handler(event);
    return Outcome::Completed;
  } catch (const std::exception& e) {
    spdlog::warn("handler failure: \"{}\" ended early: {}", message, e.what());
    return Outcome::Failed;
  }
}

}  // namespace kp
