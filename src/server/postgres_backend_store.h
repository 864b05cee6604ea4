#pragma once
// BackendStore on PostgreSQL: the storage several server nodes share. The
// schema and its migrations are the SQLite store's (store_schema.h); the
// version lives in the table schema_version, and a node migrates under an
// advisory lock so nodes starting together do not race. Every statement is
// prepared once per connection; each connection commits synchronously
// (synchronous_commit=on), so a write that the client saw acknowledged is on
// the database server's disk whatever happens to the node. Writes are group
// committed: those that arrive while a batch commits share the next
// transaction, so many writes cost one flush of the database's log.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/group_commit.h"
#include "server/store_schema.h"
#include "services/backend/backend_store.h"
#include "services/service_log.h"

namespace pqxx {
class transaction_base;
}

namespace zelmora::server {

struct PostgresStoreOptions {
  // A libpq connection string ("host=... port=... dbname=...") or URI.
  std::string conninfo;
  // Connections held open at most; calls beyond it wait for one.
  int pool_size = 4;
};

class PostgresBackendStore : public services::BackendStore {
 public:
  static constexpr int kSchemaVersion = kStoreSchemaVersion;

  // Connects and migrates the schema. Throws std::runtime_error with a
  // readable reason when the database is unreachable, refuses the
  // migration, or has a newer schema; nothing is changed then.
  explicit PostgresBackendStore(PostgresStoreOptions options, services::LogSink log = {});
  ~PostgresBackendStore() override;

  services::StoreRead<services::AccountRow> FindAccount(
      const std::string& player_id) const override;
  bool InsertAccount(const services::AccountRow& account, services::IdentityKind kind,
                     const std::string& external_id, int64_t starting_coins = 0) override;
  bool SetDisplayName(const std::string& player_id, const std::string& name) override;
  services::StoreRead<std::string> FindIdentityOwner(services::IdentityKind kind,
                                                     const std::string& external_id) const override;
  services::StoreRead<std::string> FindIdentityOf(const std::string& player_id,
                                                  services::IdentityKind kind) const override;
  services::StoreRead<std::string> FindIdentitySecret(
      services::IdentityKind kind, const std::string& external_id) const override;
  bool ClaimIdentitySecret(services::IdentityKind kind, const std::string& external_id,
                           const std::string& secret_hash) override;
  bool LinkIdentity(services::IdentityKind kind, const std::string& external_id,
                    const std::string& player_id) override;
  services::StoreRead<services::UserData> ReadUserData(const std::string& player_id) const override;
  services::StoreRead<size_t> CountKeysAfterWrite(const std::string& player_id,
                                                  const services::UserData& rows) const override;
  bool WriteUserData(const std::string& player_id, const services::UserData& rows) override;
  bool RevokeTicket(const std::string& ticket_key, const std::string& player_id, int64_t expires_ms,
                    int64_t now_ms) override;
  services::StoreRead<bool> IsTicketRevoked(const std::string& ticket_key) const override;
  // One statement for both.
  TicketCheck CheckTicket(const std::string& player_id,
                          const std::string& ticket_key) const override;
  services::StoreRead<services::LocalSocialUserRow> FindLocalSocialUser(
      const std::string& id) const override;
  bool SaveLocalSocialUser(const services::LocalSocialUserRow& user) override;
  services::LedgerOutcome ApplyLedgerBatch(const services::LedgerBatch& batch) override;
  services::StoreRead<std::vector<services::OpenStake>> ReadOpenStakes(
      const std::string& node, const std::string& match) const override;
  services::StoreRead<std::vector<services::LedgerEntry>> ReadLedger(
      const std::string& player_id) const override;
  Commits CommitCounts() const override { return {commits_.batches(), commits_.writes()}; }

  // The stored schema version; -1 when the database cannot be read.
  int SchemaVersion() const;
  // "dbname@host:port", for the log (never the password).
  const std::string& Describe() const { return description_; }

 private:
  // One open connection with its statements prepared (defined in the source).
  struct PooledConnection;
  using Connection = std::unique_ptr<PooledConnection>;

  // A connection from the pool, opened (and its statements prepared) when
  // none is idle; waits while `pool_size` are in use.
  Connection Acquire() const;
  // Gives the connection back, or drops it when it broke.
  void Release(Connection connection) const;
  Connection Open() const;
  void Migrate();

  // Runs `work` on a pooled connection, turning a database exception into a
  // logged failure.
  template <class F>
  bool Guard(const char* what, F&& work) const;
  // Runs `work(t)` in the next batch, inside the batch's transaction (group
  // commit): `work` returns true to keep what it did, false to undo it; an
  // exception undoes it too and is logged. True once kept and durable.
  template <class F>
  bool Write(const char* what, F&& work);
  // Runs one batch of writes in one transaction on a pooled connection.
  bool RunBatch(const std::vector<GroupCommit<pqxx::transaction_base>::Item*>& items);

  PostgresStoreOptions options_;
  services::LogSink log_;
  std::string description_;
  mutable std::mutex mutex_;
  mutable std::condition_variable idle_changed_;
  mutable std::vector<Connection> idle_;
  mutable int open_ = 0;
  // Up to half the pool's connections commit batches at once; the rest
  // serve reads.
  GroupCommit<pqxx::transaction_base> commits_;
};

}  // namespace zelmora::server
