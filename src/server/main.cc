// zelmora-server: the room service and the game backend over the network.

#include <malloc.h>
#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "server/server.h"
#include "server/server_log.h"

namespace {

// One descriptor per connection: take the hard limit (and more where the
// process may raise it) so the connection limit, not the descriptor limit,
// decides.
void RaiseFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = std::max<rlim_t>(limit.rlim_max, 1 << 17);
  rlimit raised{wanted, wanted};
  if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int main(int argc, char** argv) {
  namespace server = zelmora::server;
  CLI::App app{"Zelmora game server: room service (WebSocket) and backend (HTTP/JSON)"};
  std::string listen;
  std::optional<std::string> db;
  std::optional<std::string> store;
  std::optional<std::string> pg;
  std::string config_file;
  std::optional<int> threads;
  std::optional<std::string> log_level;
  bool local_social = false;
  bool local_rewards = false;
  std::optional<std::string> web_root;
  bool cluster = false;
  std::optional<std::string> redis;
  std::optional<std::string> node_id;
  std::optional<std::string> match_journal;
  app.add_option("--listen", listen, "HOST:PORT to listen on (default 127.0.0.1:7350)");
  app.add_option("--db", db, "SQLite database file (created when missing)");
  app.add_option("--store", store, "sqlite (default) or postgres")
      ->check(CLI::IsMember({"sqlite", "postgres"}));
  app.add_option("--pg", pg, "PostgreSQL connection string (with --store postgres)");
  app.add_option("--config", config_file, "JSON configuration file")->check(CLI::ExistingFile);
  app.add_option("--threads", threads, "network threads")->check(CLI::Range(1, 256));
  app.add_option("--log-level", log_level, "info, warning or error")
      ->check(CLI::IsMember({"info", "warning", "error"}));
  app.add_flag("--local-social", local_social,
               "serve the local social network (it logs anyone in under any account name)");
  app.add_flag("--local-rewards", local_rewards,
               "play the local ad network and test store (they prove any video or purchase)");
  app.add_option("--web-root", web_root,
                 "Serve the web client from this folder (make web: build/web/site)")
      ->check(CLI::ExistingDirectory);
  app.add_flag("--cluster", cluster,
               "run as a node of a cluster: rooms listed in Redis, accounts in PostgreSQL");
  app.add_option("--redis", redis, "Redis HOST:PORT (with --cluster)");
  app.add_option("--node-id", node_id, "this node's name in the cluster (default: --listen)");
  app.add_option("--match-journal", match_journal,
                 "Write every refereed match to this folder (JSON Lines, one file a day)");
  CLI11_PARSE(app, argc, argv);
  RaiseFileLimit();
  // Large buffers (a picture being rendered, a long queue) are mapped on
  // their own and go back to the system when freed, instead of the
  // allocator raising its threshold and keeping them.
  ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);

  try {
    server::ServerConfig config = server::DefaultServerConfig();
    // The file first, then the command line, which wins.
    if (!config_file.empty()) server::ApplyConfigFile(config_file, config);
    if (!listen.empty()) server::ParseListen(listen, config);
    if (db) config.db_path = *db;
    if (store) config.store = server::ParseStoreKind(*store);
    if (pg) config.pg_conninfo = *pg;
    if (threads) config.threads = *threads;
    if (log_level) config.log_level = *log_level;
    if (local_social) config.local_social = true;
    if (local_rewards) config.local_rewards = true;
    if (web_root) config.web_root = *web_root;
    if (cluster) config.cluster = true;
    if (redis) config.redis = *redis;
    if (node_id) config.node_id = *node_id;
    if (match_journal) config.match_journal = *match_journal;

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
