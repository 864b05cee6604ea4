#pragma once
// The game backend as the game sees it on one device: login, account linking,
// per-user key/value data, the title display name and the room-service token.
//
// Every call takes a success and an error callback; exactly one of them runs,
// later, on the device's main thread, never inside the call. Calls made one
// after the other are sent in that order but may complete in any order. After
// a successful login the client keeps the session ticket and sends it with
// every later call; calls before a login fail with NotLoggedIn.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace zelmora::platform {

enum class BackendErrorCode {
  NotLoggedIn,
  InvalidSessionTicket,
  InvalidTitleId,
  InvalidRequest,
  AccountNotFound,
  InvalidSocialToken,
  LinkedAccountAlreadyClaimed,
  AccountAlreadyLinked,
  NotAuthorized,
  InvalidKey,
  ValueTooLarge,
  TooManyKeys,
  InvalidDisplayName,
  InvalidAppId,
  InvalidGuestSecret,
  StorageFailure,
  ServiceUnavailable,
};

// Name of the code, e.g. "InvalidSessionTicket", for log lines.
inline const char* ToString(BackendErrorCode code) {
  static const char* const kNames[] = {"NotLoggedIn",
                                       "InvalidSessionTicket",
                                       "InvalidTitleId",
                                       "InvalidRequest",
                                       "AccountNotFound",
                                       "InvalidSocialToken",
                                       "LinkedAccountAlreadyClaimed",
                                       "AccountAlreadyLinked",
                                       "NotAuthorized",
                                       "InvalidKey",
                                       "ValueTooLarge",
                                       "TooManyKeys",
                                       "InvalidDisplayName",
                                       "InvalidAppId",
                                       "InvalidGuestSecret",
                                       "StorageFailure",
                                       "ServiceUnavailable"};
  static_assert(std::size(kNames) == static_cast<size_t>(BackendErrorCode::ServiceUnavailable) + 1);
  return kNames[static_cast<int>(code)];
}

struct BackendError {
  BackendErrorCode code = BackendErrorCode::InvalidRequest;
  std::string message;
  // Longer explanation, may be empty.
  std::string details;
};

enum class UserDataPermission { Private, Public };

// One stored value of a player's data.
struct UserDataRecord {
  std::string value;
  int64_t last_updated_ms = 0;
  UserDataPermission permission = UserDataPermission::Private;

  bool operator==(const UserDataRecord&) const = default;
};

using UserData = std::map<std::string, UserDataRecord>;

struct LoginResult {
  std::string player_id;
  bool newly_created = false;
  std::string session_ticket;
};

struct CustomIdLoginRequest {
  std::string title_id;
  std::string custom_id;
  bool create_account = false;
  // The guest's own secret, made by the device with its custom id and kept
  // beside it. A new account needs one; the account then needs it at every
  // login. (An account made before secrets takes the first one it is shown;
  // until then it logs in without.)
  std::string secret;
};

struct SocialLoginRequest {
  std::string title_id;
  std::string access_token;
  bool create_account = false;
};

struct LinkSocialRequest {
  std::string access_token;
  // Moves an identity that another account uses to the calling account.
  bool force_link = false;
};

struct GetUserDataRequest {
  // Empty reads the caller's own data (every permission); another player's id
  // reads only his public values.
  std::string player_id;
  // Empty reads every key.
  std::vector<std::string> keys;
};

struct UpdateUserDataRequest {
  // Empty or the caller's own id; a player can never write another's data.
  std::string player_id;
  // Written together in one request: either all keys are stored or none.
  std::map<std::string, std::string> data;
  UserDataPermission permission = UserDataPermission::Public;
};

template <class T>
using BackendCallback = std::function<void(const T&)>;
using BackendErrorCallback = std::function<void(const BackendError&)>;

struct EmptyResult {};

// Ends the session of the last login.
struct LogoutRequest {};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual void LoginWithCustomId(const CustomIdLoginRequest& request,
                                 BackendCallback<LoginResult> on_success,
                                 BackendErrorCallback on_error) = 0;
  virtual void LoginWithSocial(const SocialLoginRequest& request,
                               BackendCallback<LoginResult> on_success,
                               BackendErrorCallback on_error) = 0;
  // Links the social identity of the token to the logged-in account.
  virtual void LinkSocial(const LinkSocialRequest& request, BackendCallback<EmptyResult> on_success,
                          BackendErrorCallback on_error) = 0;

  virtual void GetUserData(const GetUserDataRequest& request, BackendCallback<UserData> on_success,
                           BackendErrorCallback on_error) = 0;
  // Writes the caller's own data only.
  virtual void UpdateUserData(const UpdateUserDataRequest& request,
                              BackendCallback<EmptyResult> on_success,
                              BackendErrorCallback on_error) = 0;

  // The title display name after the update.
  virtual void UpdateDisplayName(const std::string& display_name,
                                 BackendCallback<std::string> on_success,
                                 BackendErrorCallback on_error) = 0;
  // A token the room service accepts for this player and application id.
  virtual void GetRoomServiceToken(const std::string& app_id,
                                   BackendCallback<std::string> on_success,
                                   BackendErrorCallback on_error) = 0;

  // Revokes the session ticket of the last login: the backend refuses it
  // from then on. The client forgets it at once, whatever the answer.
  virtual void Logout(BackendCallback<EmptyResult> on_success, BackendErrorCallback on_error) = 0;

  // The player id of the last successful login, empty before.
  virtual const std::string& PlayerId() const = 0;
  virtual bool IsLoggedIn() const = 0;
};

}  // namespace zelmora::platform
