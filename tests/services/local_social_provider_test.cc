/*
 * Exercises a social identity provider that runs locally: it logs accounts in, issues access
 * tokens, verifies them and answers profile queries. The fixture holds one provider and a login
 * helper; the tests take a token from it and pass it back to verification or to Graph. Time is an
 * argument of these calls, so expiry is tested by passing a later moment instead of waiting. A
 * picture takes one step more: the query returns a URL, which the static RenderPicture turns into
 * pixels.
 */
#include "services/backend/local_social_identity_provider.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace zelmora::services {
namespace {

constexpr int64_t kNow = 5'000;

class LocalSocialTest : public ::testing::Test {
 protected:
  platform::SocialAccessToken LogIn(const std::string& account) {
    // "x" is asked for beside three known permissions to show that an unknown one is left out of
    // the token and does not fail the login.
    LocalSocialLogin login = provider.Login({account, "Sam Local"},
                                            {"public_profile", "email", "user_friends", "x"}, kNow);
    EXPECT_TRUE(login.token) << login.error;
    return *login.token;
  }

  LocalSocialIdentityProvider provider{"social-provider-key-0123456789ab"};
};

TEST_F(LocalSocialTest, LoginGivesAStableUserAndTheKnownPermissions) {
  const auto first = LogIn("sam@device");
  const auto again = LogIn("sam@device");
  EXPECT_EQ(first.user_id, again.user_id);
  EXPECT_NE(first.user_id, LogIn("zoe@device").user_id);
  EXPECT_EQ(first.permissions,
            (std::vector<std::string>{"email", "public_profile", "user_friends"}));
  const auto json = nlohmann::json::parse(first.json);
  EXPECT_EQ(json["user_id"], first.user_id);
  EXPECT_EQ(json["provider"], "local-social");
  EXPECT_FALSE(provider.Login({"", ""}, {}, kNow).token);
}

TEST_F(LocalSocialTest, VerifiesOnlyItsOwnLiveTokens) {
  const auto token = LogIn("sam");
  EXPECT_EQ(provider.VerifyAccessToken(token.token, kNow), token.user_id);
  // 5,184,000,000 ms does not fit in 32 bits, so the first factor is LL to make the whole product
  // 64-bit.
  const int64_t sixty_days = 60LL * 24 * 60 * 60 * 1000;
  EXPECT_FALSE(provider.VerifyAccessToken(token.token, kNow + sixty_days));
  LocalSocialIdentityProvider elsewhere{"another-provider-key-0123456789"};
  // Same account, other key: the key decides whose token it is, not the account name.
  const auto foreign = elsewhere.Login({"sam", "Sam"}, {}, kNow).token->token;
  EXPECT_FALSE(provider.VerifyAccessToken(foreign, kNow));
}

TEST_F(LocalSocialTest, AnswersTheNameAndPictureRequests) {
  const auto token = LogIn("sam");
  const platform::GraphResult name = provider.Graph(token.token, "me?fields=name", kNow);
  ASSERT_TRUE(name.error.empty()) << name.error;
  EXPECT_EQ(name.result.at("name"), "Sam Local");
  EXPECT_EQ(nlohmann::json::parse(name.raw_json)["name"], "Sam Local");

  const platform::GraphResult picture =
      provider.Graph(token.token, "/me?fields=picture.width(200).height(200)", kNow);
  ASSERT_TRUE(picture.error.empty()) << picture.error;
  const auto json = nlohmann::json::parse(picture.raw_json);
  ASSERT_TRUE(json.is_object());
  const std::string url = json["picture"]["data"]["url"];
  EXPECT_EQ(json["picture"]["data"]["width"], 200);
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(url.rfind("local-social://picture/", 0), 0u);

  const auto pixels = LocalSocialIdentityProvider::RenderPicture(url);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->width, 200);
  EXPECT_EQ(pixels->height, 200);
  EXPECT_EQ(pixels->rgba.size(), 200u * 200u * 4u);
  // Rendering the same URL twice must give the same 200 x 200 x 4 = 160,000 bytes.
  EXPECT_EQ(LocalSocialIdentityProvider::RenderPicture(url)->rgba, pixels->rgba);
  EXPECT_FALSE(LocalSocialIdentityProvider::RenderPicture("https://example.invalid/a.png"));
}

TEST_F(LocalSocialTest, BadGraphRequestsAnswerWithAnError) {
  const auto token = LogIn("sam");
  // An unknown field, an unknown path, a zero width and an unknown picture modifier; each must
  // show up both in the error field and in the raw JSON.
  for (const char* query : {"me?fields=birthday", "friends?fields=name",
                            "me?fields=picture.width(0)", "me?fields=picture.depth(5)"}) {
    const platform::GraphResult r = provider.Graph(token.token, query, kNow);
    EXPECT_FALSE(r.error.empty()) << query;
    EXPECT_TRUE(nlohmann::json::parse(r.raw_json).contains("error")) << query;
  }
  // The query is valid here, so the token alone causes the error.
  EXPECT_FALSE(provider.Graph("forged", "me?fields=name", kNow).error.empty());
}

}  // namespace
}  // namespace zelmora::services
