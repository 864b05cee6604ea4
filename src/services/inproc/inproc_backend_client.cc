#include "services/inproc/inproc_backend_client.h"

#include <fmt/format.h>

namespace zelmora::services {

using platform::BackendCallback;
using platform::BackendErrorCallback;

InProcBackendClient::InProcBackendClient(ServiceHost& host, DeviceId device)
    : host_(host), device_(device), session_(std::make_shared<Session>()) {}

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
        Outcome<T> outcome =
            host.ConsumeFailure(device, call)
                ? Outcome<T>(BackendError{BackendErrorCode::ServiceUnavailable,
                                          "the backend is unavailable (simulated failure)", ""})
                : Outcome<T>(operation(now));
        host.SendDown(device, ServiceHost::Channel::Backend,
                      [alive, outcome, on_success, on_error] {
                        if (alive.expired()) return;
                        if (outcome.ok()) {
                          if (on_success) on_success(outcome.value());
                        } else if (on_error) {
                          on_error(outcome.error());
                        }
                      });
      });
}

template <class T, class Operation>
void InProcBackendClient::CallWithSession(BackendCall call, Operation operation,
                                          BackendCallback<T> on_success,
                                          BackendErrorCallback on_error) {
  if (session_->ticket.empty()) {
    std::weak_ptr<Session> alive = session_;
    host_.PostLocal(device_, [alive, on_error] {
      if (!alive.expired() && on_error)
        on_error(
            {platform::BackendErrorCode::NotLoggedIn, "log in before calling the backend", ""});
    });
    return;
  }
  Call<T>(
      call, [ticket = session_->ticket, operation](int64_t now) { return operation(ticket, now); },
      std::move(on_success), std::move(on_error));
}

void InProcBackendClient::Login(BackendCall call,
                                std::function<Outcome<platform::LoginResult>(int64_t)> operation,
                                BackendCallback<platform::LoginResult> on_success,
                                BackendErrorCallback on_error) {
  std::weak_ptr<Session> alive = session_;
  Call<platform::LoginResult>(
      call, std::move(operation),
      [alive, on_success = std::move(on_success)](const platform::LoginResult& result) {
        if (auto session = alive.lock()) *session = {result.player_id, result.session_ticket};
        if (on_success) on_success(result);
      },
      std::move(on_error));
}

void InProcBackendClient::LoginWithCustomId(const platform::CustomIdLoginRequest& request,
                                            BackendCallback<platform::LoginResult> on_success,
                                            BackendErrorCallback on_error) {
  BackendLogic& backend = host_.backend();
  Login(
      BackendCall::LoginWithCustomId,
      [&backend, request](int64_t now) { return backend.LoginWithCustomId(request, now); },
      std::move(on_success), std::move(on_error));
}

void InProcBackendClient::LoginWithSocial(const platform::SocialLoginRequest& request,
                                          BackendCallback<platform::LoginResult> on_success,
                                          BackendErrorCallback on_error) {
  BackendLogic& backend = host_.backend();
  Login(
      BackendCall::LoginWithSocial,
      [&backend, request](int64_t now) { return backend.LoginWithSocial(request, now); },
      std::move(on_success), std::move(on_error));
}

void InProcBackendClient::LinkSocial(const platform::LinkSocialRequest& request,
                                     BackendCallback<platform::EmptyResult> on_success,
                                     BackendErrorCallback on_error) {
  BackendLogic& backend = host_.backend();
  CallWithSession<platform::EmptyResult>(
      BackendCall::LinkSocial,
      [&backend, request](const std::string& ticket, int64_t now) {
        return backend.LinkSocial(ticket, request, now);
      },
      std::move(on_success), std::move(on_error));
}

void InProcBackendClient::GetUserData(const platform::GetUserDataRequest& request,
                                      BackendCallback<platform::UserData> on_success,
                                      BackendErrorCallback on_error) {
  BackendLogic& backend = host_.backend();
  CallWithSession<platform::UserData>(
      BackendCall::GetUserData,
      [&backend, request](const std::string& ticket, int64_t now) {
        return backend.GetUserData(ticket, request, now);
      },
      std::move(on_success), std::move(on_error));
}

void InProcBackendClient::UpdateUserData(const platform::UpdateUserDataRequest& request,
                                         BackendCallback<platform::EmptyResult> on_success,
                                         BackendErrorCallback on_error) {
  BackendLogic& backend = host_.backend();
  CallWithSession<platform::EmptyResult>(
      BackendCall::UpdateUserData,
      [&backend, request](const std::string& ticket, int64_t now) {
        return backend.UpdateUserData(ticket, request, now);
      },
      std::move(on_success), std::move(on_error));
}

void InProcBackendClient::UpdateDisplayName(const std::string& display_name,
                                            BackendCallback<std::string> on_success,
                                            BackendErrorCallback on_error) {
  BackendLogic& backend = host_.backend();
  CallWithSession<std::string>(
      BackendCall::UpdateDisplayName,
      [&backend, display_name](const std::string& ticket, int64_t now) {
        return backend.UpdateDisplayName(ticket, display_name, now);
      },
      std::move(on_success), std::move(on_error));
}

void InProcBackendClient::GetRoomServiceToken(const std::string& app_id,
                                              BackendCallback<std::string> on_success,
                                              BackendErrorCallback on_error) {
  BackendLogic& backend = host_.backend();
  CallWithSession<std::string>(
      BackendCall::GetRoomServiceToken,
      [&backend, app_id](const std::string& ticket, int64_t now) {
        return backend.GetRoomServiceToken(ticket, app_id, now);
      },
      std::move(on_success), std::move(on_error));
}

}  // namespace zelmora::services
