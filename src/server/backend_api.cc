/*
 * Turns HTTP requests into calls on the game backend and the social provider, and their outcomes
 * into JSON answers. Handle reads the clock once, works out the account, applies the limit per
 * account, and then passes the request to Social or Backend. Logins also draw on a login budget,
 * and logins that may create an account on a second one. Bodies are decoded before any service is
 * called. Picture stands apart: it uses only its arguments and the cache it is given.
 */
#include "server/backend_api.h"

#include <fmt/format.h>

#include "services/net/backend_protocol.h"
#include "services/net/json_fields.h"

namespace zelmora::server {
namespace {

namespace net = services::net;
using net::BackendOp;
using platform::BackendError;
using services::LogSeverity;

template <class T>
ApiResponse Answer(const services::Outcome<T>& outcome) {
  // A failed outcome takes its HTTP status from its error code, so the services need to know
  // nothing of HTTP.
  if (outcome.ok()) return {200, "application/json", net::EncodeResult(outcome.value())};
  return {net::HttpStatusFor(outcome.error().code), "application/json",
          net::EncodeError(outcome.error())};
}

ApiResponse BadRequest(std::string message) {
  return ErrorResponse(400, "BadRequest", std::move(message));
}

// The value 0 to 15 of a hex digit in either case, or -1 for any other character.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The decoded value of `name` in a query text, nothing when absent or
// badly escaped.
std::optional<std::string> QueryValue(std::string_view query, std::string_view name) {
  // Takes one "name=value" pair off the front each round. The first match wins, and names are
  // compared as written, without decoding.
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // Without a further "&" the rest becomes empty, which ends the loop after this pair.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const size_t eq = pair.find('=');
    // A bare name without "=" counts as absent, while "url=" gives an empty value.
    if (pair.substr(0, eq) != name || eq == std::string_view::npos) continue;
    std::string out;
    const std::string_view raw = pair.substr(eq + 1);
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '+') {
        out.push_back(' ');
      } else if (raw[i] == '%') {
        // The bounds are tested before reading, so a text that stops in the middle of an escape,
        // such as "%4", is refused and not read past its end.
        const int hi = i + 1 < raw.size() ? HexValue(raw[i + 1]) : -1;
        const int lo = i + 2 < raw.size() ? HexValue(raw[i + 2]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, the letter "A".
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Skips the two digits; the loop itself steps over the percent sign.
        i += 2;
      } else {
        out.push_back(raw[i]);
      }
    }
    return out;
  }
  return std::nullopt;
}

}  // namespace

ApiResponse BudgetRefusal(Budget budget, BudgetScope scope, int64_t retry_after_s) {
  ApiResponse answer = ErrorResponse(429, "RateLimited",
                                     fmt::format("the {} budget of this {} is spent; retry in {} s",
                                                 ToString(budget), ToString(scope), retry_after_s));
  // The wait also goes into its own field, so that code handling the answer need not parse the
  // message.
  answer.retry_after_s = retry_after_s;
  return answer;
}

ApiResponse ErrorResponse(int status, std::string_view code, std::string message) {
  return {
      status, "application/json",
      net::Dump({{"error", {{"code", code}, {"message", std::move(message)}, {"details", ""}}}})};
}

BackendApi::BackendApi(services::BackendLogic& backend,
                       services::LocalSocialIdentityProvider& social,
                       const services::TokenIssuer& tokens, RateLimit per_account, Metrics& metrics,
                       BudgetBook& budgets, services::LogSink log, Clock clock)
    : backend_(backend),
      social_(social),
      tokens_(tokens),
      account_limits_(per_account),
      metrics_(metrics),
      budgets_(budgets),
      log_(std::move(log)),
      clock_(std::move(clock)) {}

bool BackendApi::Serves(std::string_view path) {
  // The closing slash is part of each prefix, so a longer word such as "/v1/backendx" does not
  // match.
  return path.starts_with("/v1/backend/") || path.starts_with("/v1/social/");
}

std::string BackendApi::AccountOf(std::string_view path, std::string_view bearer,
                                  std::string_view body, int64_t now) const {
  if (!bearer.empty()) {
    // The two kinds of token are checked by different services, so the path decides which one is
    // asked. A token that fails gives no account, and the body is not tried in its place.
    if (path.starts_with("/v1/social/")) {
      if (auto user = social_.VerifyAccessToken(bearer, now)) return "social:" + *user;
      return {};
    }
    services::TokenClaims claims;
    if (tokens_.Decode(bearer, now, &claims) == services::TokenCheck::Valid)
      return "player:" + claims.subject;
    return {};
  }
  // Logins have no ticket yet: the identity they name is the account.
  const std::optional<net::Json> json = net::ParseObject(body);
  if (!json) return {};
  // The first of these keys holding a string wins. The key becomes a prefix, so {"custom_id":
  // "abc"} gives "custom_id:abc" and cannot share a limit with "player:abc".
  for (const char* key : {"custom_id", "account", "access_token"}) {
    auto it = json->find(key);
    if (it != json->end() && it->is_string())
      return std::string(key) + ":" + it->get<std::string>();
  }
  return {};
}

ApiResponse BackendApi::Handle(std::string_view method, std::string_view target,
                               std::string_view bearer, std::string_view body,
                               std::string_view address) {
  // Read once, so token checks, limits and budgets all judge the request by the same moment.
  const int64_t now = clock_();
  // Without a "?" the search gives npos, and substr then keeps the whole target.
  const std::string_view path = target.substr(0, target.find('?'));
  // Pictures are served by Picture, off the backend threads.
  if (method != "POST")
    return ErrorResponse(405, "MethodNotAllowed", fmt::format("{} takes POST", path));
  const std::string account = AccountOf(path, bearer, body, now);
  // An empty account is not limited here, since otherwise all callers without a known identity
  // would share one allowance.
  if (!account.empty() && !account_limits_.Allow(account, now)) {
    // Relaxed order is enough for a plain counter that guards no other data.
    metrics_.rate_limited_http.fetch_add(1, std::memory_order_relaxed);
    services::Log(log_, LogSeverity::Warning,
                  fmt::format("http: rate limit of one account reached on {}", path));
    return ErrorResponse(429, "RateLimited",
                         "too many requests for this account; slow down and retry later");
  }
  // The provider's login is charged here, and the backend's two logins in Backend once the
  // operation is known, so each login passes the login budget once.
  if (path == net::kSocialLoginPath)
    if (auto refused = RefuseOverBudget(Budget::Login, address, account, now)) return *refused;
  if (path.starts_with("/v1/social/")) return Social(path, bearer, body, now);
  return Backend(path, bearer, body, address, account, now);
}

std::optional<ApiResponse> BackendApi::RefuseOverBudget(Budget budget, std::string_view address,
                                                        const std::string& account, int64_t now) {
  // Take receives this variable to report whether the address or another scope ran out; the
  // refusal text names it.
  BudgetScope scope = BudgetScope::Address;
  // An empty result means the request may go on.
  if (budgets_.Take(budget, address, account, now, &scope)) return std::nullopt;
  return BudgetRefusal(budget, scope, budgets_.RetryAfterSeconds(budget, address, account, now));
}

// Wraps both backend logins. The budget is checked before the login runs, because the login itself
// may create the account, and is charged only afterwards, when an account was really created. A
// failed login or one that finds an existing account costs nothing from it.
template <class Login>
ApiResponse BackendApi::CreatingLogin(bool create, std::string_view address, int64_t now,
                                      Login&& login) {
  BudgetScope scope = BudgetScope::Address;
  // A login that only finds its account is not held back; one that would
  // create one is, whether or not the account exists, so the answer tells
  // nothing about which accounts exist.
  if (create && budgets_.Spent(Budget::AccountCreation, address, {}, now, &scope)) {
    // Spent is only a question here, so the refusal is counted in a separate call.
    budgets_.CountRefusal(Budget::AccountCreation, scope);
    return BudgetRefusal(Budget::AccountCreation, scope,
                         budgets_.RetryAfterSeconds(Budget::AccountCreation, address, {}, now));
  }
  const auto outcome = login();
  // The outcome must be tested first: value() has a meaning only when the login succeeded.
  if (outcome.ok() && outcome.value().newly_created)
    budgets_.Charge(Budget::AccountCreation, address, {}, now);
  return Answer(outcome);
}

ApiResponse BackendApi::Backend(std::string_view path, std::string_view bearer,
                                std::string_view body, std::string_view address,
                                const std::string& account, int64_t now) {
  // An unknown path is answered with 404 before the ticket or the body is looked at.
  const std::optional<BackendOp> op = net::BackendOpFromPath(path);
  if (!op) return ErrorResponse(404, "NotFound", fmt::format("no endpoint {}", path));
  // Charged before the body is decoded, so a malformed login counts as an attempt too.
  if (*op == BackendOp::LoginWithCustomId || *op == BackendOp::LoginWithSocial)
    if (auto refused = RefuseOverBudget(Budget::Login, address, account, now)) return *refused;
  const std::string ticket(bearer);
  // Only a missing ticket is refused here. One that is present goes to the backend with the call,
  // and its judgement comes back through Answer.
  if (net::NeedsSession(*op) && ticket.empty())
    return {
        401, "application/json",
        net::EncodeError({platform::BackendErrorCode::NotLoggedIn,
                          "log in and send the session ticket as \"Authorization: Bearer\"", ""})};
  // Decodes the body as T, or answers why it cannot.
  auto with = [&](auto tag, auto&& call) -> ApiResponse {
    using T = typename decltype(tag)::type;
    // The tag carries only the type to decode, which lets each case below name its request and
    // share the error path. The call runs before this returns, so capturing by reference holds.
    net::Decoded<T> decoded = net::DecodeBody<T>(body);
    if (!decoded.value) return BadRequest(decoded.error.message);
    return call(*decoded.value);
  };
  // Every case returns, and there is no default, so compilers that check enum switches can warn
  // when a new operation has no case.
  switch (*op) {
    case BackendOp::LoginWithCustomId:
      return with(std::type_identity<platform::CustomIdLoginRequest>{}, [&](const auto& r) {
        // create_account decides whether the creation budget can refuse this login; with it off,
        // the login always runs.
        return CreatingLogin(r.create_account, address, now,
                             [&] { return backend_.LoginWithCustomId(r, now); });
      });
    case BackendOp::LoginWithSocial:
      return with(std::type_identity<platform::SocialLoginRequest>{}, [&](const auto& r) {
        return CreatingLogin(r.create_account, address, now,
                             [&] { return backend_.LoginWithSocial(r, now); });
      });
    case BackendOp::LinkSocial:
      return with(std::type_identity<platform::LinkSocialRequest>{},
                  [&](const auto& r) { return Answer(backend_.LinkSocial(ticket, r, now)); });
    case BackendOp::GetUserData:
      return with(std::type_identity<platform::GetUserDataRequest>{},
                  [&](const auto& r) { return Answer(backend_.GetUserData(ticket, r, now)); });
    case BackendOp::UpdateUserData:
      return with(std::type_identity<platform::UpdateUserDataRequest>{},
                  [&](const auto& r) { return Answer(backend_.UpdateUserData(ticket, r, now)); });
    case BackendOp::UpdateDisplayName:
      return with(std::type_identity<net::DisplayNameRequest>{}, [&](const auto& r) {
        return Answer(backend_.UpdateDisplayName(ticket, r.display_name, now));
      });
    case BackendOp::GetRoomServiceToken:
      return with(std::type_identity<net::RoomTokenRequest>{}, [&](const auto& r) {
        return Answer(backend_.GetRoomServiceToken(ticket, r.app_id, now));
      });
    case BackendOp::Logout:
      return with(std::type_identity<platform::LogoutRequest>{},
                  [&](const auto& r) { return Answer(backend_.Logout(ticket, r, now)); });
    case BackendOp::ClaimReward:
      return with(std::type_identity<platform::ClaimRewardRequest>{},
                  [&](const auto& r) { return Answer(backend_.ClaimReward(ticket, r, now)); });
    case BackendOp::IssueRewardProof:
      return with(std::type_identity<platform::RewardProofRequest>{},
                  [&](const auto& r) { return Answer(backend_.IssueRewardProof(ticket, r, now)); });
  }
  // Reached only if the operation matches none of the cases.
  return ErrorResponse(404, "NotFound", fmt::format("no endpoint {}", path));
}

ApiResponse BackendApi::Social(std::string_view path, std::string_view bearer,
                               std::string_view body, int64_t now) {
  if (path == net::kSocialLoginPath) {
    net::Decoded<net::SocialProviderLoginRequest> r =
        net::DecodeBody<net::SocialProviderLoginRequest>(body);
    if (!r.value) return BadRequest(r.error.message);
    // No budget is checked at this point because Handle has already done so before calling Social.
    services::LocalSocialLogin login =
        social_.Login({r.value->account, r.value->display_name}, r.value->permissions, now);
    // A refused login has no token; the provider's own error text becomes the message.
    if (!login.token) return ErrorResponse(400, "LoginFailed", login.error);
    return {200, "application/json", net::EncodeResult(*login.token)};
  }
  if (path == net::kSocialGraphPath) {
    net::Decoded<net::SocialGraphRequest> r = net::DecodeBody<net::SocialGraphRequest>(body);
    if (!r.value) return BadRequest(r.error.message);
    // The provider answers bad tokens and queries inside the result, as the
    // social network does.
    return {200, "application/json", net::EncodeResult(social_.Graph(bearer, r.value->query, now))};
  }
  return ErrorResponse(404, "NotFound", fmt::format("no endpoint {}", path));
}

ApiResponse BackendApi::Picture(PictureCache& pictures, std::string_view method,
                                std::string_view query) {
  // Pictures are read with GET, while Handle accepts only POST.
  if (method != "GET")
    return ErrorResponse(405, "MethodNotAllowed",
                         fmt::format("{} takes GET", net::kSocialPicturePath));
  // The query must come without its leading "?", or the first name would not match. A url with its
  // own "&" has to be escaped: "url=a&b" gives "a", "url=a%26b" gives "a&b".
  const std::optional<std::string> url = QueryValue(query, "url");
  if (!url) return BadRequest("the picture request needs ?url=<picture url>");
  // Shared ownership keeps the bytes alive until they are copied into the answer, even if the
  // cache drops its entry meanwhile.
  std::shared_ptr<const std::string> png = pictures.Get(*url);
  if (!png) return ErrorResponse(404, "NotFound", "no picture at that url");
  return {200, "image/png", *png};
}

}  // namespace zelmora::server
