/*
 * Turns the backend's requests, answers and errors into JSON text and back, and maps operations to
 * paths and error codes to HTTP statuses. Encoders build a Json value and dump it; the body and
 * answer decoders parse the text in DecodeObject and hand the object to the Reader specialization
 * for the wanted type. Bodies are bare objects, while answers are wrapped by Result and unwrapped
 * by DecodeResult, so a field renamed in an encoder must be renamed in its Reader too. No state is
 * kept between calls, but some of the constant tables are indexed by enum value, which makes their
 * order matter.
 */
#include "services/net/backend_protocol.h"

#include <fmt/format.h>

#include <array>
#include <limits>

#include "services/net/json_fields.h"

namespace zelmora::services::net {
namespace {

using platform::BackendError;
using platform::BackendErrorCode;

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

struct OpPath {
  BackendOp op;
  const char* path;
};
// BackendPath indexes this table with the numeric value of the operation, so the rows must follow
// the order of the BackendOp enumerators without a gap. BackendOpFromPath reads the stored op
// instead and does not depend on the order.
constexpr std::array<OpPath, 10> kPaths{{
    {BackendOp::LoginWithCustomId, "/v1/backend/login/custom-id"},
    {BackendOp::LoginWithSocial, "/v1/backend/login/social"},
    {BackendOp::LinkSocial, "/v1/backend/link/social"},
    {BackendOp::GetUserData, "/v1/backend/user-data/get"},
    {BackendOp::UpdateUserData, "/v1/backend/user-data/update"},
    {BackendOp::UpdateDisplayName, "/v1/backend/display-name"},
    {BackendOp::GetRoomServiceToken, "/v1/backend/room-token"},
    {BackendOp::Logout, "/v1/backend/logout"},
    {BackendOp::ClaimReward, "/v1/backend/reward/claim"},
    {BackendOp::IssueRewardProof, "/v1/backend/reward/proof"},
}};

// The wire names of the reward kinds and proof kinds, in enum order.
constexpr std::array<const char*, 9> kRewardKinds = {
    "wheel_free_spin", "wheel_paid_spin", "wheel_double", "daily_reward", "level_reward",
    "link_bonus",      "rewarded_video",  "coin_pack",    "chat_emoji"};
// With nine names, ChatEmoji must have the value 8. The check covers the length only; the order
// has to be kept by hand, since encoding and decoding both use the index.
static_assert(kRewardKinds.size() == static_cast<size_t>(platform::RewardKind::ChatEmoji) + 1);
// A position in this list is the numeric value of the RewardProofKind, both when EncodeBody looks
// a name up and when EnumFrom searches for it.
constexpr std::array<const char*, 2> kProofKinds = {"video_completion", "store_receipt"};

// Finds the name by exact comparison and turns its index into the enum value: "daily_reward" sits
// at index 3 of kRewardKinds, so it gives the enumerator with the value 3. An unknown or empty
// name gives nullopt, which the Readers report as a failed field.
template <class Enum, size_t N>
std::optional<Enum> EnumFrom(const std::array<const char*, N>& names, const std::string& name) {
  for (size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<Enum>(i);
  return std::nullopt;
}

// Any value other than Public goes out as "private", the narrower of the two.
const char* PermissionName(platform::UserDataPermission p) {
  return p == platform::UserDataPermission::Public ? "public" : "private";
}

// The case-sensitive inverse of PermissionName. An empty name gives nullopt too, and the caller
// decides what that means: an update request accepts a blank permission, a user data row does not.
std::optional<platform::UserDataPermission> PermissionFrom(const std::string& name) {
  if (name == "public") return platform::UserDataPermission::Public;
  if (name == "private") return platform::UserDataPermission::Private;
  return std::nullopt;
}

// Reads a T from the fields of `f`.
template <class T>
struct Reader;

template <>
struct Reader<platform::CustomIdLoginRequest> {
  static platform::CustomIdLoginRequest Read(FieldReader& f) {
    // The braces match values to members by position, so this list must keep the struct's order;
    // two swapped strings would still compile. The same goes for the other Readers that return a
    // braced list.
    return {f.Text("title_id"), f.Text("custom_id"), f.Bool("create_account", false),
            f.Text("secret", false)};
  }
};
template <>
struct Reader<platform::SocialLoginRequest> {
  static platform::SocialLoginRequest Read(FieldReader& f) {
    return {f.Text("title_id"), f.Text("access_token"), f.Bool("create_account", false)};
  }
};
template <>
struct Reader<platform::LinkSocialRequest> {
  static platform::LinkSocialRequest Read(FieldReader& f) {
    return {f.Text("access_token"), f.Bool("force_link", false)};
  }
};
template <>
struct Reader<platform::GetUserDataRequest> {
  static platform::GetUserDataRequest Read(FieldReader& f) {
    return {f.Text("player_id", false), f.TextList("keys")};
  }
};
template <>
struct Reader<platform::UpdateUserDataRequest> {
  static platform::UpdateUserDataRequest Read(FieldReader& f) {
    platform::UpdateUserDataRequest r;
    r.player_id = f.Text("player_id", false);
    r.data = f.TextMap("data");
    const std::string permission = f.Text("permission", false);
    // A blank permission leaves r.permission as the struct initialized it. Any other text must be
    // one of the two names, or the whole request is refused.
    if (!permission.empty()) {
      if (auto p = PermissionFrom(permission))
        r.permission = *p;
      else
        f.Fail("field \"permission\" must be \"public\" or \"private\"");
    }
    return r;
  }
};
template <>
struct Reader<DisplayNameRequest> {
  static DisplayNameRequest Read(FieldReader& f) { return {f.Text("display_name")}; }
};
template <>
struct Reader<RoomTokenRequest> {
  static RoomTokenRequest Read(FieldReader& f) { return {f.Text("app_id")}; }
};
template <>
struct Reader<SocialProviderLoginRequest> {
  static SocialProviderLoginRequest Read(FieldReader& f) {
    return {f.Text("account"), f.Text("display_name", false), f.TextList("permissions")};
  }
};
template <>
struct Reader<SocialGraphRequest> {
  static SocialGraphRequest Read(FieldReader& f) { return {f.Text("query")}; }
};

template <>
struct Reader<platform::ClaimRewardRequest> {
  static platform::ClaimRewardRequest Read(FieldReader& f) {
    platform::ClaimRewardRequest r;
    const auto kind = EnumFrom<platform::RewardKind>(kRewardKinds, f.Text("kind"));
    if (!kind) f.Fail("field \"kind\" names no reward");
    // Read has to return a value even after Fail. The fallback only fills the member, because
    // DecodeObject drops the value once the reader is no longer ok.
    r.kind = kind.value_or(platform::RewardKind::DailyReward);
    r.video_token = f.Text("video_token", false);
    r.receipt = f.Text("receipt", false);
    r.request_id = f.Text("request_id", false);
    return r;
  }
};
template <>
struct Reader<platform::RewardProofRequest> {
  static platform::RewardProofRequest Read(FieldReader& f) {
    platform::RewardProofRequest r;
    const auto kind = EnumFrom<platform::RewardProofKind>(kProofKinds, f.Text("kind"));
    if (!kind) f.Fail("field \"kind\" names no proof");
    r.kind = kind.value_or(platform::RewardProofKind::VideoCompletion);
    r.product_id = f.Text("product_id", false);
    return r;
  }
};
template <>
struct Reader<platform::RewardResult> {
  static platform::RewardResult Read(FieldReader& f) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    platform::RewardResult r;
    // The full int64 range is passed for both amounts, so negative ones are accepted, while the
    // two times below start at 0.
    r.coins = f.Int("coins", kMin, kInt64Max, true);
    r.balance = f.Int("balance", kMin, kInt64Max, true);
    // The upper bound for sector and day is 1 << 20 = 1048576, which fits an int, so narrowing the
    // 64-bit result loses nothing. A sector may be -1; a day starts at 0.
    r.sector = static_cast<int>(f.Int("sector", -1, 1 << 20, false, -1));
    r.day = static_cast<int>(f.Int("day", 0, 1 << 20, false));
    r.next_ms = f.Int("next_ms", 0, kInt64Max, false);
    r.server_ms = f.Int("server_ms", 0, kInt64Max, false);
    return r;
  }
};
template <>
struct Reader<platform::LoginResult> {
  static platform::LoginResult Read(FieldReader& f) {
    return {f.Text("player_id"), f.Bool("newly_created", false), f.Text("session_ticket")};
  }
};
template <>
struct Reader<platform::LogoutRequest> {
  // Reads no field, yet the text must still be a JSON object, because DecodeObject checks that
  // before it calls Read.
  static platform::LogoutRequest Read(FieldReader&) { return {}; }
};
template <>
struct Reader<platform::EmptyResult> {
  static platform::EmptyResult Read(FieldReader&) { return {}; }
};
template <>
struct Reader<std::string> {
  // The counterpart of EncodeResult for a string, which puts the text under "value" because the
  // payload of an answer has to be an object.
  static std::string Read(FieldReader& f) { return f.Text("value"); }
};
template <>
struct Reader<platform::SocialAccessToken> {
  static platform::SocialAccessToken Read(FieldReader& f) {
    return {f.Text("user_id"), f.Text("token"), f.TextList("permissions"), f.Text("json", false)};
  }
};
template <>
struct Reader<platform::GraphResult> {
  static platform::GraphResult Read(FieldReader& f) {
    return {f.Text("error", false), f.Text("raw_json", false), f.TextMap("result")};
  }
};
template <>
struct Reader<platform::UserData> {
  // Decodes all rows or none: the first bad row fails the outer reader and ends the loop, so a
  // partly filled map is not handed out.
  static platform::UserData Read(FieldReader& f) {
    platform::UserData data;
    const Json& rows = f.Object("data", true);
    for (const auto& [key, row] : rows.items()) {
      if (!row.is_object()) {
        f.Fail(fmt::format("data row \"{}\" must be an object", key));
        return {};
      }
      // Each row gets a reader of its own, so its errors have to be passed on to `f` below;
      // DecodeObject looks only at `f`.
      FieldReader r(row);
      platform::UserDataRecord record;
      record.value = r.Text("value");
      record.last_updated_ms = r.Int("last_updated_ms", 0, kInt64Max, false);
      const auto permission = PermissionFrom(r.Text("permission"));
      if (!permission) r.Fail("field \"permission\" must be \"public\" or \"private\"");
      record.permission = permission.value_or(platform::UserDataPermission::Private);
      if (!r.ok()) {
        // Puts the row's key in front of the row's own error, so a bad row "score" is reported as
        // data row "score": followed by what was wrong in it.
        f.Fail(fmt::format("data row \"{}\": {}", key, r.error()));
        return {};
      }
      data[key] = std::move(record);
    }
    return data;
  }
};

// Shared by DecodeBody and DecodeResult. With a null wrapper the parsed object itself is read;
// otherwise the object stored under that name is. A failure at any stage gives no value and a
// "BadRequest" error with a message, and success gives the value with a default error.
template <class T>
Decoded<T> DecodeObject(std::string_view text, const char* wrapper) {
  std::optional<Json> json = ParseObject(text);
  if (!json) return {std::nullopt, {"BadRequest", "the body must be one JSON object"}};
  if (wrapper) {
    auto it = json->find(wrapper);
    if (it == json->end() || !it->is_object())
      return {std::nullopt, {"BadRequest", fmt::format("field \"{}\" is missing", wrapper)}};
    // `it` points into the Json that is about to be replaced, so the inner object is copied out
    // before the assignment.
    Json inner = *it;
    json = std::move(inner);
  }
  FieldReader f(*json);
  T value = Reader<T>::Read(f);
  // Readers do not stop at a bad field, so the verdict is taken once here, after the whole object
  // has been read.
  if (!f.ok()) return {std::nullopt, {"BadRequest", f.error()}};
  return {std::move(value), {}};
}

std::string Result(Json result) {
  return Dump(Json{{"result", std::move(result)}});
}

// DecodeError searches this list to turn a code's name back into the enum. A code left out would
// arrive at the client as ServiceUnavailable.
constexpr std::array<BackendErrorCode, 22> kAllCodes = {
    BackendErrorCode::NotLoggedIn,
    BackendErrorCode::InvalidSessionTicket,
    BackendErrorCode::InvalidTitleId,
    BackendErrorCode::InvalidRequest,
    BackendErrorCode::AccountNotFound,
    BackendErrorCode::InvalidSocialToken,
    BackendErrorCode::LinkedAccountAlreadyClaimed,
    BackendErrorCode::AccountAlreadyLinked,
    BackendErrorCode::NotAuthorized,
    BackendErrorCode::InvalidKey,
    BackendErrorCode::ValueTooLarge,
    BackendErrorCode::TooManyKeys,
    BackendErrorCode::InvalidDisplayName,
    BackendErrorCode::InvalidAppId,
    BackendErrorCode::InvalidGuestSecret,
    BackendErrorCode::ProtectedKey,
    BackendErrorCode::RewardNotReady,
    BackendErrorCode::AlreadyClaimed,
    BackendErrorCode::NotEnoughCoins,
    BackendErrorCode::InvalidRewardProof,
    BackendErrorCode::StorageFailure,
    BackendErrorCode::ServiceUnavailable};
// ServiceUnavailable has to be the last enumerator for this to hold: 22 entries require it to have
// the value 21.
static_assert(kAllCodes.size() == static_cast<size_t>(BackendErrorCode::ServiceUnavailable) + 1);

}  // namespace

// The operation must be one of the ten in kPaths, since the index is not checked. The returned
// text is a literal and stays valid for the whole run.
const char* BackendPath(BackendOp op) {
  return kPaths[static_cast<size_t>(op)].path;
}

// Compares the whole path exactly, so a trailing slash or a query string gives nullopt.
std::optional<BackendOp> BackendOpFromPath(std::string_view path) {
  for (const OpPath& p : kPaths)
    if (path == p.path) return p.op;
  return std::nullopt;
}

// Written as an exclusion, so a newly added operation requires a session until it is listed here.
bool NeedsSession(BackendOp op) {
  return op != BackendOp::LoginWithCustomId && op != BackendOp::LoginWithSocial;
}

std::string EncodeBody(const platform::CustomIdLoginRequest& r) {
  return Dump({{"title_id", r.title_id},
               {"custom_id", r.custom_id},
               {"create_account", r.create_account},
               {"secret", r.secret}});
}
std::string EncodeBody(const platform::SocialLoginRequest& r) {
  return Dump({{"title_id", r.title_id},
               {"access_token", r.access_token},
               {"create_account", r.create_account}});
}
std::string EncodeBody(const platform::LinkSocialRequest& r) {
  return Dump({{"access_token", r.access_token}, {"force_link", r.force_link}});
}
std::string EncodeBody(const platform::GetUserDataRequest& r) {
  return Dump({{"player_id", r.player_id}, {"keys", r.keys}});
}
std::string EncodeBody(const platform::UpdateUserDataRequest& r) {
  return Dump(
      {{"player_id", r.player_id}, {"data", r.data}, {"permission", PermissionName(r.permission)}});
}
std::string EncodeBody(const DisplayNameRequest& r) {
  return Dump({{"display_name", r.display_name}});
}
std::string EncodeBody(const RoomTokenRequest& r) {
  return Dump({{"app_id", r.app_id}});
}
std::string EncodeBody(const SocialProviderLoginRequest& r) {
  return Dump(
      {{"account", r.account}, {"display_name", r.display_name}, {"permissions", r.permissions}});
}
// An empty string would be refused by DecodeObject, so even a request without fields is sent as an
// empty object.
std::string EncodeBody(const platform::LogoutRequest&) {
  return "{}";
}
std::string EncodeBody(const SocialGraphRequest& r) {
  return Dump({{"query", r.query}});
}
// The kind is used as an unchecked index and must be a real enumerator. The name is sent rather
// than the number, so the wire format does not show the enum's values.
std::string EncodeBody(const platform::ClaimRewardRequest& r) {
  return Dump({{"kind", kRewardKinds[static_cast<size_t>(r.kind)]},
               {"video_token", r.video_token},
               {"receipt", r.receipt},
               {"request_id", r.request_id}});
}
std::string EncodeBody(const platform::RewardProofRequest& r) {
  return Dump({{"kind", kProofKinds[static_cast<size_t>(r.kind)]}, {"product_id", r.product_id}});
}

template <class T>
Decoded<T> DecodeBody(std::string_view text) {
  return DecodeObject<T>(text, nullptr);
}
// DecodeBody is defined in this source file and relies on Readers in an unnamed namespace, so
// other sources can use only the types instantiated here. A new body type needs a Reader and a
// line in this list, or its callers fail to link.
template Decoded<platform::CustomIdLoginRequest> DecodeBody(std::string_view);
template Decoded<platform::SocialLoginRequest> DecodeBody(std::string_view);
template Decoded<platform::LinkSocialRequest> DecodeBody(std::string_view);
template Decoded<platform::GetUserDataRequest> DecodeBody(std::string_view);
template Decoded<platform::UpdateUserDataRequest> DecodeBody(std::string_view);
template Decoded<DisplayNameRequest> DecodeBody(std::string_view);
template Decoded<RoomTokenRequest> DecodeBody(std::string_view);
template Decoded<SocialProviderLoginRequest> DecodeBody(std::string_view);
template Decoded<SocialGraphRequest> DecodeBody(std::string_view);
template Decoded<platform::LogoutRequest> DecodeBody(std::string_view);
template Decoded<platform::ClaimRewardRequest> DecodeBody(std::string_view);
template Decoded<platform::RewardProofRequest> DecodeBody(std::string_view);

std::string EncodeResult(const platform::LoginResult& r) {
  return Result({{"player_id", r.player_id},
                 {"newly_created", r.newly_created},
                 {"session_ticket", r.session_ticket}});
}
std::string EncodeResult(const platform::UserData& r) {
  // Starts as an object because a default Json is null; a player without data then gives
  // {"data":{}}.
  Json rows = Json::object();
  for (const auto& [key, record] : r)
    rows[key] = {{"value", record.value},
                 {"last_updated_ms", record.last_updated_ms},
                 {"permission", PermissionName(record.permission)}};
  return Result({{"data", std::move(rows)}});
}
// The payload is an explicit empty object, since DecodeResult refuses a "result" that is null.
std::string EncodeResult(const platform::EmptyResult&) {
  return Result(Json::object());
}
std::string EncodeResult(const std::string& r) {
  return Result({{"value", r}});
}
std::string EncodeResult(const platform::SocialAccessToken& r) {
  return Result({{"user_id", r.user_id},
                 {"token", r.token},
                 {"permissions", r.permissions},
                 {"json", r.json}});
}
std::string EncodeResult(const platform::RewardResult& r) {
  return Result({{"coins", r.coins},
                 {"balance", r.balance},
                 {"sector", r.sector},
                 {"day", r.day},
                 {"next_ms", r.next_ms},
                 {"server_ms", r.server_ms}});
}
std::string EncodeResult(const platform::GraphResult& r) {
  return Result({{"error", r.error}, {"raw_json", r.raw_json}, {"result", r.result}});
}

template <class T>
Decoded<T> DecodeResult(std::string_view text) {
  return DecodeObject<T>(text, "result");
}
// As with DecodeBody, each answer type that other sources decode must be instantiated here.
template Decoded<platform::LoginResult> DecodeResult(std::string_view);
template Decoded<platform::UserData> DecodeResult(std::string_view);
template Decoded<platform::EmptyResult> DecodeResult(std::string_view);
template Decoded<std::string> DecodeResult(std::string_view);
template Decoded<platform::SocialAccessToken> DecodeResult(std::string_view);
template Decoded<platform::GraphResult> DecodeResult(std::string_view);
template Decoded<platform::RewardResult> DecodeResult(std::string_view);

// The code travels as the text from platform::ToString, which DecodeError compares against, so
// changing one of those names changes the protocol.
std::string EncodeError(const BackendError& error) {
  return Dump({{"error",
                {{"code", platform::ToString(error.code)},
                 {"message", error.message},
                 {"details", error.details}}}});
}

// Always returns some error and, unlike DecodeObject, does not ask the reader whether it is ok: an
// error object with missing fields is still an error. `error` points into `json`, which therefore
// has to stay alive until the end.
BackendError DecodeError(std::string_view text) {
  std::optional<Json> json = ParseObject(text);
  const Json* error = nullptr;
  if (json) {
    auto it = json->find("error");
    if (it != json->end() && it->is_object()) error = &*it;
  }
  if (!error)
    return {BackendErrorCode::ServiceUnavailable, "the server sent no readable answer", ""};
  FieldReader f(*error);
  const std::string code = f.Text("code");
  // ServiceUnavailable is the starting value and remains when the name matches no known code.
  BackendError out{BackendErrorCode::ServiceUnavailable, f.Text("message", false),
                   f.Text("details", false)};
  for (BackendErrorCode c : kAllCodes)
    if (code == platform::ToString(c)) out.code = c;
  if (code == "RateLimited" || code == "BadRequest") {
    // Protocol-level refusals have no code of their own in the interface.
    out.code = code == "BadRequest" ? BackendErrorCode::InvalidRequest
                                    : BackendErrorCode::ServiceUnavailable;
    // The original name is kept in the details when they are empty, so a caller can tell
    // "RateLimited" from a real ServiceUnavailable.
    if (out.details.empty()) out.details = code;
  }
  return out;
}

int HttpStatusFor(BackendErrorCode code) {
  switch (code) {
    case BackendErrorCode::NotLoggedIn:
    case BackendErrorCode::InvalidSessionTicket:
    case BackendErrorCode::InvalidGuestSecret:
    case BackendErrorCode::InvalidSocialToken:
      return 401;
    case BackendErrorCode::NotAuthorized:
    case BackendErrorCode::ProtectedKey:
    case BackendErrorCode::InvalidRewardProof:
      return 403;
    case BackendErrorCode::AccountNotFound:
      return 404;
    case BackendErrorCode::LinkedAccountAlreadyClaimed:
    case BackendErrorCode::AccountAlreadyLinked:
    case BackendErrorCode::RewardNotReady:
    case BackendErrorCode::AlreadyClaimed:
    case BackendErrorCode::NotEnoughCoins:
      return 409;
    case BackendErrorCode::StorageFailure:
      return 500;
    case BackendErrorCode::ServiceUnavailable:
      return 503;
    // Covers the codes for malformed input, such as InvalidKey or ValueTooLarge. A new code also
    // lands here without a compile error, so give it a case if 400 does not suit it.
    default:
      return 400;
  }
}

}  // namespace zelmora::services::net
