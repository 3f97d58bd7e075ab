// What only the kesmarilo-server binary does: its command line, the "port N" line of a free
// port, the first run in an empty data folder, and a clean end on SIGINT and SIGTERM.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <thread>

#include "wire/ClientRecords.h"
#include "platform/socketio/SocketIoClient.h"
#include "platform/socketio/SocketIoPacket.h"
#include "server/ServerFixture.h"
#include "server/TempFolder.h"
#include "server/bootstrap/DataFolder.h"
#include "support/ChildProcess.h"

namespace kp::server::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using kp::test::ChildProcess;

// kesmarilo-server with these arguments, its output logged into `folder`.
ChildProcess::Options Server(std::vector<std::string> arguments, const fs::path& folder) {
  // The program's path goes in front of its arguments, as a command line expects. The log is
  // written into the caller's folder, so the folder must outlive the process; the tests declare it
  // first and it is destroyed last.
  arguments.insert(arguments.begin(), std::string(KP_BINARY_DIR) + "/bin/kesmarilo-server");
  return {std::move(arguments), {}, folder / "server.log"};
}

// True only for a normal end with code 0. An empty status is false, and so is a death by signal,
// which WIFEXITED rules out before the exit code is read.
bool Exited0(const std::optional<int>& status) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// Removes line ends at the back only, so that a key read from its file has exactly the characters
// the cipher needs. Other white space stays, and an empty text comes back empty.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

TEST(ServerBinary, HelpListsTheSettings) {
  TempFolder folder;
  ChildProcess help(Server({"--help"}, folder.path()));
  // This wait gives the help text time to arrive. The checks in the loop below allow no time of
  // their own and look for their options in what has been printed by then.
  ASSERT_TRUE(help.WaitForLine([](const std::string& l) { return l.find("--bot-chat") != l.npos; },
                               20s))
      << "no help text";
  for (std::string option : {"--data", "--config", "--port", "--version", "--maintenance",
                      "--maintenance-seconds", "--live-dealer-url", "--bonus-interval",
                      "--bot-count", "--bots-per-table", "--bot-think-min", "--bot-think-max",
                      "--turn-time", "--side-show-time", "--pause-between-games", "--fast-pace",
                      "--cert-file", "--cipher-key-file", "--receipt-key-file", "--threads"}) {
    EXPECT_TRUE(help.WaitForLine(
        [&](const std::string& l) { return l.find(option) != l.npos; },
        0ms))
        << option;
  }
  EXPECT_TRUE(Exited0(help.Wait(20s)));
}

TEST(ServerBinary, RefusesASettingOutOfRange) {
  // One number below its range and one word that is not a known level, so both kinds of check are
  // covered.
  const std::pair<std::string, std::string> settings[] = {{"--turn-time", "-1"},
                                                         {"--log-level", "loud"}};
  for (const auto& [option, value] : settings) {
    SCOPED_TRACE(option);
    TempFolder folder;
    // A fresh folder and a free port leave the bad setting as the reason for the server to end.
    ChildProcess server(
        Server({"--data", folder.path().string(), "--port", "0", option, value}, folder.path()));
    auto status = server.Wait(20s);
    ASSERT_TRUE(status) << "the server started anyway";
    // A crash would also end the process, so the test asks for a normal exit with a code other
    // than 0.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0);
  }
}

// Each run prints its free port, serves a slots spin, seats the player at a table with bots and
// ends cleanly on the signal in the middle of a game, with the account committed and the pot
// given back; the second run finds the first run's files and account.
TEST(ServerBinary, CleanStartPrintsThePortAndEachSignalEndsItWithEveryAccountKept) {
  TempFolder folder;
  // The folder does not exist before the first run, which has to make it. Both runs use it, so the
  // second one starts from what the first left.
  const fs::path data = folder.path() / "data";
  std::string firstKey;
  std::string chips;
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
    ChildProcess server(Server(
        {"--data", data.string(), "--port", "0", "--bot-count", "2", "--fast-pace"}, folder.path()));
    auto out = server.WaitForLine([](const std::string& l) { return l.starts_with("port "); }, 30s);
    ASSERT_TRUE(out && out->starts_with("port ")) << out.value_or("<nothing>");
    // Skips the five characters of "port ", so "port 40123" gives 40123.
    const auto port = std::stoi(out->substr(5));
    ASSERT_GT(port, 0);

    // These files must be in place once the port is printed, because the test reads the keys and
    // the certificate right after that line.
    for (auto file : {"tls/cert.pem", "tls/key.pem", "cipher/key.txt", "cipher/iv.txt",
                      "cipher/receipt.key", "accounts.sqlite", "velden-images/Android"}) {
      EXPECT_TRUE(fs::exists(data / file)) << file;
    }
    const auto key = Trimmed(DataFolder::ReadFile(data / "cipher" / "key.txt"));
    if (firstKey.empty()) firstKey = key;
    EXPECT_EQ(key, firstKey) << "a later run makes a new key";
    // The test gets its cipher from the server's own files, as it has no other way to learn keys
    // that the first run made up.
    EncDec cipher(key, Trimmed(DataFolder::ReadFile(data / "cipher" / "iv.txt")));
    const auto base = "https://127.0.0.1:" + std::to_string(port);
    const auto ca = (data / "tls" / "cert.pem").string();
    std::string cookie;
    // Keeps the cookie of the latest answer that set one and sends it with the next call. The
    // login therefore has to come first: the later calls and the socket act under its session.
    auto call = [&](const std::string& endpoint, const std::string& json) {
      auto r = Fetch(base + "/" + endpoint + "?id=" + cipher.Encrypt(json), ca, nullptr, false,
                     cookie);
      EXPECT_EQ(r.error, "");
      if (!r.cookie.empty()) cookie = r.cookie;
      // After a failed fetch there is nothing to decrypt, so the answer is built from empty text
      // and the checks on its fields fail instead.
      return Answer(r.error.empty() ? cipher.Decrypt(r.body) : "");
    };
    Answer login(call("onUserLogin", R"({"playerId":"p","deviceId":"p","name":"P"})"));
    ASSERT_EQ(login.Status(), "success");
    // Empty in the first run, which has no earlier balance to compare with.
    if (!chips.empty()) {
      EXPECT_EQ(login.Field("chips"), chips) << "the account was not kept";
    }
    Answer spin(call("getSlots", R"({"playerId":"p","amount":"700"})"));
    ASSERT_FALSE(spin.Field("chips").empty());

    // A game under way when the signal comes: the boots in its pot go back to the players.
    Answer table(call("findTable", R"({"playerId":"p","type":"limit","bootAmount":"100"})"));
    ASSERT_EQ(table.Status(), "success");
    SocketIoSettings settings;
    settings.caFile = ca;
    settings.cookie = cookie;
    SocketIoClient socket(settings);
    bool started = false;
    // The table id comes from the findTable answer, so the seat is taken only after that call and
    // once the socket is connected. The record is encrypted first and then quoted as a JSON
    // string.
    socket.On("connect", [&](const std::string&) {
      PlayerLoginJSON play{table.Field("tbid"), "p", "limit", "100"};
      socket.Emit("play", "{\"data\":" + JsonQuote(cipher.Encrypt(WriteRecord(play))) + "}");
    });
    socket.On("tableResponse", [&](const std::string& argument) {
      auto envelope = JsonDocument::Parse(argument);
      Answer push(cipher.Decrypt(envelope.Root()["data"].AsString()));
      // Once set, the flag stays set: later pushes with other messages must not clear it before
      // the loop looks.
      started = started || push["responseMessage"].AsString() == "start_game";
    });
    socket.Connect("wss://127.0.0.1:" + std::to_string(port) +
                   "/socket.io/?EIO=4&transport=websocket");
    // A steady clock keeps the limit at 20 s even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!started && std::chrono::steady_clock::now() < deadline) {
      socket.Pump();
      std::this_thread::yield();
    }
    ASSERT_TRUE(started) << "no game began";
    // The balance after the spin but before the boot. The boot of 100 is in the pot when the
    // signal comes, so the next login shows this number only if the pot was given back.
    chips = spin.Field("chips");

    server.Signal(signal);
    auto status = server.Wait(30s);
    ASSERT_TRUE(status) << "the server did not stop";
    EXPECT_TRUE(Exited0(status)) << "wait status " << *status;
  }
  // Opened after the second run has ended, so it shows what was committed to the file and not what
  // a live server holds in memory.
  SqliteLedger ledger(data / "accounts.sqlite");
  EXPECT_EQ(std::to_string(ledger.Find("p")->chips), chips);
  auto totals = ledger.ChipTotals();
  EXPECT_EQ(totals.accountChips, totals.movedChips);
}

}  // namespace
}  // namespace kp::server::test
