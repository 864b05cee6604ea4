#pragma once
// A backend for tests: records data updates and reads, and answers each on
// the next frame, with success or with the configured failure.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/app_context.h"
#include "platform/backend.h"
#include "services/backend/outcome.h"

namespace zelmora::testing {

class FakeBackend : public platform::Backend {
 public:
  explicit FakeBackend(engine::AppContext& app) : app_(app) {}

  std::vector<platform::UpdateUserDataRequest> updates;
  // Sees every update as it is recorded (a server behind the fake).
  std::function<void(const platform::UpdateUserDataRequest&)> onUpdate;
  // Set: every update fails with this message.
  std::optional<std::string> failWith;
  // What a data read returns, by player id; a missing id fails the read.
  std::map<std::string, platform::UserData> players;
  int reads = 0;
  // Reward claims and proof requests, in request order.
  std::vector<platform::ClaimRewardRequest> claims;
  std::vector<platform::RewardProofRequest> proofs;
  // Answers a claim (on the next frame); unset, every claim is refused as
  // the backend being unreachable.
  using ClaimAnswer = std::function<void(const platform::ClaimRewardRequest&,
                                         platform::BackendCallback<platform::RewardResult>,
                                         platform::BackendErrorCallback)>;
  ClaimAnswer answerClaim;
  // Answers a proof request; unset, a made-up proof (or, with refuseProofs,
  // a refusal as from a server without the local providers).
  std::function<services::Outcome<std::string>(const platform::RewardProofRequest&)> answerProof;
  bool refuseProofs = false;

  // Values pushed under `key`, in request order.
  std::vector<std::string> Pushed(const std::string& key) const {
    std::vector<std::string> out;
    for (const auto& u : updates)
      if (auto it = u.data.find(key); it != u.data.end()) out.push_back(it->second);
    return out;
  }

  void UpdateUserData(const platform::UpdateUserDataRequest& request,
                      platform::BackendCallback<platform::EmptyResult> ok,
                      platform::BackendErrorCallback error) override {
    updates.push_back(request);
    if (onUpdate) onUpdate(request);
    if (failWith) {
      app_.Post([error, message = *failWith] {
        error({platform::BackendErrorCode::StorageFailure, message, ""});
      });
    } else {
      app_.Post([ok] { ok({}); });
    }
  }

  void LoginWithCustomId(const platform::CustomIdLoginRequest&,
                         platform::BackendCallback<platform::LoginResult>,
                         platform::BackendErrorCallback) override {}
  void LoginWithSocial(const platform::SocialLoginRequest&,
                       platform::BackendCallback<platform::LoginResult>,
                       platform::BackendErrorCallback) override {}
  void LinkSocial(const platform::LinkSocialRequest&,
                  platform::BackendCallback<platform::EmptyResult>,
                  platform::BackendErrorCallback) override {}
  void GetUserData(const platform::GetUserDataRequest& request,
                   platform::BackendCallback<platform::UserData> ok,
                   platform::BackendErrorCallback error) override {
    ++reads;
    auto it = players.find(request.player_id);
    if (it == players.end()) {
      app_.Post([error] {
        error({platform::BackendErrorCode::AccountNotFound, "no such player", ""});
      });
    } else {
      app_.Post([ok, data = it->second] { ok(data); });
    }
  }
  void UpdateDisplayName(const std::string&, platform::BackendCallback<std::string>,
                         platform::BackendErrorCallback) override {}
  void ClaimReward(const platform::ClaimRewardRequest& request,
                   platform::BackendCallback<platform::RewardResult> ok,
                   platform::BackendErrorCallback error) override {
    claims.push_back(request);
    if (answerClaim) {
      app_.Post([this, request, ok, error] { answerClaim(request, ok, error); });
    } else {
      app_.Post([error] {
        error({platform::BackendErrorCode::ServiceUnavailable, "no backend here", ""});
      });
    }
  }
  void IssueRewardProof(const platform::RewardProofRequest& request,
                        platform::BackendCallback<std::string> ok,
                        platform::BackendErrorCallback error) override {
    proofs.push_back(request);
    if (answerProof) {
      app_.Post([this, request, ok, error] {
        const auto answer = answerProof(request);
        if (answer.ok())
          ok(answer.value());
        else
          error(answer.error());
      });
    } else if (refuseProofs) {
      app_.Post([error] {
        error({platform::BackendErrorCode::NotAuthorized, "no local ad network", ""});
      });
    } else {
      app_.Post([ok, n = proofs.size()] { ok("proof-" + std::to_string(n)); });
    }
  }
  void GetRoomServiceToken(const std::string&, platform::BackendCallback<std::string>,
                           platform::BackendErrorCallback) override {}
  void Logout(platform::BackendCallback<platform::EmptyResult>,
              platform::BackendErrorCallback) override {}
  const std::string& PlayerId() const override { return id_; }
  bool IsLoggedIn() const override { return true; }

 private:
  engine::AppContext& app_;
  std::string id_ = "me";
};

}  // namespace zelmora::testing
