/*
 * Checks how TokenIssuer signs claims and judges them later, and how the URL form of Base64 is
 * written and read. A token is a body, a dot and a signature, and the tests cut it at the dot to
 * pair parts that don't belong together. The time is passed to Verify as an argument, so expiry is
 * tested without waiting. Every test builds what it needs, so their order doesn't matter.
 */
#include "services/backend/token_issuer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zelmora::services {
namespace {

constexpr int64_t kNow = 1'000'000;

TEST(TokenIssuer, IssuedTokenVerifiesAndCarriesItsClaims) {
  TokenIssuer issuer("a-signing-key-of-32-bytes-length");
  const std::string token = issuer.Issue({"room", "PLAYER1", "app", kNow + 5000});
  TokenClaims claims;
  // Must hold before the claims are read, since they are filled in by this call.
  ASSERT_EQ(issuer.Verify(token, "room", "PLAYER1", "app", kNow, &claims), TokenCheck::Valid);
  EXPECT_EQ(claims.subject, "PLAYER1");
  EXPECT_EQ(claims.expires_ms, kNow + 5000);
  // Two tokens for the same claims differ, yet both verify.
  const std::string again = issuer.Issue({"room", "PLAYER1", "app", kNow + 5000});
  EXPECT_NE(token, again);
  EXPECT_EQ(issuer.Verify(again, "room", "PLAYER1", "app", kNow), TokenCheck::Valid);
}

TEST(TokenIssuer, RefusesForgedExpiredAndMisusedTokens) {
  TokenIssuer issuer("a-signing-key-of-32-bytes-length");
  TokenIssuer other("another-key-of-the-same-length!!");
  const std::string token = issuer.Issue({"room", "PLAYER1", "app", kNow + 5000});
  // Everything before the dot. Verified alone, it is Malformed rather than badly signed.
  const std::string body = token.substr(0, token.find('.'));
  // A body claiming another user, signed with a wrong key or not at all.
  const std::string forged_body =
      Base64UrlEncode(std::string("room\x1fPLAYER2\x1f") + "app\x1f" + std::to_string(kNow + 5000) +
                      "\x1f"
                      "1");
  // Changes the last character to one that surely differs: an 'A' becomes 'B', and anything else
  // becomes 'A'.
  std::string flipped = token;
  flipped.back() = flipped.back() == 'A' ? 'B' : 'A';

  struct Case {
    const char* what;
    std::string token;
    std::string purpose, subject, audience;
    int64_t now;
    TokenCheck expected;
  };
  // A token is already expired at the very millisecond of its expiry. The swapped body is checked
  // for PLAYER2, the user it names, so only the signature can refuse it. The garbage row has a dot
  // and so gets as far as the signature check.
  const Case cases[] = {
      {"expired at its expiry", token, "room", "PLAYER1", "app", kNow + 5000, TokenCheck::Expired},
      {"other user", token, "room", "PLAYER2", "app", kNow, TokenCheck::WrongSubject},
      {"other purpose", token, "session", "PLAYER1", "app", kNow, TokenCheck::WrongPurpose},
      {"other audience", token, "room", "PLAYER1", "app2", kNow, TokenCheck::WrongAudience},
      {"signature flipped", flipped, "room", "PLAYER1", "app", kNow, TokenCheck::BadSignature},
      {"body swapped", forged_body + token.substr(token.find('.')), "room", "PLAYER2", "app", kNow,
       TokenCheck::BadSignature},
      {"signed by another key", other.Issue({"room", "PLAYER1", "app", kNow + 5000}), "room",
       "PLAYER1", "app", kNow, TokenCheck::BadSignature},
      {"no signature", body, "room", "PLAYER1", "app", kNow, TokenCheck::Malformed},
      {"empty", "", "room", "PLAYER1", "app", kNow, TokenCheck::Malformed},
      {"garbage", "%%%.###", "room", "PLAYER1", "app", kNow, TokenCheck::BadSignature},
  };
  for (const Case& c : cases)
    EXPECT_EQ(issuer.Verify(c.token, c.purpose, c.subject, c.audience, c.now), c.expected)
        << c.what;
}

// A short key throws when the issuer is built, while a claim holding the byte that separates the
// fields makes Issue return an empty string.
TEST(TokenIssuer, RefusesShortKeysAndSeparatorsInClaims) {
  EXPECT_THROW(TokenIssuer("short"), std::invalid_argument);
  TokenIssuer issuer("a-signing-key-of-32-bytes-length");
  // The literal is split because a hex escape takes in all hex digits after it, and B is one.
  EXPECT_EQ(issuer.Issue({"room",
                          "A\x1f"
                          "B",
                          "app", kNow}),
            "");
}

TEST(Base64Url, RoundTripsEveryLengthAndRejectsBadText) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(Base64UrlDecode(Base64UrlEncode(bytes)), bytes) << i;
    // Grows the text by one byte a round, so lengths 0 to 39 are tried, with values above 127
    // among them.
    bytes.push_back(static_cast<char>(i * 37 + 200));
  }
  EXPECT_FALSE(Base64UrlDecode("ab+c"));   // not in the URL alphabet
  EXPECT_FALSE(Base64UrlDecode("abcde"));  // impossible length
  EXPECT_FALSE(Base64UrlDecode("AB"));     // leftover bits set: a second spelling of "\0"
}

}  // namespace
}  // namespace zelmora::services
