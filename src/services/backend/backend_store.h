#pragma once
// Where the backend keeps accounts, their login identities and per-user data.
// Narrow on purpose: an in-memory store serves tests and the in-process
// world, a SQLite store the network server. A read tells a storage failure
// apart from "nothing stored"; writes return false when the storage failed or
// the row conflicts, and a failed write changes nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace zelmora::services {

using platform::UserData;
using platform::UserDataPermission;
using platform::UserDataRecord;

// The answer of a read: `failed` when the storage itself failed, otherwise
// `value` (empty when nothing is stored).
template <class T>
struct StoreRead {
  bool failed = false;
  std::optional<T> value;
};

struct AccountRow {
  std::string player_id;
  std::string display_name;
  int64_t created_ms = 0;

  bool operator==(const AccountRow&) const = default;
};

// The per-user key holding an account's coin balance. Every store keeps it
// equal to the sum of the account's ledger: a change of it is a ledger row
// written in the same transaction.
inline constexpr const char* kCoinBalanceKey = "Coins";

// Why an account's coins changed. Stored by name (LedgerReasonName); never
// renumber or rename one that has shipped.
enum class LedgerReason {
  StartingCoins,
  MatchStake,
  MatchPrize,
  Refund,
  Wheel,
  DailyReward,
  LevelReward,
  LinkBonus,
  RewardedVideo,
  Purchase,
  // The balance a database held when the ledger was introduced.
  OpeningBalance,
  // A balance the client wrote itself: the difference to the stored one.
  ClientWrite,
  // An emoji sent in a match.
  ChatEmoji,
};

// The stored text of a reason, e.g. "match stake".
const char* LedgerReasonName(LedgerReason reason);
// The reason stored as `name`; nothing for an unknown text.
std::optional<LedgerReason> ParseLedgerReason(const std::string& name);

// One change of one account's coins. A non-empty reference (the room and
// match, the receipt, the completion token...) makes the row unique per
// account and reason: the same reference is never paid twice.
struct LedgerEntry {
  std::string player_id;
  int64_t amount = 0;
  LedgerReason reason = LedgerReason::ClientWrite;
  std::string reference;
  int64_t time_ms = 0;

  bool operator==(const LedgerEntry&) const = default;
};

// An integer figure of an account (games played, wins, earnings) moved
// together with a ledger change, so the figure moves exactly when the coins
// do. The stored value is kept within 0 … kMaxCoinBalance; a missing or
// non-integer one counts as zero.
struct CounterChange {
  std::string player_id;
  std::string key;
  int64_t amount = 0;

  bool operator==(const CounterChange&) const = default;
};

// A stake taken for a match and not settled yet: kept in the store every
// node shares, so whichever node finds the match lost can refund it.
struct OpenStake {
  std::string match;  // the match's ledger reference
  std::string player_id;
  int64_t amount = 0;  // the coins taken
  std::string node;    // the node running the match ("" on a single server)
  int64_t time_ms = 0;

  bool operator==(const OpenStake&) const = default;
};

// What a ledger change does to the open stakes: stakes it opens, and stakes
// (by match and account) it settles.
struct OpenStakeChange {
  std::vector<OpenStake> opened;
  std::vector<OpenStake> closed;
};

// One ledger transaction: its rows, and what moves with them.
struct LedgerBatch {
  std::vector<LedgerEntry> entries;
  std::vector<CounterChange> counters;
  OpenStakeChange stakes;
  // Rows of one account written with them (never the balance).
  std::string player_id;
  UserData rows;
};

enum class LedgerOutcome {
  Applied,
  // An entry's reference is already in the ledger: nothing was applied.
  AlreadyApplied,
  // A balance would fall below zero: nothing was applied.
  NotEnoughCoins,
  // A balance would leave the range a client can show (0 to 2^31 - 1).
  OutOfRange,
  // The storage failed or an account is missing: nothing was applied.
  Failed,
};

// The largest balance an account can hold: clients show it as a 32-bit integer.
inline constexpr int64_t kMaxCoinBalance = 2147483647;

// A stored balance text read as an integer: up to 18 characters of decimal
// digits with an optional leading "-"; nothing when it is not one.
std::optional<int64_t> ParseCoinBalance(const std::string& text);
// Applied when the ledger accepts adding `amount` to `balance`: a debit may
// not take it below zero, a credit not above kMaxCoinBalance.
LedgerOutcome CheckCoinChange(int64_t balance, int64_t amount);

// A user of the local social network: its id, the account it logs in with,
// its name and the permissions its last login granted (its picture is drawn
// from the id).
struct LocalSocialUserRow {
  std::string id;
  std::string account;
  std::string name;
  std::vector<std::string> permissions;
  bool operator==(const LocalSocialUserRow&) const = default;
};

// The kinds of outside identity an account can log in with; each account has
// at most one of each kind and each identity belongs to at most one account.
enum class IdentityKind { CustomId, Social };

class BackendStore {
 public:
  virtual ~BackendStore() = default;

  virtual StoreRead<AccountRow> FindAccount(const std::string& player_id) const = 0;
  // Creates the account together with its first identity and, when
  // `starting_coins` is not zero, its balance and the ledger row for it. False
  // when the player id or the identity is taken, or the storage failed.
  virtual bool InsertAccount(const AccountRow& account, IdentityKind kind,
                             const std::string& external_id, int64_t starting_coins = 0) = 0;
  virtual bool SetDisplayName(const std::string& player_id, const std::string& name) = 0;

  // The account that uses this identity.
  virtual StoreRead<std::string> FindIdentityOwner(IdentityKind kind,
                                                   const std::string& external_id) const = 0;
  // The identity of this kind that the account uses.
  virtual StoreRead<std::string> FindIdentityOf(const std::string& player_id,
                                                IdentityKind kind) const = 0;
  // The keyed hash of the identity's secret: empty when it has none (an
  // identity made before secrets), nothing when the identity is unknown.
  virtual StoreRead<std::string> FindIdentitySecret(IdentityKind kind,
                                                    const std::string& external_id) const = 0;
  // Sets it when the identity has none: of two callers racing, one wins.
  // False when it has one already, is unknown, or the storage failed.
  virtual bool ClaimIdentitySecret(IdentityKind kind, const std::string& external_id,
                                   const std::string& secret_hash) = 0;
  // Gives the identity to the account, taking it from any other account and
  // replacing the account's previous identity of that kind.
  virtual bool LinkIdentity(IdentityKind kind, const std::string& external_id,
                            const std::string& player_id) = 0;

  // All rows of the player (an empty map when he has none).
  virtual StoreRead<UserData> ReadUserData(const std::string& player_id) const = 0;
  // How many keys the player would hold once `rows` are written: what a
  // write needs to know, without reading every row of the player.
  virtual StoreRead<size_t> CountKeysAfterWrite(const std::string& player_id,
                                                const UserData& rows) const = 0;
  // Inserts or replaces the given rows, all or none. A balance row
  // (kCoinBalanceKey) must hold an integer in range; the difference to the
  // stored balance becomes a ClientWrite ledger row in the same transaction.
  virtual bool WriteUserData(const std::string& player_id, const UserData& rows) = 0;

  // Applies every entry, all or none, in one transaction with the balances
  // they move (a balance row created public when missing).
  LedgerOutcome ApplyLedger(const std::vector<LedgerEntry>& entries) {
    return ApplyLedgerBatch({entries, {}, {}, {}, {}});
  }
  // The same, and in the same transaction writes `rows` of `player_id`
  // (never the balance): a reward's clock moves with its payment or not at all.
  LedgerOutcome ApplyLedgerWithRows(const std::vector<LedgerEntry>& entries,
                                    const std::string& player_id, const UserData& rows) {
    return ApplyLedgerBatch({entries, {}, {}, player_id, rows});
  }
  // The same with everything a batch may move: only when its entries apply,
  // the counters (rows created public when missing; an entry already applied
  // moves no counter either), the open stakes and the rows.
  virtual LedgerOutcome ApplyLedgerBatch(const LedgerBatch& batch) = 0;
  // The open stakes of `node` (any node when empty) and `match` (any match
  // when empty), in no particular order.
  virtual StoreRead<std::vector<OpenStake>> ReadOpenStakes(const std::string& node,
                                                           const std::string& match) const = 0;
  // Refuses the session ticket whose key is `ticket_key` until it expires;
  // forgets revocations of tickets expired by `now_ms`, so the list holds
  // only tickets that could still be used.
  virtual bool RevokeTicket(const std::string& ticket_key, const std::string& player_id,
                            int64_t expires_ms, int64_t now_ms) = 0;
  virtual StoreRead<bool> IsTicketRevoked(const std::string& ticket_key) const = 0;
  // What a call with a session ticket checks first: the account it names
  // and whether the ticket was revoked. A database server's store answers
  // both in one round trip; by default, the two reads above.
  struct TicketCheck {
    StoreRead<AccountRow> account;
    StoreRead<bool> revoked;
  };
  virtual TicketCheck CheckTicket(const std::string& player_id,
                                  const std::string& ticket_key) const {
    return {FindAccount(player_id), IsTicketRevoked(ticket_key)};
  }

  // The account's ledger, oldest first (rows of one millisecond in any
  // order; an empty list when it has none).
  virtual StoreRead<std::vector<LedgerEntry>> ReadLedger(const std::string& player_id) const = 0;

  // The local social network's user with this id (kept here so a linked
  // account is found after a restart).
  virtual StoreRead<LocalSocialUserRow> FindLocalSocialUser(const std::string& id) const = 0;
  // Inserts the user or replaces the one with its id.
  virtual bool SaveLocalSocialUser(const LocalSocialUserRow& user) = 0;

  // Commits so far and the writes they held (a store that groups writes
  // into one commit has fewer commits than writes), for the metrics.
  struct Commits {
    uint64_t commits = 0;
    uint64_t writes = 0;
  };
  virtual Commits CommitCounts() const { return {}; }
};

}  // namespace zelmora::services
