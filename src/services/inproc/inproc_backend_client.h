#pragma once
// The backend client of one device in an in-process world: each call travels
// the device's links to the host's backend logic and its answer comes back on
// a later frame of the device. Keeps the session ticket of the last login.

#include <memory>
#include <string>

#include "platform/backend.h"
#include "services/inproc/service_host.h"

namespace zelmora::services {

class InProcBackendClient : public platform::Backend {
 public:
  // `host` must outlive the client. Answers arriving after the client is
  // destroyed are dropped.
  InProcBackendClient(ServiceHost& host, DeviceId device);

  void LoginWithCustomId(const platform::CustomIdLoginRequest& request,
                         platform::BackendCallback<platform::LoginResult> on_success,
                         platform::BackendErrorCallback on_error) override;
  void LoginWithSocial(const platform::SocialLoginRequest& request,
                       platform::BackendCallback<platform::LoginResult> on_success,
                       platform::BackendErrorCallback on_error) override;
  void LinkSocial(const platform::LinkSocialRequest& request,
                  platform::BackendCallback<platform::EmptyResult> on_success,
                  platform::BackendErrorCallback on_error) override;
  void GetUserData(const platform::GetUserDataRequest& request,
                   platform::BackendCallback<platform::UserData> on_success,
                   platform::BackendErrorCallback on_error) override;
  void UpdateUserData(const platform::UpdateUserDataRequest& request,
                      platform::BackendCallback<platform::EmptyResult> on_success,
                      platform::BackendErrorCallback on_error) override;
  void UpdateDisplayName(const std::string& display_name,
                         platform::BackendCallback<std::string> on_success,
                         platform::BackendErrorCallback on_error) override;
  void Logout(platform::BackendCallback<platform::EmptyResult> on_success,
              platform::BackendErrorCallback on_error) override;
  void ClaimReward(const platform::ClaimRewardRequest& request,
                   platform::BackendCallback<platform::RewardResult> on_success,
                   platform::BackendErrorCallback on_error) override;
  void IssueRewardProof(const platform::RewardProofRequest& request,
                        platform::BackendCallback<std::string> on_success,
                        platform::BackendErrorCallback on_error) override;
  void GetRoomServiceToken(const std::string& app_id,
                           platform::BackendCallback<std::string> on_success,
                           platform::BackendErrorCallback on_error) override;

  const std::string& PlayerId() const override { return session_->player_id; }
  bool IsLoggedIn() const override { return !session_->ticket.empty(); }

 private:
  struct Session {
    std::string player_id;
    std::string ticket;
  };

  // Sends `operation` to the backend (or fails it when the host says so) and
  // brings its outcome back to the device.
  template <class T, class Operation>
  void Call(BackendCall call, Operation operation, platform::BackendCallback<T> on_success,
            platform::BackendErrorCallback on_error);
  // Calls `method` with the session ticket, or fails with NotLoggedIn when
  // there is no session.
  template <class T, class Request>
  void CallWithSession(BackendCall call,
                       Outcome<T> (BackendLogic::*method)(const std::string&, const Request&,
                                                          int64_t),
                       Request request, platform::BackendCallback<T> on_success,
                       platform::BackendErrorCallback on_error);
  // Calls a login `method` and keeps the session it opens.
  template <class Request>
  void Login(BackendCall call,
             Outcome<platform::LoginResult> (BackendLogic::*method)(const Request&, int64_t),
             Request request, platform::BackendCallback<platform::LoginResult> on_success,
             platform::BackendErrorCallback on_error);

  ServiceHost& host_;
  DeviceId device_;
  std::shared_ptr<Session> session_;
};

}  // namespace zelmora::services
