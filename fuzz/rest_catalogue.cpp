// The server's REST catalogue on a database in memory, driven by any sequence of requests to
// its endpoints with any JSON, and the picture folder asked for any path. After every request
// the accounts hold exactly what the recorded moves say, and no answer of the picture folder
// carries a file from outside it.
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "QuietLogs.h"
#include "platform/crypto/EncDec.h"
#include "platform/crypto/UrlQuery.h"
#include "server/bootstrap/ServerConfig.h"
#include "server/game/ManualScheduler.h"
#include "server/game/TableHub.h"
#include "server/ledger/SqliteLedger.h"
#include "server/rest/ReceiptVerifier.h"
#include "server/rest/RestCatalogue.h"
#include "server/rest/SessionStore.h"
#include "server/transport/StaticFiles.h"

using namespace kp;
using namespace kp::server;
using kp::fuzz::FuzzInput;

namespace {

constexpr std::array<const char*, 19> kEndpoints = {
    "getVersion", "getMmode", "getGameImages", "onUserLogin", "checkUserMultiLogin",
    "tableList", "findTable", "private_table_code", "dailyReward", "videoSeenReward",
    "packageListing", "dealsListing", "getPromotionalImage", "nameSelector", "updatevipdetails",
    "getSlots", "getYoutubeUrl", "purchase_chips", "purchase_deal_chips"};

// Requests that get somewhere: a guest's login (a guest is its device), then the usual fields
// with values from the input; another player's id, which the session of the first must not reach.
constexpr std::array<const char*, 6> kBodies = {
    R"({"playerId":"d1","deviceId":"d1","name":"P One","type_facebook":"false"})",
    R"({"playerId":"d1","type":"limit","bootAmount":"100"})",
    R"({"playerId":"d1","amount":"700"})",
    R"({"playerId":"d1","tempname":"Raja","profile":"3"})",
    R"({"playerId":"d1","private_table_code":"123456"})",
    R"({"playerId":"d2","deviceId":"d2","name":"P Two"})"};

const std::string kSecret = "the-secret-outside-the-picture-folder";

struct World {
  World() {
    root = std::filesystem::temp_directory_path() / ("kp-fuzz-rest-" + std::to_string(getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "velden-images" / "Android");
    std::ofstream(root / "velden-images" / "profile_image_0.png") << "picture";
    std::ofstream(root / "secret.txt") << kSecret;
    std::ofstream(root / "velden-images-secret.txt") << kSecret;
  }
  ~World() { std::filesystem::remove_all(root); }

  std::filesystem::path root;
  ServerConfig config;
  EncDec cipher{"0123456789abcdef0123456789abcdef", "fedcba9876543210"};
  ReceiptVerifier receipts{"receipt-key"};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  FuzzInput input(data, size);
  SqliteLedger ledger(":memory:");
  ManualScheduler scheduler;
  TableHub hub(scheduler, ledger, GameSettings::Fast());
  double clock = 1'000'000;
  SessionStore sessions([&clock] { return clock; }, 86400);
  RestCatalogue catalogue(RestContext{world.config, world.cipher, ledger, hub, world.receipts,
                                      sessions, "https://127.0.0.1:8443", "8443",
                                      [&clock] { return clock; }, {}});
  std::string cookie;  // the session of the last login, sent unless the input leaves it out
  const StaticFiles pictures(world.root / "velden-images");

  for (int step = 0; step < 32 && !input.Empty(); ++step) {
    HttpRequest request;
    request.method = "GET";
    switch (input.Pick(4)) {
      case 0: {  // the picture folder
        request.target = std::string(StaticFiles::kPrefix) + input.Text(40);
        if (!pictures.Handles(request)) break;
        const HttpReply reply = pictures.Answer(request);
        fuzz::Check(reply.body.find(kSecret) == std::string::npos,
                    "the picture folder served a file from outside it");
        break;
      }
      case 1:
        clock += 3600.0 * input.Byte();
        scheduler.AdvanceBy(std::chrono::milliseconds(100 * input.Byte()));
        break;
      default: {
        const std::string endpoint = kEndpoints[input.Pick(kEndpoints.size())];
        const std::string json = input.Pick(3) ? std::string(kBodies[input.Pick(kBodies.size())])
                                               : input.Text(64);
        const std::string id = json.empty() ? std::string() : world.cipher.Encrypt(json);
        if (endpoint.starts_with("purchase")) {
          request.method = input.Pick(2) ? "POST" : "GET";
          request.target = "/" + endpoint;
          request.contentType = "application/x-www-form-urlencoded";
          request.body = "playerData=" + EscapeQueryValue(id) + "&order_id=" + EscapeQueryValue(input.Text(32));
        } else {
          request.target = "/" + endpoint + "?id=" + EscapeQueryValue(id);
        }
        if (input.Pick(4)) request.cookie = cookie;
        const HttpReply reply = catalogue.Answer(request);
        if (!reply.setCookie.empty()) cookie = reply.setCookie.substr(0, reply.setCookie.find(';'));
      }
    }
    scheduler.RunReady();
    const Totals totals = ledger.ChipTotals();
    fuzz::Check(totals.accountChips == totals.movedChips, "accounts differ from the recorded moves");
  }
  return 0;
}
