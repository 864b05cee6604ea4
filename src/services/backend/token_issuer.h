#pragma once
// Signed, expiring tokens bound to a user: session tickets of the backend,
// room-service tokens and the local social network's access tokens.
//
// A token is base64url(claims) "." base64url(HMAC-SHA256(key, base64url(claims))).
// Nothing is stored: whoever holds the key can check a token on its own, which
// is how the room service checks tokens the backend issued. Thread-safe.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelmora::services {

struct TokenClaims {
  // What the token is for ("session", "room", "social"); a token never passes
  // a check for another purpose.
  std::string purpose;
  // The user the token is bound to.
  std::string subject;
  // Who accepts it (the title id, the room service's application id).
  std::string audience;
  // Valid while now < expires_ms.
  int64_t expires_ms = 0;
};

enum class TokenCheck {
  Valid,
  Malformed,
  BadSignature,
  Expired,
  WrongPurpose,
  WrongSubject,
  WrongAudience,
};

// Short English reason for log lines and error messages.
const char* Describe(TokenCheck check);

class TokenIssuer {
 public:
  // Keys shorter than this are refused: a short key makes forging cheap.
  static constexpr size_t kMinimumKeyBytes = 16;

  // `key` comes from configuration. Throws std::invalid_argument when it is
  // shorter than kMinimumKeyBytes (a start-up configuration fault).
  explicit TokenIssuer(std::string key);

  // Signs `claims`. Fields must not contain the unit separator U+001F; such
  // claims yield an empty text (never a token).
  std::string Issue(const TokenClaims& claims);

  // Checks signature and expiry only; fills `claims` when they pass.
  TokenCheck Decode(std::string_view token, int64_t now_ms, TokenClaims* claims) const;

  // Full check: signature, expiry, then purpose, audience and (unless empty)
  // subject must equal the expected ones.
  TokenCheck Verify(std::string_view token, std::string_view purpose, std::string_view subject,
                    std::string_view audience, int64_t now_ms, TokenClaims* claims = nullptr) const;

  // HMAC-SHA256 of `text` under the key (base64url): a value that only the
  // key's holder can derive, the same every time.
  std::string Mac(std::string_view text) const { return Sign(text); }

 private:
  std::string Sign(std::string_view text) const;

  std::string key_;
  // Makes two tokens with the same claims differ.
  std::atomic<uint64_t> serial_{0};
};

// base64url without padding, as used inside tokens.
std::string Base64UrlEncode(std::string_view bytes);
// Empty optional when `text` holds a character outside the alphabet or has an
// impossible length.
std::optional<std::string> Base64UrlDecode(std::string_view text);

}  // namespace zelmora::services
