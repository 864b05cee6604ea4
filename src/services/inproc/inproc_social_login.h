#pragma once
// The social login of one device in an in-process world, backed by the host's
// local social identity provider. The device logs in with a fixed local
// profile; a test can make the next login dialog be cancelled.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/social_login.h"
#include "services/inproc/service_host.h"

namespace zelmora::services {

class InProcSocialLogin : public platform::SocialLogin {
 public:
  enum class DialogAnswer { Accept, Cancel };

  // `host` must outlive the client.
  InProcSocialLogin(ServiceHost& host, DeviceId device, LocalSocialProfile profile);

  void Init(std::function<void()> on_initialized,
            std::function<void(bool covering)> on_cover_changed) override;
  bool IsInitialized() const override { return state_->initialized; }
  // Nothing to report in process.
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

  // How the player answers the next login dialogs.
  void SetDialogAnswer(DialogAnswer answer) { state_->answer = answer; }

 private:
  struct State {
    bool initialized = false;
    DialogAnswer answer = DialogAnswer::Accept;
    std::optional<platform::SocialAccessToken> token;
    std::function<void(bool)> on_cover_changed;
  };

  ServiceHost& host_;
  DeviceId device_;
  LocalSocialProfile profile_;
  std::shared_ptr<State> state_;
};

}  // namespace zelmora::services
