/*
 * Builds the local server's parts in dependency order, runs them on a pool of threads and takes
 * them down in a fixed order. Start opens the ledger on a second thread while the data folder is
 * prepared, then creates the network state, the hub, the transport and the listener. The REST
 * catalogue comes last because it is given the port that was really bound, and only then do
 * threads enter the io_context. Request callbacks reach their targets through net_ when they are
 * called, not when they are made. Stop closes the links while the network still runs, joins the
 * threads, and only then frees what the handlers used.
 */
#include "server/bootstrap/GameServer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/context.hpp>
#include <spdlog/spdlog.h>

#include <chrono>
#include <future>

#include "platform/crypto/EncDec.h"
#include "server/bootstrap/AssetMaker.h"
#include "server/game/AsioScheduler.h"
#include "server/game/PlayerLink.h"
#include "server/game/TableHub.h"
#include "server/ledger/LedgerThread.h"
#include "server/ledger/SqliteLedger.h"
#include "server/rest/OAuthProvider.h"
#include "server/rest/ReceiptVerifier.h"
#include "server/rest/RestCatalogue.h"
#include "server/rest/SessionStore.h"
#include "server/rest/SocialAccounts.h"
#include "server/rest/StoreFront.h"
#include "server/transport/ConnectionLimits.h"
#include "server/transport/EngineIoSession.h"
#include "server/transport/HttpsListener.h"
#include "server/transport/LogThrottle.h"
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
  std::unique_ptr<SocialAccounts> socialAccounts;
  std::unique_ptr<OAuthProvider> signIn;
  std::unique_ptr<ConnectionLimits> limits;
  std::unique_ptr<SessionStore> sessions;
  std::unique_ptr<TransportContext> transport;
  // Members are destroyed in reverse order, so the catalogue, the listener and the scheduler go
  // before io, and everything declared above it goes after.
  asio::io_context io;
  std::unique_ptr<AsioScheduler> scheduler;
  std::shared_ptr<HttpsListener> listener;
  std::unique_ptr<RestCatalogue> catalogue;
};

namespace {

// Uses the system clock because a steady clock's zero point may change with a restart, while these
// seconds are compared across restarts. The fraction of a second is kept.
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

// Destroying a joinable std::thread would terminate the process, so the threads must be joined
// here if nobody called Stop() before.
GameServer::~GameServer() { Stop(); }

std::string GameServer::BaseUrl() const {
  // Uses the bound port, not the configured one, so the address is usable only once Start() has
  // set port_; before that the port reads 0.
  return "https://" + config_.publicHost + ":" + std::to_string(port_);
}

void GameServer::CreateBots() {
  std::vector<SqliteLedger::PicturedLogin> logins;
  for (std::int64_t i = 0; i < config_.botCount; ++i) {
    LoginRequest bot;
    bot.playerId = "bot_" + std::to_string(i + 1);
    // Names repeat after the 20 in the list, with a round number from the second round on: i = 0
    // gives "Aarav", i = 20 gives "Aarav 2", and i = 45 gives index 5 and 45 / 20 + 1, so "Kavya
    // 3".
    bot.name = std::string(kBotNames[i % std::size(kBotNames)]) +
               (i >= static_cast<std::int64_t>(std::size(kBotNames))
                    ? " " + std::to_string(i / std::size(kBotNames) + 1)
                    : "");
    bot.deviceId = "bot";
    bot.startChips = 10'000'000;
    bot.startForceSideShows = 20;
    // The id is copied here because the request itself is moved away just below.
    botIds_.push_back(bot.playerId);
    // Each bot wears one of the stock profile pictures, so the seats tell players apart.
    logins.push_back({std::move(bot), std::to_string(i % AssetMaker::kProfilePictures)});
  }
  ledger_->LoginAll(logins);
}

// Runs on the helper thread that Start() launches and writes ledger_ and botIds_, so nothing else
// may touch those until Start() has waited for it. The refunds come before the bots log in and
// before any table exists that could open a new pot.
void GameServer::OpenLedger() {
  ledger_ = std::make_unique<SqliteLedger>(DataFolder::DatabaseFile(dataFolder_, config_));
  RefundUnfinishedGames();
  CreateBots();
}

void GameServer::RefundUnfinishedGames() {
  auto refunds = ledger_->RefundOpenPots();
  std::int64_t total = 0;
  // Moves no chips itself: the loop logs and sums what the ledger reports.
  for (const auto& r : refunds) {
    spdlog::info("refund of unfinished game {}: {} chips to {}", r.potId, r.chips, r.playerId);
    total += r.chips;
  }
  if (!refunds.empty())
    spdlog::warn("{} chips of unfinished games refunded ({} contributions)", total, refunds.size());
}

// A handler that throws (std::bad_alloc when memory runs out) leaves run(); the handler's own
// connection goes with it (its last reference was the handler), the others are served on.
void GameServer::RunNetwork() {
  // Local to the function, so each network thread has its own allowance of error lines.
  LogThrottle throttle;
  for (;;) {
    try {
      // Returns normally once the io_context is stopped, which ends the thread. An exception does
      // not stop the io_context, so the loop can call run() again without a restart().
      net_->io.run();
      return;
    } catch (const std::exception& e) {
      std::int64_t quieted = 0;
      if (throttle.Allow(LogThrottle::Clock::now(), quieted))
        spdlog::error("a connection ended on an error: {} ({} more since the last line)", e.what(),
                      quieted);
    }
  }
}

void GameServer::Start() {
  // A set net_ marks the server as started, so a second call does nothing.
  if (net_) return;
  // Comes before any file or thread is touched; later narrowing casts, such as the port's, rely on
  // these ranges.
  config_.Validate();
  // The accounts open while the folder's keys and certificate are made: neither waits for the
  // other's disk.
  std::filesystem::create_directories(dataFolder_);
  // The explicit async policy forces a real thread, where the default could put the work off until
  // get(). If Prepare throws, the future's destructor still waits for the task, so it never
  // outlives the members it uses.
  auto accounts = std::async(std::launch::async, [this] { OpenLedger(); });
  files_ = DataFolder::Prepare(dataFolder_, config_);
  // Rethrows whatever OpenLedger threw, and from here on ledger_ and botIds_ may be read.
  accounts.get();
  cipher_ = std::make_unique<EncDec>(files_.cipherKey, files_.cipherIv);
  ledgerThread_ = std::make_unique<LedgerThread>();

  net_ = std::make_unique<Net>();
  auto& net = *net_;
  // Leaves TLS 1.2 and later.
  net.tls.set_options(asio::ssl::context::no_sslv2 | asio::ssl::context::no_sslv3 |
                      asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
  net.tls.use_certificate_chain_file(files_.certFile.string());
  // Loaded after the certificate, so that OpenSSL compares the two and a key that does not match
  // throws here.
  net.tls.use_private_key_file(files_.certKeyFile.string(), asio::ssl::context::pem);
  // Idle connections give their TLS read and write buffers back (some 34 KB each).
  SSL_CTX_set_mode(net.tls.native_handle(), SSL_MODE_RELEASE_BUFFERS);
  net.pictures = std::make_unique<StaticFiles>(
      files_.imagesFolder, [folder = files_.imagesFolder](std::string_view relative) {
        return AssetMaker::MakeMissing(folder, relative);
      });
  net.receipts = std::make_unique<ReceiptVerifier>(files_.receiptKey);
  net.store = std::make_unique<StoreFront>(files_.receiptKey);
  net.socialAccounts = std::make_unique<SocialAccounts>(dataFolder_ / "social.sqlite");
  net.signIn = std::make_unique<OAuthProvider>(*net.socialAccounts, wallClock_,
                                               OAuthProviderOptions{config_.socialClientId});
  net.scheduler = std::make_unique<AsioScheduler>(net.io);

  auto game = config_.Game();
  // CreateBots filled the list, so this must stay after accounts.get().
  game.botIds = botIds_;
  // The hub is handed the scheduler inside net_ and a raw pointer to the ledger thread, so both
  // must outlive it; Stop() resets them after it.
  hub_ = std::make_unique<TableHub>(*net.scheduler, *ledger_, game, ledgerThread_.get());

  // Filled by position: the order must follow the fields of EngineIoOptions, since swapping two
  // integers would still compile.
  EngineIoOptions engineIo{config_.pingInterval,   config_.pingTimeout,   config_.connectTimeout,
                           config_.maxPayload,     config_.sendQueueLimit, config_.maxPingProbe,
                           config_.handshakeTimeout, config_.stampPushes};
  net.limits = std::make_unique<ConnectionLimits>(ConnectionCaps{
      config_.maxConnections, config_.maxConnectionsPerAddress, config_.totalQueueLimit});
  net.sessions = std::make_unique<SessionStore>(wallClock_, config_.sessionLifetime);
  net.transport.reset(new TransportContext{
      *cipher_, *hub_, *net.pictures,
      [this](const HttpRequest& r) {
        if (StoreFront::Handles(r.Path())) return net_->store->Answer(r);
        if (OAuthProvider::Handles(r.Path())) return net_->signIn->Answer(r);
        return net_->catalogue->Answer(r);
      },
      engineIo, *net.limits, std::string(SessionStore::kCookieName),
      [this](std::string_view token) { return net_->sessions->PlayerOf(token); }, {}, {}});
  // A login from another device ends the first device's table socket too.
  net.sessions->onSuperseded = [this](const std::string& token) {
    EngineIoSession::CloseSession(*net_->transport, token);
  };
  asio::ip::tcp::endpoint endpoint(asio::ip::make_address(config_.bindAddress),
                                    static_cast<unsigned short>(config_.port));
  net.listener = std::make_shared<HttpsListener>(net.io, net.tls, *net.transport, endpoint);
  // With a configured port of 0 this is the port the system picked. BaseUrl() reads port_, so the
  // catalogue has to be created after it.
  port_ = net.listener->Port();
  net.catalogue = std::make_unique<RestCatalogue>(RestContext{
      config_, *cipher_, *ledger_, *hub_, *net.receipts, *net.sessions, BaseUrl(),
      std::to_string(port_), wallClock_,
      [this](std::string_view token) { return net_->signIn->PlayerOfToken(token); }});

  // Queued before the threads start, because run() returns at once when the io_context has no
  // work.
  net.listener->Run();
  auto count = std::max<std::int64_t>(1, config_.threads);
  for (std::int64_t i = 0; i < count; ++i) threads_.emplace_back([this] { RunNetwork(); });
  spdlog::info("serving on {} ({} threads, data in {})", BaseUrl(), count, dataFolder_.string());
}

// Gives the closing handshakes a moment; a peer that does not answer is cut off when the
// network stops.
void GameServer::CloseLinks() {
  for (auto& link : net_->transport->LiveLinks()) link->Close();
  // Polls every 10 ms for at most two seconds. The handshakes need the network threads, so this
  // must run before io.stop().
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!net_->transport->LiveLinks().empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Must not be called from one of threads_, which would then join itself. Once net_ is gone,
// further calls do nothing. ledger_ and cipher_ are kept, so their accessors still work
// afterwards.
void GameServer::Stop() {
  if (!net_) return;
  // A start that failed part-way (its port taken, a certificate refused) has no listener, and
  // perhaps no transport, to stop.
  if (net_->listener) net_->listener->Stop();
  if (net_->transport) CloseLinks();
  net_->io.stop();
  // After the joins no handler can run, so the rest is taken down from this one thread.
  for (auto& t : threads_) t.join();
  threads_.clear();
  // The catalogue was given the hub and the ledger, so it goes before the hub.
  net_->catalogue.reset();
  // What the tables handed the ledger is written before they give their pots back.
  ledgerThread_->Stop();
  hub_.reset();
  ledgerThread_.reset();
  // Last, because the hub was using the scheduler that lives in it.
  net_.reset();
  spdlog::info("stopped; every account is committed");
}

}  // namespace kp::server
