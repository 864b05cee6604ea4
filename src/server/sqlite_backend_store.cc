#include "server/sqlite_backend_store.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "server/store_schema.h"
#include "services/backend/ledger_transaction.h"

namespace zelmora::server {
namespace {

using services::LedgerEntry;
using services::LogSeverity;

// The ledger's view of an open SQLite transaction. The store's mutex already
// serialises every change, so locking accounts only checks they exist.
class SqliteLedger : public services::LedgerTransaction {
 public:
  explicit SqliteLedger(SQLite::Database& db) : db_(db) {}

  bool LockAccounts(const std::vector<std::string>& player_ids) override {
    SQLite::Statement q(db_, "SELECT 1 FROM accounts WHERE player_id = ?");
    for (const std::string& id : player_ids) {
      q.bind(1, id);
      if (!q.executeStep()) return false;
      q.reset();
    }
    return true;
  }
  std::optional<std::string> StoredBalance(const std::string& player_id) override {
    SQLite::Statement q(db_, "SELECT value FROM user_data WHERE player_id = ? AND key = ?");
    q.bind(1, player_id);
    q.bind(2, services::kCoinBalanceKey);
    if (!q.executeStep()) return std::nullopt;
    return q.getColumn(0).getString();
  }
  bool Contains(const LedgerEntry& entry) override {
    SQLite::Statement q(
        db_, "SELECT 1 FROM ledger WHERE player_id = ? AND reason = ? AND reference = ?");
    q.bind(1, entry.player_id);
    q.bind(2, services::LedgerReasonName(entry.reason));
    q.bind(3, entry.reference);
    return q.executeStep();
  }
  void Append(const LedgerEntry& entry) override {
    SQLite::Statement q(db_,
                        "INSERT INTO ledger (player_id, amount, reason, reference, time_ms) "
                        "VALUES (?, ?, ?, ?, ?)");
    q.bind(1, entry.player_id);
    q.bind(2, entry.amount);
    q.bind(3, services::LedgerReasonName(entry.reason));
    q.bind(4, entry.reference);
    q.bind(5, entry.time_ms);
    q.exec();
  }
  void SetBalance(const std::string& player_id, int64_t balance, int64_t time_ms) override {
    SQLite::Statement q(db_,
                        "INSERT INTO user_data (player_id, key, value, last_updated_ms, public) "
                        "VALUES (?, ?, ?, ?, 1) ON CONFLICT (player_id, key) DO UPDATE SET "
                        "value = excluded.value, last_updated_ms = excluded.last_updated_ms");
    q.bind(1, player_id);
    q.bind(2, services::kCoinBalanceKey);
    q.bind(3, std::to_string(balance));
    q.bind(4, time_ms);
    q.exec();
  }

 private:
  SQLite::Database& db_;
};

// The database holds every account: only its owner may read it. A new
// file is created 0600 (SQLite gives its WAL and shared-memory files the
// database's mode); an existing one that others may read is narrowed.
void KeepPrivate(const std::string& path, const services::LogSink& log) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || (info.st_mode & 077) == 0) continue;
    if (::chmod(file.c_str(), 0600) == 0)
      services::Log(log, LogSeverity::Warning,
                    fmt::format("storage: \"{}\" was readable by others (mode {:o}); now 0600",
                                file, info.st_mode & 0777));
  }
}

}  // namespace

SqliteBackendStore::SqliteBackendStore(const std::string& path, services::LogSink log)
    : path_(path), log_(std::move(log)) {
  KeepPrivate(path, log_);
  try {
    writer_ =
        std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    SQLite::Database& db = *writer_;
    db.setBusyTimeout(5000);
    // Reading the schema first makes a file that is not a database fail here.
    const int version = db.execAndGet("PRAGMA user_version").getInt();
    if (version > kSchemaVersion)
      throw std::runtime_error(
          fmt::format("schema version {} is newer than this server's {}", version, kSchemaVersion));
    const std::string mode = db.execAndGet("PRAGMA journal_mode=WAL").getString();
    if (mode != "wal") throw std::runtime_error("the database refused WAL mode");
    // FULL: the WAL is synced at every commit, so an acknowledged write is on disk.
    db.exec("PRAGMA synchronous=FULL");
    db.exec("PRAGMA foreign_keys=ON");
    for (int v = version; v < kSchemaVersion; ++v) {
      SQLite::Transaction migration(db);
      db.exec(kStoreMigrations[v]);
      db.exec(fmt::format("PRAGMA user_version={}", v + 1));
      migration.commit();
      services::Log(log_, LogSeverity::Info,
                    fmt::format("storage: schema migrated to version {}", v + 1));
    }
  } catch (const std::exception& e) {
    throw std::runtime_error(fmt::format("cannot open the database \"{}\": {}", path, e.what()));
  }
}

SqliteBackendStore::~SqliteBackendStore() = default;

int SqliteBackendStore::SchemaVersion() const {
  int version = -1;
  Read("reading the schema version",
       [&](SQLite::Database& db) { version = db.execAndGet("PRAGMA user_version").getInt(); });
  return version;
}

std::unique_ptr<SQLite::Database> SqliteBackendStore::TakeReader() const {
  {
    std::lock_guard lock(readers_mutex_);
    if (!idle_readers_.empty()) {
      std::unique_ptr<SQLite::Database> reader = std::move(idle_readers_.back());
      idle_readers_.pop_back();
      return reader;
    }
  }
  auto reader = std::make_unique<SQLite::Database>(path_, SQLite::OPEN_READONLY);
  reader->setBusyTimeout(5000);
  return reader;
}

void SqliteBackendStore::ReturnReader(std::unique_ptr<SQLite::Database> reader) const {
  std::lock_guard lock(readers_mutex_);
  idle_readers_.push_back(std::move(reader));
}

template <class F>
bool SqliteBackendStore::Read(const char* what, F&& work) const {
  std::unique_ptr<SQLite::Database> reader;
  try {
    reader = TakeReader();
    work(*reader);
  } catch (const std::exception& e) {
    services::Log(log_, LogSeverity::Error, fmt::format("storage: {} failed: {}", what, e.what()));
    // A connection that failed may be broken: the next read opens a fresh one.
    return false;
  }
  ReturnReader(std::move(reader));
  return true;
}

template <class F>
bool SqliteBackendStore::Write(const char* what, F&& work) {
  std::lock_guard lock(write_mutex_);
  try {
    work(*writer_);
    return true;
  } catch (const std::exception& e) {
    services::Log(log_, LogSeverity::Error, fmt::format("storage: {} failed: {}", what, e.what()));
    return false;
  }
}

StoreRead<AccountRow> SqliteBackendStore::FindAccount(const std::string& player_id) const {
  StoreRead<AccountRow> read;
  read.failed = !Read("reading an account", [&](SQLite::Database& db) {
    SQLite::Statement q(db, "SELECT display_name, created_ms FROM accounts WHERE player_id = ?");
    q.bind(1, player_id);
    if (q.executeStep())
      read.value = AccountRow{player_id, q.getColumn(0).getString(), q.getColumn(1).getInt64()};
  });
  return read;
}

bool SqliteBackendStore::InsertAccount(const AccountRow& account, IdentityKind kind,
                                       const std::string& external_id, int64_t starting_coins) {
  bool inserted = false;
  const bool ok = Write("creating an account", [&](SQLite::Database& db) {
    SQLite::Transaction t(db);
    SQLite::Statement exists(db,
                             "SELECT 1 FROM accounts WHERE player_id = ? UNION ALL "
                             "SELECT 1 FROM identities WHERE kind = ? AND external_id = ?");
    exists.bind(1, account.player_id);
    exists.bind(2, IdentityKindName(kind));
    exists.bind(3, external_id);
    if (exists.executeStep()) return;  // taken: nothing written
    SQLite::Statement a(
        db, "INSERT INTO accounts (player_id, display_name, created_ms) VALUES (?, ?, ?)");
    a.bind(1, account.player_id);
    a.bind(2, account.display_name);
    a.bind(3, account.created_ms);
    a.exec();
    SQLite::Statement i(db,
                        "INSERT INTO identities (kind, external_id, player_id) VALUES (?, ?, ?)");
    i.bind(1, IdentityKindName(kind));
    i.bind(2, external_id);
    i.bind(3, account.player_id);
    i.exec();
    SqliteLedger ledger(db);
    if (starting_coins != 0 &&
        services::ApplyLedgerEntries({services::StartingCoinsEntry(account, starting_coins)},
                                     ledger) != services::LedgerOutcome::Applied)
      return;
    t.commit();
    inserted = true;
  });
  return ok && inserted;
}

bool SqliteBackendStore::SetDisplayName(const std::string& player_id, const std::string& name) {
  int changed = 0;
  const bool ok = Write("setting a display name", [&](SQLite::Database& db) {
    SQLite::Statement q(db, "UPDATE accounts SET display_name = ? WHERE player_id = ?");
    q.bind(1, name);
    q.bind(2, player_id);
    changed = q.exec();
  });
  return ok && changed == 1;
}

StoreRead<std::string> SqliteBackendStore::FindIdentityOwner(IdentityKind kind,
                                                             const std::string& external_id) const {
  StoreRead<std::string> read;
  read.failed = !Read("reading an identity", [&](SQLite::Database& db) {
    SQLite::Statement q(db, "SELECT player_id FROM identities WHERE kind = ? AND external_id = ?");
    q.bind(1, IdentityKindName(kind));
    q.bind(2, external_id);
    if (q.executeStep()) read.value = q.getColumn(0).getString();
  });
  return read;
}

StoreRead<std::string> SqliteBackendStore::FindIdentityOf(const std::string& player_id,
                                                          IdentityKind kind) const {
  StoreRead<std::string> read;
  read.failed = !Read("reading an account's identity", [&](SQLite::Database& db) {
    SQLite::Statement q(db, "SELECT external_id FROM identities WHERE player_id = ? AND kind = ?");
    q.bind(1, player_id);
    q.bind(2, IdentityKindName(kind));
    if (q.executeStep()) read.value = q.getColumn(0).getString();
  });
  return read;
}

bool SqliteBackendStore::LinkIdentity(IdentityKind kind, const std::string& external_id,
                                      const std::string& player_id) {
  return Write("linking an identity", [&](SQLite::Database& db) {
    SQLite::Transaction t(db);
    SQLite::Statement drop(db,
                           "DELETE FROM identities WHERE (kind = ? AND external_id = ?) OR "
                           "(kind = ? AND player_id = ?)");
    drop.bind(1, IdentityKindName(kind));
    drop.bind(2, external_id);
    drop.bind(3, IdentityKindName(kind));
    drop.bind(4, player_id);
    drop.exec();
    SQLite::Statement add(db,
                          "INSERT INTO identities (kind, external_id, player_id) VALUES (?, ?, ?)");
    add.bind(1, IdentityKindName(kind));
    add.bind(2, external_id);
    add.bind(3, player_id);
    add.exec();
    t.commit();
  });
}

StoreRead<services::UserData> SqliteBackendStore::ReadUserData(const std::string& player_id) const {
  StoreRead<services::UserData> read;
  read.failed = !Read("reading user data", [&](SQLite::Database& db) {
    SQLite::Statement q(db,
                        "SELECT key, value, last_updated_ms, public FROM user_data "
                        "WHERE player_id = ?");
    q.bind(1, player_id);
    services::UserData data;
    while (q.executeStep())
      data[q.getColumn(0).getString()] =
          services::UserDataRecord{q.getColumn(1).getString(), q.getColumn(2).getInt64(),
                                   q.getColumn(3).getInt() ? services::UserDataPermission::Public
                                                           : services::UserDataPermission::Private};
    read.value = std::move(data);
  });
  return read;
}

StoreRead<size_t> SqliteBackendStore::CountKeysAfterWrite(const std::string& player_id,
                                                          const services::UserData& rows) const {
  StoreRead<size_t> read;
  read.failed = !Read("counting user data", [&](SQLite::Database& db) {
    SQLite::Statement all(db, "SELECT COUNT(*) FROM user_data WHERE player_id = ?");
    all.bind(1, player_id);
    all.executeStep();
    size_t count = static_cast<size_t>(all.getColumn(0).getInt64());
    SQLite::Statement one(db, "SELECT 1 FROM user_data WHERE player_id = ? AND key = ?");
    for (const auto& entry : rows) {
      one.bind(1, player_id);
      one.bind(2, entry.first);
      if (!one.executeStep()) ++count;
      one.reset();
    }
    read.value = count;
  });
  return read;
}

bool SqliteBackendStore::WriteUserData(const std::string& player_id,
                                       const services::UserData& rows) {
  bool written = false;
  const bool ok = Write("writing user data", [&](SQLite::Database& db) {
    SQLite::Transaction t(db);
    SqliteLedger ledger(db);
    if (auto balance = rows.find(services::kCoinBalanceKey);
        balance != rows.end() &&
        !services::RecordClientBalance(player_id, balance->second.value,
                                       balance->second.last_updated_ms, ledger))
      return;
    SQLite::Statement q(db,
                        "INSERT INTO user_data (player_id, key, value, last_updated_ms, public) "
                        "VALUES (?, ?, ?, ?, ?) ON CONFLICT (player_id, key) DO UPDATE SET "
                        "value = excluded.value, last_updated_ms = excluded.last_updated_ms, "
                        "public = excluded.public");
    for (const auto& [key, record] : rows) {
      q.bind(1, player_id);
      q.bind(2, key);
      q.bind(3, record.value);
      q.bind(4, record.last_updated_ms);
      q.bind(5, record.permission == services::UserDataPermission::Public ? 1 : 0);
      q.exec();
      q.reset();
    }
    t.commit();
    written = true;
  });
  return ok && written;
}

bool SqliteBackendStore::RevokeTicket(const std::string& ticket_key, const std::string& player_id,
                                      int64_t expires_ms, int64_t now_ms) {
  return Write("revoking a ticket", [&](SQLite::Database& db) {
    SQLite::Transaction t(db);
    SQLite::Statement expired(db, "DELETE FROM revoked_tickets WHERE expires_ms <= ?");
    expired.bind(1, now_ms);
    expired.exec();
    SQLite::Statement q(db,
                        "INSERT INTO revoked_tickets (ticket_key, player_id, expires_ms) "
                        "VALUES (?, ?, ?) ON CONFLICT (ticket_key) DO NOTHING");
    q.bind(1, ticket_key);
    q.bind(2, player_id);
    q.bind(3, expires_ms);
    q.exec();
    t.commit();
  });
}

StoreRead<bool> SqliteBackendStore::IsTicketRevoked(const std::string& ticket_key) const {
  StoreRead<bool> read;
  read.failed = !Read("reading revoked tickets", [&](SQLite::Database& db) {
    SQLite::Statement q(db, "SELECT 1 FROM revoked_tickets WHERE ticket_key = ?");
    q.bind(1, ticket_key);
    read.value = q.executeStep();
  });
  return read;
}

services::LedgerOutcome SqliteBackendStore::ApplyLedger(
    const std::vector<services::LedgerEntry>& entries) {
  services::LedgerOutcome outcome = services::LedgerOutcome::Failed;
  const bool ok = Write("changing coins", [&](SQLite::Database& db) {
    SQLite::Transaction t(db);
    SqliteLedger ledger(db);
    outcome = services::ApplyLedgerEntries(entries, ledger);
    if (outcome == services::LedgerOutcome::Applied) t.commit();
  });
  return ok ? outcome : services::LedgerOutcome::Failed;
}

StoreRead<std::vector<services::LedgerEntry>> SqliteBackendStore::ReadLedger(
    const std::string& player_id) const {
  StoreRead<std::vector<services::LedgerEntry>> read;
  read.failed = !Read("reading the ledger", [&](SQLite::Database& db) {
    SQLite::Statement q(db,
                        "SELECT amount, reason, reference, time_ms FROM ledger "
                        "WHERE player_id = ? ORDER BY time_ms, rowid");
    q.bind(1, player_id);
    std::vector<services::LedgerEntry> rows;
    while (q.executeStep()) {
      const std::string reason = q.getColumn(1).getString();
      const auto known = services::ParseLedgerReason(reason);
      if (!known) throw std::runtime_error("unknown ledger reason \"" + reason + "\"");
      rows.push_back({player_id, q.getColumn(0).getInt64(), *known, q.getColumn(2).getString(),
                      q.getColumn(3).getInt64()});
    }
    read.value = std::move(rows);
  });
  return read;
}

}  // namespace zelmora::server
