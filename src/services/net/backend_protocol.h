#pragma once
// The backend's HTTP/JSON protocol, shared by the network server and the
// network client: one POST endpoint per operation with a JSON body, the
// session ticket in the "Authorization: Bearer" header, and answers that are
// either {"result": ...} with status 200 or {"error": {...}} with a status
// that says who is at fault. docs/PROTOCOL.md describes the bodies.

#include <optional>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/social_login.h"
#include "services/inproc/service_host.h"
#include "services/net/room_protocol.h"

namespace zelmora::services::net {

// The backend's operations, as the in-process transport names them too.
using BackendOp = BackendCall;

// "/v1/backend/login/custom-id" and so on.
const char* BackendPath(BackendOp op);
std::optional<BackendOp> BackendOpFromPath(std::string_view path);
// Every operation but the two logins needs a session ticket.
bool NeedsSession(BackendOp op);

// The local social identity provider's endpoints.
inline constexpr std::string_view kSocialLoginPath = "/v1/social/login";
inline constexpr std::string_view kSocialGraphPath = "/v1/social/graph";
// GET with ?url=<picture url>; answers image/png.
inline constexpr std::string_view kSocialPicturePath = "/v1/social/picture";

// The request bodies.
struct DisplayNameRequest {
  std::string display_name;
};
struct RoomTokenRequest {
  std::string app_id;
};
struct SocialProviderLoginRequest {
  std::string account;
  std::string display_name;
  std::vector<std::string> permissions;
};
struct SocialGraphRequest {
  std::string query;
};

// One body codec per type; decoding is strict like the room protocol's.
std::string EncodeBody(const platform::CustomIdLoginRequest& r);
std::string EncodeBody(const platform::SocialLoginRequest& r);
std::string EncodeBody(const platform::LinkSocialRequest& r);
std::string EncodeBody(const platform::GetUserDataRequest& r);
std::string EncodeBody(const platform::UpdateUserDataRequest& r);
std::string EncodeBody(const DisplayNameRequest& r);
std::string EncodeBody(const RoomTokenRequest& r);
std::string EncodeBody(const SocialProviderLoginRequest& r);
std::string EncodeBody(const SocialGraphRequest& r);
std::string EncodeBody(const platform::LogoutRequest& r);
std::string EncodeBody(const platform::ClaimRewardRequest& r);
std::string EncodeBody(const platform::RewardProofRequest& r);

template <class T>
Decoded<T> DecodeBody(std::string_view text);

// The answers.
std::string EncodeResult(const platform::LoginResult& r);
std::string EncodeResult(const platform::UserData& r);
std::string EncodeResult(const platform::EmptyResult& r);
std::string EncodeResult(const std::string& r);
std::string EncodeResult(const platform::SocialAccessToken& r);
std::string EncodeResult(const platform::GraphResult& r);
std::string EncodeResult(const platform::RewardResult& r);

template <class T>
Decoded<T> DecodeResult(std::string_view text);

std::string EncodeError(const platform::BackendError& error);
// The error of an answer body; a body that is no error answer gives a
// ServiceUnavailable error that says so.
platform::BackendError DecodeError(std::string_view text);
// The HTTP status that goes with an error code.
int HttpStatusFor(platform::BackendErrorCode code);

}  // namespace zelmora::services::net
