#pragma once
// The pushes that relay chat lines ("send_message") and gifts ("send_items") to every seat: a
// chat bubble on the writer's seat, an emoji on the sender's seat (only from asset bundles
// already in the download cache), or a gift that flies from the sender's seat to the receiver's.

#include <string_view>

#include "net/HandlerGroup.h"

namespace kp {

class ViewElement;

// A bundle name from the server is used as a file and address name only when it is one plain
// name: not empty, no folder separators, no "..", no control characters.
bool IsPlainBundleName(std::string_view name);

class ChatGiftHandlers : public HandlerGroup {
 public:
  using HandlerGroup::HandlerGroup;

  void SendMessage(const TableEvent& event);
  void SendItems(const TableEvent& event);

  // The emoji of bundle `url` on the sender's seat, when the bundle is marked as downloaded.
  void DownloadAssetBundle(const std::string& url);

 private:
  void FindGiftSeats(const TableEvent& event);
  void FlyGift(std::int64_t itemNumber);
  void ShowEmoji(const std::string& name);
};

}  // namespace kp
