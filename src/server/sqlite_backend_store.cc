/*
 * Keeps accounts, identities, user data, revoked tickets and the coin ledger in one SQLite file. A
 * change goes through Write into a group commit: RunBatch applies the queued changes on the single
 * writer connection, in one transaction with a savepoint for each, and SyncLog then syncs the WAL.
 * Reads borrow a read-only connection from a pool, so they see the last commit and do not wait for
 * the writer. After construction, SQL errors are logged and come back as false or a failed read;
 * the constructor throws instead.
 */
#include "server/sqlite_backend_store.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "server/store_schema.h"
#include "services/backend/ledger_transaction.h"

namespace zelmora::server {

// One SQLite connection with its statements, each compiled once and reset
// for its next use. Used by one thread at a time.
class SqliteConnection {
 public:
  SqliteConnection(const std::string& path, int flags) : db_(path, flags) {
    // A lock held by another connection is waited for up to 5000 ms before the statement fails.
    db_.setBusyTimeout(5000);
  }
  SQLite::Database& db() { return db_; }
  // The statement for `sql` (a literal: its text is the key), its bindings
  // cleared.
  SQLite::Statement& Prepare(std::string_view sql) {
    // The key points at the caller's text, so that text must outlive the connection. Equal text
    // gives the same statement, so a result has to be read before its SQL is prepared again. If
    // compiling throws, the slot stays null and the next call tries once more.
    std::unique_ptr<SQLite::Statement>& statement = statements_[sql];
    if (!statement) {
      statement = std::make_unique<SQLite::Statement>(db_, std::string(sql));
    } else {
      statement->reset();
      statement->clearBindings();
    }
    return *statement;
  }
  // Resets every statement: one left stepping would hold its read open, and
  // a read held open sees no later commit.
  void ResetAll() {
    for (auto& entry : statements_) entry.second->reset();
  }

 private:
  SQLite::Database db_;
  // Declared after db_ so that the statements are destroyed before the connection they belong to.
  std::unordered_map<std::string_view, std::unique_ptr<SQLite::Statement>> statements_;
};

namespace {

// Writes one transaction holds at most; more wait for the next batch.
constexpr size_t kMaxBatch = 512;

using services::LedgerEntry;
using services::LogSeverity;

// The ledger's view of an open SQLite transaction. The store's mutex already
// serialises every change, so locking accounts only checks they exist.
class SqliteLedger : public services::LedgerTransaction {
 public:
  explicit SqliteLedger(SqliteConnection& db) : db_(db) {}

  bool LockAccounts(const std::vector<std::string>& player_ids) override {
    SQLite::Statement& q = db_.Prepare("SELECT 1 FROM accounts WHERE player_id = ?");
    for (const std::string& id : player_ids) {
      q.bind(1, id);
      if (!q.executeStep()) return false;
      // SQLite refuses to bind to a statement that is still stepping, so it is reset before the
      // next id.
      q.reset();
    }
    return true;
  }
  std::optional<std::string> StoredValue(const std::string& player_id,
                                         const std::string& key) override {
    SQLite::Statement& q =
        db_.Prepare("SELECT value FROM user_data WHERE player_id = ? AND key = ?");
    q.bind(1, player_id);
    q.bind(2, key);
    if (!q.executeStep()) return std::nullopt;
    return q.getColumn(0).getString();
  }
  // An entry counts as present when player, reason and reference match; amount and time are not
  // compared, so a repeat with another amount is still found.
  bool Contains(const LedgerEntry& entry) override {
    SQLite::Statement& q =
        db_.Prepare("SELECT 1 FROM ledger WHERE player_id = ? AND reason = ? AND reference = ?");
    q.bind(1, entry.player_id);
    q.bind(2, services::LedgerReasonName(entry.reason));
    q.bind(3, entry.reference);
    return q.executeStep();
  }
  void Append(const LedgerEntry& entry) override {
    SQLite::Statement& q = db_.Prepare(
        "INSERT INTO ledger (player_id, amount, reason, reference, time_ms) "
        "VALUES (?, ?, ?, ?, ?)");
    q.bind(1, entry.player_id);
    q.bind(2, entry.amount);
    q.bind(3, services::LedgerReasonName(entry.reason));
    q.bind(4, entry.reference);
    q.bind(5, entry.time_ms);
    // A broken constraint makes exec throw; Write catches that, and the savepoint undoes the whole
    // change this entry belongs to.
    q.exec();
  }
  void OpenStake(const services::OpenStake& stake) override {
    SQLite::Statement& q = db_.Prepare(
        "INSERT INTO open_stakes (match_ref, player_id, amount, node, time_ms) "
        "VALUES (?, ?, ?, ?, ?)");
    q.bind(1, stake.match);
    q.bind(2, stake.player_id);
    q.bind(3, stake.amount);
    q.bind(4, stake.node);
    q.bind(5, stake.time_ms);
    q.exec();
  }
  void CloseStake(const std::string& match, const std::string& player_id) override {
    SQLite::Statement& q =
        db_.Prepare("DELETE FROM open_stakes WHERE match_ref = ? AND player_id = ?");
    q.bind(1, match);
    q.bind(2, player_id);
    q.exec();
  }
  void SetValue(const std::string& player_id, const std::string& key, const std::string& value,
                int64_t time_ms) override {
    // A new key is stored as public, but an update leaves the public column alone, so the setting
    // already stored survives. WriteRows, which has a permission with each record, replaces it.
    SQLite::Statement& q = db_.Prepare(
        "INSERT INTO user_data (player_id, key, value, last_updated_ms, public) "
        "VALUES (?, ?, ?, ?, 1) ON CONFLICT (player_id, key) DO UPDATE SET "
        "value = excluded.value, last_updated_ms = excluded.last_updated_ms");
    q.bind(1, player_id);
    q.bind(2, key);
    q.bind(3, value);
    q.bind(4, time_ms);
    q.exec();
  }

 private:
  SqliteConnection& db_;
};

// The database holds every account: only its owner may read it. A new
// file is created 0600 (SQLite gives its WAL and shared-memory files the
// database's mode); an existing one that others may read is narrowed.
void KeepPrivate(const std::string& path, const services::LogSink& log) {
  // O_EXCL makes this succeed only when the file did not exist, so a new database has mode 0600
  // from its first moment. An existing file makes it fail and leads on to the loop.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
    struct stat info {};
    // 077 covers the group and other bits: mode 0644 leaves 044 and is narrowed, 0600 leaves 0 and
    // is skipped. A WAL or shared-memory file that is not there fails stat and is skipped too.
    if (::stat(file.c_str(), &info) != 0 || (info.st_mode & 077) == 0) continue;
    if (::chmod(file.c_str(), 0600) == 0)
      services::Log(log, LogSeverity::Warning,
                    fmt::format("storage: \"{}\" was readable by others (mode {:o}); now 0600",
                                file, info.st_mode & 0777));
  }
}

// Inserts or replaces the player's rows inside the open transaction.
void WriteRows(SqliteConnection& db, const std::string& player_id, const services::UserData& rows) {
  if (rows.empty()) return;
  SQLite::Statement& q = db.Prepare(
      "INSERT INTO user_data (player_id, key, value, last_updated_ms, public) "
      "VALUES (?, ?, ?, ?, ?) ON CONFLICT (player_id, key) DO UPDATE SET "
      "value = excluded.value, last_updated_ms = excluded.last_updated_ms, "
      "public = excluded.public");
  // One statement serves every key, so it is reset before the next round binds. A failure throws
  // and leaves the earlier rows to the savepoint to undo.
  for (const auto& [key, record] : rows) {
    q.bind(1, player_id);
    q.bind(2, key);
    q.bind(3, record.value);
    q.bind(4, record.last_updated_ms);
    q.bind(5, record.permission == services::UserDataPermission::Public ? 1 : 0);
    q.exec();
    q.reset();
  }
}

// Before SQLite's first use in the process: no global memory statistics
// (their one mutex serialises every allocation of every connection), and no
// per-connection mutex, since a connection here is only ever used by one
// thread at a time (the batch that runs, or the reader that took it).
void ConfigureSqliteOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
  });
}

}  // namespace

SqliteBackendStore::SqliteBackendStore(const std::string& path, services::LogSink log)
    : path_(path),
      log_(std::move(log)),
      commits_([this](const auto& items) { return RunBatch(items); }, kMaxBatch, 1,
               [this] { return SyncLog(); }) {
  ConfigureSqliteOnce();
  // Must come before the open below, where SQLite would create a missing file with whatever wider
  // permissions the umask allows.
  KeepPrivate(path, log_);
  try {
    writer_ =
        std::make_unique<SqliteConnection>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    SQLite::Database& db = writer_->db();
    // Reading the schema first makes a file that is not a database fail here.
    const int version = db.execAndGet("PRAGMA user_version").getInt();
    if (version > kSchemaVersion)
      throw std::runtime_error(
          fmt::format("schema version {} is newer than this server's {}", version, kSchemaVersion));
    // SQLite answers with the mode now in force instead of raising an error, so the answer has to
    // be checked.
    const std::string mode = db.execAndGet("PRAGMA journal_mode=WAL").getString();
    if (mode != "wal") throw std::runtime_error("the database refused WAL mode");
    // NORMAL: a commit writes the WAL without syncing it; SyncLog syncs it
    // before any write of the batch is acknowledged, outside the writer's
    // turn, so the next batch is applied meanwhile.
    db.exec("PRAGMA synchronous=NORMAL");
    db.exec("PRAGMA foreign_keys=ON");
    // SQLite creates the WAL with the database's mode, or finds it empty.
    wal_fd_ = ::open((path + "-wal").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (wal_fd_ < 0)
      throw std::runtime_error(fmt::format("cannot open its WAL: {}", std::strerror(errno)));
    // Entry v takes the schema from version v to v + 1: a file at 1 with a target of 3 runs
    // entries 1 and 2. The new user_version commits together with its step, so an interrupted
    // start resumes at the first step not done.
    for (int v = version; v < kSchemaVersion; ++v) {
      SQLite::Transaction migration(db);
      db.exec(kStoreMigrations[v]);
      db.exec(fmt::format("PRAGMA user_version={}", v + 1));
      migration.commit();
      services::Log(log_, LogSeverity::Info,
                    fmt::format("storage: schema migrated to version {}", v + 1));
    }
    // With synchronous=NORMAL the migrations were committed without a sync, so they are synced
    // here, before the store is used.
    if (::fdatasync(wal_fd_) != 0)
      throw std::runtime_error(fmt::format("cannot sync its WAL: {}", std::strerror(errno)));
  } catch (const std::exception& e) {
    // The destructor does not run when a constructor throws, so the descriptor is closed here.
    if (wal_fd_ >= 0) ::close(wal_fd_);
    throw std::runtime_error(fmt::format("cannot open the database \"{}\": {}", path, e.what()));
  }
}

SqliteBackendStore::~SqliteBackendStore() {
  if (wal_fd_ >= 0) ::close(wal_fd_);
}

int SqliteBackendStore::SchemaVersion() const {
  int version = -1;
  Read("reading the schema version",
       [&](SqliteConnection& db) { version = db.db().execAndGet("PRAGMA user_version").getInt(); });
  return version;
}

// Takes an idle connection or opens one, after the lock is released so that a slow open holds up
// no other reader. As one is opened only when none is idle, the pool grows no larger than the most
// reads that ran at once.
std::unique_ptr<SqliteConnection> SqliteBackendStore::TakeReader() const {
  {
    std::lock_guard lock(readers_mutex_);
    if (!idle_readers_.empty()) {
      std::unique_ptr<SqliteConnection> reader = std::move(idle_readers_.back());
      idle_readers_.pop_back();
      return reader;
    }
  }
  return std::make_unique<SqliteConnection>(path_, SQLite::OPEN_READONLY);
}

void SqliteBackendStore::ReturnReader(std::unique_ptr<SqliteConnection> reader) const {
  // Done while no other thread can take the connection. A snapshot left open would also keep
  // checkpoints from recycling the WAL.
  reader->ResetAll();
  std::lock_guard lock(readers_mutex_);
  idle_readers_.push_back(std::move(reader));
}

// Runs `work` on a borrowed connection and tells whether it finished without an exception. Callers
// turn that into `failed`, so a lookup that worked but found nothing has `failed` false and no
// value; the two cases must stay apart.
template <class F>
bool SqliteBackendStore::Read(const char* what, F&& work) const {
  std::unique_ptr<SqliteConnection> reader;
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
  return commits_.Run([&](SqliteConnection& db) {
    // The exception is caught inside the item, so a failing write gives false for itself and
    // RunBatch goes on with the others. A `work` that returns false is undone the same way,
    // without a log line.
    try {
      return static_cast<bool>(work(db));
    } catch (const std::exception& e) {
      services::Log(log_, LogSeverity::Error,
                    fmt::format("storage: {} failed: {}", what, e.what()));
      return false;
    }
  });
}

// Applies the batch in one transaction and sets ok for each item. The return value speaks for the
// batch as a whole: false means the commit did not go through, whatever an item's ok says.
bool SqliteBackendStore::RunBatch(const std::vector<GroupCommit<SqliteConnection>::Item*>& items) {
  // Only the batch that runs touches the writer connection.
  SqliteConnection& writer = *writer_;
  try {
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not halfway through, when a read has to become a write.
    writer.Prepare("BEGIN IMMEDIATE").exec();
    for (auto* item : items) {
      // The savepoint lets a refused write be undone alone: if the second of three returns false,
      // the first and third still commit. ROLLBACK TO leaves the savepoint open, so RELEASE
      // follows in both cases.
      writer.Prepare("SAVEPOINT write").exec();
      item->ok = item->apply(writer);
      if (!item->ok) writer.Prepare("ROLLBACK TO write").exec();
      writer.Prepare("RELEASE write").exec();
    }
    // Lookups that stop at their first row, as Contains does, are still stepping; they are ended
    // so that the commit closes the read as well.
    writer.ResetAll();
    writer.Prepare("COMMIT").exec();
    return true;
  } catch (const std::exception& e) {
    services::Log(log_, LogSeverity::Error,
                  fmt::format("storage: committing {} writes failed: {}", items.size(), e.what()));
    try {
      writer.ResetAll();
      // Some errors, a full disk for one, can make SQLite roll back by itself. Autocommit is then
      // on again, and a second ROLLBACK would be an error.
      if (!sqlite3_get_autocommit(writer.db().getHandle())) writer.db().exec("ROLLBACK");
    } catch (const std::exception&) {
      // Nothing more to undo: the transaction is gone.
    }
    return false;
  }
}

bool SqliteBackendStore::SyncLog() {
  // The WAL keeps its inode while the writer is open: a sync through any
  // descriptor of it covers every frame written before the sync began.
  if (::fdatasync(wal_fd_) == 0) return true;
  services::Log(
      log_, LogSeverity::Error,
      fmt::format("storage: syncing the log of \"{}\" failed: {}", path_, std::strerror(errno)));
  return false;
}

StoreRead<AccountRow> SqliteBackendStore::FindAccount(const std::string& player_id) const {
  StoreRead<AccountRow> read;
  read.failed = !Read("reading an account", [&](SqliteConnection& db) {
    SQLite::Statement& q =
        db.Prepare("SELECT display_name, created_ms FROM accounts WHERE player_id = ?");
    q.bind(1, player_id);
    if (q.executeStep())
      read.value = AccountRow{player_id, q.getColumn(0).getString(), q.getColumn(1).getInt64()};
  });
  return read;
}

bool SqliteBackendStore::InsertAccount(const AccountRow& account, IdentityKind kind,
                                       const std::string& external_id, int64_t starting_coins) {
  return Write("creating an account", [&](SqliteConnection& db) {
    // Both keys are looked up first, so a taken id or identity is an ordinary false and not a
    // constraint error in the log. No other write can slip in between, as the batch holds the
    // write lock.
    SQLite::Statement& exists = db.Prepare(
        "SELECT 1 FROM accounts WHERE player_id = ? UNION ALL "
        "SELECT 1 FROM identities WHERE kind = ? AND external_id = ?");
    exists.bind(1, account.player_id);
    exists.bind(2, IdentityKindName(kind));
    exists.bind(3, external_id);
    if (exists.executeStep()) return false;  // taken: nothing written
    SQLite::Statement& a =
        db.Prepare("INSERT INTO accounts (player_id, display_name, created_ms) VALUES (?, ?, ?)");
    a.bind(1, account.player_id);
    a.bind(2, account.display_name);
    a.bind(3, account.created_ms);
    a.exec();
    SQLite::Statement& i =
        db.Prepare("INSERT INTO identities (kind, external_id, player_id) VALUES (?, ?, ?)");
    i.bind(1, IdentityKindName(kind));
    i.bind(2, external_id);
    i.bind(3, account.player_id);
    i.exec();
    // The account row must be there by now, as LockAccounts looks for it. With 0 starting coins
    // there is no ledger entry; if the entry is not applied, false undoes the account and identity
    // too.
    SqliteLedger ledger(db);
    if (starting_coins != 0 &&
        services::ApplyLedgerEntries({services::StartingCoinsEntry(account, starting_coins)}, {},
                                     {}, ledger) != services::LedgerOutcome::Applied)
      return false;
    return true;
  });
}

bool SqliteBackendStore::SetDisplayName(const std::string& player_id, const std::string& name) {
  return Write("setting a display name", [&](SqliteConnection& db) {
    SQLite::Statement& q = db.Prepare("UPDATE accounts SET display_name = ? WHERE player_id = ?");
    q.bind(1, name);
    q.bind(2, player_id);
    // exec gives the number of rows changed, 0 for an unknown player. SQLite counts a matched row
    // even when the name stays the same, so setting it again is still true.
    return q.exec() == 1;
  });
}

StoreRead<std::string> SqliteBackendStore::FindIdentityOwner(IdentityKind kind,
                                                             const std::string& external_id) const {
  StoreRead<std::string> read;
  read.failed = !Read("reading an identity", [&](SqliteConnection& db) {
    SQLite::Statement& q =
        db.Prepare("SELECT player_id FROM identities WHERE kind = ? AND external_id = ?");
    q.bind(1, IdentityKindName(kind));
    q.bind(2, external_id);
    if (q.executeStep()) read.value = q.getColumn(0).getString();
  });
  return read;
}

StoreRead<std::string> SqliteBackendStore::FindIdentityOf(const std::string& player_id,
                                                          IdentityKind kind) const {
  StoreRead<std::string> read;
  read.failed = !Read("reading an account's identity", [&](SqliteConnection& db) {
    SQLite::Statement& q =
        db.Prepare("SELECT external_id FROM identities WHERE player_id = ? AND kind = ?");
    q.bind(1, player_id);
    q.bind(2, IdentityKindName(kind));
    if (q.executeStep()) read.value = q.getColumn(0).getString();
  });
  return read;
}

StoreRead<std::string> SqliteBackendStore::FindIdentitySecret(
    IdentityKind kind, const std::string& external_id) const {
  StoreRead<std::string> read;
  read.failed = !Read("reading an identity's secret", [&](SqliteConnection& db) {
    SQLite::Statement& q =
        db.Prepare("SELECT secret_hash FROM identities WHERE kind = ? AND external_id = ?");
    q.bind(1, IdentityKindName(kind));
    q.bind(2, external_id);
    if (q.executeStep()) read.value = q.getColumn(0).getString();
  });
  return read;
}

bool SqliteBackendStore::ClaimIdentitySecret(IdentityKind kind, const std::string& external_id,
                                             const std::string& secret_hash) {
  return Write("setting an identity's secret", [&](SqliteConnection& db) {
    // The condition on the stored secret is part of the UPDATE, so testing and setting are one
    // step. An unknown identity changes 0 rows and gives false.
    SQLite::Statement& q = db.Prepare(
        "UPDATE identities SET secret_hash = ? WHERE kind = ? AND external_id = ? "
        "AND secret_hash = ''");
    q.bind(1, secret_hash);
    q.bind(2, IdentityKindName(kind));
    q.bind(3, external_id);
    return q.exec() == 1;
  });
}

bool SqliteBackendStore::LinkIdentity(IdentityKind kind, const std::string& external_id,
                                      const std::string& player_id) {
  return Write("linking an identity", [&](SqliteConnection& db) {
    // Removes both the identity's present link and the player's present identity of this kind. If
    // A holds x and B holds y, linking x to B deletes both rows and adds x for B; A is left
    // without one.
    SQLite::Statement& drop = db.Prepare(
        "DELETE FROM identities WHERE (kind = ? AND external_id = ?) OR "
        "(kind = ? AND player_id = ?)");
    drop.bind(1, IdentityKindName(kind));
    drop.bind(2, external_id);
    drop.bind(3, IdentityKindName(kind));
    drop.bind(4, player_id);
    drop.exec();
    SQLite::Statement& add =
        db.Prepare("INSERT INTO identities (kind, external_id, player_id) VALUES (?, ?, ?)");
    add.bind(1, IdentityKindName(kind));
    add.bind(2, external_id);
    add.bind(3, player_id);
    add.exec();
    return true;
  });
}

StoreRead<services::UserData> SqliteBackendStore::ReadUserData(const std::string& player_id) const {
  StoreRead<services::UserData> read;
  read.failed = !Read("reading user data", [&](SqliteConnection& db) {
    SQLite::Statement& q = db.Prepare(
        "SELECT key, value, last_updated_ms, public FROM user_data "
        "WHERE player_id = ?");
    q.bind(1, player_id);
    // Filled apart and moved in at the end, so a failure halfway leaves no partial value. A player
    // without rows gets an empty map, not a missing value.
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
  read.failed = !Read("counting user data", [&](SqliteConnection& db) {
    SQLite::Statement& all = db.Prepare("SELECT COUNT(*) FROM user_data WHERE player_id = ?");
    all.bind(1, player_id);
    all.executeStep();
    size_t count = static_cast<size_t>(all.getColumn(0).getInt64());
    SQLite::Statement& one = db.Prepare("SELECT 1 FROM user_data WHERE player_id = ? AND key = ?");
    // Adds the keys that are not stored yet: with 10 stored and 5 rows of which 2 exist, the
    // result is 13. Nothing is written.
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
  return Write("writing user data", [&](SqliteConnection& db) {
    SqliteLedger ledger(db);
    // The balance goes to the ledger before WriteRows replaces the stored value, which the ledger
    // can read through StoredValue. If recording fails, none of the rows is written.
    if (auto balance = rows.find(services::kCoinBalanceKey);
        balance != rows.end() &&
        !services::RecordClientBalance(player_id, balance->second.value,
                                       balance->second.last_updated_ms, ledger))
      return false;
    WriteRows(db, player_id, rows);
    return true;
  });
}

bool SqliteBackendStore::RevokeTicket(const std::string& ticket_key, const std::string& player_id,
                                      int64_t expires_ms, int64_t now_ms) {
  return Write("revoking a ticket", [&](SqliteConnection& db) {
    // Each revocation also clears out expired tickets: with now at 1000, one expiring at 1000 goes
    // and one at 1001 stays.
    SQLite::Statement& expired = db.Prepare("DELETE FROM revoked_tickets WHERE expires_ms <= ?");
    expired.bind(1, now_ms);
    expired.exec();
    // Revoking a ticket twice keeps the first row and still counts as success.
    SQLite::Statement& q = db.Prepare(
        "INSERT INTO revoked_tickets (ticket_key, player_id, expires_ms) "
        "VALUES (?, ?, ?) ON CONFLICT (ticket_key) DO NOTHING");
    q.bind(1, ticket_key);
    q.bind(2, player_id);
    q.bind(3, expires_ms);
    q.exec();
    return true;
  });
}

StoreRead<bool> SqliteBackendStore::IsTicketRevoked(const std::string& ticket_key) const {
  StoreRead<bool> read;
  read.failed = !Read("reading revoked tickets", [&](SqliteConnection& db) {
    SQLite::Statement& q = db.Prepare("SELECT 1 FROM revoked_tickets WHERE ticket_key = ?");
    q.bind(1, ticket_key);
    // Only a successful read sets an answer, so the caller has to check `failed` before taking the
    // ticket as not revoked.
    read.value = q.executeStep();
  });
  return read;
}

StoreRead<services::LocalSocialUserRow> SqliteBackendStore::FindLocalSocialUser(
    const std::string& id) const {
  StoreRead<services::LocalSocialUserRow> read;
  read.failed = !Read("reading a local social user", [&](SqliteConnection& db) {
    SQLite::Statement& q =
        db.Prepare("SELECT account, name, permissions FROM local_social_users WHERE id = ?");
    q.bind(1, id);
    if (q.executeStep())
      read.value =
          services::LocalSocialUserRow{id, q.getColumn(0).getString(), q.getColumn(1).getString(),
                                       SplitPermissions(q.getColumn(2).getString())};
  });
  return read;
}

bool SqliteBackendStore::SaveLocalSocialUser(const services::LocalSocialUserRow& user) {
  return Write("saving a local social user", [&](SqliteConnection& db) {
    SQLite::Statement& q = db.Prepare(kSaveLocalSocialUserSql);
    q.bind(1, user.id);
    q.bind(2, user.account);
    q.bind(3, user.name);
    // Stored as one string, which FindLocalSocialUser takes apart with SplitPermissions, so the
    // two functions must agree on the format.
    q.bind(4, JoinPermissions(user.permissions));
    return q.exec() == 1;
  });
}

services::LedgerOutcome SqliteBackendStore::ApplyLedgerBatch(const services::LedgerBatch& batch) {
  // WriteRows would overwrite the balance with no ledger entry behind it, so a batch that carries
  // that key is refused before anything is queued.
  if (batch.rows.count(services::kCoinBalanceKey)) return services::LedgerOutcome::Failed;
  // Starts as Failed and is set inside the write, so an exception in the ledger reports Failed,
  // while a refusal keeps its own outcome for the caller.
  services::LedgerOutcome outcome = services::LedgerOutcome::Failed;
  const bool kept = Write("changing coins", [&](SqliteConnection& db) {
    SqliteLedger ledger(db);
    outcome = services::ApplyLedgerEntries(batch.entries, batch.counters, batch.stakes, ledger);
    // False undoes whatever the ledger had written for this batch, so rows and entries are kept
    // together or not at all.
    if (outcome != services::LedgerOutcome::Applied) return false;
    WriteRows(db, batch.player_id, batch.rows);
    return true;
  });
  // Applied but not committed: the storage failed.
  if (!kept && outcome == services::LedgerOutcome::Applied) return services::LedgerOutcome::Failed;
  return outcome;
}

StoreRead<std::vector<services::LedgerEntry>> SqliteBackendStore::ReadLedger(
    const std::string& player_id) const {
  StoreRead<std::vector<services::LedgerEntry>> read;
  read.failed = !Read("reading the ledger", [&](SqliteConnection& db) {
    SQLite::Statement& q = db.Prepare(
        "SELECT amount, reason, reference, time_ms FROM ledger "
        "WHERE player_id = ? ORDER BY time_ms, rowid");
    q.bind(1, player_id);
    std::vector<services::LedgerEntry> rows;
    while (q.executeStep()) {
      const std::string reason = q.getColumn(1).getString();
      const auto known = services::ParseLedgerReason(reason);
      // One unknown reason fails the whole read, so the caller does not get a history with a
      // silent gap.
      if (!known) throw std::runtime_error("unknown ledger reason \"" + reason + "\"");
      rows.push_back({player_id, q.getColumn(0).getInt64(), *known, q.getColumn(2).getString(),
                      q.getColumn(3).getInt64()});
    }
    read.value = std::move(rows);
  });
  return read;
}

StoreRead<std::vector<services::OpenStake>> SqliteBackendStore::ReadOpenStakes(
    const std::string& node, const std::string& match) const {
  StoreRead<std::vector<services::OpenStake>> read;
  read.failed = !Read("reading open stakes", [&](SqliteConnection& db) {
    // The query names each filter twice, once to see whether it applies and once to compare; the
    // numbers ?1 and ?2 let a single bind serve both places.
    SQLite::Statement& q = db.Prepare(
        "SELECT match_ref, player_id, amount, node, time_ms FROM open_stakes "
        "WHERE (?1 = '' OR node = ?1) AND (?2 = '' OR match_ref = ?2)");
    q.bind(1, node);
    q.bind(2, match);
    std::vector<services::OpenStake> rows;
    while (q.executeStep())
      rows.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(),
                      q.getColumn(2).getInt64(), q.getColumn(3).getString(),
                      q.getColumn(4).getInt64()});
    read.value = std::move(rows);
  });
  return read;
}

}  // namespace zelmora::server
