/*
 * Keeps accounts, identities, user data, the coin ledger, stakes and revoked tickets in PostgreSQL
 * through a pool of prepared connections. Reads go through Guard, which borrows a connection and
 * turns exceptions into a failed result. Most changes go through Write, which hands them to the
 * group commit; RunBatch then applies many of them in one transaction. Coin changes wrap that
 * transaction in a PostgresLedger, so the shared ledger rules and the rows they touch commit or
 * vanish together. The constructor opens a connection and migrates the schema before the store can
 * be used.
 */
#include "server/postgres_backend_store.h"

#include <fmt/format.h>

#include <pqxx/pqxx>
#include <stdexcept>
#include <utility>

#include "services/backend/ledger_transaction.h"

namespace zelmora::server {
namespace {

using services::LogSeverity;

// Writes one transaction holds at most; more wait for the next batch.
constexpr size_t kMaxBatch = 512;

// Any constant, the same on every node: the migration lock.
constexpr int64_t kMigrationLock = 0x7a656c6d6f7261;

// Prepared on every connection the pool opens.
constexpr std::pair<const char*, const char*> kStatements[] = {
    {"find_account", "SELECT display_name, created_ms FROM accounts WHERE player_id = $1"},
    {"insert_account",
     "INSERT INTO accounts (player_id, display_name, created_ms) VALUES ($1, $2, $3) "
     "ON CONFLICT DO NOTHING"},
    {"insert_identity",
     "INSERT INTO identities (kind, external_id, player_id) VALUES ($1, $2, $3) "
     "ON CONFLICT DO NOTHING"},
    {"set_display_name", "UPDATE accounts SET display_name = $1 WHERE player_id = $2"},
    {"identity_owner", "SELECT player_id FROM identities WHERE kind = $1 AND external_id = $2"},
    {"identity_of", "SELECT external_id FROM identities WHERE player_id = $1 AND kind = $2"},
    {"drop_identity",
     "DELETE FROM identities WHERE kind = $1 AND (external_id = $2 OR player_id = $3)"},
    {"add_identity", "INSERT INTO identities (kind, external_id, player_id) VALUES ($1, $2, $3)"},
    // The keys a player would hold once `$2` (an array of keys) is written:
    // one round trip however many keys the write holds.
    {"count_keys_after_write",
     "SELECT (SELECT COUNT(*) FROM user_data WHERE player_id = $1) + "
     "(SELECT COUNT(*) FROM unnest($2::text[]) AS k(key) WHERE NOT EXISTS "
     "(SELECT 1 FROM user_data u WHERE u.player_id = $1 AND u.key = k.key))"},
    {"read_user_data",
     "SELECT key, value, last_updated_ms, public FROM user_data WHERE player_id = $1"},
    {"write_user_data",
     "INSERT INTO user_data (player_id, key, value, last_updated_ms, public) "
     "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (player_id, key) DO UPDATE SET "
     "value = excluded.value, last_updated_ms = excluded.last_updated_ms, "
     "public = excluded.public"},
    {"lock_account", "SELECT 1 FROM accounts WHERE player_id = $1 FOR UPDATE"},
    {"read_value", "SELECT value FROM user_data WHERE player_id = $1 AND key = $2"},
    {"ledger_has", "SELECT 1 FROM ledger WHERE player_id = $1 AND reason = $2 AND reference = $3"},
    {"ledger_append",
     "INSERT INTO ledger (player_id, amount, reason, reference, time_ms) "
     "VALUES ($1, $2, $3, $4, $5)"},
    {"set_value",
     "INSERT INTO user_data (player_id, key, value, last_updated_ms, public) "
     "VALUES ($1, $2, $3, $4, 1) ON CONFLICT (player_id, key) DO UPDATE SET "
     "value = excluded.value, last_updated_ms = excluded.last_updated_ms"},
    {"open_stake",
     "INSERT INTO open_stakes (match_ref, player_id, amount, node, time_ms) "
     "VALUES ($1, $2, $3, $4, $5)"},
    {"close_stake", "DELETE FROM open_stakes WHERE match_ref = $1 AND player_id = $2"},
    {"read_open_stakes",
     "SELECT match_ref, player_id, amount, node, time_ms FROM open_stakes "
     "WHERE ($1 = '' OR node = $1) AND ($2 = '' OR match_ref = $2)"},
    {"drop_expired_revocations", "DELETE FROM revoked_tickets WHERE expires_ms <= $1"},
    {"revoke_ticket",
     "INSERT INTO revoked_tickets (ticket_key, player_id, expires_ms) VALUES ($1, $2, $3) "
     "ON CONFLICT (ticket_key) DO NOTHING"},
    {"is_revoked", "SELECT 1 FROM revoked_tickets WHERE ticket_key = $1"},
    // Always one row: the account's fields (null when there is none) and
    // whether the ticket is revoked.
    {"check_ticket",
     "SELECT a.display_name, a.created_ms, "
     "EXISTS (SELECT 1 FROM revoked_tickets WHERE ticket_key = $2) "
     "FROM (SELECT 1) AS one LEFT JOIN accounts a ON a.player_id = $1"},
    {"find_local_social_user",
     "SELECT account, name, permissions FROM local_social_users WHERE id = $1"},
    {"save_local_social_user", kSaveLocalSocialUserSql},
    {"identity_secret", "SELECT secret_hash FROM identities WHERE kind = $1 AND external_id = $2"},
    {"claim_identity_secret",
     "UPDATE identities SET secret_hash = $1 WHERE kind = $2 AND external_id = $3 "
     "AND secret_hash = ''"},
    {"read_ledger",
     "SELECT amount, reason, reference, time_ms FROM ledger WHERE player_id = $1 "
     "ORDER BY time_ms"},
};

// Inserts or replaces the player's rows inside the open transaction.
void WriteRows(pqxx::transaction_base& t, const std::string& player_id,
               const services::UserData& rows) {
  // One upsert per key; a row that exists gets its value, time and permission replaced. Keys not
  // in `rows` stay as they are.
  for (const auto& [key, record] : rows)
    t.exec_prepared("write_user_data", player_id, key, record.value, record.last_updated_ms,
                    record.permission == services::UserDataPermission::Public ? 1 : 0);
}

// The ledger's view of an open PostgreSQL transaction: the account rows are
// locked, so nodes changing one balance at once take turns.
class PostgresLedger : public services::LedgerTransaction {
 public:
  // Borrows the transaction and never commits it; whoever opened it decides whether the changes
  // stay.
  explicit PostgresLedger(pqxx::transaction_base& t) : t_(t) {}

  // The locks last until the surrounding transaction or its savepoint is undone, or the
  // transaction commits. Rows are locked in the order given, and the first unknown account stops
  // the loop with false.
  bool LockAccounts(const std::vector<std::string>& player_ids) override {
    for (const std::string& id : player_ids)
      if (t_.exec_prepared("lock_account", id).empty()) return false;
    return true;
  }
  // Nothing means that the player has no such key, which is different from a stored empty text.
  std::optional<std::string> StoredValue(const std::string& player_id,
                                         const std::string& key) override {
    const pqxx::result r = t_.exec_prepared("read_value", player_id, key);
    if (r.empty()) return std::nullopt;
    return r[0][0].as<std::string>();
  }
  // Player, reason and reference identify an entry; amount and time are not compared. The same
  // reference with another amount therefore counts as already present.
  bool Contains(const services::LedgerEntry& entry) override {
    return !t_.exec_prepared("ledger_has", entry.player_id,
                             services::LedgerReasonName(entry.reason), entry.reference)
                .empty();
  }
  // A plain insert without a conflict clause: if the database rejects the row, the exception
  // reaches Write, which undoes the whole change.
  void Append(const services::LedgerEntry& entry) override {
    t_.exec_prepared("ledger_append", entry.player_id, entry.amount,
                     services::LedgerReasonName(entry.reason), entry.reference, entry.time_ms);
  }
  void OpenStake(const services::OpenStake& stake) override {
    t_.exec_prepared("open_stake", stake.match, stake.player_id, stake.amount, stake.node,
                     stake.time_ms);
  }
  // Closing a stake that isn't there deletes nothing and is not reported.
  void CloseStake(const std::string& match, const std::string& player_id) override {
    t_.exec_prepared("close_stake", match, player_id);
  }
  // A key created here is stored as public. An existing key keeps its permission, because the
  // update part of the statement leaves that column out, unlike the one WriteRows uses.
  void SetValue(const std::string& player_id, const std::string& key, const std::string& value,
                int64_t time_ms) override {
    t_.exec_prepared("set_value", player_id, key, value, time_ms);
  }

 private:
  pqxx::transaction_base& t_;
};

// A text array in PostgreSQL's literal form: every element quoted, its
// quotes and backslashes escaped.
std::string TextArray(const services::UserData& rows) {
  // Keys a"b and c become {"a\"b","c"}, and an empty map becomes {}. The result is passed as a
  // parameter, so only the array syntax needs escaping here, not SQL.
  std::string array = "{";
  for (const auto& entry : rows) {
    // Longer than the opening brace means that an element has been written already.
    if (array.size() > 1) array += ',';
    array += '"';
    for (const char ch : entry.first) {
      if (ch == '"' || ch == '\\') array += '\\';
      array += ch;
    }
    array += '"';
  }
  return array + "}";
}

// An empty table counts as version 0, the state before the first migration. The table itself must
// exist.
int ReadVersion(pqxx::transaction_base& t) {
  const pqxx::result r = t.exec("SELECT version FROM schema_version");
  return r.empty() ? 0 : r[0][0].as<int>();
}

}  // namespace

// Connecting happens in the constructor, so an object of this type starts out connected or isn't
// created at all.
struct PostgresBackendStore::PooledConnection {
  explicit PooledConnection(const std::string& conninfo) : db(conninfo) {}
  pqxx::connection db;
};

// The last argument of `commits_` is half the pool but at least 1: a pool of 9 gives 4, a pool of
// 1 gives 1. It is computed before the body checks the pool size, so the lower bound also covers 0
// and negative values.
PostgresBackendStore::PostgresBackendStore(PostgresStoreOptions options, services::LogSink log)
    : options_(std::move(options)),
      log_(std::move(log)),
      commits_([this](const auto& items) { return RunBatch(items); }, kMaxBatch,
               static_cast<size_t>(std::max(1, options_.pool_size / 2))) {
  if (options_.pool_size < 1) throw std::runtime_error("the PostgreSQL pool needs a connection");
  // A bad connection string, an unreachable database and a failed migration all leave the
  // constructor as one kind of exception with the cause in its text.
  try {
    Connection first = Open();
    pqxx::connection& db = first->db;
    // Holds only name, host and port, so credentials in the connection string stay out of the log.
    // Host and port can be null, which fmt does not accept as text.
    description_ = fmt::format("{}@{}:{}", db.dbname(), db.hostname() ? db.hostname() : "local",
                               db.port() ? db.port() : "");
    Release(std::move(first));
    Migrate();
    services::Log(log_, LogSeverity::Info,
                  fmt::format("storage: PostgreSQL {}, up to {} connections", description_,
                              options_.pool_size));
  } catch (const std::exception& e) {
    throw std::runtime_error(fmt::format("cannot open the PostgreSQL database: {}", e.what()));
  }
}

PostgresBackendStore::~PostgresBackendStore() = default;

// Returns a connection that is fully set up, or throws. Callers get whichever connection is idle,
// so all of them need the same settings and statements.
PostgresBackendStore::Connection PostgresBackendStore::Open() const {
  auto c = std::make_unique<PooledConnection>(options_.conninfo);
  // Durable acknowledgements whatever the database server's default; no
  // notices on the log for what is expected.
  pqxx::nontransaction setup(c->db);
  // Run outside a transaction block, so the settings hold for the whole session and not just for
  // one transaction.
  setup.exec("SET synchronous_commit = on; SET client_min_messages = warning");
  setup.commit();
  // Prepared statements belong to one database session and can't be shared between connections.
  for (const auto& [name, sql] : kStatements) c->db.prepare(name, sql);
  return c;
}

// Prefers an idle connection, opens a new one while the count allows it, and otherwise blocks
// without a timeout until Release or a failed opening wakes it. A thread that already holds a
// connection should not call it again, since it could wait for itself.
PostgresBackendStore::Connection PostgresBackendStore::Acquire() const {
  {
    std::unique_lock lock(mutex_);
    idle_changed_.wait(lock, [&] { return !idle_.empty() || open_ < options_.pool_size; });
    if (!idle_.empty()) {
      // The connection returned last is handed out first.
      Connection c = std::move(idle_.back());
      idle_.pop_back();
      return c;
    }
    // The place is reserved before the lock is dropped, so other threads can count it while this
    // one is still connecting.
    ++open_;
  }
  try {
    return Open();
  } catch (...) {
    // The reserved place goes back and one waiter is woken to try in turn; without this each
    // failed attempt would shrink the pool for good.
    std::lock_guard lock(mutex_);
    --open_;
    idle_changed_.notify_one();
    throw;
  }
}

// Takes back a connection after success or failure. The caller's transaction object must be gone
// by then, because the next user starts its own on the same connection.
void PostgresBackendStore::Release(Connection connection) const {
  std::lock_guard lock(mutex_);
  if (connection && connection->db.is_open())
    idle_.push_back(std::move(connection));
  else
    --open_;  // broken: the next caller opens a fresh one
  // Either branch makes the condition in Acquire true for one waiter: an idle connection or a free
  // place.
  idle_changed_.notify_one();
}

// Raises the schema one version at a time, each step in its own transaction. From version 1 to 3
// the loop commits two steps, then a third pass finds nothing to do and ends. A failure in the
// second step keeps the first, and the next start continues from there.
void PostgresBackendStore::Migrate() {
  Connection c = Acquire();
  try {
    for (;;) {
      pqxx::work t(c->db);
      // One node migrates at a time; the others find the work done.
      t.exec(fmt::format("SELECT pg_advisory_xact_lock({})", kMigrationLock));
      t.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
      // Read only after the lock is held. A node that waited sees the version its predecessor
      // committed and does not repeat that step.
      const int version = ReadVersion(t);
      if (version > kSchemaVersion)
        throw std::runtime_error(fmt::format("schema version {} is newer than this server's {}",
                                             version, kSchemaVersion));
      if (version == kSchemaVersion) {
        t.commit();
        break;
      }
      // Entry `version` leads from that version to the next. PostgreSQL can roll back schema
      // changes, so the step and its new version number take effect together.
      t.exec(kStoreMigrations[version]);
      // Delete and insert leave exactly one row, whether the table was empty or not.
      t.exec("DELETE FROM schema_version");
      t.exec(fmt::format("INSERT INTO schema_version (version) VALUES ({})", version + 1));
      t.commit();
      services::Log(log_, LogSeverity::Info,
                    fmt::format("storage: schema migrated to version {}", version + 1));
    }
  } catch (...) {
    // The transaction has been rolled back by unwinding at this point, which also freed the
    // advisory lock.
    Release(std::move(c));
    throw;
  }
  Release(std::move(c));
}

// Returns -1 when the database can't be read, as opposed to 0 for a database without any
// migration.
int PostgresBackendStore::SchemaVersion() const {
  int version = -1;
  Guard("reading the schema version", [&](pqxx::connection& c) {
    pqxx::nontransaction t(c);
    version = ReadVersion(t);
  });
  return version;
}

// Queues `work` for a shared transaction and waits for the outcome. `work` signals failure by
// returning false or throwing, and must not commit. It can run twice, because RunBatch may start
// over, so it has to set captured results afresh and have no effects outside the transaction.
template <class F>
bool PostgresBackendStore::Write(const char* what, F&& work) {
  return commits_.Run([&](pqxx::transaction_base& t) {
    try {
      return static_cast<bool>(work(t));
    } catch (const std::exception& e) {
      // Stopped here, the exception counts as the failure of this one write and RunBatch can still
      // save the others. A write that fails in both passes is logged twice.
      services::Log(log_, LogSeverity::Error,
                    fmt::format("storage: {} failed: {}", what, e.what()));
      return false;
    }
  });
}

// Applies the items in order and commits them together. Suppose A, B and C are queued and B fails:
// the plain pass stops at B and is undone, then the isolated pass runs all three, rolls back B
// alone and commits A and C. The result says whether the batch was committed; each item's `ok`
// says whether its own write was kept.
bool PostgresBackendStore::RunBatch(
    const std::vector<GroupCommit<pqxx::transaction_base>::Item*>& items) {
  Connection c;
  try {
    c = Acquire();
    // First all writes in one plain transaction: one statement each, no
    // savepoints. When one fails, the batch starts over with each write in
    // a savepoint of its own, so the failure undoes only that write.
    for (bool isolated = false;; isolated = true) {
      try {
        pqxx::work t(c->db);
        bool all_kept = true;
        for (auto* item : items) {
          if (!isolated) {
            item->ok = item->apply(t);
            all_kept = all_kept && item->ok;
            // After a failed statement PostgreSQL rejects everything else in the transaction, so
            // going on would be pointless. Items not reached get their `ok` in the isolated pass.
            if (!all_kept) break;
            continue;
          }
          t.exec("SAVEPOINT write");
          item->ok = item->apply(t);
          // Rolling back to the savepoint also makes a transaction usable again that an error had
          // put into the aborted state.
          t.exec(item->ok ? "RELEASE SAVEPOINT write" : "ROLLBACK TO SAVEPOINT write");
        }
        // `continue` runs the loop's step, which switches to the isolated pass, and destroys `t`,
        // which rolls back.
        if (!all_kept) continue;  // the plain transaction ends undone
        // synchronous_commit=on: one flush of the database's log for the batch.
        t.commit();
        Release(std::move(c));
        return true;
      } catch (const pqxx::in_doubt_error&) {
        throw;  // the commit's outcome is unknown: never run it twice
      } catch (const pqxx::broken_connection&) {
        // The second pass would need the same connection, so a lost one ends the batch.
        throw;
      } catch (const std::exception&) {
        // An error in the plain pass, for instance from the commit, earns one isolated pass; an
        // error in that pass is final.
        if (isolated) throw;
      }
    }
  } catch (const std::exception& e) {
    services::Log(log_, LogSeverity::Error,
                  fmt::format("storage: committing {} writes failed: {}", items.size(), e.what()));
    // Empty when Acquire itself threw; then there is nothing to return to the pool.
    if (c) Release(std::move(c));
    // Covers the whole batch, even items whose `ok` was set before the commit failed.
    return false;
  }
}

// Runs `work` on a borrowed connection, outside the group commit. `work` opens its own transaction
// object and must let it end before returning, since the connection goes back to the pool right
// after. False means an exception was logged, not that a row was missing.
template <class F>
bool PostgresBackendStore::Guard(const char* what, F&& work) const {
  Connection c;
  try {
    c = Acquire();
    work(c->db);
    Release(std::move(c));
    return true;
  } catch (const std::exception& e) {
    services::Log(log_, LogSeverity::Error, fmt::format("storage: {} failed: {}", what, e.what()));
    if (c) Release(std::move(c));
    return false;
  }
}

// Three results are possible: `failed` when the database could not answer, no value when the
// account doesn't exist, and otherwise the row. Callers must check `failed` before treating a
// missing value as an unknown player. The other single-row reads follow the same pattern.
services::StoreRead<services::AccountRow> PostgresBackendStore::FindAccount(
    const std::string& player_id) const {
  services::StoreRead<services::AccountRow> read;
  read.failed = !Guard("reading an account", [&](pqxx::connection& c) {
    // One statement needs no transaction around it, which saves the extra round trips for begin
    // and commit.
    pqxx::nontransaction t(c);
    const pqxx::result r = t.exec_prepared("find_account", player_id);
    if (!r.empty())
      read.value =
          services::AccountRow{player_id, r[0][0].as<std::string>(), r[0][1].as<int64_t>()};
  });
  return read;
}

// Creates the account, its first identity and its starting coins, or none of them. The account row
// comes first because the ledger locks it before changing the balance.
bool PostgresBackendStore::InsertAccount(const services::AccountRow& account,
                                         services::IdentityKind kind,
                                         const std::string& external_id, int64_t starting_coins) {
  return Write("creating an account", [&](pqxx::transaction_base& t) {
    // A taken id or identity inserts nothing and is undone: no half
    // account, even when two nodes race.
    if (t.exec_prepared("insert_account", account.player_id, account.display_name,
                        account.created_ms)
            .affected_rows() != 1)
      return false;
    if (t.exec_prepared("insert_identity", IdentityKindName(kind), external_id, account.player_id)
            .affected_rows() != 1)
      return false;
    // Starting coins pass through the ledger like any other change, so the balance has an entry
    // that explains it. With 0 coins no entry is written.
    PostgresLedger ledger(t);
    return starting_coins == 0 ||
           services::ApplyLedgerEntries({services::StartingCoinsEntry(account, starting_coins)}, {},
                                        {}, ledger) == services::LedgerOutcome::Applied;
  });
}

bool PostgresBackendStore::SetDisplayName(const std::string& player_id, const std::string& name) {
  return Write("setting a display name", [&](pqxx::transaction_base& t) {
    // PostgreSQL counts matched rows, so setting the name a player already has succeeds, while an
    // unknown player gives false.
    return t.exec_prepared("set_display_name", name, player_id).affected_rows() == 1;
  });
}

services::StoreRead<std::string> PostgresBackendStore::FindIdentityOwner(
    services::IdentityKind kind, const std::string& external_id) const {
  services::StoreRead<std::string> read;
  read.failed = !Guard("reading an identity", [&](pqxx::connection& c) {
    pqxx::nontransaction t(c);
    const pqxx::result r = t.exec_prepared("identity_owner", IdentityKindName(kind), external_id);
    if (!r.empty()) read.value = r[0][0].as<std::string>();
  });
  return read;
}

services::StoreRead<std::string> PostgresBackendStore::FindIdentityOf(
    const std::string& player_id, services::IdentityKind kind) const {
  services::StoreRead<std::string> read;
  read.failed = !Guard("reading an account's identity", [&](pqxx::connection& c) {
    pqxx::nontransaction t(c);
    const pqxx::result r = t.exec_prepared("identity_of", player_id, IdentityKindName(kind));
    if (!r.empty()) read.value = r[0][0].as<std::string>();
  });
  return read;
}

services::StoreRead<std::string> PostgresBackendStore::FindIdentitySecret(
    services::IdentityKind kind, const std::string& external_id) const {
  services::StoreRead<std::string> read;
  read.failed = !Guard("reading an identity's secret", [&](pqxx::connection& c) {
    pqxx::nontransaction t(c);
    const pqxx::result r = t.exec_prepared("identity_secret", IdentityKindName(kind), external_id);
    if (!r.empty()) read.value = r[0][0].as<std::string>();
  });
  return read;
}

// The condition on the stored secret is part of the update itself, so there is no gap between
// checking and writing. The caller learns from the result whether its own secret was the one
// stored. False covers both a failed database call and an identity that didn't match.
bool PostgresBackendStore::ClaimIdentitySecret(services::IdentityKind kind,
                                               const std::string& external_id,
                                               const std::string& secret_hash) {
  size_t changed = 0;
  const bool ok = Guard("setting an identity's secret", [&](pqxx::connection& c) {
    pqxx::work t(c);
    changed =
        t.exec_prepared("claim_identity_secret", secret_hash, IdentityKindName(kind), external_id)
            .affected_rows();
    // Without this the transaction would be rolled back when `t` goes out of scope.
    t.commit();
  });
  return ok && changed == 1;
}

// Moves an identity to the player and replaces any other one of that kind the player had. If P1
// holds A and P2 holds B, linking B to P1 deletes both rows and adds B for P1, which leaves P2
// without an identity of that kind. Both statements share a transaction, so a failed insert brings
// the deleted rows back.
bool PostgresBackendStore::LinkIdentity(services::IdentityKind kind, const std::string& external_id,
                                        const std::string& player_id) {
  return Write("linking an identity", [&](pqxx::transaction_base& t) {
    t.exec_prepared("drop_identity", IdentityKindName(kind), external_id, player_id);
    t.exec_prepared("add_identity", IdentityKindName(kind), external_id, player_id);
    return true;
  });
}

// A player without stored data gives an empty map, not a missing value.
services::StoreRead<services::UserData> PostgresBackendStore::ReadUserData(
    const std::string& player_id) const {
  services::StoreRead<services::UserData> read;
  read.failed = !Guard("reading user data", [&](pqxx::connection& c) {
    pqxx::nontransaction t(c);
    services::UserData data;
    for (const auto& row : t.exec_prepared("read_user_data", player_id))
      data[row[0].as<std::string>()] =
          services::UserDataRecord{row[1].as<std::string>(), row[2].as<int64_t>(),
                                   row[3].as<int>() ? services::UserDataPermission::Public
                                                    : services::UserDataPermission::Private};
    // Assigned only after all rows were converted, so an error midway leaves no partial map
    // behind.
    read.value = std::move(data);
  });
  return read;
}

// Counts what the player would hold after a write, without writing. With a and b stored and b and
// c in `rows`, the answer is 2 + 1 = 3, because b would only be overwritten. Values in `rows` play
// no part.
services::StoreRead<size_t> PostgresBackendStore::CountKeysAfterWrite(
    const std::string& player_id, const services::UserData& rows) const {
  services::StoreRead<size_t> read;
  read.failed = !Guard("counting user data", [&](pqxx::connection& c) {
    pqxx::nontransaction t(c);
    read.value =
        t.exec_prepared1("count_keys_after_write", player_id, TextArray(rows))[0].as<size_t>();
  });
  return read;
}

// Writes all rows or none. A coin balance sent along is first put to the ledger, and if that
// refuses it, the other rows are dropped too.
bool PostgresBackendStore::WriteUserData(const std::string& player_id,
                                         const services::UserData& rows) {
  return Write("writing user data", [&](pqxx::transaction_base& t) {
    PostgresLedger ledger(t);
    // Has to come before WriteRows, which overwrites the stored balance the ledger can still read
    // at this point.
    if (auto balance = rows.find(services::kCoinBalanceKey);
        balance != rows.end() &&
        !services::RecordClientBalance(player_id, balance->second.value,
                                       balance->second.last_updated_ms, ledger))
      return false;
    WriteRows(t, player_id, rows);
    return true;
  });
}

// Each revocation also clears entries whose expiry is at or before `now_ms`, so the table doesn't
// need a separate cleanup. Revoking a ticket again keeps the first entry and still succeeds.
bool PostgresBackendStore::RevokeTicket(const std::string& ticket_key, const std::string& player_id,
                                        int64_t expires_ms, int64_t now_ms) {
  return Write("revoking a ticket", [&](pqxx::transaction_base& t) {
    t.exec_prepared("drop_expired_revocations", now_ms);
    t.exec_prepared("revoke_ticket", ticket_key, player_id, expires_ms);
    return true;
  });
}

services::StoreRead<bool> PostgresBackendStore::IsTicketRevoked(
    const std::string& ticket_key) const {
  services::StoreRead<bool> read;
  read.failed = !Guard("reading revoked tickets", [&](pqxx::connection& c) {
    pqxx::nontransaction t(c);
    read.value = !t.exec_prepared("is_revoked", ticket_key).empty();
  });
  return read;
}

// Answers two questions, whether the account exists and whether the ticket is revoked, in one
// round trip. Both results share one `failed` flag, so a database error can't pass for a ticket
// that is not revoked.
services::BackendStore::TicketCheck PostgresBackendStore::CheckTicket(
    const std::string& player_id, const std::string& ticket_key) const {
  TicketCheck check;
  const bool ok = Guard("checking a session ticket", [&](pqxx::connection& c) {
    pqxx::nontransaction t(c);
    // exec_prepared1 throws unless exactly one row comes back, which the statement guarantees even
    // for an unknown player.
    const pqxx::row r = t.exec_prepared1("check_ticket", player_id, ticket_key);
    // The left join leaves the account's columns null when the player doesn't exist.
    if (!r[0].is_null())
      check.account.value =
          services::AccountRow{player_id, r[0].as<std::string>(), r[1].as<int64_t>()};
    check.revoked.value = r[2].as<bool>();
  });
  check.account.failed = check.revoked.failed = !ok;
  // The account may have been filled in before a later column failed to convert; a failed check
  // must not carry it.
  if (!ok) check.account.value.reset();
  return check;
}

services::StoreRead<services::LocalSocialUserRow> PostgresBackendStore::FindLocalSocialUser(
    const std::string& id) const {
  services::StoreRead<services::LocalSocialUserRow> read;
  read.failed = !Guard("reading a local social user", [&](pqxx::connection& c) {
    pqxx::nontransaction t(c);
    const pqxx::result r = t.exec_prepared("find_local_social_user", id);
    if (!r.empty())
      read.value =
          services::LocalSocialUserRow{id, r[0][0].as<std::string>(), r[0][1].as<std::string>(),
                                       SplitPermissions(r[0][2].as<std::string>())};
  });
  return read;
}

// Permissions are joined into one text column here and split again by FindLocalSocialUser, so both
// helpers have to agree on the format.
bool PostgresBackendStore::SaveLocalSocialUser(const services::LocalSocialUserRow& user) {
  return Write("saving a local social user", [&](pqxx::transaction_base& t) {
    return t.exec_prepared("save_local_social_user", user.id, user.account, user.name,
                           JoinPermissions(user.permissions))
               .affected_rows() == 1;
  });
}

// Applies coin entries, counters and stakes together with the player's other rows, so a purchase
// can't take coins without storing what was bought.
services::LedgerOutcome PostgresBackendStore::ApplyLedgerBatch(const services::LedgerBatch& batch) {
  // The ledger sets the balance itself; a balance among the rows would be written afterwards and
  // replace the ledger's result.
  if (batch.rows.count(services::kCoinBalanceKey)) return services::LedgerOutcome::Failed;
  services::LedgerOutcome outcome = services::LedgerOutcome::Failed;
  const bool kept = Write("changing coins", [&](pqxx::transaction_base& t) {
    PostgresLedger ledger(t);
    // Captured outside so the ledger's reason for refusing survives the rollback. A second run of
    // this function simply overwrites it.
    outcome = services::ApplyLedgerEntries(batch.entries, batch.counters, batch.stakes, ledger);
    if (outcome != services::LedgerOutcome::Applied) return false;
    WriteRows(t, batch.player_id, batch.rows);
    return true;
  });
  // Applied but not committed: the storage failed.
  if (!kept && outcome == services::LedgerOutcome::Applied) return services::LedgerOutcome::Failed;
  return outcome;
}

// Both filters are applied by the database in one statement, and no matching stake gives an empty
// list, not a failure.
services::StoreRead<std::vector<services::OpenStake>> PostgresBackendStore::ReadOpenStakes(
    const std::string& node, const std::string& match) const {
  services::StoreRead<std::vector<services::OpenStake>> read;
  read.failed = !Guard("reading open stakes", [&](pqxx::connection& c) {
    pqxx::nontransaction t(c);
    std::vector<services::OpenStake> rows;
    for (const auto& row : t.exec_prepared("read_open_stakes", node, match))
      rows.push_back({row[0].as<std::string>(), row[1].as<std::string>(), row[2].as<int64_t>(),
                      row[3].as<std::string>(), row[4].as<int64_t>()});
    read.value = std::move(rows);
  });
  return read;
}

// Returns the player's entries ordered by time; entries with equal times have no fixed order among
// themselves.
services::StoreRead<std::vector<services::LedgerEntry>> PostgresBackendStore::ReadLedger(
    const std::string& player_id) const {
  services::StoreRead<std::vector<services::LedgerEntry>> read;
  read.failed = !Guard("reading the ledger", [&](pqxx::connection& c) {
    pqxx::nontransaction t(c);
    std::vector<services::LedgerEntry> rows;
    for (const auto& row : t.exec_prepared("read_ledger", player_id)) {
      const std::string reason = row[1].as<std::string>();
      const auto known = services::ParseLedgerReason(reason);
      // One unknown reason fails the whole read. Skipping the entry would give the caller a
      // history whose amounts no longer add up.
      if (!known) throw std::runtime_error("unknown ledger reason \"" + reason + "\"");
      rows.push_back({player_id, row[0].as<int64_t>(), *known, row[2].as<std::string>(),
                      row[3].as<int64_t>()});
    }
    read.value = std::move(rows);
  });
  return read;
}

}  // namespace zelmora::server
