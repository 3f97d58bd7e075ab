#pragma once
// The pushes that relay chat lines ("send_message") and gifts ("send_items") to every seat: a
// chat bubble on the writer's seat, an emoji on the sender's seat (only from asset bundles
// already in the download cache), or a gift that flies from the sender's seat to the receiver's.

#include <memory>
#include <string>

#include "net/HandlerGroup.h"

namespace kp {

struct Picture;
class ViewElement;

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
  void ShowEmoji(std::shared_ptr<const Picture> picture, const std::string& name);
};

}  // namespace kp
