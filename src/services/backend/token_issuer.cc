/*
 * Turns claims into signed text and checks such text again with the same key. Issue joins the
 * claims with a separator, encodes them and appends the signature from Sign. Decode recomputes
 * that signature from the encoded part, then undoes the steps in reverse, and Verify compares the
 * decoded claims with what the caller expects. The field order written by Issue is the one Decode
 * reads by position, so both must change together.
 */
#include "services/backend/token_issuer.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <charconv>
#include <stdexcept>
#include <vector>

#include "services/text_rules.h"

namespace zelmora::services {
namespace {

constexpr char kSeparator = '\x1f';
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Inverse of kAlphabet: the offsets 26, 52, 62 and 63 follow its order. Characters outside it, '.'
// and '=' among them, give -1.
int AlphabetIndex(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

}  // namespace

const char* Describe(TokenCheck check) {
  switch (check) {
    case TokenCheck::Valid:
      return "valid";
    case TokenCheck::Malformed:
      return "malformed token";
    case TokenCheck::BadSignature:
      return "bad token signature";
    case TokenCheck::Expired:
      return "token expired";
    case TokenCheck::WrongPurpose:
      return "token issued for another purpose";
    case TokenCheck::WrongSubject:
      return "token bound to another user";
    case TokenCheck::WrongAudience:
      return "token issued for another audience";
  }
  return "unknown";
}

// Collects bytes in `buffer` and emits the top 6 pending bits each time. "M" is 77: 77 >> 2 = 19
// gives 'T', and the 2 bits left are padded with zeros to 16, which gives 'Q', so the result is
// "TQ".
std::string Base64UrlEncode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : bytes) {
    buffer = (buffer << 8) | static_cast<uint8_t>(c);
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlphabet[(buffer >> bits) & 0x3F]);
    }
  }
  if (bits > 0) out.push_back(kAlphabet[(buffer << (6 - bits)) & 0x3F]);
  return out;
}

std::optional<std::string> Base64UrlDecode(std::string_view text) {
  // One character beyond a group of four carries only 6 bits, too few for a byte, so the encoder
  // never produces such a length.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    const int value = AlphabetIndex(c);
    if (value < 0) return std::nullopt;
    buffer = (buffer << 6) | static_cast<uint32_t>(value);
    bits += 6;
    // For "TQ" the values 19 and 16 make 12 bits: the byte 77 and four zero bits. "TR" would leave
    // 0001 and is refused below.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  // Leftover bits must be zero, so every token has exactly one spelling.
  if ((buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

TokenIssuer::TokenIssuer(std::string key) : key_(std::move(key)) {
  // Tests the member, because `key` has already been moved from.
  if (key_.size() < kMinimumKeyBytes)
    throw std::invalid_argument("token signing key must have at least 16 bytes");
}

// The 32 digest bytes become 43 characters.
std::string TokenIssuer::Sign(std::string_view text) const {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
  return Base64UrlEncode(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string TokenIssuer::Issue(const TokenClaims& claims) {
  // A separator inside a field would shift the positions Decode relies on, letting one field spill
  // into the next. The two numbers appended below are decimal text and cannot contain it.
  for (const std::string* field : {&claims.purpose, &claims.subject, &claims.audience})
    if (field->find(kSeparator) != std::string::npos) return {};
  std::string text = claims.purpose;
  for (const std::string& field : {claims.subject, claims.audience,
                                   std::to_string(claims.expires_ms), std::to_string(++serial_)}) {
    text.push_back(kSeparator);
    text += field;
  }
  const std::string body = Base64UrlEncode(text);
  return body + "." + Sign(body);
}

TokenCheck TokenIssuer::Decode(std::string_view token, int64_t now_ms, TokenClaims* claims) const {
  const size_t dot = token.find('.');
  // '.' is outside the alphabet, so the first one ends the body; an empty body is refused.
  if (dot == std::string_view::npos || dot == 0) return TokenCheck::Malformed;
  const std::string_view body = token.substr(0, dot);
  const std::string expected = Sign(body);
  const std::string_view signature = token.substr(dot + 1);
  // The sizes must match first, since CRYPTO_memcmp reads expected.size() bytes from both sides.
  // Its running time does not show where they differ.
  if (signature.size() != expected.size() ||
      CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) != 0)
    return TokenCheck::BadSignature;
  // Parsing starts only after the signature matched, so the content is read, and Expired reported,
  // only for text signed with this key.
  const std::optional<std::string> text = Base64UrlDecode(body);
  if (!text) return TokenCheck::Malformed;
  const std::vector<std::string_view> fields = SplitText(*text, kSeparator);
  if (fields.size() != 5) return TokenCheck::Malformed;
  int64_t expires = 0;
  const std::string_view expiry = fields[3];
  const auto parsed = std::from_chars(expiry.data(), expiry.data() + expiry.size(), expires);
  // from_chars stops at the first character that is not part of the number, so without the end
  // check "123x" would pass as 123.
  if (parsed.ec != std::errc() || parsed.ptr != expiry.data() + expiry.size())
    return TokenCheck::Malformed;
  if (now_ms >= expires) return TokenCheck::Expired;
  // The caller's claims are written only on success, and may be null when just the verdict
  // matters.
  if (claims)
    *claims = {std::string(fields[0]), std::string(fields[1]), std::string(fields[2]), expires};
  return TokenCheck::Valid;
}

TokenCheck TokenIssuer::Verify(std::string_view token, std::string_view purpose,
                               std::string_view subject, std::string_view audience, int64_t now_ms,
                               TokenClaims* claims) const {
  // Decoded into a local, so that a failed comparison leaves the caller's claims untouched.
  TokenClaims decoded;
  const TokenCheck check = Decode(token, now_ms, &decoded);
  if (check != TokenCheck::Valid) return check;
  if (decoded.purpose != purpose) return TokenCheck::WrongPurpose;
  if (decoded.audience != audience) return TokenCheck::WrongAudience;
  if (!subject.empty() && decoded.subject != subject) return TokenCheck::WrongSubject;
  if (claims) *claims = std::move(decoded);
  return TokenCheck::Valid;
}

}  // namespace zelmora::services
