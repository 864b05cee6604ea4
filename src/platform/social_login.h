#pragma once
// The social network's login SDK as the game sees it on one device:
// initialisation, login with read permissions, the current access token and
// graph requests. Completions run later on the device's main thread.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zelmora::platform {

struct SocialAccessToken {
  std::string user_id;
  std::string token;
  std::vector<std::string> permissions;
  // The token as one JSON object, for the log.
  std::string json;
};

struct SocialLoginResult {
  bool logged_in = false;
  // The player closed the dialog; false with an error means the login failed.
  bool cancelled = false;
  std::string error;
};

struct GraphResult {
  // Empty on success.
  std::string error;
  // The answer as the network sent it (a JSON object on success).
  std::string raw_json;
  // The answer's top-level text values by key.
  std::map<std::string, std::string> result;
};

class SocialLogin {
 public:
  virtual ~SocialLogin() = default;

  // `on_initialized` runs once the SDK is ready (check IsInitialized there).
  // `on_cover_changed(true)` runs when the SDK's own screens cover the game
  // and `(false)` when the game shows again.
  virtual void Init(std::function<void()> on_initialized,
                    std::function<void(bool covering)> on_cover_changed) = 0;
  virtual bool IsInitialized() const = 0;
  virtual void ActivateApp() = 0;

  virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                        std::function<void(const SocialLoginResult&)> done) = 0;
  // The token of the last successful login, if any.
  virtual std::optional<SocialAccessToken> CurrentAccessToken() const = 0;
  // Takes a token kept from an earlier run as the current one (the SDK's own
  // cache, across restarts); the network still judges it on the next request.
  virtual void RestoreAccessToken(const SocialAccessToken& token) = 0;

  // A GET graph request such as "me?fields=name", made with the current token.
  virtual void GraphGet(const std::string& query, std::function<void(const GraphResult&)> done) = 0;
};

}  // namespace zelmora::platform
