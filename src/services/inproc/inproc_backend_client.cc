/*
 * Carries backend calls of one device to the host's BackendLogic and hands the outcome to the
 * caller's callbacks. The public methods only pick a BackendLogic method: logins go through Login,
 * the others through CallWithSession, and both end in Call, which does the round trip. The Session
 * object is shared state with two uses: it holds the ticket, and its lifetime tells pending
 * answers whether the client still exists. Its contents may be replaced, but the pointer must stay
 * the same, or answers under way would be dropped.
 */
#include "services/inproc/inproc_backend_client.h"

#include <fmt/format.h>

namespace zelmora::services {

using platform::BackendCallback;
using platform::BackendErrorCallback;

InProcBackendClient::InProcBackendClient(ServiceHost& host, DeviceId device)
    : host_(host), device_(device), session_(std::make_shared<Session>()) {}

// Makes the round trip in two hops: SendUp takes the operation to the host, and SendDown brings
// the outcome back. The lambdas capture the host, the device and a weak session pointer, never
// `this`, because the client may be destroyed while a call is under way.
template <class T, class Operation>
void InProcBackendClient::Call(BackendCall call, Operation operation, BackendCallback<T> on_success,
                               BackendErrorCallback on_error) {
  ServiceHost& host = host_;
  const DeviceId device = device_;
  std::weak_ptr<Session> alive = session_;
  host.SendUp(
      device, ServiceHost::Channel::Backend,
      [&host, device, alive, call, operation = std::move(operation),
       on_success = std::move(on_success), on_error = std::move(on_error)](int64_t now) {
        // A simulated failure replaces the operation, which then does not run at all, so the
        // backend's data stays as it was. The error takes the same way back as a real answer.
        Outcome<T> outcome =
            host.ConsumeFailure(device, call)
                ? Outcome<T>(BackendError{BackendErrorCode::ServiceUnavailable,
                                          "the backend is unavailable (simulated failure)", ""})
                : Outcome<T>(operation(now));
        host.SendDown(device, ServiceHost::Channel::Backend,
                      [alive, outcome, on_success, on_error] {
                        // The client holds the only lasting reference to the session, so an
                        // expired pointer means that the client is gone and neither callback may
                        // run.
                        if (alive.expired()) return;
                        if (outcome.ok()) {
                          // Either callback may be empty; the matching outcome is then ignored.
                          if (on_success) on_success(outcome.value());
                        } else if (on_error) {
                          on_error(outcome.error());
                        }
                      });
      });
}

// T and Request follow from the method pointer, so a new session call needs only its BackendCall
// value and its BackendLogic method.
template <class T, class Request>
void InProcBackendClient::CallWithSession(
    BackendCall call,
    Outcome<T> (BackendLogic::*method)(const std::string&, const Request&, int64_t),
    Request request, BackendCallback<T> on_success, BackendErrorCallback on_error) {
  // The ticket is tested when the call is made, not when it reaches the host. A call made right
  // after a first login, before that login's answer has arrived, is therefore refused; start
  // session calls from the login's on_success or later.
  if (session_->ticket.empty()) {
    std::weak_ptr<Session> alive = session_;
    // The refusal goes through PostLocal instead of calling on_error directly, and checks the
    // session again because the client may be gone when the task runs. Nothing is sent to the
    // host's backend.
    host_.PostLocal(device_, [alive, on_error] {
      if (!alive.expired() && on_error)
        on_error(
            {platform::BackendErrorCode::NotLoggedIn, "log in before calling the backend", ""});
    });
    return;
  }
  BackendLogic& backend = host_.backend();
  // The ticket is copied into the operation, so a logout or another login while the call is under
  // way does not change the ticket it carries.
  Call<T>(
      call,
      [&backend, method, ticket = session_->ticket, request = std::move(request)](int64_t now) {
        return (backend.*method)(ticket, request, now);
      },
      std::move(on_success), std::move(on_error));
}

// Needs no earlier session. The stored session is replaced only when a login succeeds; a failed
// one leaves the previous player and ticket in place.
template <class Request>
void InProcBackendClient::Login(
    BackendCall call,
    Outcome<platform::LoginResult> (BackendLogic::*method)(const Request&, int64_t),
    Request request, BackendCallback<platform::LoginResult> on_success,
    BackendErrorCallback on_error) {
  BackendLogic& backend = host_.backend();
  std::weak_ptr<Session> alive = session_;
  Call<platform::LoginResult>(
      call,
      [&backend, method, request = std::move(request)](int64_t now) {
        return (backend.*method)(request, now);
      },
      [alive, on_success = std::move(on_success)](const platform::LoginResult& result) {
        // Stored before on_success runs, so that callback can already make session calls and read
        // PlayerId().
        if (auto session = alive.lock()) *session = {result.player_id, result.session_ticket};
        if (on_success) on_success(result);
      },
      std::move(on_error));
}

void InProcBackendClient::LoginWithCustomId(const platform::CustomIdLoginRequest& request,
                                            BackendCallback<platform::LoginResult> on_success,
                                            BackendErrorCallback on_error) {
  Login(BackendCall::LoginWithCustomId, &BackendLogic::LoginWithCustomId, request,
        std::move(on_success), std::move(on_error));
}

void InProcBackendClient::LoginWithSocial(const platform::SocialLoginRequest& request,
                                          BackendCallback<platform::LoginResult> on_success,
                                          BackendErrorCallback on_error) {
  Login(BackendCall::LoginWithSocial, &BackendLogic::LoginWithSocial, request,
        std::move(on_success), std::move(on_error));
}

void InProcBackendClient::LinkSocial(const platform::LinkSocialRequest& request,
                                     BackendCallback<platform::EmptyResult> on_success,
                                     BackendErrorCallback on_error) {
  CallWithSession(BackendCall::LinkSocial, &BackendLogic::LinkSocial, request,
                  std::move(on_success), std::move(on_error));
}

void InProcBackendClient::GetUserData(const platform::GetUserDataRequest& request,
                                      BackendCallback<platform::UserData> on_success,
                                      BackendErrorCallback on_error) {
  CallWithSession(BackendCall::GetUserData, &BackendLogic::GetUserData, request,
                  std::move(on_success), std::move(on_error));
}

void InProcBackendClient::UpdateUserData(const platform::UpdateUserDataRequest& request,
                                         BackendCallback<platform::EmptyResult> on_success,
                                         BackendErrorCallback on_error) {
  CallWithSession(BackendCall::UpdateUserData, &BackendLogic::UpdateUserData, request,
                  std::move(on_success), std::move(on_error));
}

// The request is the bare name, so Request is std::string here; on_success receives the string
// that the backend's method returns.
void InProcBackendClient::UpdateDisplayName(const std::string& display_name,
                                            BackendCallback<std::string> on_success,
                                            BackendErrorCallback on_error) {
  CallWithSession(BackendCall::UpdateDisplayName, &BackendLogic::UpdateDisplayName, display_name,
                  std::move(on_success), std::move(on_error));
}

// The order matters: CallWithSession copies the ticket before the session is cleared, and clearing
// first would turn each logout into NotLoggedIn. The client counts as logged out as soon as this
// returns, whatever the backend answers, so a second Logout without a new login fails with
// NotLoggedIn.
void InProcBackendClient::Logout(BackendCallback<platform::EmptyResult> on_success,
                                 BackendErrorCallback on_error) {
  CallWithSession(BackendCall::Logout, &BackendLogic::Logout, platform::LogoutRequest{},
                  std::move(on_success), std::move(on_error));
  *session_ = {};
}

// As in UpdateDisplayName the request is a plain string, here the application id. The session must
// be open, since the backend's method gets the ticket along with it.
void InProcBackendClient::GetRoomServiceToken(const std::string& app_id,
                                              BackendCallback<std::string> on_success,
                                              BackendErrorCallback on_error) {
  CallWithSession(BackendCall::GetRoomServiceToken, &BackendLogic::GetRoomServiceToken, app_id,
                  std::move(on_success), std::move(on_error));
}

void InProcBackendClient::ClaimReward(const platform::ClaimRewardRequest& request,
                                      BackendCallback<platform::RewardResult> on_success,
                                      BackendErrorCallback on_error) {
  CallWithSession(BackendCall::ClaimReward, &BackendLogic::ClaimReward, request,
                  std::move(on_success), std::move(on_error));
}

// The proof comes back as text through on_success; the client keeps no copy of it.
void InProcBackendClient::IssueRewardProof(const platform::RewardProofRequest& request,
                                           BackendCallback<std::string> on_success,
                                           BackendErrorCallback on_error) {
  CallWithSession(BackendCall::IssueRewardProof, &BackendLogic::IssueRewardProof, request,
                  std::move(on_success), std::move(on_error));
}

}  // namespace zelmora::services
