/*
 * Answers the REST requests of the game clients: each call arrives as an endpoint name with an
 * encrypted JSON argument and leaves as an encrypted JSON envelope. Answer is the way in. It hands
 * the request to Handle, which decrypts and parses it, checks the login session where the endpoint
 * acts for an account, and calls the handler from a table of member pointers. Handlers check their
 * fields, act through the shared ledger, hub and session store, and return envelope text. A
 * refusal is thrown from any depth and turned into an envelope by Answer alone. Login and
 * purchases leave the table's path, since one sets a cookie and the other reads a posted form.
 */
#include "server/rest/RestCatalogue.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "wire/DealsData.h"
#include "wire/DownloadImageData.h"
#include "wire/PlayerData.h"
#include "wire/SocketData.h"
#include "wire/TableData.h"
#include "wire/TableResponseData.h"
#include "platform/crypto/EncDec.h"
#include "platform/json/JsonValue.h"
#include "server/bootstrap/AssetMaker.h"
#include "server/ledger/SqliteLedger.h"
#include "server/rest/SessionStore.h"
#include "server/rest/SlotsDraw.h"

namespace kp::server {

namespace {

// A refusal of the request; its texts become the envelope. Changes nothing by construction:
// thrown before any ledger call, or by a ledger call that rolled back.
struct Refusal {
  std::string status = "error";
  // Also a code for the program: Answer compares it with "unknown endpoint" to choose the 404, so
  // rewording that text changes the HTTP status.
  std::string responseMessage;
  std::string popupMessageTitle;
  std::string popupMessageBody;
};

// Being noreturn, it lets callers dereference an optional or pointer right after the check that
// refuses, and lets a handler end in a catch block without a return.
[[noreturn]] void Refuse(std::string body, std::string title = "Oh Snap!",
                         std::string message = "") {
  throw Refusal{"error", std::move(message), std::move(title), std::move(body)};
}

std::string Text(const JsonValue& request, std::string_view name) {
  return request[name].ScalarText();
}

// True when no byte is an ASCII control character. The loop variable must be unsigned: where char
// is signed, the UTF-8 bytes from 0x80 up would be negative, so below 0x20, and every accented
// name would fail.
bool Clean(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

// At most `limit` bytes of UTF-8 text, never ending inside a character: a name cut there was
// stored broken, and every answer and push that carried it showed a replacement sign.
std::string CutToBytes(std::string text, size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte to be dropped; while it is a continuation byte the cut lies inside
  // a character and moves back. With limit 64 and a two-byte character at 63 and 64, end goes to
  // 63 and the whole character is left out.
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// Returns a field that must be present. The limit counts bytes, not characters, and the refusal
// names the field, so `name` reaches the player's popup.
std::string RequireText(const JsonValue& request, std::string_view name, size_t maxLength = 128) {
  auto text = Text(request, name);
  if (text.empty() || text.size() > maxLength || !Clean(text))
    Refuse("Invalid " + std::string(name), "Oh Snap!", "invalid");
  return text;
}

// Takes the text only if all of it is one decimal number: "12" and "-1" pass, while "", "+5", "
// 5", "12a" and anything beyond 64 bits give nullopt. Negative numbers pass, so callers check the
// range themselves.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Wraps a handler's record in the envelope that clients read as done. The record's type becomes
// the envelope's, so single objects and lists go through the same path.
template <class Response>
std::string Success(Response response, std::string message = "") {
  ResponseEnvelope<Response> envelope;
  envelope.status = "success";
  envelope.responseMessage = std::move(message);
  envelope.response = std::move(response);
  return WriteRecord(envelope);
}

std::string Number(std::int64_t n) { return std::to_string(n); }

// The endpoints that act for the account their "playerId" names: served only to a live login
// session of that account.
constexpr std::string_view kOwnAccountEndpoints[] = {
    "checkUserMultiLogin", "tableList", "findTable", "private_table_code", "dailyReward",
    "videoSeenReward", "dealsListing", "nameSelector", "updatevipdetails", "getSlots"};

// An endpoint that reads "playerId" and is missing from this list would run without any session
// check in Handle. Purchases are not listed because Purchase makes that check itself.
bool ActsForAccount(std::string_view endpoint) {
  return std::find(std::begin(kOwnAccountEndpoints), std::end(kOwnAccountEndpoints), endpoint) !=
         std::end(kOwnAccountEndpoints);
}

// Seconds with one decimal, negative values raised to zero: 12.34 gives "12.3" and -5 gives "0.0".
// to_chars ignores the locale, so the decimal sign is a point on every machine. A number too long
// for the buffer also gives "0.0".
std::string Seconds(double s) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::max(0.0, s),
                                 std::chars_format::fixed, 1);
  return ec == std::errc() ? std::string(buffer, end) : "0.0";
}

}  // namespace

// The start time is read through the clock inside context_, so context_ must be declared before
// startedAt_ in the class. GetMmode counts its remaining time from this moment.
RestCatalogue::RestCatalogue(RestContext context)
    : context_(std::move(context)), startedAt_(context_.now()) {
  // Names are matched exactly. onUserLogin is absent because it takes the extra cookie argument,
  // which the common handler signature has no place for; Handle calls it directly.
  handlers_ = {
      {"getVersion", &RestCatalogue::GetVersion},
      {"getMmode", &RestCatalogue::GetMmode},
      {"getGameImages", &RestCatalogue::GetGameImages},
      {"checkUserMultiLogin", &RestCatalogue::CheckUserMultiLogin},
      {"tableList", &RestCatalogue::TableList},
      {"findTable", &RestCatalogue::FindTable},
      {"private_table_code", &RestCatalogue::PrivateTableCode},
      {"dailyReward", &RestCatalogue::DailyReward},
      {"videoSeenReward", &RestCatalogue::VideoSeenReward},
      {"packageListing", &RestCatalogue::PackageListing},
      {"dealsListing", &RestCatalogue::DealsListing},
      {"getPromotionalImage", &RestCatalogue::GetPromotionalImage},
      {"nameSelector", &RestCatalogue::NameSelector},
      {"updatevipdetails", &RestCatalogue::UpdateVipDetails},
      {"getSlots", &RestCatalogue::GetSlots},
      {"getYoutubeUrl", &RestCatalogue::GetYoutubeUrl},
  };
}

// Turns whatever Handle returns or throws into one encrypted reply, so a handler may throw freely
// and a client still gets an envelope it can read.
HttpReply RestCatalogue::Answer(const HttpRequest& request) {
  auto endpoint = request.Path();
  if (endpoint.starts_with('/')) endpoint.remove_prefix(1);
  std::string plain;
  std::string setCookie;
  int status = 200;
  try {
    plain = Handle(endpoint, request, &setCookie);
  } catch (const Refusal& r) {
    // OnUserLogin fills the cookie before it has finished its answer; a failure after that must
    // not send a login cookie along with an error.
    setCookie.clear();
    ResponseEnvelope<std::vector<TableResponseDataResponse>> envelope{
        r.status, r.responseMessage, r.popupMessageTitle, r.popupMessageBody, {}};
    plain = WriteRecord(envelope);
    // Other refusals keep status 200: the client learns of them from the envelope, not from HTTP.
    if (r.responseMessage == "unknown endpoint") status = 404;
  } catch (const std::exception& e) {
    // The exception's text goes to the log only; the player sees a general message.
    spdlog::warn("rest {} failed: {}", endpoint, e.what());
    setCookie.clear();
    ResponseEnvelope<std::vector<TableResponseDataResponse>> envelope{
        "error", "", "Oh Snap!", "Something went wrong", {}};
    plain = WriteRecord(envelope);
  }
  spdlog::info("rest {} {}", endpoint, status);
  return {status, "text/plain; charset=utf-8", context_.cipher.Encrypt(plain), setCookie};
}

// Refuses unless the request's cookie names a live session of `playerId`. The checks run from no
// session, to one replaced by a later login, to one of another account, so the player reads the
// reason that fits. `supersededToo` lets a replaced session through, though still only for its own
// account.
void RestCatalogue::RequireSessionOf(const HttpRequest& request, std::string_view playerId,
                                     bool supersededToo) {
  auto token = request.CookieValue(SessionStore::kCookieName);
  auto session = token ? context_.sessions.Find(*token) : std::nullopt;
  if (!session) Refuse("Your login has ended. Please log in again.", "Oh Snap!", "session");
  if (session->superseded && !supersededToo)
    Refuse("You have logged in on another device. Please log in again.", "Oh Snap!", "session");
  if (session->playerId != playerId)
    Refuse("You can only do this for your own account.", "Oh Snap!", "session");
}

std::string RestCatalogue::Handle(std::string_view endpoint, const HttpRequest& request,
                                  std::string* setCookie) {
  // Handled before the "id" parameter is looked at, because a purchase carries its data in the
  // form body.
  if (endpoint == "purchase_chips" || endpoint == "purchase_deal_chips") {
    if (request.method != "POST") Refuse("Purchases are posted", "Oh Snap!", "method");
    return Purchase(request, endpoint == "purchase_deal_chips");
  }
  auto handler = handlers_.find(endpoint);
  if (handler == handlers_.end() && endpoint != "onUserLogin")
    Refuse("Unknown request", "Oh Snap!", "unknown endpoint");
  // Without an "id" the argument is an empty object, so endpoints that read no field, such as
  // getVersion, can be called bare.
  std::string plain = "{}";
  if (auto id = request.QueryValue("id")) {
    try {
      plain = context_.cipher.Decrypt(*id);
    } catch (const std::exception&) {
      Refuse("Invalid request", "Oh Snap!", "undecryptable");
    }
  }
  // Declared outside the try because the handlers read values that belong to it; it has to live
  // until they return.
  std::optional<JsonDocument> doc;
  try {
    doc = JsonDocument::Parse(plain);
  } catch (const std::exception&) {
    Refuse("Invalid request", "Oh Snap!", "unreadable");
  }
  if (!doc->Root().IsObject()) Refuse("Invalid request", "Oh Snap!", "unreadable");
  if (endpoint == "onUserLogin") return OnUserLogin(doc->Root(), setCookie);
  // The session is checked against the same decrypted "playerId" that the handler reads
  // afterwards, so the account checked is the account acted for. checkUserMultiLogin also admits a
  // replaced session: that is the device that needs to learn of the newer login.
  if (ActsForAccount(endpoint))
    RequireSessionOf(request, Text(doc->Root(), "playerId"), endpoint == "checkUserMultiLogin");
  // The iterator is valid here: the one name allowed past the lookup without an entry,
  // onUserLogin, has already returned.
  return (this->*(handler->second))(doc->Root());
}

std::string RestCatalogue::GetVersion(const JsonValue&) {
  PlayerDataResponse r;
  r.version = context_.config.version;
  r.fbChips = Number(context_.config.fbChips);
  r.pinkyURL = context_.config.pinkyUrl;
  return Success(r);
}

// Maintenance on is the "success" answer; the clients take anything else as open.
std::string RestCatalogue::GetMmode(const JsonValue&) {
  if (!context_.config.maintenance) Refuse("", "", "open");
  PlayerDataResponse r;
  // Counts down from the server's start: with 600 seconds configured, 45 seconds in gives "555.0".
  // It stops at "0.0", while the config flag alone decides whether maintenance is on.
  r.seconds = Seconds(context_.config.maintenanceSeconds - (context_.now() - startedAt_));
  return Success(r);
}

std::string RestCatalogue::GetGameImages(const JsonValue&) {
  std::vector<DownloadImageResponse> images;
  // Lists the pictures 0 to kProfilePictures - 1, the same indices NameSelector accepts, so both
  // must follow that one constant.
  for (int i = 0; i < AssetMaker::kProfilePictures; ++i) {
    auto key = "profile_image_" + std::to_string(i);
    images.push_back({key, key + ".png", context_.baseUrl + "/velden-images/" + key + ".png"});
  }
  return Success(images);
}

// Starts the login session whatever the kind of login. A guest account is its device: a guest
// login names the device it comes from as the player, a social login comes with the access
// token the sign-in issued for that very id, and no login enters an account of the other kind
// or one of the server's bots.
std::string RestCatalogue::OnUserLogin(const JsonValue& request, std::string* setCookie) {
  const auto& config = context_.config;
  LoginRequest login;
  login.playerId = RequireText(request, "playerId");
  login.deviceId = RequireText(request, "deviceId");
  login.facebook = Text(request, "type_facebook") == "true";
  login.name = CutToBytes(Text(request, "name"), 64);
  // An empty name or one with control characters does not stop the login; the player id stands in,
  // cut to the same 64 bytes.
  if (login.name.empty() || !Clean(login.name)) login.name = CutToBytes(login.playerId, 64);
  login.startChips = config.startChips;
  login.startForceSideShows = config.startForceSideShows;

  // The token's owner must be the very id that logs in. An empty optional equals no string, so an
  // unknown token and a server without a token lookup are both refused.
  if (login.facebook) {
    const auto owner = context_.socialIdOfToken
                           ? context_.socialIdOfToken(Text(request, "accessToken"))
                           : std::nullopt;
    if (owner != login.playerId)
      Refuse("Your social login could not be checked. Please log in again.", "Oh Snap!",
             "socialToken");
  }
  // The setting can force one kind of refusal on every login: "block", "otherlocation" or
  // "deviceLimit". Each value is tested beside the real condition, so the forced answer is the
  // same as the real one.
  const std::string& every = config.refuseEveryLogin;
  if (every == "block" || std::ranges::find(config.blockedPlayers, login.playerId) !=
                              config.blockedPlayers.end())
    Refuse("Your account has been blocked.", "block");
  if (!login.facebook && login.playerId != login.deviceId)
    Refuse("A guest plays as the device he logs in from.", "Oh Snap!", "invalid");
  // Empty on a first login, which is why the account conditions below test `before` first: a new
  // account has no kind, last device or device count to compare.
  auto before = context_.ledger.FindProfile(login.playerId);
  if (context_.hub.IsBot(login.playerId) ||
      (before && (before->account.facebook == "1") != login.facebook))
    Refuse("This account cannot be used from here.", "Oh Snap!", "invalid");
  // Unless forced, this needs all of it at once: the setting on, a device other than the last one,
  // and the player seated at a table now.
  if (every == "otherlocation" ||
      (before && config.refuseOtherLocation && before->deviceId != login.deviceId &&
       context_.hub.IsSeated(login.playerId)))
    Refuse("You are playing from another location.", "otherlocation");
  // A device the account has used before passes whatever the count. With a limit of 3, an account
  // with three known devices is refused on a fourth; a limit of 0 turns the check off.
  if (every == "deviceLimit" ||
      (config.deviceLimit > 0 && before &&
       !context_.ledger.KnowsDevice(login.playerId, login.deviceId) &&
       context_.ledger.DeviceCount(login.playerId) >= config.deviceLimit))
    Refuse("This account is used on too many devices.", "Device Limit!", "deviceLimit");

  // The first write of the login. Every refusal stands above it, so a refused login creates no
  // account, remembers no device and starts no session.
  auto p = context_.ledger.Login(login);
  auto token = context_.sessions.Start(p.account.playerId, login.deviceId);
  if (setCookie) *setCookie = context_.sessions.SetCookieHeader(token);
  spdlog::info("login {} ({})", p.account.playerId, login.facebook ? "social" : "guest");
  PlayerDataResponse r;
  r.playerId = p.account.playerId;
  r.name = p.account.name;
  r.uid = Number(p.uid);
  r.chips = Number(p.account.chips);
  r.forcesideshow = Number(p.account.forceSideShows);
  r.facebook = p.account.facebook == "1" ? "true" : "false";
  r.tempname = p.account.tempname;
  r.profile = p.account.profile;
  r.vip = p.account.vip ? "1" : "0";
  r.vipDetail = p.vipDetail ? "1" : "0";
  r.maxSlotChaalAmount = Number(config.maxSlotChaalAmount);
  // A negative time means no bonus claimed yet, which counts as a full interval and gives "0.0",
  // ready now. With an interval of 86400, a claim 3600 seconds ago gives "82800.0".
  double since = p.lastBonusAt < 0 ? config.bonusInterval : context_.now() - p.lastBonusAt;
  r.lastbonus = Seconds(config.bonusInterval - since);
  r.fbMultiMsg = config.fbMultiMsg;
  r.slotRewards = SlotsDraw::Labels();
  // A player who still holds a seat gets the table's address with the login and can return to it
  // without asking for a table.
  if (auto seat = context_.hub.SeatOf(p.account.playerId)) {
    r.tbid = seat->tbid;
    r.host = config.publicHost;
    r.port = context_.socketPort;
    r.proto = "wss";
  }
  return Success(r);
}

// Reports the device of the latest login, which a client can compare with its own.
std::string RestCatalogue::CheckUserMultiLogin(const JsonValue& request) {
  auto p = context_.ledger.FindProfile(RequireText(request, "playerId"));
  if (!p) Refuse("Unknown player");
  PlayerDataResponse r;
  r.deviceId = p->deviceId;
  return Success(r);
}

std::string RestCatalogue::TableList(const JsonValue& request) {
  if (!context_.ledger.Find(RequireText(request, "playerId"))) Refuse("Unknown player");
  std::vector<TableDataResponse> kinds;
  for (auto& kind : context_.hub.TableKinds()) {
    TableDataResponse item{kind.type, {}};
    for (auto amount : kind.bootAmounts) item.bootAmount.push_back(Number(amount));
    kinds.push_back(std::move(item));
  }
  return Success(kinds);
}

// The one answer for a seat, whether it came from the search or from a private code, so both give
// the client the same connection fields.
std::string RestCatalogue::SeatAnswer(const TableSeat& seat) {
  SocketDataResponse r;
  r.tbid = seat.tbid;
  r.host = context_.config.publicHost;
  r.port = context_.socketPort;
  r.proto = "wss";
  r.type = seat.type;
  r.tblBootedAmount = Number(seat.bootAmount);
  return Success(r);
}

std::string RestCatalogue::FindTable(const JsonValue& request) {
  auto playerId = RequireText(request, "playerId");
  auto type = RequireText(request, "type", 32);
  auto boot = WholeNumber(Text(request, "bootAmount"));
  if (!boot || *boot <= 0) Refuse("Invalid boot amount");
  try {
    return SeatAnswer(context_.hub.FindTable(playerId, type, *boot));
  } catch (const TableRefused& e) {
    // The hub's reason becomes the popup text, so what TableRefused says is read by the player.
    Refuse(e.what());
  } catch (const UnknownPlayer&) {
    Refuse("Unknown player");
  }
}

std::string RestCatalogue::PrivateTableCode(const JsonValue& request) {
  auto playerId = RequireText(request, "playerId");
  auto code = RequireText(request, "code", 32);
  try {
    return SeatAnswer(context_.hub.JoinPrivateTable(playerId, code));
  } catch (const TableRefused& e) {
    Refuse(e.what());
  } catch (const UnknownPlayer&) {
    Refuse("Unknown player");
  }
}

// Both rewards run through here and differ only in the amounts and interval picked from the
// config. The ledger checks the waiting time and credits in one transaction; testing the time here
// first would let two claims at once both pass.
std::string RestCatalogue::Reward(const JsonValue& request, std::string_view kind) {
  const auto& c = context_.config;
  bool bonus = kind == "bonus";
  auto playerId = RequireText(request, "playerId");
  std::int64_t chips = bonus ? c.bonusChips : c.videoChips;
  std::int64_t force = bonus ? c.bonusForceSideShows : c.videoForceSideShows;
  SqliteLedger::Claim claim;
  try {
    claim = context_.ledger.ClaimReward(playerId, kind, context_.now(),
                                        bonus ? c.bonusInterval : c.videoInterval, chips, force);
  } catch (const UnknownPlayer&) {
    Refuse("Unknown player");
  }
  PlayerDataResponse r;
  // Written by hand instead of refused, because a Refusal has no place for the seconds left that
  // the client needs.
  if (!claim.granted) {
    r.timediff = Seconds(claim.secondsLeft);
    PlayerData envelope{"error", "", "Please wait", "Your next reward is not ready yet.", r};
    return WriteRecord(envelope);
  }
  // These are the amounts just credited, not the new balances.
  r.reward = Number(chips);
  r.forcesideshow = Number(force);
  return Success(r);
}

std::string RestCatalogue::DailyReward(const JsonValue& request) { return Reward(request, "bonus"); }
std::string RestCatalogue::VideoSeenReward(const JsonValue& request) {
  return Reward(request, "video");
}

namespace {
// `index` counts from 0 and the ids from 1. Ids are only places in the list; a purchase names its
// product by productId, so reordering the catalogue does not change what is bought.
DealsDataResponse Listing(const StoreProduct& p, int index) {
  DealsDataResponse d;
  d._id = std::to_string(index + 1);
  d.package_id = std::to_string(index + 1);
  d.package_name = p.productId;
  d.chips = std::to_string(p.chips);
  d.chips_ios = d.chips;
  d.productid_ios = p.productId;
  d.productid_android = p.productId;
  d.discount = p.discount;
  d.discount_ios = p.discount;
  d.promoType = p.promoType;
  d.forcesideshow = std::to_string(p.forceSideShows);
  return d;
}
}  // namespace

std::string RestCatalogue::PackageListing(const JsonValue&) {
  std::vector<DealsDataResponse> items;
  int i = 0;
  for (auto& p : store_.Packages()) items.push_back(Listing(p, i++));
  return Success(items);
}

std::string RestCatalogue::DealsListing(const JsonValue& request) {
  auto account = context_.ledger.Find(RequireText(request, "playerId"));
  if (!account) Refuse("Unknown player");
  // Whole days on the server's clock: 172799 gives day 1 and 172800 gives day 2, so the deal can
  // change only at a multiple of 86400 seconds.
  auto day = static_cast<std::int64_t>(std::floor(context_.now() / 86400));
  // A list of one, the shape PackageListing also answers with.
  return Success(std::vector{Listing(store_.DealOfTheDay(day, account->vip), 0)});
}

std::string RestCatalogue::GetPromotionalImage(const JsonValue&) {
  PlayerDataResponse r;
  r.imageUrl = context_.config.promotionalImageUrl.empty()
                   ? context_.baseUrl + "/velden-images/promotional.png"
                   : context_.config.promotionalImageUrl;
  r.promotionalURLString = context_.config.promotionalLink;
  return Success(r);
}

std::string RestCatalogue::NameSelector(const JsonValue& request) {
  auto playerId = RequireText(request, "playerId");
  std::optional<std::string> tempname, profile;
  // A field that is absent stays nullopt, apart from one sent empty, which is refused. So a client
  // can send the name, the picture or both.
  if (request.Has("tempname")) {
    tempname = Text(request, "tempname");
    if (tempname->empty() || tempname->size() > 32 || !Clean(*tempname)) Refuse("Invalid name");
  }
  if (request.Has("profile")) {
    profile = Text(request, "profile");
    auto index = WholeNumber(*profile);
    if (!index || *index < -1 || *index >= AssetMaker::kProfilePictures) Refuse("Invalid picture");
    // Stores the parsed number rather than the text as sent, so "00" becomes "0" and a picture has
    // one spelling. -1 is accepted besides the picture indices.
    profile = std::to_string(*index);
  }
  try {
    context_.ledger.SetDisplay(playerId, tempname, profile);
  } catch (const UnknownPlayer&) {
    Refuse("Unknown player");
  }
  // Read back from the ledger so that the answer also holds the field this request did not send.
  auto p = context_.ledger.Find(playerId);
  PlayerDataResponse r;
  r.tempname = p->tempname;
  r.profile = p->profile;
  return Success(r);
}

// The form is checked before the account, so an incomplete one is answered without touching the
// ledger. The address only needs an "@"; the sizes are in bytes.
std::string RestCatalogue::UpdateVipDetails(const JsonValue& request) {
  auto playerId = RequireText(request, "playerId");
  auto mobile = Text(request, "mobile");
  auto email = Text(request, "email");
  if (mobile.empty() || email.empty()) Refuse("*Fields can not be empty.");
  if (mobile.size() > 32 || email.size() > 128 || !Clean(mobile) || !Clean(email) ||
      email.find('@') == std::string::npos)
    Refuse("Please enter a valid mobile number and e-mail address.");
  auto account = context_.ledger.Find(playerId);
  if (!account) Refuse("Unknown player");
  if (!account->vip) Refuse("Only VIP players can submit these details.");
  context_.ledger.SetVipDetails(playerId, mobile, email);
  return Success(std::vector<TableDataResponse>{});
}

std::string RestCatalogue::GetSlots(const JsonValue& request) {
  auto playerId = RequireText(request, "playerId");
  auto stake = WholeNumber(Text(request, "amount"));
  // The stake must lie between 1 and the configured maximum, both included. A negative one has to
  // stop here, since it is a valid whole number to the parser.
  if (!stake || *stake <= 0 || *stake > context_.config.maxSlotChaalAmount)
    Refuse("Invalid stake");
  // The draw changes no balance. If the ledger then refuses the stake, the drawn result is dropped
  // and the player sees only the refusal.
  auto spin = SlotsDraw::Spin(*stake);
  std::int64_t chips = 0;
  try {
    // Stake and win settle together: a stake of 100 that wins 250 moves the balance by +150, and
    // no failure can leave the stake taken without its win.
    chips = context_.ledger.SettleSpin(playerId, *stake, spin.win);
  } catch (const UnknownPlayer&) {
    Refuse("Unknown player");
  } catch (const InsufficientChips&) {
    Refuse("Not enough chips");
  }
  spdlog::info("slots {} staked {} won {}", playerId, *stake, spin.win);
  PlayerDataResponse r;
  r.cards = spin.cards;
  r.chips = Number(chips);
  r.rank = spin.rank;
  r.winAmount = Number(spin.win);
  // A spin without a win is a settled spin, not an error, so it has its own status "lose" and
  // still carries the cards and the balance.
  PlayerData envelope{spin.win > 0 ? "success" : "lose", "getSlots", "", "", r};
  return WriteRecord(envelope);
}

std::string RestCatalogue::GetYoutubeUrl(const JsonValue&) {
  SocketDataResponse r;
  r.url = context_.config.liveDealerUrl;
  return Success(r);
}

// Credits a store purchase: the receipt's signature must verify, it must name the product the
// request names, and each receipt credits once. Amounts are the catalogue's.
std::string RestCatalogue::Purchase(const HttpRequest& request, bool deal) {
  auto fields = request.FormFields();
  auto data = fields.find("playerData");
  auto order = fields.find("order_id");
  if (data == fields.end() || order == fields.end()) Refuse("Invalid purchase", "Purchase Failed");
  std::string plain;
  try {
    plain = context_.cipher.Decrypt(data->second);
  } catch (const std::exception&) {
    Refuse("Invalid purchase", "Purchase Failed");
  }
  std::optional<JsonDocument> doc;
  try {
    doc = JsonDocument::Parse(plain);
  } catch (const std::exception&) {
    Refuse("Invalid purchase", "Purchase Failed");
  }
  auto playerId = RequireText(doc->Root(), "playerId");
  // The player's id lies inside the encrypted playerData, so the session can be checked only now;
  // Handle sent the purchase here before its own session check.
  RequireSessionOf(request, playerId);
  auto productId = RequireText(doc->Root(), "package_name");
  auto* product = store_.Find(productId);
  // The product must belong to the endpoint used: deals are bought through purchase_deal_chips and
  // ordinary packages through purchase_chips.
  if (!product || product->deal != deal) Refuse("Unknown product", "Purchase Failed");
  auto receipt = context_.receipts.Verify(order->second);
  // Ties the signed receipt to the requested product, so that a receipt for a small package cannot
  // be credited as a large one.
  if (!receipt || receipt->Payload.productId != productId)
    Refuse("The purchase could not be verified.", "Purchase Failed");

  PurchaseResult result;
  try {
    // The order id joins store and transaction, so number 17 from two stores makes two orders. The
    // values fill PurchaseCredit by position and must keep its field order. The threshold is 0 for
    // a deal, which therefore makes nobody a VIP.
    result = context_.ledger.CreditPurchase(
        {receipt->Store + ":" + receipt->TransactionID, playerId, productId, product->chips,
         product->forceSideShows, deal ? 0 : context_.config.vipPurchaseChips});
  } catch (const UnknownPlayer&) {
    Refuse("Unknown player", "Purchase Failed");
  }
  // A repeated receipt changes nothing in the ledger; its own code lets a client tell it from a
  // purchase that failed.
  if (!result.credited)
    Refuse("This purchase has already been credited.", "Purchase Failed", "alreadyCredited");
  spdlog::info("purchase {} by {}: {} chips", productId, playerId, product->chips);
  TableResponseDataResponse entry;
  // `reward` is what this purchase added, while `chips` is the figure the ledger returned with the
  // credit.
  entry.reward = Number(product->chips);
  entry.chips = Number(result.chips);
  if (deal) {
    entry.rewardForceSideShow = Number(product->forceSideShows);
    entry.forcesideshow = Number(result.forceSideShows);
  } else {
    entry.newVip = result.newVip ? "1" : "0";
  }
  return Success(std::vector{entry});
}

}  // namespace kp::server
