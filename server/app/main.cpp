// kesmarilo-server --data DIR [--config FILE] [--<setting> VALUE ...]
// Runs the local game server until SIGINT or SIGTERM. Settings come from the TOML file first,
// then from the command line; `--help` lists every one.

#include <CLI/CLI.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <csignal>
#include <cstdio>
#include <iostream>

#include "server/bootstrap/GameServer.h"
#include "server/bootstrap/RateLimitedSink.h"

namespace {

kp::server::ServerConfig ReadConfig(int argc, char** argv, std::string& data) {
  kp::server::ServerConfig config;
  // The file is read first so that options given on the command line win over it.
  std::string configFile;
  {
    CLI::App pre;
    pre.allow_extras();
    pre.set_help_flag();
    pre.add_option("--config", configFile);
    pre.parse(argc, argv);
  }
  if (!configFile.empty()) config.LoadToml(configFile);

  CLI::App app{"The local Teen Patti game server: REST, pictures and the table socket over HTTPS"};
  app.add_option("--data", data, "data folder (made on first run)")->required();
  app.add_option("--config", configFile, "TOML file of settings (keys as below, with _ for -)");
  config.AddOptions(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    std::exit(app.exit(e));
  }
  return config;
}

}  // namespace

int main(int argc, char** argv) {
  // Logs go to stderr; stdout carries only the "port N" line that scripts and tests wait for.
  spdlog::set_default_logger(spdlog::stderr_color_mt("server"));
  std::signal(SIGPIPE, SIG_IGN);
  std::string data;
  kp::server::ServerConfig config;
  try {
    config = ReadConfig(argc, argv, data);
    config.Validate();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kesmarilo-server: %s\n", e.what());
    return 2;
  }
  auto limited = std::make_shared<kp::server::RateLimitedSink>(
      std::make_shared<spdlog::sinks::stderr_color_sink_mt>(), config.maxLogLines);
  auto logger = std::make_shared<spdlog::logger>("server", limited);
  logger->set_level(spdlog::level::from_str(config.logLevel));
  spdlog::drop("server");
  spdlog::set_default_logger(logger);

  // Signals are taken by sigwait below, so every thread the server starts must block them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    kp::server::GameServer server(config, data);
    server.Start();
    std::printf("port %u\n", static_cast<unsigned>(server.Port()));
    std::fflush(stdout);
    int signal = 0;
    sigwait(&signals, &signal);
    spdlog::info("signal {}: stopping", signal);
    server.Stop();
  } catch (const std::exception& e) {
    spdlog::error("{}", e.what());
    return 1;
  }
  return 0;
}
