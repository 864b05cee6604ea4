#pragma once
// The backend's HTTP/JSON endpoints without the HTTP machinery: a request's
// method, path, bearer token and body in, a status and body out. Wraps
// BackendLogic and the local social identity provider; it owns no rules of
// its own beyond decoding, the per-account rate limit and the status codes.
// Not thread-safe: the server runs it on one backend thread, which also
// serialises the storage writes.

#include <string>
#include <string_view>

#include "server/metrics.h"
#include "server/rate_limiter.h"
#include "server/room_hub.h"
#include "services/backend/backend_logic.h"
#include "services/backend/local_social_identity_provider.h"

namespace zelmora::server {

struct ApiResponse {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
};

class BackendApi {
 public:
  // Everything passed in must outlive the api.
  BackendApi(services::BackendLogic& backend, services::LocalSocialIdentityProvider& social,
             const services::TokenIssuer& tokens, RateLimit per_account, Metrics& metrics,
             services::LogSink log, Clock clock);

  // `target` is the request target (path and query); `bearer` the token of
  // the Authorization header, empty when there is none.
  ApiResponse Handle(std::string_view method, std::string_view target, std::string_view bearer,
                     std::string_view body);

  // True when the path belongs to this api (for routing).
  static bool Serves(std::string_view path);

 private:
  ApiResponse Backend(std::string_view path, std::string_view bearer, std::string_view body,
                      int64_t now);
  ApiResponse Social(std::string_view path, std::string_view query, std::string_view bearer,
                     std::string_view body, int64_t now);
  // The account a request acts for, for the rate limit.
  std::string AccountOf(std::string_view path, std::string_view bearer, std::string_view body,
                        int64_t now) const;

  services::BackendLogic& backend_;
  services::LocalSocialIdentityProvider& social_;
  const services::TokenIssuer& tokens_;
  KeyedRateLimiter account_limits_;
  Metrics& metrics_;
  services::LogSink log_;
  Clock clock_;
};

// An error answer in the backend's JSON form.
ApiResponse ErrorResponse(int status, std::string_view code, std::string message);

}  // namespace zelmora::server
