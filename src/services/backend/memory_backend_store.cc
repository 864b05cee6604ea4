/*
 * Keeps accounts, identities, user data, ledger rows, stakes, revoked tickets and local social
 * users in maps, and answers the store's reads and writes from them. The public methods take the
 * mutex for their whole run and none calls another, so one call is one atomic step. Coin changes
 * are collected in a PendingLedger, judged by the shared ledger rules and copied into the maps by
 * Commit; dropping the object without Commit is the rollback. With `failing_` set, reads report a
 * failure and writes are refused.
 */
#include "services/backend/memory_backend_store.h"

#include <iterator>

#include "services/backend/ledger_transaction.h"

namespace zelmora::services {
namespace {

// Wraps a read that worked. An empty value here means there is no such row, which callers must
// tell apart from {true, nullopt}, a failed read.
template <class T>
StoreRead<T> Found(std::optional<T> value) {
  return StoreRead<T>{false, std::move(value)};
}

// Collects a change and applies it to the maps only on Commit.
class PendingLedger : public LedgerTransaction {
 public:
  // Holds references to the store's maps, not copies, so the object may only be used while the
  // store's mutex is held.
  PendingLedger(const std::map<std::string, AccountRow>& accounts,
                std::map<std::string, UserData>& user_data,
                std::map<std::string, std::vector<LedgerEntry>>& ledger,
                std::map<std::pair<std::string, std::string>, services::OpenStake>& open_stakes)
      : accounts_(accounts), user_data_(user_data), ledger_(ledger), open_stakes_(open_stakes) {}

  // Nothing is locked here, since the store's mutex already keeps other changes out; what remains
  // is the check that the accounts exist.
  bool LockAccounts(const std::vector<std::string>& player_ids) override {
    for (const std::string& id : player_ids)
      if (!accounts_.count(id)) return false;
    return true;
  }
  std::optional<std::string> StoredValue(const std::string& player_id,
                                         const std::string& key) override {
    // Pending values come first, so changes in one batch build on each other: a counter at 5 that
    // moves by 2 and then 3 ends at 10, not 8.
    if (auto it = values_.find({player_id, key}); it != values_.end()) return it->second.first;
    auto data = user_data_.find(player_id);
    if (data == user_data_.end()) return std::nullopt;
    auto row = data->second.find(key);
    if (row == data->second.end()) return std::nullopt;
    return row->second.value;
  }
  bool Contains(const LedgerEntry& entry) override {
    // Amount and time are not compared, so the same reason and reference with another amount still
    // counts as applied before.
    auto same = [&](const LedgerEntry& e) {
      return e.player_id == entry.player_id && e.reason == entry.reason &&
             e.reference == entry.reference;
    };
    // Rows of the open batch are searched too, so a repeat within one batch is found before
    // anything is committed.
    for (const LedgerEntry& e : rows_)
      if (same(e)) return true;
    auto it = ledger_.find(entry.player_id);
    if (it == ledger_.end()) return false;
    for (const LedgerEntry& e : it->second)
      if (same(e)) return true;
    return false;
  }
  void Append(const LedgerEntry& entry) override { rows_.push_back(entry); }
  void SetValue(const std::string& player_id, const std::string& key, const std::string& value,
                int64_t time_ms) override {
    values_[{player_id, key}] = {value, time_ms};
  }

  // The type needs its namespace here because the method of the same name hides it inside the
  // class.
  void OpenStake(const services::OpenStake& stake) override {
    stakes_.emplace_back(std::pair(stake.match, stake.player_id), stake);
  }
  void CloseStake(const std::string& match, const std::string& player_id) override {
    // An empty stake marks a close. Opens and closes share one list because their order decides
    // the result.
    stakes_.emplace_back(std::pair(match, player_id), std::nullopt);
  }

  // Call this once, after the rules accepted the change: a second call would append the same
  // ledger rows again.
  void Commit() {
    for (const LedgerEntry& e : rows_) ledger_[e.player_id].push_back(e);
    // Replayed in the order recorded, so the last action on a match and account wins. Closing a
    // stake that is not there does nothing.
    for (const auto& [where, stake] : stakes_) {
      if (stake)
        open_stakes_[where] = *stake;
      else
        open_stakes_.erase(where);
    }
    for (const auto& [where, change] : values_) {
      UserData& data = user_data_[where.first];
      // Looked up before the assignment below, which creates a missing row. An existing row keeps
      // its permission, so a coin or counter change does not alter who may read it.
      auto row = data.find(where.second);
      const UserDataPermission permission =
          row == data.end() ? UserDataPermission::Public : row->second.permission;
      data[where.second] = {change.first, change.second, permission};
    }
  }

 private:
  const std::map<std::string, AccountRow>& accounts_;
  std::map<std::string, UserData>& user_data_;
  std::map<std::string, std::vector<LedgerEntry>>& ledger_;
  std::map<std::pair<std::string, std::string>, services::OpenStake>& open_stakes_;
  std::vector<LedgerEntry> rows_;
  // (match, account) -> opened, or closed (nothing), in order
  std::vector<std::pair<std::pair<std::string, std::string>, std::optional<services::OpenStake>>>
      stakes_;
  // (account, key) -> (value, time)
  std::map<std::pair<std::string, std::string>, std::pair<std::string, int64_t>> values_;
};

}  // namespace

StoreRead<AccountRow> MemoryBackendStore::FindAccount(const std::string& player_id) const {
  std::lock_guard lock(mutex_);
  if (failing_) return {true, std::nullopt};
  auto it = accounts_.find(player_id);
  // The row is copied, so the caller's result stays valid after the mutex is released.
  return Found(it == accounts_.end() ? std::nullopt : std::optional(it->second));
}

bool MemoryBackendStore::InsertAccount(const AccountRow& account, IdentityKind kind,
                                       const std::string& external_id, int64_t starting_coins) {
  std::lock_guard lock(mutex_);
  if (failing_ || accounts_.count(account.player_id) || identity_owner_.count({kind, external_id}))
    return false;
  // The account goes in first because LockAccounts refuses ids it cannot find. If the starting
  // coins are then refused, both inserts are undone, and the mutex hides the half-made account
  // meanwhile.
  accounts_[account.player_id] = account;
  identity_owner_[{kind, external_id}] = account.player_id;
  // With zero coins the account starts with neither a ledger row nor a stored balance, which reads
  // as zero.
  if (starting_coins != 0) {
    PendingLedger t(accounts_, user_data_, ledger_, open_stakes_);
    if (ApplyLedgerEntries({StartingCoinsEntry(account, starting_coins)}, {}, {}, t) !=
        LedgerOutcome::Applied) {
      accounts_.erase(account.player_id);
      identity_owner_.erase({kind, external_id});
      return false;
    }
    t.Commit();
  }
  return true;
}

bool MemoryBackendStore::SetDisplayName(const std::string& player_id, const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(player_id);
  if (failing_ || it == accounts_.end()) return false;
  it->second.display_name = name;
  return true;
}

StoreRead<std::string> MemoryBackendStore::FindIdentityOwner(IdentityKind kind,
                                                             const std::string& external_id) const {
  std::lock_guard lock(mutex_);
  if (failing_) return {true, std::nullopt};
  auto it = identity_owner_.find({kind, external_id});
  return Found(it == identity_owner_.end() ? std::nullopt : std::optional(it->second));
}

StoreRead<std::string> MemoryBackendStore::FindIdentityOf(const std::string& player_id,
                                                          IdentityKind kind) const {
  std::lock_guard lock(mutex_);
  if (failing_) return {true, std::nullopt};
  // The map is keyed by identity, so finding one by account takes a scan. LinkIdentity keeps at
  // most one identity of a kind per account, so the first match is the only one.
  for (const auto& [key, owner] : identity_owner_)
    if (owner == player_id && key.first == kind) return Found(std::optional(key.second));
  return Found<std::string>(std::nullopt);
}

StoreRead<std::string> MemoryBackendStore::FindIdentitySecret(
    IdentityKind kind, const std::string& external_id) const {
  std::lock_guard lock(mutex_);
  if (failing_) return {true, std::nullopt};
  // Three answers are possible: nothing for an unknown identity, an empty text for a known one
  // without a secret, and otherwise the stored hash.
  if (!identity_owner_.count({kind, external_id})) return Found<std::string>(std::nullopt);
  auto it = identity_secret_.find({kind, external_id});
  return Found(std::optional(it == identity_secret_.end() ? std::string() : it->second));
}

bool MemoryBackendStore::ClaimIdentitySecret(IdentityKind kind, const std::string& external_id,
                                             const std::string& secret_hash) {
  std::lock_guard lock(mutex_);
  if (failing_ || !identity_owner_.count({kind, external_id})) return false;
  // The lookup creates an empty entry when there is none, which reads the same as no secret. The
  // first hash stored wins, and later claims return false.
  std::string& stored = identity_secret_[{kind, external_id}];
  if (!stored.empty()) return false;
  stored = secret_hash;
  return true;
}

bool MemoryBackendStore::LinkIdentity(IdentityKind kind, const std::string& external_id,
                                      const std::string& player_id) {
  std::lock_guard lock(mutex_);
  if (failing_ || !accounts_.count(player_id)) return false;
  // Removes the account's earlier identity of this kind. erase returns the following iterator, so
  // the loop must not advance again after it.
  for (auto it = identity_owner_.begin(); it != identity_owner_.end();)
    it = it->second == player_id && it->first.first == kind ? identity_owner_.erase(it)
                                                            : std::next(it);
  // An identity that belonged to another account moves to this one.
  identity_owner_[{kind, external_id}] = player_id;
  return true;
}

StoreRead<UserData> MemoryBackendStore::ReadUserData(const std::string& player_id) const {
  std::lock_guard lock(mutex_);
  if (failing_) return {true, std::nullopt};
  auto it = user_data_.find(player_id);
  // An account without data gives an empty map, not a missing value; AuditLedger relies on this
  // when it reads the value after checking only `failed`.
  return Found(std::optional(it == user_data_.end() ? UserData{} : it->second));
}

StoreRead<size_t> MemoryBackendStore::CountKeysAfterWrite(const std::string& player_id,
                                                          const UserData& rows) const {
  std::lock_guard lock(mutex_);
  if (failing_) return {true, std::nullopt};
  auto it = user_data_.find(player_id);
  // Stored keys plus the new ones among `rows`: with 10 stored and 3 given, one of them already
  // present, the answer is 12. Nothing is written.
  size_t count = it == user_data_.end() ? 0 : it->second.size();
  for (const auto& entry : rows)
    if (it == user_data_.end() || !it->second.count(entry.first)) ++count;
  return Found(std::optional(count));
}

bool MemoryBackendStore::WriteUserData(const std::string& player_id, const UserData& rows) {
  std::lock_guard lock(mutex_);
  if (failing_) return false;
  PendingLedger t(accounts_, user_data_, ledger_, open_stakes_);
  if (auto balance = rows.find(kCoinBalanceKey); balance != rows.end()) {
    // This adds only the ledger row for the difference and must run before the loop below replaces
    // the old balance. A refused balance returns before any row is stored, so the other rows are
    // dropped with it.
    if (!RecordClientBalance(player_id, balance->second.value, balance->second.last_updated_ms, t))
      return false;
    t.Commit();
  }
  UserData& stored = user_data_[player_id];
  // Whole records are replaced, permission and time included, unlike Commit, which keeps the
  // permission.
  for (const auto& [key, record] : rows) stored[key] = record;
  return true;
}

bool MemoryBackendStore::RevokeTicket(const std::string& ticket_key, const std::string& player_id,
                                      int64_t expires_ms, int64_t now_ms) {
  std::lock_guard lock(mutex_);
  if (failing_ || !accounts_.count(player_id)) return false;
  // Drops entries whose expiry has been reached, so the map does not keep them forever: at a
  // now_ms of 1000 an entry for 1000 goes and one for 1001 stays.
  std::erase_if(revoked_until_, [now_ms](const auto& entry) { return entry.second <= now_ms; });
  revoked_until_[ticket_key] = expires_ms;
  return true;
}

StoreRead<bool> MemoryBackendStore::IsTicketRevoked(const std::string& ticket_key) const {
  std::lock_guard lock(mutex_);
  if (failing_) return {true, std::nullopt};
  // Time is not looked at, so an expired entry still counts as revoked until a later RevokeTicket
  // drops it.
  return Found(std::optional(revoked_until_.count(ticket_key) > 0));
}

LedgerOutcome MemoryBackendStore::ApplyLedgerBatch(const LedgerBatch& batch) {
  std::lock_guard lock(mutex_);
  // A balance among the plain rows would change the coins without a ledger row, so the whole batch
  // is refused. The account check also comes before any change, as the rows are written after the
  // commit.
  if (failing_ || batch.rows.count(kCoinBalanceKey) ||
      (!batch.rows.empty() && !accounts_.count(batch.player_id)))
    return LedgerOutcome::Failed;
  PendingLedger t(accounts_, user_data_, ledger_, open_stakes_);
  const LedgerOutcome outcome = ApplyLedgerEntries(batch.entries, batch.counters, batch.stakes, t);
  // Returning here discards whatever `t` collected before the refusal.
  if (outcome != LedgerOutcome::Applied) return outcome;
  t.Commit();
  if (!batch.rows.empty()) {
    UserData& stored = user_data_[batch.player_id];
    // Written after the commit, so a plain row replaces a counter stored under the same key.
    for (const auto& [key, record] : batch.rows) stored[key] = record;
  }
  return outcome;
}

StoreRead<std::vector<LedgerEntry>> MemoryBackendStore::ReadLedger(
    const std::string& player_id) const {
  std::lock_guard lock(mutex_);
  if (failing_) return {true, std::nullopt};
  auto it = ledger_.find(player_id);
  // Rows come back in the order they were committed; an account without any gives an empty list.
  return Found(std::optional(it == ledger_.end() ? std::vector<LedgerEntry>{} : it->second));
}

StoreRead<LocalSocialUserRow> MemoryBackendStore::FindLocalSocialUser(const std::string& id) const {
  std::lock_guard lock(mutex_);
  if (failing_) return {true, std::nullopt};
  auto it = local_social_users_.find(id);
  if (it == local_social_users_.end()) return {};
  return Found(std::optional(it->second));
}

bool MemoryBackendStore::SaveLocalSocialUser(const LocalSocialUserRow& user) {
  std::lock_guard lock(mutex_);
  if (failing_) return false;
  local_social_users_[user.id] = user;
  return true;
}

StoreRead<std::vector<OpenStake>> MemoryBackendStore::ReadOpenStakes(
    const std::string& node, const std::string& match) const {
  std::lock_guard lock(mutex_);
  if (failing_) return {true, std::nullopt};
  std::vector<OpenStake> found;
  // An empty `node` or `match` matches anything, so leaving both empty returns all open stakes.
  // They come out ordered by match and then account, the order of the map's key.
  for (const auto& [where, stake] : open_stakes_)
    if ((node.empty() || stake.node == node) && (match.empty() || stake.match == match))
      found.push_back(stake);
  return Found(std::optional(std::move(found)));
}

}  // namespace zelmora::services
