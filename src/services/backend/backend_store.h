#pragma once
// Where the backend keeps accounts, their login identities and per-user data.
// Narrow on purpose: an in-memory store serves tests and the in-process
// world, a SQLite store the network server. A read tells a storage failure
// apart from "nothing stored"; writes return false when the storage failed or
// the row conflicts, and a failed write changes nothing.

#include <cstdint>
#include <optional>
#include <string>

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

// The kinds of outside identity an account can log in with; each account has
// at most one of each kind and each identity belongs to at most one account.
enum class IdentityKind { CustomId, Social };

class BackendStore {
 public:
  virtual ~BackendStore() = default;

  virtual StoreRead<AccountRow> FindAccount(const std::string& player_id) const = 0;
  // Creates the account together with its first identity. False when the
  // player id or the identity is taken, or the storage failed.
  virtual bool InsertAccount(const AccountRow& account, IdentityKind kind,
                             const std::string& external_id) = 0;
  virtual bool SetDisplayName(const std::string& player_id, const std::string& name) = 0;

  // The account that uses this identity.
  virtual StoreRead<std::string> FindIdentityOwner(IdentityKind kind,
                                                   const std::string& external_id) const = 0;
  // The identity of this kind that the account uses.
  virtual StoreRead<std::string> FindIdentityOf(const std::string& player_id,
                                                IdentityKind kind) const = 0;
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
  // Inserts or replaces the given rows, all or none.
  virtual bool WriteUserData(const std::string& player_id, const UserData& rows) = 0;
};

}  // namespace zelmora::services
