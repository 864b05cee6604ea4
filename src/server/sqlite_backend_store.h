#pragma once
// BackendStore on SQLite: the server's durable storage. Every statement binds
// its parameters; WAL mode with synchronous=FULL makes each committed write
// survive a crash of the process or the machine, so a write that the client
// saw acknowledged is never lost. The schema is versioned (PRAGMA
// user_version) and migrated forward on open.
//
// Thread-safe: writes go through one writer connection, in batches (group
// commit: the writes that arrive while one batch is being synced share the
// next commit, so many writes cost one sync and each is acknowledged only
// once durable); reads take a connection of their own from a pool (WAL lets
// them run beside the writer and each other), so a long read never waits
// for a write or another read.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/group_commit.h"
#include "server/store_schema.h"
#include "services/backend/backend_store.h"
#include "services/service_log.h"

namespace zelmora::server {

class SqliteConnection;

using services::AccountRow;
using services::IdentityKind;
using services::StoreRead;

class SqliteBackendStore : public services::BackendStore {
 public:
  // The schema version this build writes.
  static constexpr int kSchemaVersion = kStoreSchemaVersion;

  // Opens (creating when missing) the database at `path` and migrates it.
  // Throws std::runtime_error with a readable reason when the file cannot be
  // opened, is not a database, or has a newer schema; the file is left as it
  // was.
  explicit SqliteBackendStore(const std::string& path, services::LogSink log = {});
  ~SqliteBackendStore() override;

  StoreRead<AccountRow> FindAccount(const std::string& player_id) const override;
  bool InsertAccount(const AccountRow& account, IdentityKind kind, const std::string& external_id,
                     int64_t starting_coins = 0) override;
  bool SetDisplayName(const std::string& player_id, const std::string& name) override;
  StoreRead<std::string> FindIdentityOwner(IdentityKind kind,
                                           const std::string& external_id) const override;
  StoreRead<std::string> FindIdentityOf(const std::string& player_id,
                                        IdentityKind kind) const override;
  StoreRead<std::string> FindIdentitySecret(IdentityKind kind,
                                            const std::string& external_id) const override;
  bool ClaimIdentitySecret(IdentityKind kind, const std::string& external_id,
                           const std::string& secret_hash) override;
  bool LinkIdentity(IdentityKind kind, const std::string& external_id,
                    const std::string& player_id) override;
  StoreRead<services::UserData> ReadUserData(const std::string& player_id) const override;
  StoreRead<size_t> CountKeysAfterWrite(const std::string& player_id,
                                        const services::UserData& rows) const override;
  bool WriteUserData(const std::string& player_id, const services::UserData& rows) override;
  bool RevokeTicket(const std::string& ticket_key, const std::string& player_id, int64_t expires_ms,
                    int64_t now_ms) override;
  StoreRead<bool> IsTicketRevoked(const std::string& ticket_key) const override;
  StoreRead<services::LocalSocialUserRow> FindLocalSocialUser(const std::string& id) const override;
  bool SaveLocalSocialUser(const services::LocalSocialUserRow& user) override;
  services::LedgerOutcome ApplyLedgerBatch(const services::LedgerBatch& batch) override;
  StoreRead<std::vector<services::OpenStake>> ReadOpenStakes(
      const std::string& node, const std::string& match) const override;
  StoreRead<std::vector<services::LedgerEntry>> ReadLedger(
      const std::string& player_id) const override;
  Commits CommitCounts() const override { return {commits_.batches(), commits_.writes()}; }

  int SchemaVersion() const;

 private:
  // Runs `work(db)` on a reader connection, turning a database exception
  // into a logged failure.
  template <class F>
  bool Read(const char* what, F&& work) const;
  // Runs `work(db)` on the writer connection in the next batch, inside the
  // batch's transaction (so never a BEGIN of its own): `work` returns true
  // to keep what it did, false to undo it; an exception undoes it too and
  // is logged. True once kept and durable.
  template <class F>
  bool Write(const char* what, F&& work);
  // Syncs the WAL: every batch committed before is then durable.
  bool SyncLog();
  // Runs one batch of writes in one transaction, each in a savepoint.
  bool RunBatch(const std::vector<GroupCommit<SqliteConnection>::Item*>& items);
  // An idle reader connection, opened when none is idle.
  std::unique_ptr<SqliteConnection> TakeReader() const;
  void ReturnReader(std::unique_ptr<SqliteConnection> reader) const;

  std::string path_;
  services::LogSink log_;
  std::unique_ptr<SqliteConnection> writer_;
  GroupCommit<SqliteConnection> commits_;
  // The WAL, opened at start for syncing it.
  int wal_fd_ = -1;
  mutable std::mutex readers_mutex_;
  mutable std::vector<std::unique_ptr<SqliteConnection>> idle_readers_;
};

}  // namespace zelmora::server
