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
  // A key only the server writes (coins, progress figures, reward clocks).
  ProtectedKey,
  // The reward's clock has not come round yet (the wheel's free spin, the
  // next daily reward), or there is no reward to claim.
  RewardNotReady,
  // This reward, token or receipt was paid already.
  AlreadyClaimed,
  NotEnoughCoins,
  // The video's completion token or the store's receipt was refused.
  InvalidRewardProof,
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
                                       "ProtectedKey",
                                       "RewardNotReady",
                                       "AlreadyClaimed",
                                       "NotEnoughCoins",
                                       "InvalidRewardProof",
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

// The rewards and purchases the server pays, each by its own rule.
enum class RewardKind {
  WheelFreeSpin,  // once per free-spin period of the server's clock
  WheelPaidSpin,  // takes the spin's cost, pays the sector drawn
  WheelDouble,    // the last spin's prize again, for a watched video
  DailyReward,    // the calendar's day (doubled with a watched video)
  LevelReward,    // once per level reached (doubled with a watched video)
  LinkBonus,      // once per account, after a social link
  RewardedVideo,  // the video's coins
  CoinPack,       // the pack a store receipt names
  ChatEmoji,      // not a reward: an emoji sent in a match costs coins
};

struct ClaimRewardRequest {
  RewardKind kind = RewardKind::DailyReward;
  // A completion token of a watched rewarded video (IssueRewardProof).
  std::string video_token;
  // The store's receipt of a coin pack (IssueRewardProof).
  std::string receipt;
  // Names a paid spin or an emoji, so that a request sent twice pays once (up to 64
  // letters, digits or "_.-").
  std::string request_id;
};

// What the server paid, as it decided it.
struct RewardResult {
  int64_t coins = 0;    // the change of the balance (a paid spin: prize minus cost)
  int64_t balance = 0;  // the balance after it
  int sector = -1;      // the wheel's sector drawn
  int day = 0;          // the daily reward's day
  // The wheel's next free spin or the next daily reward, and the server's
  // time of the answer (milliseconds since the epoch), so that the device
  // counts down by the server's clock.
  int64_t next_ms = 0;
  int64_t server_ms = 0;
};

// Proofs a local stand-in for a real provider hands out: a rewarded video's
// completion token from the local ad network, a coin pack's receipt from the
// local test store. A real provider signs its own.
enum class RewardProofKind { VideoCompletion, StoreReceipt };
struct RewardProofRequest {
  RewardProofKind kind = RewardProofKind::VideoCompletion;
  std::string product_id;  // the receipt's coin pack
};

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

  // Claims a reward or purchase: the server decides and pays it once.
  virtual void ClaimReward(const ClaimRewardRequest& request,
                           BackendCallback<RewardResult> on_success,
                           BackendErrorCallback on_error) = 0;
  // A signed proof from the local ad network or test store for the caller.
  virtual void IssueRewardProof(const RewardProofRequest& request,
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
