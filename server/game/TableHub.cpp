#include "server/game/TableHub.h"

namespace kp::server {

class TableHubImpl {
 public:
  TableHubImpl(Scheduler& scheduler, Ledger& ledger, GameSettings settings)
      : scheduler(scheduler), ledger(ledger), settings(std::move(settings)) {}
  Scheduler& scheduler;
  Ledger& ledger;
  GameSettings settings;
};

TableHub::TableHub(Scheduler& scheduler, Ledger& ledger, GameSettings settings)
    : impl_(std::make_unique<TableHubImpl>(scheduler, ledger, std::move(settings))) {}
TableHub::~TableHub() = default;

void TableHub::OnEvent(std::shared_ptr<PlayerLink>, std::string_view, std::string_view) {}
void TableHub::OnDisconnect(PlayerLink&) {}

TableSeat TableHub::FindTable(std::string_view, std::string_view, std::int64_t) {
  throw TableRefused("No table available");
}
TableSeat TableHub::JoinPrivateTable(std::string_view, std::string_view) {
  throw TableRefused("Table not found");
}
std::optional<TableSeat> TableHub::SeatOf(std::string_view) const { return std::nullopt; }
const std::vector<TableKind>& TableHub::TableKinds() const { return impl_->settings.kinds; }
std::int64_t TableHub::ChipsInPots() const { return 0; }

}  // namespace kp::server
