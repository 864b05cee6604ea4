/*
 * Declares a store whose whole state is a group of ordered maps held by the object, so the data is
 * gone when the object is destroyed. The maps are separate, so a change that touches several of
 * them, such as an account and its identity, is one step to other threads only while mutex_ stays
 * held throughout. The failure switch sits outside that lock.
 */
#pragma once
// BackendStore in memory, for tests and in-process worlds. Never fails unless
// told to (SetFailing), so the backend's storage-failure path can be tested.
// Thread-safe: one lock around every call.

#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "services/backend/backend_store.h"

namespace zelmora::services {

class MemoryBackendStore : public BackendStore {
 public:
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
  StoreRead<UserData> ReadUserData(const std::string& player_id) const override;
  StoreRead<size_t> CountKeysAfterWrite(const std::string& player_id,
                                        const UserData& rows) const override;
  bool WriteUserData(const std::string& player_id, const UserData& rows) override;
  bool RevokeTicket(const std::string& ticket_key, const std::string& player_id, int64_t expires_ms,
                    int64_t now_ms) override;
  StoreRead<bool> IsTicketRevoked(const std::string& ticket_key) const override;
  LedgerOutcome ApplyLedgerBatch(const LedgerBatch& batch) override;
  StoreRead<std::vector<OpenStake>> ReadOpenStakes(const std::string& node,
                                                   const std::string& match) const override;
  StoreRead<std::vector<LedgerEntry>> ReadLedger(const std::string& player_id) const override;
  StoreRead<LocalSocialUserRow> FindLocalSocialUser(const std::string& id) const override;
  bool SaveLocalSocialUser(const LocalSocialUserRow& user) override;

  // While set, every read and every write fails.
  void SetFailing(bool failing) { failing_ = failing; }
  size_t AccountCount() const {
    // The lock is needed because another thread may be changing the map while its size is read.
    // std::mutex is not recursive, so code that already holds mutex_ must not call this. The count
    // does not look at failing_, so it stays readable while failures are simulated.
    std::lock_guard lock(mutex_);
    return accounts_.size();
  }

 private:
  using IdentityKey = std::pair<IdentityKind, std::string>;

  std::map<std::string, AccountRow> accounts_;
  // The key holds the kind as well as the external id, so the same external id under two kinds
  // makes two entries. No field indexes the other way, from a player to an identity.
  std::map<IdentityKey, std::string> identity_owner_;
  std::map<IdentityKey, std::string> identity_secret_;
  std::map<std::string, UserData> user_data_;
  std::map<std::string, std::vector<LedgerEntry>> ledger_;
  std::map<std::string, int64_t> revoked_until_;
  std::map<std::string, LocalSocialUserRow> local_social_users_;
  // (match, account) -> its open stake
  std::map<std::pair<std::string, std::string>, OpenStake> open_stakes_;
  // Atomic because SetFailing writes it without taking mutex_.
  std::atomic<bool> failing_{false};
  // Mutable so that const methods such as AccountCount can lock it.
  mutable std::mutex mutex_;
};

}  // namespace zelmora::services
