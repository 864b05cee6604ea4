/*
 * Plays the social login dialog and graph queries of one device against the host's local social
 * provider. Requests travel up and down the Backend channel, so they take the device's simulated
 * delays. The callbacks hold only a weak pointer to State, so answers that arrive after this
 * object is destroyed are dropped without calling anyone.
 */
#include "services/inproc/inproc_social_login.h"

namespace zelmora::services {

InProcSocialLogin::InProcSocialLogin(ServiceHost& host, DeviceId device, LocalSocialProfile profile)
    : host_(host),
      device_(device),
      profile_(std::move(profile)),
      state_(std::make_shared<State>()) {}

void InProcSocialLogin::Init(std::function<void()> on_initialized,
                             std::function<void(bool)> on_cover_changed) {
  state_->on_cover_changed = std::move(on_cover_changed);
  host_.PostLocal(
      device_, [weak = std::weak_ptr<State>(state_), on_initialized = std::move(on_initialized)] {
        auto state = weak.lock();
        if (!state) return;
        // Set before the callback, so that code run by it already sees IsInitialized return true.
        state->initialized = true;
        if (on_initialized) on_initialized();
      });
}

void InProcSocialLogin::LogInWithReadPermissions(
    const std::vector<std::string>& permissions,
    std::function<void(const platform::SocialLoginResult&)> done) {
  std::weak_ptr<State> weak = state_;
  // The dialog covers the game until the answer is back.
  host_.PostLocal(device_, [weak] {
    if (auto state = weak.lock(); state && state->on_cover_changed) state->on_cover_changed(true);
  });
  // The answer is taken when the dialog opens; SetDialogAnswer affects later calls only.
  const bool cancel = state_->answer == DialogAnswer::Cancel;
  // The host reference and device id are copied to locals so that the tasks do not capture this,
  // which may be gone when they run.
  ServiceHost& host = host_;
  const DeviceId device = device_;
  host.SendUp(device, ServiceHost::Channel::Backend,
              [&host, device, weak, cancel, profile = profile_, permissions,
               done = std::move(done)](int64_t now) {
                LocalSocialLogin login;
                // A cancelled dialog still makes the round trip but never reaches the provider, so
                // the cover stays up for the same delay as a real login.
                if (!cancel) login = host.social().Login(profile, permissions, now);
                host.SendDown(device, ServiceHost::Channel::Backend, [weak, cancel, login, done] {
                  auto state = weak.lock();
                  if (!state) return;
                  if (state->on_cover_changed) state->on_cover_changed(false);
                  platform::SocialLoginResult result;
                  result.cancelled = cancel;
                  result.error = login.error;
                  result.logged_in = login.token.has_value();
                  // Stored before done runs, so done can call GraphGet at once. A cancelled or
                  // failed login leaves an earlier token in place.
                  if (login.token) state->token = login.token;
                  if (done) done(result);
                });
              });
}

void InProcSocialLogin::GraphGet(const std::string& query,
                                 std::function<void(const platform::GraphResult&)> done) {
  std::weak_ptr<State> weak = state_;
  // Without a token nothing is sent to the services; the error is still delivered by a posted
  // task, like other results.
  if (!state_->token) {
    host_.PostLocal(device_, [weak, done] {
      platform::GraphResult result;
      result.error = "local social network: not logged in";
      if (!weak.expired() && done) done(result);
    });
    return;
  }
  ServiceHost& host = host_;
  const DeviceId device = device_;
  host.SendUp(device, ServiceHost::Channel::Backend,
              [&host, device, weak, token = state_->token->token, query,
               done = std::move(done)](int64_t now) {
                platform::GraphResult result = host.social().Graph(token, query, now);
                host.SendDown(device, ServiceHost::Channel::Backend, [weak, result, done] {
                  if (!weak.expired() && done) done(result);
                });
              });
}

}  // namespace zelmora::services
