#pragma once
// BackendStore on SQLite: the server's durable storage. Every statement binds
// its parameters; WAL mode with synchronous=FULL makes each committed write
// survive a crash of the process or the machine, so a write that the client
// saw acknowledged is never lost. The schema is versioned (PRAGMA
// user_version) and migrated forward on open.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/store_schema.h"
#include "services/backend/backend_store.h"
#include "services/service_log.h"

namespace SQLite {
class Database;
}

namespace zelmora::server {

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
  bool LinkIdentity(IdentityKind kind, const std::string& external_id,
                    const std::string& player_id) override;
  StoreRead<services::UserData> ReadUserData(const std::string& player_id) const override;
  StoreRead<size_t> CountKeysAfterWrite(const std::string& player_id,
                                        const services::UserData& rows) const override;
  bool WriteUserData(const std::string& player_id, const services::UserData& rows) override;
  services::LedgerOutcome ApplyLedger(const std::vector<services::LedgerEntry>& entries) override;
  StoreRead<std::vector<services::LedgerEntry>> ReadLedger(
      const std::string& player_id) const override;

  int SchemaVersion() const;

 private:
  // Runs `work`, turning a database exception into a logged failure.
  template <class F>
  bool Guard(const char* what, F&& work) const;

  services::LogSink log_;
  mutable std::mutex mutex_;
  std::unique_ptr<SQLite::Database> db_;
};

}  // namespace zelmora::server
