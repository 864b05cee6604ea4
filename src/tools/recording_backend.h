#pragma once
// The backend as a simulated device sees it, keeping what each data write
// was answered (the online simulator's record of acknowledged values).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "tools/online_sim.h"

namespace zelmora {

// The backend as the device sees it, keeping what every data write was
// answered: an answer means the server stored the values, so the store must
// still hold them (or a later write) however the server ends.
class RecordingBackend : public platform::Backend {
 public:
  struct Log {
    struct Key {
      AckedKey state;
      std::vector<std::pair<uint64_t, std::string>> pending;  // sequence, value
    };
    std::map<std::string, Key> keys;
    uint64_t sequence = 0;
    int sent = 0, acked = 0, failed = 0;
  };

  explicit RecordingBackend(std::shared_ptr<platform::Backend> inner) : inner_(std::move(inner)) {}

  const Log& log() const { return *log_; }

  void LoginWithCustomId(const platform::CustomIdLoginRequest& request,
                         platform::BackendCallback<platform::LoginResult> ok,
                         platform::BackendErrorCallback error) override;
  void LoginWithSocial(const platform::SocialLoginRequest& request,
                       platform::BackendCallback<platform::LoginResult> ok,
                       platform::BackendErrorCallback error) override;
  void LinkSocial(const platform::LinkSocialRequest& request,
                  platform::BackendCallback<platform::EmptyResult> ok,
                  platform::BackendErrorCallback error) override;
  void GetUserData(const platform::GetUserDataRequest& request,
                   platform::BackendCallback<platform::UserData> ok,
                   platform::BackendErrorCallback error) override;
  void UpdateUserData(const platform::UpdateUserDataRequest& request,
                      platform::BackendCallback<platform::EmptyResult> ok,
                      platform::BackendErrorCallback error) override;
  void UpdateDisplayName(const std::string& name, platform::BackendCallback<std::string> ok,
                         platform::BackendErrorCallback error) override;
  void Logout(platform::BackendCallback<platform::EmptyResult> ok,
              platform::BackendErrorCallback error) override;
  void ClaimReward(const platform::ClaimRewardRequest& request,
                   platform::BackendCallback<platform::RewardResult> on_success,
                   platform::BackendErrorCallback on_error) override;
  void IssueRewardProof(const platform::RewardProofRequest& request,
                        platform::BackendCallback<std::string> on_success,
                        platform::BackendErrorCallback on_error) override;
  void GetRoomServiceToken(const std::string& app_id, platform::BackendCallback<std::string> ok,
                           platform::BackendErrorCallback error) override;
  const std::string& PlayerId() const override { return inner_->PlayerId(); }
  bool IsLoggedIn() const override { return inner_->IsLoggedIn(); }

 private:
  std::shared_ptr<platform::Backend> inner_;
  std::shared_ptr<Log> log_ = std::make_shared<Log>();
};

}  // namespace zelmora
