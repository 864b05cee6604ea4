/*
 * Issues and checks signed access tokens for local users and answers profile requests with them.
 * Login derives a stable user id from the account name, saves the user and only then issues a
 * token naming that id. VerifyAccessToken and Graph both check the token first and then load the
 * user from the store, so a token without a stored user is refused. Graph hands out picture URLs
 * that carry the user id and size, and RenderPicture later draws the image from the URL alone,
 * with no token or store.
 */
#include "services/backend/local_social_identity_provider.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <set>

#include "services/backend/memory_backend_store.h"
#include "services/text_rules.h"

namespace zelmora::services {
namespace {

// Put into the tokens Login issues and demanded again on verification, so both sides must use the
// same value.
constexpr const char* kSocialPurpose = "social";
const std::set<std::string> kKnownPermissions = {"public_profile", "email", "user_friends"};

platform::GraphResult GraphError(std::string message) {
  platform::GraphResult result;
  // The message is copied into the JSON before the next line moves it away; swapping the two would
  // leave the JSON text unspecified.
  result.raw_json = nlohmann::json{{"error", {{"message", message}}}}.dump();
  result.error = std::move(message);
  return result;
}

// The number inside "(N)" at the start of `text`, 1 to 2048.
std::optional<int> ParseSize(std::string_view text) {
  // Three characters is the minimum: two brackets and one digit.
  if (text.size() < 3 || text.front() != '(' || text.back() != ')') return std::nullopt;
  int value = 0;
  const std::string_view digits = text.substr(1, text.size() - 2);
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The parse must use up all the digits, so "(12x)" fails here, while "(-5)" parses and fails the
  // range check below.
  if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size()) return std::nullopt;
  if (value < 1 || value > 2048) return std::nullopt;
  return value;
}

// Mixes the text byte by byte into 64 bits, wrapping on overflow. The cast keeps bytes above 127
// the same whether char is signed or not. User ids and pictures both come from this, so changing a
// constant changes them for existing users.
uint64_t Fnv1a(std::string_view text) {
  uint64_t hash = 1469598103934665603ULL;
  for (char c : text) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ULL;
  return hash;
}

}  // namespace

LocalSocialIdentityProvider::LocalSocialIdentityProvider(std::string signing_key,
                                                         BackendStore& users, int64_t token_ttl_ms)
    : tokens_(std::move(signing_key)), token_ttl_ms_(token_ttl_ms), users_(users) {}

// Members are initialised in the order the header declares them, so own_users_ has to stay
// declared before users_, which is bound to the store it owns.
LocalSocialIdentityProvider::LocalSocialIdentityProvider(std::string signing_key,
                                                         int64_t token_ttl_ms)
    : tokens_(std::move(signing_key)),
      token_ttl_ms_(token_ttl_ms),
      own_users_(std::make_unique<MemoryBackendStore>()),
      users_(*own_users_) {}

LocalSocialIdentityProvider::~LocalSocialIdentityProvider() = default;

LocalSocialLogin LocalSocialIdentityProvider::Login(const LocalSocialProfile& profile,
                                                    const std::vector<std::string>& permissions,
                                                    int64_t now_ms) {
  // The limits count bytes, not characters. An empty display name is accepted and replaced by the
  // account name below.
  if (profile.account.empty() || profile.account.size() > 128 ||
      !IsPrintableText(profile.account) || profile.display_name.size() > 128 ||
      !IsPrintableText(profile.display_name))
    return {std::nullopt, "local social network: the profile needs a printable account name"};
  // The id comes from the account and the key, so the same account is the
  // same user on every node and after a restart. A clash with another
  // account (never seen in practice) takes the account's next candidate,
  // which is as stable.
  LocalSocialUserRow user;
  user.account = profile.account;
  for (int attempt = 0;; ++attempt) {
    // Attempts 0 to 15 give sixteen candidates before the login is refused.
    if (attempt == 16) return {std::nullopt, "local social network: no free user id"};
    // The attempt number changes the seed: account "bob" tries "social-user:bob", then
    // "social-user#1:bob".
    const std::string seed = attempt == 0
                                 ? "social-user:" + profile.account
                                 : fmt::format("social-user#{}:{}", attempt, profile.account);
    // The remainder is below 900000000000000, so the sum lies between 100000000000000 and
    // 999999999999999 and an id has 15 digits whatever the hash.
    user.id = fmt::format("{}", 100000000000000ULL + Fnv1a(tokens_.Mac(seed)) % 900000000000000ULL);
    const StoreRead<LocalSocialUserRow> stored = users_.FindLocalSocialUser(user.id);
    if (stored.failed) return {std::nullopt, "local social network: its storage failed"};
    // Stops at an id that is free or already belongs to this account; otherwise a returning user
    // would move on to a new id.
    if (!stored.value || stored.value->account == profile.account) break;
  }
  user.name = profile.display_name.empty() ? profile.account : profile.display_name;
  // The set removes repeats and unknown names are dropped without an error, so a request for
  // "email", "email" and "other" grants just "email".
  const std::set<std::string> granted(permissions.begin(), permissions.end());
  for (const std::string& p : granted)
    if (kKnownPermissions.count(p)) user.permissions.push_back(p);
  // Saved before the token is issued, because verification looks the user up. A repeated login
  // replaces the stored name and permissions with those of this call.
  if (!users_.SaveLocalSocialUser(user))
    return {std::nullopt, "local social network: its storage failed"};

  platform::SocialAccessToken token;
  token.user_id = user.id;
  token.permissions = user.permissions;
  token.token = tokens_.Issue(
      {kSocialPurpose, token.user_id, std::string(kAudience), now_ms + token_ttl_ms_});
  token.json = nlohmann::json{{"provider", "local-social"},
                              {"user_id", token.user_id},
                              {"token", token.token},
                              {"permissions", token.permissions},
                              {"expires_ms", now_ms + token_ttl_ms_}}
                   .dump();
  return {token, ""};
}

std::optional<std::string> LocalSocialIdentityProvider::VerifyAccessToken(std::string_view token,
                                                                          int64_t now_ms) const {
  TokenClaims claims;
  // A valid signature is not enough: the user must still be found, so a store that cannot be read
  // also refuses the token.
  if (tokens_.Verify(token, kSocialPurpose, "", kAudience, now_ms, &claims) != TokenCheck::Valid)
    return std::nullopt;
  if (!FindUser(claims.subject)) return std::nullopt;
  return claims.subject;
}

std::optional<LocalSocialUserRow> LocalSocialIdentityProvider::FindUser(
    const std::string& id) const {
  return users_.FindLocalSocialUser(id).value;
}

platform::GraphResult LocalSocialIdentityProvider::Graph(std::string_view access_token,
                                                         std::string_view query,
                                                         int64_t now_ms) const {
  TokenClaims claims;
  const std::optional<LocalSocialUserRow> found =
      tokens_.Verify(access_token, kSocialPurpose, "", kAudience, now_ms, &claims) ==
              TokenCheck::Valid
          ? FindUser(claims.subject)
          : std::nullopt;
  if (!found) return GraphError("local social network: invalid or expired access token");
  const LocalSocialUserRow& user = *found;

  // "/me?fields=id" and "me?fields=id" are treated alike. Without a question mark, `question` is
  // npos and substr yields the whole text as the path.
  if (!query.empty() && query.front() == '/') query.remove_prefix(1);
  const size_t question = query.find('?');
  if (query.substr(0, question) != "me")
    return GraphError(
        fmt::format("local social network: unknown path \"{}\"", query.substr(0, question)));
  // Used when the query has no "fields=" parameter; if there are several, the last one counts.
  // Other parameters are ignored.
  std::string_view fields = "id,name";
  if (question != std::string_view::npos)
    for (std::string_view param : SplitText(query.substr(question + 1), '&'))
      if (param.substr(0, 7) == "fields=") fields = param.substr(7);

  // The id is always in the answer, so asking for it below adds nothing.
  nlohmann::json answer = {{"id", user.id}};
  for (std::string_view field : SplitText(fields, ',')) {
    const std::vector<std::string_view> parts = SplitText(field, '.');
    const std::string_view name = parts.front();
    if (name == "id") continue;
    if (name == "name") {
      answer["name"] = user.name;
    } else if (name == "email") {
      // Without the permission the field is left out rather than refused. Permissions come from
      // the stored user, so an older token follows what the latest login granted.
      if (std::count(user.permissions.begin(), user.permissions.end(), "email"))
        answer["email"] = user.id + "@local-social.invalid";
    } else if (name == "picture") {
      int width = 50, height = 50;
      for (size_t i = 1; i < parts.size(); ++i) {
        const std::string_view modifier = parts[i];
        // For "picture.width(100).height(80)" the first modifier splits into "width" and "(100)",
        // which ParseSize turns into 100. A side that is not given stays at 50.
        const size_t open = modifier.find('(');
        const std::optional<int> size =
            open == std::string_view::npos ? std::nullopt : ParseSize(modifier.substr(open));
        const std::string_view what = modifier.substr(0, open);
        if (!size || (what != "width" && what != "height"))
          return GraphError(
              fmt::format("local social network: bad picture modifier \"{}\"", modifier));
        (what == "width" ? width : height) = *size;
      }
      const std::string url =
          fmt::format("{}{}?width={}&height={}", kPicturePrefix, user.id, width, height);
      answer["picture"] = {
          {"data", {{"url", url}, {"width", width}, {"height", height}, {"is_silhouette", false}}}};
    } else {
      return GraphError(fmt::format("local social network: unknown field \"{}\"", name));
    }
  }
  platform::GraphResult result;
  result.raw_json = answer.dump();
  // Only text fields are copied into the flat result; the picture is an object and is found in
  // raw_json alone.
  for (const auto& [key, value] : answer.items())
    if (value.is_string()) result.result[key] = value.get<std::string>();
  return result;
}

// Draws from the URL alone, so a non-empty id gives a picture even if no such user is stored.
std::optional<LocalPicture> LocalSocialIdentityProvider::RenderPicture(std::string_view url) {
  if (url.substr(0, kPicturePrefix.size()) != kPicturePrefix) return std::nullopt;
  url.remove_prefix(kPicturePrefix.size());
  const size_t question = url.find('?');
  const std::string_view id = url.substr(0, question);
  if (id.empty()) return std::nullopt;
  LocalPicture picture{200, 200, {}};
  if (question != std::string_view::npos) {
    for (std::string_view param : SplitText(url.substr(question + 1), '&')) {
      const size_t eq = param.find('=');
      if (eq == std::string_view::npos) return std::nullopt;
      // The brackets are added to reuse ParseSize and its range of 1 to 2048. Parameters with
      // other names are ignored, but their values must still pass: "width=64&x=3" gives 64 x 200,
      // "width=64&x=y" gives nothing.
      const std::optional<int> size = ParseSize(fmt::format("({})", param.substr(eq + 1)));
      if (!size) return std::nullopt;
      if (param.substr(0, eq) == "width") picture.width = *size;
      if (param.substr(0, eq) == "height") picture.height = *size;
    }
  }
  // A 5 x 5 mirrored pattern in a colour drawn from the user id.
  const uint64_t hash = Fnv1a(id);
  // Seven bits on top of 64 keep each channel between 64 and 191, darker than the 240 used for
  // cells that are off.
  const uint8_t colour[3] = {static_cast<uint8_t>(64 + (hash & 0x7F)),
                             static_cast<uint8_t>(64 + ((hash >> 8) & 0x7F)),
                             static_cast<uint8_t>(64 + ((hash >> 16) & 0x7F))};
  // ParseSize bounds both sides, so the buffer is at most 2048 x 2048 x 4 = 16777216 bytes.
  picture.rgba.resize(static_cast<size_t>(picture.width) * picture.height * 4);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // Scales the pixel to a cell from 0 to 4: at width 200, x = 130 falls in cell 3. Columns 3
      // and 4 then fold back to 1 and 0, which mirrors the pattern.
      const int cell_x = x * 5 / picture.width, cell_y = y * 5 / picture.height;
      const int column = cell_x < 3 ? cell_x : 4 - cell_x;
      const bool on = (hash >> (24 + cell_y * 3 + column)) & 1;
      uint8_t* pixel = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
      for (int c = 0; c < 3; ++c) pixel[c] = on ? colour[c] : 240;
      pixel[3] = 255;
    }
  }
  return picture;
}

}  // namespace zelmora::services
