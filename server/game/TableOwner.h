#pragma once
// What a Table asks of whoever made it (the TableHub): bot accounts, and news of players coming
// and going so that the hub's seat map stays true. Called from the table's strand; the owner
// must be safe to call from any strand. The Table reaches it through OwnerHandle, which the hub
// clears before it dies, so a table task still queued at shutdown finds nobody and does nothing.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "server/game/PlayerLink.h"

namespace kp::server {

class TableOwner {
 public:
  virtual ~TableOwner() = default;
  virtual std::optional<std::string> TakeBot() = 0;
  virtual void ReturnBot(const std::string& botId) = 0;
  // The player now sits at the table `tbid`: his reservation is used up.
  virtual void PlayerSeated(const std::string& tbid, const std::string& playerId) = 0;
  // The player no longer sits at the table `tbid` (left, timed out, ran out of chips).
  virtual void PlayerLeft(const std::string& tbid, const std::string& playerId) = 0;
  virtual void SeatsChanged(const std::string& tbid, int humans, int bots) = 0;
  // The player asked for another table of the same kind; he has already left this one.
  virtual void SwitchTable(const std::string& fromTbid, const std::string& type,
                           std::int64_t boot, const std::string& playerId,
                           std::shared_ptr<PlayerLink> link) = 0;
};

class OwnerHandle {
 public:
  explicit OwnerHandle(TableOwner* owner) : owner_(owner) {}
  template <class F>
  void With(F&& use) {
    std::lock_guard lock(mutex_);
    if (owner_) use(*owner_);
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    owner_ = nullptr;
  }

 private:
  std::recursive_mutex mutex_;
  TableOwner* owner_;
};

}  // namespace kp::server
