#pragma once
// The backend's HTTP/JSON endpoints without the HTTP machinery: a request's
// method, path, bearer token and body in, a status and body out. Wraps
// BackendLogic and the local social identity provider; it owns no rules of
// its own beyond decoding, the per-account rate limit and the status codes.
// Thread-safe: the server calls it from its pool of backend threads.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/budgets.h"
#include "server/metrics.h"
#include "server/picture_cache.h"
#include "server/rate_limiter.h"
#include "server/room_hub.h"
#include "services/backend/backend_logic.h"
#include "services/backend/local_social_identity_provider.h"

namespace zelmora::server {

struct ApiResponse {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  // Sent as Retry-After with a 429.
  int64_t retry_after_s = 1;
  // Further headers (the web client's files: caching, encoding).
  std::vector<std::pair<std::string, std::string>> headers = {};
};

class BackendApi {
 public:
  // Everything passed in must outlive the api.
  BackendApi(services::BackendLogic& backend, services::LocalSocialIdentityProvider& social,
             const services::TokenIssuer& tokens, RateLimit per_account, Metrics& metrics,
             BudgetBook& budgets, services::LogSink log, Clock clock);

  // Every endpoint but the picture (see Picture). `target` is the request
  // target (path and query); `bearer` the token of
  // the Authorization header, empty when there is none; `address` the
  // client's address, for the budgets.
  ApiResponse Handle(std::string_view method, std::string_view target, std::string_view bearer,
                     std::string_view body, std::string_view address = {});

  // The local social network's picture for `query` ("url=..."). Touches
  // nothing of the api, so it runs on any thread.
  static ApiResponse Picture(PictureCache& pictures, std::string_view method,
                             std::string_view query);

  // True when the path belongs to this api (for routing).
  static bool Serves(std::string_view path);

 private:
  ApiResponse Backend(std::string_view path, std::string_view bearer, std::string_view body,
                      std::string_view address, const std::string& account, int64_t now);
  // A login (and the account it may create) within the address's and the
  // identity's budgets; nothing when it may go on, else the refusal.
  std::optional<ApiResponse> RefuseOverBudget(Budget budget, std::string_view address,
                                              const std::string& account, int64_t now);
  // Runs a login that may create an account: refused while the address's
  // budget of new accounts is spent, which a created account charges.
  template <class Login>
  ApiResponse CreatingLogin(bool create, std::string_view address, int64_t now, Login&& login);
  ApiResponse Social(std::string_view path, std::string_view bearer, std::string_view body,
                     int64_t now);
  // The account a request acts for, for the rate limit.
  std::string AccountOf(std::string_view path, std::string_view bearer, std::string_view body,
                        int64_t now) const;

  services::BackendLogic& backend_;
  services::LocalSocialIdentityProvider& social_;
  const services::TokenIssuer& tokens_;
  KeyedRateLimiter account_limits_;
  Metrics& metrics_;
  BudgetBook& budgets_;
  services::LogSink log_;
  Clock clock_;
};

// The 429 answer of a spent budget, naming it and when to retry.
ApiResponse BudgetRefusal(Budget budget, BudgetScope scope, int64_t retry_after_s);

// An error answer in the backend's JSON form.
ApiResponse ErrorResponse(int status, std::string_view code, std::string message);

}  // namespace zelmora::server
