// zelmora-server: the room service and the game backend over the network.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "server/server.h"
#include "server/server_log.h"

int main(int argc, char** argv) {
  namespace server = zelmora::server;
  CLI::App app{"Zelmora game server: room service (WebSocket) and backend (HTTP/JSON)"};
  std::string listen;
  std::optional<std::string> db;
  std::string config_file;
  std::optional<int> threads;
  std::optional<std::string> log_level;
  app.add_option("--listen", listen, "HOST:PORT to listen on (default 127.0.0.1:7350)");
  app.add_option("--db", db, "SQLite database file (created when missing)");
  app.add_option("--config", config_file, "JSON configuration file")->check(CLI::ExistingFile);
  app.add_option("--threads", threads, "network threads")->check(CLI::Range(1, 256));
  app.add_option("--log-level", log_level, "info, warning or error")
      ->check(CLI::IsMember({"info", "warning", "error"}));
  CLI11_PARSE(app, argc, argv);

  try {
    server::ServerConfig config = server::DefaultServerConfig();
    // The file first, then the command line, which wins.
    if (!config_file.empty()) server::ApplyConfigFile(config_file, config);
    if (!listen.empty()) server::ParseListen(listen, config);
    if (db) config.db_path = *db;
    if (threads) config.threads = *threads;
    if (log_level) config.log_level = *log_level;

    server::Server instance(config, server::MakeServerLogSink(config.log_level));
    instance.StopOnSignals();
    instance.Start();
    instance.Wait();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelmora-server: %s\n", e.what());
    return 1;
  }
}
