#include "services/backend/memory_backend_store.h"

namespace zelmora::services {
namespace {

template <class T>
StoreRead<T> Found(std::optional<T> value) {
  return StoreRead<T>{false, std::move(value)};
}

}  // namespace

StoreRead<AccountRow> MemoryBackendStore::FindAccount(const std::string& player_id) const {
  if (failing_) return {true, std::nullopt};
  auto it = accounts_.find(player_id);
  return Found(it == accounts_.end() ? std::nullopt : std::optional(it->second));
}

bool MemoryBackendStore::InsertAccount(const AccountRow& account, IdentityKind kind,
                                       const std::string& external_id) {
  if (failing_ || accounts_.count(account.player_id) || identity_owner_.count({kind, external_id}))
    return false;
  accounts_[account.player_id] = account;
  identity_owner_[{kind, external_id}] = account.player_id;
  return true;
}

bool MemoryBackendStore::SetDisplayName(const std::string& player_id, const std::string& name) {
  auto it = accounts_.find(player_id);
  if (failing_ || it == accounts_.end()) return false;
  it->second.display_name = name;
  return true;
}

StoreRead<std::string> MemoryBackendStore::FindIdentityOwner(IdentityKind kind,
                                                             const std::string& external_id) const {
  if (failing_) return {true, std::nullopt};
  auto it = identity_owner_.find({kind, external_id});
  return Found(it == identity_owner_.end() ? std::nullopt : std::optional(it->second));
}

StoreRead<std::string> MemoryBackendStore::FindIdentityOf(const std::string& player_id,
                                                          IdentityKind kind) const {
  if (failing_) return {true, std::nullopt};
  for (const auto& [key, owner] : identity_owner_)
    if (owner == player_id && key.first == kind) return Found(std::optional(key.second));
  return Found<std::string>(std::nullopt);
}

bool MemoryBackendStore::LinkIdentity(IdentityKind kind, const std::string& external_id,
                                      const std::string& player_id) {
  if (failing_ || !accounts_.count(player_id)) return false;
  if (auto previous = FindIdentityOf(player_id, kind).value)
    identity_owner_.erase({kind, *previous});
  identity_owner_[{kind, external_id}] = player_id;
  return true;
}

StoreRead<UserData> MemoryBackendStore::ReadUserData(const std::string& player_id) const {
  if (failing_) return {true, std::nullopt};
  auto it = user_data_.find(player_id);
  return Found(std::optional(it == user_data_.end() ? UserData{} : it->second));
}

StoreRead<size_t> MemoryBackendStore::CountKeysAfterWrite(const std::string& player_id,
                                                          const UserData& rows) const {
  if (failing_) return {true, std::nullopt};
  auto it = user_data_.find(player_id);
  size_t count = it == user_data_.end() ? 0 : it->second.size();
  for (const auto& entry : rows)
    if (it == user_data_.end() || !it->second.count(entry.first)) ++count;
  return Found(std::optional(count));
}

bool MemoryBackendStore::WriteUserData(const std::string& player_id, const UserData& rows) {
  if (failing_) return false;
  UserData& stored = user_data_[player_id];
  for (const auto& [key, record] : rows) stored[key] = record;
  return true;
}

}  // namespace zelmora::services
