#pragma once
// The ledger's rules, once for every store: a store opens its transaction,
// hands these functions its view of it, and commits only when they answer
// Applied (or true), so a refused change leaves nothing behind.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/backend/backend_store.h"

namespace zelmora::services {

// What the rules need from an open transaction of a store.
class LedgerTransaction {
 public:
  virtual ~LedgerTransaction() = default;
  // Holds the accounts (ids sorted, each once) until the transaction ends,
  // so concurrent changes of one balance queue up; false when one is missing.
  virtual bool LockAccounts(const std::vector<std::string>& player_ids) = 0;
  // The stored text of the account's `key` (its balance under
  // kCoinBalanceKey), nothing when it has none.
  virtual std::optional<std::string> StoredValue(const std::string& player_id,
                                                 const std::string& key) = 0;
  // Whether the ledger holds a row of this account, reason and reference.
  virtual bool Contains(const LedgerEntry& entry) = 0;
  virtual void Append(const LedgerEntry& entry) = 0;
  virtual void OpenStake(const OpenStake& stake) = 0;
  // Settles the open stake of the account in the match (none: nothing).
  virtual void CloseStake(const std::string& match, const std::string& player_id) = 0;
  // Stores `value` under the account's `key` (public when the row is new).
  virtual void SetValue(const std::string& player_id, const std::string& key,
                        const std::string& value, int64_t time_ms) = 0;
};

// A stored balance as the ledger counts it: a text that is not an integer
// got no opening row, so it counts as zero.
int64_t CountedBalance(const std::optional<std::string>& stored);

// An account's balance beside the sum of its ledger: equal unless something
// changed the balance behind the ledger's back.
struct LedgerAudit {
  bool failed = false;  // the storage failed
  int64_t balance = 0;  // as the ledger counts it (CountedBalance)
  int64_t sum = 0;
  size_t rows = 0;
};
LedgerAudit AuditLedger(const BackendStore& store, const std::string& player_id);

// The ledger row of a new account's starting coins.
LedgerEntry StartingCoinsEntry(const AccountRow& account, int64_t coins);

// Appends the entries and moves their balances, then the counters and the
// open stakes. Anything but Applied means the caller must roll back.
LedgerOutcome ApplyLedgerEntries(const std::vector<LedgerEntry>& entries,
                                 const std::vector<CounterChange>& counters,
                                 const OpenStakeChange& stakes, LedgerTransaction& t);

// A balance the client wrote as `value` at `time_ms`: appends the difference
// to the stored one as a ClientWrite row (the caller writes the value
// itself). False, to roll back, when the value is not an integer from 0 to
// kMaxCoinBalance or the account is missing.
bool RecordClientBalance(const std::string& player_id, const std::string& value, int64_t time_ms,
                         LedgerTransaction& t);

}  // namespace zelmora::services
