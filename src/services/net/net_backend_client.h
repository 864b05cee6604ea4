#pragma once
// The game backend over HTTP/JSON to zelmora-server (docs/PROTOCOL.md),
// implementing the same platform interface as the in-process client. Calls
// go out in the order they are made over one keep-alive connection; every
// callback runs on the device's main thread through `post`. A server that
// cannot be reached, or does not answer in time, fails the call with
// ServiceUnavailable. The one resend: a call that finds the kept-alive
// connection already closed by the server (which so never read it) goes out
// again on a new connection.

#include <memory>
#include <optional>
#include <string>

#include "platform/backend.h"
#include "platform/social_login.h"
#include "services/net/transport.h"
#include "services/service_log.h"

namespace zelmora::services::net {

struct NetBackendOptions {
  // "ws://HOST:PORT" or "http://HOST:PORT": the same server as the rooms.
  std::string server;
  int64_t connect_timeout_ms = 5000;
  int64_t request_timeout_ms = 15000;
};

// The HTTP channel to the server of `options` on `network`.
std::shared_ptr<HttpChannel> OpenBackendChannel(Transport& network,
                                                const NetBackendOptions& options);
// The error of a reply that brings no answer to read: the server could not
// be reached (ServiceUnavailable) or answered an error; none for a 200.
std::optional<platform::BackendError> ReplyError(const HttpChannel::Reply& reply);

class NetBackendClient : public platform::Backend {
 public:
  NetBackendClient(std::shared_ptr<Transport> network, NetBackendOptions options,
                   MainThreadPost post, LogSink log = {});
  // Answers arriving after the client is destroyed are dropped.
  ~NetBackendClient() override;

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

  // Logs in and keeps the session the login opens.
  template <class Request>
  void Login(const char* path, const Request& request,
             platform::BackendCallback<platform::LoginResult> on_success,
             platform::BackendErrorCallback on_error);
  template <class T, class Request>
  void Call(const char* path, const Request& request, bool needs_session,
            platform::BackendCallback<T> on_success, platform::BackendErrorCallback on_error);

  std::shared_ptr<HttpChannel> channel_;
  MainThreadPost post_;
  std::shared_ptr<Session> session_;
};

// The local social network's SDK over HTTP: login with a device profile,
// graph requests and the current token, like the in-process social login.
class NetSocialLogin : public platform::SocialLogin {
 public:
  // `account` and `display_name` are the local profile the device logs in with.
  NetSocialLogin(std::shared_ptr<Transport> network, NetBackendOptions options, MainThreadPost post,
                 std::string account, std::string display_name, LogSink log = {});
  ~NetSocialLogin() override;

  void Init(std::function<void()> on_initialized,
            std::function<void(bool covering)> on_cover_changed) override;
  bool IsInitialized() const override { return state_->initialized; }
  void ActivateApp() override {}
  void LogInWithReadPermissions(
      const std::vector<std::string>& permissions,
      std::function<void(const platform::SocialLoginResult&)> done) override;
  std::optional<platform::SocialAccessToken> CurrentAccessToken() const override {
    return state_->token;
  }
  void RestoreAccessToken(const platform::SocialAccessToken& token) override {
    state_->token = token;
  }
  void GraphGet(const std::string& query,
                std::function<void(const platform::GraphResult&)> done) override;

 private:
  struct State {
    bool initialized = false;
    std::optional<platform::SocialAccessToken> token;
    std::function<void(bool)> on_cover_changed;
  };

  std::shared_ptr<HttpChannel> channel_;
  MainThreadPost post_;
  std::string account_;
  std::string display_name_;
  std::shared_ptr<State> state_;
};

}  // namespace zelmora::services::net
