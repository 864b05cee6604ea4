/*
 * Turns typed backend calls and the social login into HTTP requests, and their replies into
 * callbacks run through the post function. The methods of NetBackendClient go through Call, which
 * adds the session ticket where one is needed, encodes the request, and later lets Complete choose
 * the success or the error callback. A login has to succeed first, because it stores the ticket
 * the other calls send. Both classes own a shared state object and give their callbacks weak
 * references to it, so a reply that comes after the owner's destruction is dropped in silence.
 */
#include "services/net/net_backend_client.h"

#include <fmt/format.h>

#include "services/net/backend_protocol.h"

namespace zelmora::services::net {

using platform::BackendError;
using platform::BackendErrorCode;

namespace {

// Turns a reply into the call's result or error, on the main thread.
template <class T>
void Complete(const HttpChannel::Reply& reply, const platform::BackendCallback<T>& on_success,
              const platform::BackendErrorCallback& on_error) {
  // At most one of the two callbacks runs. An answer with status 200 that cannot be decoded is an
  // error too, under the same code as an unreachable server.
  if (std::optional<BackendError> error = ReplyError(reply)) {
    if (on_error) on_error(*error);
    return;
  }
  Decoded<T> decoded = DecodeResult<T>(reply.body);
  if (!decoded.value) {
    if (on_error)
      on_error({BackendErrorCode::ServiceUnavailable,
                "the server's answer could not be read: " + decoded.error.message, ""});
    return;
  }
  if (on_success) on_success(*decoded.value);
}

}  // namespace

// The failure text is checked first: a request that got no answer has status 0, and its body would
// otherwise go to DecodeError. Any status but 200 counts as an error, 204 included.
std::optional<BackendError> ReplyError(const HttpChannel::Reply& reply) {
  if (!reply.failure.empty())
    return BackendError{BackendErrorCode::ServiceUnavailable, reply.failure, ""};
  if (reply.status != 200) return DecodeError(reply.body);
  return std::nullopt;
}

std::shared_ptr<HttpChannel> OpenBackendChannel(Transport& network,
                                                const NetBackendOptions& options) {
  HttpChannel::Options channel;
  channel.server = options.server;
  // An address that cannot be parsed is not reported here. It goes to the channel along with the
  // original text, and BrowserChannel then fails each request with a message quoting that text.
  channel.address = ParseServerAddress(options.server);
  channel.connect_timeout_ms = options.connect_timeout_ms;
  channel.request_timeout_ms = options.request_timeout_ms;
  return network.OpenChannel(std::move(channel));
}

// The Session also serves as a sign of life. The client holds the lasting strong reference and
// callbacks get weak ones, which expire with the client.
NetBackendClient::NetBackendClient(std::shared_ptr<Transport> network, NetBackendOptions options,
                                   MainThreadPost post, LogSink)
    : channel_(OpenBackendChannel(*network, options)),
      post_(std::move(post)),
      session_(std::make_shared<Session>()) {}

// Stops the channel first; tasks already posted are held back by the Session expiring when the
// members are destroyed.
NetBackendClient::~NetBackendClient() {
  channel_->Shutdown();
}

// T is named by the caller and selects the decoder, while Request is deduced and selects the
// encoding. Path, ticket and body are fixed at the time of the call, so a later login or logout
// does not alter a request still waiting in the channel.
template <class T, class Request>
void NetBackendClient::Call(const char* path, const Request& request, bool needs_session,
                            platform::BackendCallback<T> on_success,
                            platform::BackendErrorCallback on_error) {
  std::weak_ptr<Session> alive = session_;
  if (needs_session && session_->ticket.empty()) {
    // The refusal goes through post_ like a real reply, so the caller gets it the same way as any
    // other error.
    post_([alive, on_error = std::move(on_error)] {
      if (!alive.expired() && on_error)
        on_error({BackendErrorCode::NotLoggedIn, "log in before calling the backend", ""});
    });
    return;
  }
  channel_->Request({path, needs_session ? session_->ticket : std::string(), EncodeBody(request)},
                    [post = post_, alive, on_success = std::move(on_success),
                     on_error = std::move(on_error)](HttpChannel::Reply reply) {
                      // Works on captured copies alone and does not touch the client, which may be
                      // gone by now.
                      post([alive, reply = std::move(reply), on_success, on_error] {
                        // Tested here and not when the reply came in, because the client can be
                        // destroyed while the task waits.
                        if (alive.expired()) return;
                        Complete<T>(reply, on_success, on_error);
                      });
                    });
}

// Wraps on_success so that the ticket is stored on the way. The request itself goes out without a
// ticket, and a failed login leaves the earlier session as it was.
template <class Request>
void NetBackendClient::Login(const char* path, const Request& request,
                             platform::BackendCallback<platform::LoginResult> on_success,
                             platform::BackendErrorCallback on_error) {
  // A strong reference would keep the Session alive past the client and defeat the expired() tests
  // in Call.
  std::weak_ptr<Session> alive = session_;
  Call<platform::LoginResult>(
      path, request, false,
      [alive, on_success = std::move(on_success)](const platform::LoginResult& result) {
        // The ticket is kept before the caller hears of the login.
        if (auto session = alive.lock()) *session = {result.player_id, result.session_ticket};
        if (on_success) on_success(result);
      },
      std::move(on_error));
}

void NetBackendClient::LoginWithCustomId(
    const platform::CustomIdLoginRequest& request,
    platform::BackendCallback<platform::LoginResult> on_success,
    platform::BackendErrorCallback on_error) {
  Login(BackendPath(BackendOp::LoginWithCustomId), request, std::move(on_success),
        std::move(on_error));
}

void NetBackendClient::LoginWithSocial(const platform::SocialLoginRequest& request,
                                       platform::BackendCallback<platform::LoginResult> on_success,
                                       platform::BackendErrorCallback on_error) {
  Login(BackendPath(BackendOp::LoginWithSocial), request, std::move(on_success),
        std::move(on_error));
}

void NetBackendClient::LinkSocial(const platform::LinkSocialRequest& request,
                                  platform::BackendCallback<platform::EmptyResult> on_success,
                                  platform::BackendErrorCallback on_error) {
  Call<platform::EmptyResult>(BackendPath(BackendOp::LinkSocial), request, true,
                              std::move(on_success), std::move(on_error));
}

void NetBackendClient::GetUserData(const platform::GetUserDataRequest& request,
                                   platform::BackendCallback<platform::UserData> on_success,
                                   platform::BackendErrorCallback on_error) {
  Call<platform::UserData>(BackendPath(BackendOp::GetUserData), request, true,
                           std::move(on_success), std::move(on_error));
}

void NetBackendClient::UpdateUserData(const platform::UpdateUserDataRequest& request,
                                      platform::BackendCallback<platform::EmptyResult> on_success,
                                      platform::BackendErrorCallback on_error) {
  Call<platform::EmptyResult>(BackendPath(BackendOp::UpdateUserData), request, true,
                              std::move(on_success), std::move(on_error));
}

void NetBackendClient::UpdateDisplayName(const std::string& display_name,
                                         platform::BackendCallback<std::string> on_success,
                                         platform::BackendErrorCallback on_error) {
  // The name is wrapped in a type of its own because Call encodes by the request's type;
  // GetRoomServiceToken does the same with its app id.
  Call<std::string>(BackendPath(BackendOp::UpdateDisplayName), DisplayNameRequest{display_name},
                    true, std::move(on_success), std::move(on_error));
}

void NetBackendClient::Logout(platform::BackendCallback<platform::EmptyResult> on_success,
                              platform::BackendErrorCallback on_error) {
  // Call copies the ticket into the request before the next statement clears it; the other way
  // round, Call would find no ticket and report NotLoggedIn. The session is cleared without
  // waiting for the answer, so later calls are refused even if the logout request fails.
  Call<platform::EmptyResult>(BackendPath(BackendOp::Logout), platform::LogoutRequest{}, true,
                              std::move(on_success), std::move(on_error));
  *session_ = {};
}

void NetBackendClient::GetRoomServiceToken(const std::string& app_id,
                                           platform::BackendCallback<std::string> on_success,
                                           platform::BackendErrorCallback on_error) {
  Call<std::string>(BackendPath(BackendOp::GetRoomServiceToken), RoomTokenRequest{app_id}, true,
                    std::move(on_success), std::move(on_error));
}

void NetBackendClient::ClaimReward(const platform::ClaimRewardRequest& request,
                                   platform::BackendCallback<platform::RewardResult> on_success,
                                   platform::BackendErrorCallback on_error) {
  Call<platform::RewardResult>(BackendPath(BackendOp::ClaimReward), request, true,
                               std::move(on_success), std::move(on_error));
}

void NetBackendClient::IssueRewardProof(const platform::RewardProofRequest& request,
                                        platform::BackendCallback<std::string> on_success,
                                        platform::BackendErrorCallback on_error) {
  Call<std::string>(BackendPath(BackendOp::IssueRewardProof), request, true, std::move(on_success),
                    std::move(on_error));
}

// --- social login -------------------------------------------------------------

NetSocialLogin::NetSocialLogin(std::shared_ptr<Transport> network, NetBackendOptions options,
                               MainThreadPost post, std::string account, std::string display_name,
                               LogSink)
    : channel_(OpenBackendChannel(*network, options)),
      post_(std::move(post)),
      account_(std::move(account)),
      display_name_(std::move(display_name)),
      state_(std::make_shared<State>()) {}

NetSocialLogin::~NetSocialLogin() {
  channel_->Shutdown();
}

void NetSocialLogin::Init(std::function<void()> on_initialized,
                          std::function<void(bool covering)> on_cover_changed) {
  // The cover handler is kept at once, but initialized is set in the posted task, just before
  // on_initialized runs. If the object is destroyed before that, on_initialized is not called.
  state_->on_cover_changed = std::move(on_cover_changed);
  std::weak_ptr<State> alive = state_;
  post_([alive, on_initialized = std::move(on_initialized)] {
    auto state = alive.lock();
    if (!state) return;
    state->initialized = true;
    if (on_initialized) on_initialized();
  });
}

// The cover handler hears true before the request is made and false once the reply is handled,
// ahead of done. A refused login thus gives true, false, then done with an error.
void NetSocialLogin::LogInWithReadPermissions(
    const std::vector<std::string>& permissions,
    std::function<void(const platform::SocialLoginResult&)> done) {
  std::weak_ptr<State> alive = state_;
  if (state_->on_cover_changed) state_->on_cover_changed(true);
  channel_->Request({std::string(kSocialLoginPath), "",
                     EncodeBody(SocialProviderLoginRequest{account_, display_name_, permissions})},
                    [post = post_, alive, done = std::move(done)](HttpChannel::Reply reply) {
                      post([alive, reply = std::move(reply), done] {
                        // The strong reference is held to the end of the task, so state stays
                        // valid even if a handler destroys this object.
                        auto state = alive.lock();
                        if (!state) return;
                        if (state->on_cover_changed) state->on_cover_changed(false);
                        platform::SocialLoginResult result;
                        if (!reply.failure.empty()) {
                          result.error = reply.failure;
                        } else if (reply.status != 200) {
                          result.error = DecodeError(reply.body).message;
                        } else if (Decoded<platform::SocialAccessToken> token =
                                       DecodeResult<platform::SocialAccessToken>(reply.body);
                                   token.value) {
                          // The token is stored before done runs, so done can call GraphGet and
                          // have it sent. A failed login does not remove the token of an earlier
                          // one.
                          state->token = std::move(*token.value);
                          result.logged_in = true;
                        } else {
                          result.error = "the answer could not be read: " + token.error.message;
                        }
                        if (done) done(result);
                      });
                    });
}

void NetSocialLogin::GraphGet(const std::string& query,
                              std::function<void(const platform::GraphResult&)> done) {
  std::weak_ptr<State> alive = state_;
  // Unlike Call, this does not refuse when there is no token: the request goes out with an empty
  // bearer and the server's answer decides. The token is copied now, so a login that finishes
  // later has no effect on this request.
  channel_->Request({std::string(kSocialGraphPath), state_->token ? state_->token->token : "",
                     EncodeBody(SocialGraphRequest{query})},
                    [post = post_, alive, done = std::move(done)](HttpChannel::Reply reply) {
                      post([alive, reply = std::move(reply), done] {
                        // Nothing in the State is used here; the test just shows whether the
                        // object still exists.
                        if (alive.expired()) return;
                        platform::GraphResult result;
                        if (!reply.failure.empty()) {
                          result.error = reply.failure;
                        } else if (reply.status != 200) {
                          result.error = DecodeError(reply.body).message;
                        } else if (Decoded<platform::GraphResult> graph =
                                       DecodeResult<platform::GraphResult>(reply.body);
                                   graph.value) {
                          result = std::move(*graph.value);
                        } else {
                          result.error = "the answer could not be read: " + graph.error.message;
                        }
                        if (done) done(result);
                      });
                    });
}

}  // namespace zelmora::services::net
