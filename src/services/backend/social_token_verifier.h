#pragma once
// How the backend checks a social access token: the identity provider tells
// which social user the token belongs to.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelmora::services {

class SocialTokenVerifier {
 public:
  virtual ~SocialTokenVerifier() = default;
  // The social user id the token was issued to, or nothing when the token is
  // forged, expired or unknown.
  virtual std::optional<std::string> VerifyAccessToken(std::string_view token,
                                                       int64_t now_ms) const = 0;
};

}  // namespace zelmora::services
