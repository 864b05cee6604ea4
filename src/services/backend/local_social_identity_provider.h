#pragma once
// A local stand-in for the social network: no real social network is
// reachable, so this provider logs device profiles in, answers the two graph
// requests the game makes and verifies its own access tokens for the backend.
// Everything it hands out says it is local ("local-social"). Its users live
// in the backend's store, so tokens and linked accounts outlive a restart.
// Thread-safe.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/social_login.h"
#include "services/backend/backend_store.h"
#include "services/backend/social_token_verifier.h"
#include "services/backend/token_issuer.h"

namespace zelmora::services {

// The local social account a device logs in with.
struct LocalSocialProfile {
  // The same account always maps to the same social user.
  std::string account;
  std::string display_name;
};

// The outcome of a login: a token, or the reason there is none.
struct LocalSocialLogin {
  std::optional<platform::SocialAccessToken> token;
  std::string error;
};

// Pixels of a generated profile picture, 4 bytes per pixel, rows top down.
struct LocalPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

class LocalSocialIdentityProvider : public SocialTokenVerifier {
 public:
  static constexpr std::string_view kAudience = "local-social";
  static constexpr std::string_view kPicturePrefix = "local-social://picture/";

  static constexpr int64_t kDefaultTokenTtlMs = 60LL * 24 * 60 * 60 * 1000;

  // `signing_key` comes from configuration (at least 16 bytes); the users are
  // kept in `users`, which must outlive the provider.
  LocalSocialIdentityProvider(std::string signing_key, BackendStore& users,
                              int64_t token_ttl_ms = kDefaultTokenTtlMs);
  // The same, with users kept in memory of its own (tests, tools).
  explicit LocalSocialIdentityProvider(std::string signing_key,
                                       int64_t token_ttl_ms = kDefaultTokenTtlMs);
  ~LocalSocialIdentityProvider() override;

  // Logs the profile in, creating its local user on first use, and grants the
  // requested permissions this provider knows ("public_profile", "email",
  // "user_friends").
  LocalSocialLogin Login(const LocalSocialProfile& profile,
                         const std::vector<std::string>& permissions, int64_t now_ms);

  // A GET graph request on "me" with a "fields" list of id, name, email and
  // picture (with .width(N) and .height(N)). Errors come back in the result's
  // error text and as a JSON error object.
  platform::GraphResult Graph(std::string_view access_token, std::string_view query,
                              int64_t now_ms) const;

  std::optional<std::string> VerifyAccessToken(std::string_view token,
                                               int64_t now_ms) const override;

  // The picture a URL from this provider names, the same every time; nothing
  // for any other URL.
  static std::optional<LocalPicture> RenderPicture(std::string_view url);

 private:
  // The stored user with this id; nothing when unknown or unreadable.
  std::optional<LocalSocialUserRow> FindUser(const std::string& id) const;

  TokenIssuer tokens_;
  int64_t token_ttl_ms_;
  std::unique_ptr<BackendStore> own_users_;
  BackendStore& users_;
};

}  // namespace zelmora::services
