#pragma once
// The PostgreSQL the tests may use: a connection string in ZELMORA_TEST_PG,
// or in the file ZELMORA_TEST_PG_FILE names (the ctest label "cluster"
// starts a private server and writes it there). Each test works in a schema
// of its own, so tests can run side by side on one server.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <pqxx/pqxx>
#include <random>
#include <string>

#include "server/server_config.h"

namespace zelmora::server_testing {

// What GTEST_SKIP says when no PostgreSQL is configured.
inline constexpr const char* kNoPostgres =
    "no PostgreSQL configured: set ZELMORA_TEST_PG to a connection string, or run "
    "`ctest -L cluster`, which starts one";

// The configured connection string, if any.
inline std::optional<std::string> TestPostgres() {
  if (const char* direct = std::getenv("ZELMORA_TEST_PG"); direct && *direct) return direct;
  const char* file = std::getenv("ZELMORA_TEST_PG_FILE");
  if (!file || !*file) return std::nullopt;
  std::ifstream in(file);
  std::string conninfo;
  if (!std::getline(in, conninfo) || conninfo.empty()) return std::nullopt;
  return conninfo;
}

// A fresh schema, dropped with everything in it when the object goes.
class PostgresSchema {
 public:
  explicit PostgresSchema(std::string base) : base_(std::move(base)) {
    std::random_device random;
    name_ = "test_" + std::to_string(::getpid()) + "_" + std::to_string(random() % 1000000);
    Run("CREATE SCHEMA " + name_);
  }
  ~PostgresSchema() {
    try {
      Run("DROP SCHEMA " + name_ + " CASCADE");
    } catch (...) {
    }
  }
  PostgresSchema(const PostgresSchema&) = delete;
  PostgresSchema& operator=(const PostgresSchema&) = delete;

  // Connects into the schema only, and names its connections after it.
  std::string conninfo() const {
    return base_ + " options='-csearch_path=" + name_ + "' application_name=" + name_;
  }
  const std::string& name() const { return name_; }
  // One statement inside the schema, on a connection of its own.
  void Run(const std::string& sql) const {
    pqxx::connection c(base_);
    pqxx::nontransaction t(c);
    t.exec("SET client_min_messages = warning");
    t.exec("SET search_path = " + name_ + ", public");
    t.exec(sql);
  }

 private:
  std::string base_;
  std::string name_;
};

// A test on either store: on PostgreSQL it gets a schema of its own, or is
// skipped when no server is configured.
class StoreParamTest : public ::testing::TestWithParam<server::StoreKind> {
 protected:
  void SetUp() override {
    if (GetParam() != server::StoreKind::Postgres) return;
    const auto conninfo = TestPostgres();
    if (!conninfo) GTEST_SKIP() << kNoPostgres;
    schema_ = std::make_unique<PostgresSchema>(*conninfo);
  }

  std::unique_ptr<PostgresSchema> schema_;
};

}  // namespace zelmora::server_testing

namespace zelmora::server {

// How a store parameter reads in test names and messages.
inline void PrintTo(StoreKind kind, std::ostream* out) {
  *out << (kind == StoreKind::Postgres ? "postgres" : "sqlite");
}

}  // namespace zelmora::server
