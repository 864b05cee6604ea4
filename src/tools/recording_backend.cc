/*
 * Forwards every call to the wrapped backend and keeps records for data writes alone. Each write
 * gets a sequence number and its values wait in a pending list per key; a success turns the
 * matching value into the key's acknowledged one, while a failure leaves it pending. The callbacks
 * and this object share one log.
 */
#include "tools/recording_backend.h"

#include <algorithm>
#include <cstdlib>

#include "core/my_player_data.h"

namespace zelmora {

void RecordingBackend::LoginWithCustomId(const platform::CustomIdLoginRequest& request,
                                         platform::BackendCallback<platform::LoginResult> ok,
                                         platform::BackendErrorCallback error) {
  inner_->LoginWithCustomId(request, std::move(ok), std::move(error));
}

void RecordingBackend::LoginWithSocial(const platform::SocialLoginRequest& request,
                                       platform::BackendCallback<platform::LoginResult> ok,
                                       platform::BackendErrorCallback error) {
  inner_->LoginWithSocial(request, std::move(ok), std::move(error));
}

void RecordingBackend::LinkSocial(const platform::LinkSocialRequest& request,
                                  platform::BackendCallback<platform::EmptyResult> ok,
                                  platform::BackendErrorCallback error) {
  inner_->LinkSocial(request, std::move(ok), std::move(error));
}

// Reads pass through unrecorded and are not compared with the log.
void RecordingBackend::GetUserData(const platform::GetUserDataRequest& request,
                                   platform::BackendCallback<platform::UserData> ok,
                                   platform::BackendErrorCallback error) {
  inner_->GetUserData(request, std::move(ok), std::move(error));
}

void RecordingBackend::UpdateUserData(const platform::UpdateUserDataRequest& request,
                                      platform::BackendCallback<platform::EmptyResult> ok,
                                      platform::BackendErrorCallback error) {
  // One number covers all keys of a request. The values are listed before the inner call, so even
  // an answer given during that call finds them.
  const uint64_t sequence = ++log_->sequence;
  ++log_->sent;
  for (const auto& [key, value] : request.data)
    log_->keys[key].pending.emplace_back(sequence, value);
  // The callbacks hold the log itself and not this object, so an answer that arrives after the
  // wrapper is gone still has a log to write to.
  std::shared_ptr<Log> log = log_;
  // Only the names are copied for the answer, as the values already sit in the pending lists and
  // the request may not outlive this call.
  std::vector<std::string> keys;
  for (const auto& entry : request.data) keys.push_back(entry.first);
  inner_->UpdateUserData(
      request,
      [log, sequence, keys, ok = std::move(ok)](const platform::EmptyResult& result) {
        // Counts requests, not keys: a write of three keys adds one here and one to sent.
        ++log->acked;
        for (const std::string& key : keys) {
          Log::Key& entry = log->keys[key];
          // With writes 3 ("500") and 5 ("450") pending, an answer to 5 makes "450" the
          // acknowledged value and drops both entries.
          auto it = std::find_if(entry.pending.begin(), entry.pending.end(),
                                 [&](const auto& p) { return p.first == sequence; });
          // The entry is gone if a later write of this key was answered first; the newer
          // acknowledged value then stays.
          if (it == entry.pending.end()) continue;
          entry.state.acked = true;
          // Copied before the erase below, which invalidates the iterator.
          entry.state.value = it->second;
          // Answers come in order: whatever was written before is settled.
          entry.pending.erase(entry.pending.begin(), it + 1);
        }
        // The caller's callback runs last, so it sees the log with this answer already in it.
        if (ok) ok(result);
      },
      [log, error = std::move(error)](const platform::BackendError& failure) {
        // Not answered: the store may or may not hold it, so it stays
        // among the values a later check accepts.
        ++log->failed;
        // The failed values leave the pending list only when a later write of the same key
        // succeeds.
        if (error) error(failure);
      });
}

void RecordingBackend::UpdateDisplayName(const std::string& name,
                                         platform::BackendCallback<std::string> ok,
                                         platform::BackendErrorCallback error) {
  inner_->UpdateDisplayName(name, std::move(ok), std::move(error));
}

// Logging out does not reset the log: writes made after another login go on under the same keys
// and counters.
void RecordingBackend::Logout(platform::BackendCallback<platform::EmptyResult> ok,
                              platform::BackendErrorCallback error) {
  inner_->Logout(std::move(ok), std::move(error));
}

// Whatever the server stores on its own for a claim does not enter the log, which knows only
// values sent through UpdateUserData.
void RecordingBackend::ClaimReward(const platform::ClaimRewardRequest& request,
                                   platform::BackendCallback<platform::RewardResult> ok,
                                   platform::BackendErrorCallback error) {
  inner_->ClaimReward(request, std::move(ok), std::move(error));
}

void RecordingBackend::IssueRewardProof(const platform::RewardProofRequest& request,
                                        platform::BackendCallback<std::string> ok,
                                        platform::BackendErrorCallback error) {
  inner_->IssueRewardProof(request, std::move(ok), std::move(error));
}

void RecordingBackend::GetRoomServiceToken(const std::string& app_id,
                                           platform::BackendCallback<std::string> ok,
                                           platform::BackendErrorCallback error) {
  inner_->GetRoomServiceToken(app_id, std::move(ok), std::move(error));
}

}  // namespace zelmora
