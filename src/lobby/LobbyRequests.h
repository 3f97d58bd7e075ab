#pragma once
// The options of the lobby's REST requests: the tag their answers are logged under, and what a
// transport failure does besides the log line.

#include <string>
#include <utility>

#include "backend/URL.h"

namespace kp {

inline RestRequestOptions LobbyRequest(std::string logTag,
                                       RestFailure onFailure = RestFailure::ToastAndHideLoading) {
  RestRequestOptions options;
  options.logTag = std::move(logTag);
  options.onFailure = onFailure;
  return options;
}

}  // namespace kp
