/*
 * Works out coin changes on a store's open transaction, which the caller commits or drops.
 * ApplyLedgerEntries locks the accounts, reads their balances, checks and appends the entries
 * against running balances, and then writes balances, counters and stakes. RecordClientBalance
 * books a client's new balance as a difference, so the ledger sum can follow it. AuditLedger reads
 * balance and sum side by side for the caller to compare.
 */
#include "services/backend/ledger_transaction.h"

#include <algorithm>
#include <map>
#include <set>

namespace zelmora::services {

int64_t CountedBalance(const std::optional<std::string>& stored) {
  return stored ? ParseCoinBalance(*stored).value_or(0) : 0;
}

LedgerAudit AuditLedger(const BackendStore& store, const std::string& player_id) {
  LedgerAudit audit;
  const StoreRead<UserData> data = store.ReadUserData(player_id);
  const StoreRead<std::vector<LedgerEntry>> ledger = store.ReadLedger(player_id);
  if (data.failed || ledger.failed) {
    audit.failed = true;
    return audit;
  }
  if (auto row = data.value->find(kCoinBalanceKey); row != data.value->end())
    audit.balance = CountedBalance(row->second.value);
  for (const LedgerEntry& entry : *ledger.value) audit.sum += entry.amount;
  audit.rows = ledger.value->size();
  return audit;
}

LedgerEntry StartingCoinsEntry(const AccountRow& account, int64_t coins) {
  return {account.player_id, coins, LedgerReason::StartingCoins, "account", account.created_ms};
}

LedgerOutcome ApplyLedgerEntries(const std::vector<LedgerEntry>& entries,
                                 const std::vector<CounterChange>& counters,
                                 const OpenStakeChange& stakes, LedgerTransaction& t) {
  std::map<std::string, int64_t> balances;
  for (const LedgerEntry& entry : entries) balances[entry.player_id] = 0;
  // The set sorts the ids and drops repeats, as LockAccounts requires.
  std::set<std::string> locked;
  for (const auto& [id, unused] : balances) locked.insert(id);
  for (const CounterChange& counter : counters) locked.insert(counter.player_id);
  for (const OpenStake& stake : stakes.opened) locked.insert(stake.player_id);
  if (!t.LockAccounts({locked.begin(), locked.end()})) return LedgerOutcome::Failed;
  // Read only once the locks are held; an earlier read could be stale by the time it is used.
  for (auto& [id, balance] : balances) balance = CountedBalance(t.StoredValue(id, kCoinBalanceKey));
  std::map<std::string, int64_t> changed_at;
  for (const LedgerEntry& entry : entries) {
    // Entries with an empty reference skip the duplicate check, so equal ones can repeat.
    if (!entry.reference.empty() && t.Contains(entry)) return LedgerOutcome::AlreadyApplied;
    int64_t& balance = balances[entry.player_id];
    // Checks against the running balance: with 100 stored, entries of -80 and -30 are checked
    // against 100 and then 20.
    const LedgerOutcome check = CheckCoinChange(balance, entry.amount);
    if (check != LedgerOutcome::Applied) return check;
    balance += entry.amount;
    t.Append(entry);
    changed_at[entry.player_id] = std::max(changed_at[entry.player_id], entry.time_ms);
  }
  for (const auto& [id, time_ms] : changed_at)
    t.SetValue(id, kCoinBalanceKey, std::to_string(balances[id]), time_ms);
  // Counters take the newest entry time, or 0 when the batch has no entries.
  int64_t latest = 0;
  for (const auto& [id, time_ms] : changed_at) latest = std::max(latest, time_ms);
  for (const CounterChange& counter : counters) {
    const int64_t stored = CountedBalance(t.StoredValue(counter.player_id, counter.key));
    // Counters are clamped, not refused: 30 stored with a change of -50 becomes 0.
    const int64_t moved = std::clamp<int64_t>(stored + counter.amount, 0, kMaxCoinBalance);
    t.SetValue(counter.player_id, counter.key, std::to_string(moved), latest);
  }
  // Closing comes first, so a stake that is both closed and opened here ends up open.
  for (const OpenStake& stake : stakes.closed) t.CloseStake(stake.match, stake.player_id);
  for (const OpenStake& stake : stakes.opened) t.OpenStake(stake);
  return LedgerOutcome::Applied;
}

bool RecordClientBalance(const std::string& player_id, const std::string& value, int64_t time_ms,
                         LedgerTransaction& t) {
  const std::optional<int64_t> written = ParseCoinBalance(value);
  if (!written || *written < 0 || *written > kMaxCoinBalance) return false;
  if (!t.LockAccounts({player_id})) return false;
  const int64_t difference = *written - CountedBalance(t.StoredValue(player_id, kCoinBalanceKey));
  // 100 stored and 70 written gives a row of -30; an equal balance adds no row but still succeeds.
  if (difference != 0) t.Append({player_id, difference, LedgerReason::ClientWrite, "", time_ms});
  return true;
}

}  // namespace zelmora::services
