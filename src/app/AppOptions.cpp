/*
 * Binds the program's command-line flags to the fields of one options object, then settles what
 * the flags leave open. The order matters: AddTo registers the bindings, the CLI11 parse writes
 * through them, ChooseMode derives the run mode, and ReadConfigFile fills connection settings that
 * are still empty. App::Run calls them in that order before it starts anything, because the choice
 * of window, bot and embedded server depends on the final values. A value given on the command
 * line wins over the one in the file.
 */
#include "app/AppOptions.h"

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include "backend/DeploymentSettings.h"

namespace kp {

namespace {

// An empty string counts as "not given", so passing an empty value on the command line still lets
// the file's value in.
void SetIfEmpty(std::string& value, const std::string& fallback) {
  if (value.empty()) value = fallback;
}

// CLI11 keeps references to these fields and writes them during the parse, so the options object
// must stay in place until parsing ends. A value that fails its check makes the parse throw, and
// App::Run exits before anything starts.
void AddAutoplayOptions(CLI::App& cli, AppOptions& o) {
  AutoplayOptions& a = o.autoplayOptions;
  cli.add_flag("--autoplay", o.autoplay,
               "Play games at a table with a bot at the local seat, then exit");
  cli.add_option("--table", a.table, "Kind of table to play at")
      ->check(CLI::IsMember({"limit", "nolimit", "variation_limit", "variation_nolimit",
                             "private", "OLC"}));
  cli.add_option("--language", a.language, "The language the bot picks on a first run")
      ->check(CLI::IsMember({"en", "hi"}));
  cli.add_option("--games", a.games, "Games to play with --autoplay")->check(CLI::PositiveNumber);
  // The "!" makes the second name store false in the same field.
  cli.add_flag("--analytics,!--no-analytics", a.analytics,
               "Keep analytics events as JSON lines in the data folder (on by default)");
  cli.add_flag("--fast", a.fastServer, "The embedded local server plays at the fast test pace");
  cli.add_flag("--sit-out", a.sitOut,
               "With --autoplay nobody plays the local seat: the run ends on the menu's "
               "booted-out notice");
  cli.add_option("--social-login", a.socialLoginName,
                 "The bot presses the social login and signs in on the provider's page with this "
                 "display name (no window: over HTTP, as a browser would)");
  cli.add_flag("--social-login-tamper-state", a.tamperSocialState,
               "With --social-login: the sign-in comes back with a forged state (for tests)");
  cli.add_option("--social-login-wait", a.socialLoginSeconds,
                 "Seconds a social login waits for the browser to come back (default 120)")
      ->check(CLI::Range(1.0, 3600.0));
  cli.add_option("--buy", a.buy, "With --autoplay: buy this store product once in the menu, before the table");
  cli.add_flag("--stop-after-receipt", a.stopAfterReceipt,
               "With --buy: end the program once the purchase is journalled (for tests)");
  // App::Start tests for a count above 0 before it looks at autoplay, so giving this option
  // selects the slots even when a bot plays.
  cli.add_option("--slots", o.slots,
                 "Go from the main menu to the slots; with --autoplay, play this many spins")
      ->check(CLI::Range(1, 50));
}

void AddServerOptions(CLI::App& cli, AppOptions& o) {
  AutoplayOptions& a = o.autoplayOptions;
  cli.add_option("--config", o.configFile,
                 "TOML file whose [deployment] table names the server, its key, IV and CA")
      ->check(CLI::ExistingFile);
  // A non-empty server, from here or from the file, keeps App::StartServerAside from starting the
  // embedded one.
  cli.add_option("--server", a.server,
                 "A game server (https://host:port) instead of the embedded local one");
  cli.add_option("--key,--cipher-key", a.cipherKey,
                 "The server's cipher key (32 characters; --config keeps it off the command line)");
  cli.add_option("--iv,--cipher-iv", a.cipherIv, "The server's cipher IV (16 characters)");
  cli.add_option("--ca,--ca-file", a.caFile, "CA certificate the server is signed by")
      ->check(CLI::ExistingFile);
}

void AddWindowOptions(CLI::App& cli, AppOptions& o) {
  cli.add_flag("--software", o.softwareRenderer,
               "Draw with SDL's software renderer even where a GPU is present");
  cli.add_option("--screenshot-when-dealt", o.screenshotWhenDealt,
                 "Save the window as a PNG once the local seat has its cards, and say so");
  cli.add_option("--screenshot-scenes", o.sceneScreenshots,
                 "Save the window as FOLDER/NAME.png two seconds after each scene loads")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--screenshot-slots", o.screenshotSlots,
                 "With --slots and --autoplay: save the window as a PNG after the first spin");
  cli.add_option("--screenshot-store", o.screenshotStore,
                 "Open the store's package list once it has its prices, and save the window as a PNG");
  cli.add_flag("--print-turns", o.printTurns,
               "At each turn of the local player, print where the Pack button is in the window");
  cli.add_option("--screenshot-menu", o.screenshotMenu,
                 "Save the window as a PNG once the main menu shows its tables, and say so");
  cli.add_flag("--print-menu", o.printMenu,
               "Print each scene as it loads and where each kind's first open slot is in the window");
}

}  // namespace

void AppOptions::AddTo(CLI::App& cli) {
  cli.add_flag("--headless", headless,
               "Run without a window (chosen by itself when there is no display); a bot plays");
  cli.add_option("--frames", frames, "Run this many frames, then exit")->check(CLI::PositiveNumber);
  cli.add_option("--data-dir", dataFolder,
                 "Folder for the settings and caches (default: the user's data folder)");
  AddAutoplayOptions(cli, *this);
  AddServerOptions(cli, *this);
  AddWindowOptions(cli, *this);
}

// Headless must imply autoplay: App::StartSession, the path for a human player, uses the window
// without testing for it. With no flags and no display, both fields become true; with a display
// and only --autoplay, the bot plays in a window.
void AppOptions::ChooseMode(bool displayPresent) {
  if (!headless && !displayPresent) {
    spdlog::info("no display: running headless, with a bot at the local seat");
    headless = true;
  }
  if (headless) autoplay = true;
}

void AppOptions::ReadConfigFile() {
  if (configFile.empty()) return;
  AutoplayOptions& a = autoplayOptions;
  DeploymentSettings& file = a.deployment;
  file.ReadTomlFile(configFile);
  if (a.server.empty() && !file.serverBaseAddress.empty())
    a.server = file.serverBaseAddress + ":" + file.port;
  // Each field is decided by itself, so a key from the command line can be combined with the
  // file's IV and CA.
  SetIfEmpty(a.cipherKey, file.cipherKey);
  SetIfEmpty(a.cipherIv, file.cipherIv);
  SetIfEmpty(a.caFile, file.caFile);
}

}  // namespace kp
