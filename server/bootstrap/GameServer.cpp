#include "server/bootstrap/GameServer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/context.hpp>
#include <spdlog/spdlog.h>

#include <chrono>

#include "platform/crypto/EncDec.h"
#include "server/game/AsioScheduler.h"
#include "server/game/PlayerLink.h"
#include "server/game/TableHub.h"
#include "server/ledger/SqliteLedger.h"
#include "server/rest/ReceiptVerifier.h"
#include "server/rest/RestCatalogue.h"
#include "server/rest/StoreFront.h"
#include "server/transport/HttpsListener.h"
#include "server/transport/StaticFiles.h"
#include "server/transport/TransportContext.h"

namespace kp::server {

namespace asio = boost::asio;

// Declared so that what a pending handler may touch (TLS context, transport context) outlives
// the io_context, whose destruction frees the handlers.
struct GameServer::Net {
  asio::ssl::context tls{asio::ssl::context::tls_server};
  std::unique_ptr<StaticFiles> pictures;
  std::unique_ptr<ReceiptVerifier> receipts;
  std::unique_ptr<StoreFront> store;
  std::unique_ptr<TransportContext> transport;
  asio::io_context io;
  std::unique_ptr<AsioScheduler> scheduler;
  std::shared_ptr<HttpsListener> listener;
  std::unique_ptr<RestCatalogue> catalogue;
};

namespace {

double SystemSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

constexpr const char* kBotNames[] = {
    "Aarav",  "Priya",  "Rohit", "Ananya", "Vikram", "Kavya", "Arjun", "Isha",  "Karan", "Meera",
    "Rahul",  "Sneha",  "Aditya", "Pooja", "Nikhil", "Diya",  "Varun", "Riya",  "Manav", "Tara"};

}  // namespace

GameServer::GameServer(ServerConfig config, std::filesystem::path dataFolder,
                       std::function<double()> wallClock)
    : config_(std::move(config)),
      dataFolder_(std::move(dataFolder)),
      wallClock_(wallClock ? std::move(wallClock) : SystemSeconds) {}

GameServer::~GameServer() { Stop(); }

std::string GameServer::BaseUrl() const {
  return "https://" + config_.publicHost + ":" + std::to_string(port_);
}

void GameServer::CreateBots() {
  for (std::int64_t i = 0; i < config_.botCount; ++i) {
    LoginRequest bot;
    bot.playerId = "bot_" + std::to_string(i + 1);
    bot.name = std::string(kBotNames[i % std::size(kBotNames)]) +
               (i >= static_cast<std::int64_t>(std::size(kBotNames))
                    ? " " + std::to_string(i / std::size(kBotNames) + 1)
                    : "");
    bot.deviceId = "bot";
    bot.startChips = 10'000'000;
    bot.startForceSideShows = 20;
    ledger_->Login(bot);
    botIds_.push_back(bot.playerId);
  }
}

void GameServer::Start() {
  if (net_) return;
  config_.Validate();
  files_ = DataFolder::Prepare(dataFolder_, config_);
  cipher_ = std::make_unique<EncDec>(files_.cipherKey, files_.cipherIv);
  ledger_ = std::make_unique<SqliteLedger>(files_.databaseFile);
  CreateBots();

  net_ = std::make_unique<Net>();
  auto& net = *net_;
  net.tls.set_options(asio::ssl::context::no_sslv2 | asio::ssl::context::no_sslv3 |
                      asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
  net.tls.use_certificate_chain_file(files_.certFile.string());
  net.tls.use_private_key_file(files_.certKeyFile.string(), asio::ssl::context::pem);
  net.pictures = std::make_unique<StaticFiles>(files_.imagesFolder);
  net.receipts = std::make_unique<ReceiptVerifier>(files_.receiptKey);
  net.store = std::make_unique<StoreFront>(files_.receiptKey);
  net.scheduler = std::make_unique<AsioScheduler>(net.io);

  auto game = config_.Game();
  game.botIds = botIds_;
  hub_ = std::make_unique<TableHub>(*net.scheduler, *ledger_, game);

  EngineIoOptions engineIo{config_.pingInterval, config_.pingTimeout, config_.connectTimeout,
                           config_.maxPayload, config_.sendQueueLimit, config_.stampPushes};
  net.transport.reset(new TransportContext{
      *cipher_, *hub_, *net.pictures,
      [this](const HttpRequest& r) {
        if (StoreFront::Handles(r.Path())) return net_->store->Answer(r);
        return net_->catalogue->Answer(r);
      },
      engineIo, {}, {}});
  asio::ip::tcp::endpoint endpoint(asio::ip::make_address(config_.bindAddress),
                                    static_cast<unsigned short>(config_.port));
  net.listener = std::make_shared<HttpsListener>(net.io, net.tls, *net.transport, endpoint);
  port_ = net.listener->Port();
  net.catalogue = std::make_unique<RestCatalogue>(RestContext{
      config_, *cipher_, *ledger_, *hub_, *net.receipts, BaseUrl(), std::to_string(port_),
      wallClock_});

  net.listener->Run();
  auto count = std::max<std::int64_t>(1, config_.threads);
  for (std::int64_t i = 0; i < count; ++i) threads_.emplace_back([this] { net_->io.run(); });
  spdlog::info("serving on {} ({} threads, data in {})", BaseUrl(), count, dataFolder_.string());
}

void GameServer::Stop() {
  if (!net_) return;
  net_->listener->Stop();
  for (auto& link : net_->transport->LiveLinks()) link->Close();
  // Give the closing handshakes a moment; a peer that does not answer is cut off below.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!net_->transport->LiveLinks().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  net_->io.stop();
  for (auto& t : threads_) t.join();
  threads_.clear();
  net_->catalogue.reset();
  hub_.reset();
  net_.reset();
  spdlog::info("stopped; every account is committed");
}

}  // namespace kp::server
