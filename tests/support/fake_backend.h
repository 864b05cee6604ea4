#pragma once
// A backend for tests: records data updates and reads, and answers each on
// the next frame, with success or with the configured failure.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/app_context.h"
#include "platform/backend.h"

namespace zelmora::testing {

class FakeBackend : public platform::Backend {
 public:
  explicit FakeBackend(engine::AppContext& app) : app_(app) {}

  std::vector<platform::UpdateUserDataRequest> updates;
  // Set: every update fails with this message.
  std::optional<std::string> failWith;
  // What a data read returns, by player id; a missing id fails the read.
  std::map<std::string, platform::UserData> players;
  int reads = 0;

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
