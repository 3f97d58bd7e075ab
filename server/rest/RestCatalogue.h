#pragma once
// The REST endpoints, one handler each. A request's `?id=` is decrypted and read as JSON, the
// handler returns the plain JSON answer, and the answer goes back encrypted. Whatever cannot be
// decrypted, read or honoured is answered with an envelope whose status is not "success" and
// changes nothing; amounts come from the ledger and the server's own tables, never from the
// request. Owned by the GameServer, after the ledger, the hub and the listener; every handler is
// safe to run on several threads at once.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "server/bootstrap/ServerConfig.h"
#include "server/game/TableHub.h"
#include "server/rest/ReceiptVerifier.h"
#include "server/rest/StoreCatalogue.h"
#include "server/transport/HttpExchange.h"

namespace kp {
class EncDec;
class JsonValue;
}  // namespace kp

namespace kp::server {

class SessionStore;
class SqliteLedger;
class TableHub;

struct RestContext {
  const ServerConfig& config;
  const EncDec& cipher;
  SqliteLedger& ledger;
  TableHub& hub;
  const ReceiptVerifier& receipts;
  SessionStore& sessions;
  std::string baseUrl;            // "https://host:port", no trailing "/"
  std::string socketPort;         // the table socket's port, as text
  std::function<double()> now;    // seconds on a wall clock that survives restarts
  // The social id an access token of the sign-in was issued for, while it lasts.
  std::function<std::optional<std::string>(std::string_view token)> socialIdOfToken;
};

class RestCatalogue {
 public:
  explicit RestCatalogue(RestContext context);

  HttpReply Answer(const HttpRequest& request);

  // The plain JSON answer of one endpoint, before encryption (tests read it through Answer);
  // a login puts its session cookie into `setCookie`.
  std::string Handle(std::string_view endpoint, const HttpRequest& request,
                     std::string* setCookie = nullptr);

 private:
  using Handler = std::string (RestCatalogue::*)(const JsonValue& request);

  std::string GetVersion(const JsonValue&);
  std::string GetMmode(const JsonValue&);
  std::string GetGameImages(const JsonValue&);
  std::string OnUserLogin(const JsonValue&, std::string* setCookie);
  std::string CheckUserMultiLogin(const JsonValue&);
  std::string TableList(const JsonValue&);
  std::string FindTable(const JsonValue&);
  std::string PrivateTableCode(const JsonValue&);
  std::string DailyReward(const JsonValue&);
  std::string VideoSeenReward(const JsonValue&);
  std::string PackageListing(const JsonValue&);
  std::string DealsListing(const JsonValue&);
  std::string GetPromotionalImage(const JsonValue&);
  std::string NameSelector(const JsonValue&);
  std::string UpdateVipDetails(const JsonValue&);
  std::string GetSlots(const JsonValue&);
  std::string GetYoutubeUrl(const JsonValue&);
  std::string Purchase(const HttpRequest& request, bool deal);

  // Throws the refusal unless the request comes with a live session of that player; a session
  // that a later login elsewhere ended counts only where `supersededToo`.
  void RequireSessionOf(const HttpRequest& request, std::string_view playerId,
                        bool supersededToo = false);

  std::string Reward(const JsonValue& request, std::string_view kind);
  std::string SeatAnswer(const TableSeat& seat);

  RestContext context_;
  StoreCatalogue store_;
  std::map<std::string, Handler, std::less<>> handlers_;
  double startedAt_;
};

}  // namespace kp::server
