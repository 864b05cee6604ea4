#pragma once
// The game backend's rules, independent of any transport and of the clock:
// accounts and their login identities, signed session tickets, per-user data
// with permissions, the title display name and room-service tokens.
//
// Every operation after a login takes the session ticket the login returned;
// the ticket alone says who the caller is, so a player can never act as
// another. Each call either succeeds entirely or changes nothing.
// Thread-safe when its store is: the server calls it from a pool of threads.

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "services/backend/backend_store.h"
#include "services/backend/outcome.h"
#include "services/backend/reward_rules.h"
#include "services/backend/social_token_verifier.h"
#include "services/backend/token_issuer.h"
#include "services/service_log.h"

namespace zelmora::services {

using platform::ClaimRewardRequest;
using platform::CustomIdLoginRequest;
using platform::EmptyResult;
using platform::GetUserDataRequest;
using platform::LinkSocialRequest;
using platform::LoginResult;
using platform::LogoutRequest;
using platform::RewardProofRequest;
using platform::RewardResult;
using platform::SocialLoginRequest;
using platform::UpdateUserDataRequest;

struct BackendLimits {
  size_t max_custom_id_length = 128;
  size_t max_token_length = 4096;
  size_t max_keys_per_update = 64;
  size_t max_key_length = 64;
  size_t max_value_bytes = 16 * 1024;
  size_t max_keys_per_player = 256;
  size_t max_display_name_length = 64;
};

struct BackendConfig {
  std::string title_id;
  // Application ids for which room-service tokens are handed out.
  std::vector<std::string> room_service_app_ids;
  int64_t session_ttl_ms = 24LL * 60 * 60 * 1000;
  // Long enough for the reconnections of a whole session.
  int64_t room_token_ttl_ms = 24LL * 60 * 60 * 1000;
  // Seeds new player ids.
  uint64_t seed = 1;
  // The coins a new account starts with, by the identity it is created with
  // (a guest's device id or a social login); the game's own figures.
  int64_t starting_coins_guest = 5000;
  int64_t starting_coins_social = 10000;
  // What each reward pays and when.
  RewardRules rewards;
  // Checks the proofs of watched videos and store purchases (at least 16
  // bytes; empty: every proof is refused).
  std::string reward_proof_key;
  // Whether this server also plays the local ad network and test store,
  // handing out those proofs (signed with reward_proof_key) to its players.
  bool issue_reward_proofs = false;
  // How long a proof stays good.
  int64_t reward_proof_ttl_ms = 60LL * 60 * 1000;
  BackendLimits limits;
};

class BackendLogic {
 public:
  // `store`, `tokens` and `social` must outlive the logic.
  BackendLogic(BackendConfig config, BackendStore& store, TokenIssuer& tokens,
               const SocialTokenVerifier& social, LogSink log = {});

  Outcome<LoginResult> LoginWithCustomId(const CustomIdLoginRequest& request, int64_t now_ms);
  Outcome<LoginResult> LoginWithSocial(const SocialLoginRequest& request, int64_t now_ms);
  // Links the token's social identity to the caller. Without force_link an
  // identity of another account, or a different identity already linked to
  // the caller, is refused; with it the identity moves to the caller.
  Outcome<EmptyResult> LinkSocial(const std::string& ticket, const LinkSocialRequest& request,
                                  int64_t now_ms);
  // The caller's own data (all permissions) or another player's public data.
  Outcome<UserData> GetUserData(const std::string& ticket, const GetUserDataRequest& request,
                                int64_t now_ms);
  // Writes the caller's own data; naming any other player is refused.
  Outcome<EmptyResult> UpdateUserData(const std::string& ticket,
                                      const UpdateUserDataRequest& request, int64_t now_ms);
  Outcome<std::string> UpdateDisplayName(const std::string& ticket, const std::string& name,
                                         int64_t now_ms);
  // Revokes the caller's ticket: every later call with it is refused.
  Outcome<EmptyResult> Logout(const std::string& ticket, const LogoutRequest& request,
                              int64_t now_ms);
  // Pays the reward by its rule, once (RewardNotReady, AlreadyClaimed,
  // NotEnoughCoins or InvalidRewardProof when the rule says no).
  Outcome<RewardResult> ClaimReward(const std::string& ticket, const ClaimRewardRequest& request,
                                    int64_t now_ms);
  // A proof the local ad network or test store hands the caller; refused
  // (NotAuthorized) unless the server plays them.
  Outcome<std::string> IssueRewardProof(const std::string& ticket,
                                        const RewardProofRequest& request, int64_t now_ms);
  // A token the room service accepts, bound to the caller and `app_id`.
  Outcome<std::string> GetRoomServiceToken(const std::string& ticket, const std::string& app_id,
                                           int64_t now_ms);

  const BackendConfig& config() const { return config_; }

 private:
  // `secret` is the guest secret of a custom id (ignored for social ones).
  Outcome<LoginResult> LoginWithIdentity(IdentityKind kind, const std::string& external_id,
                                         const std::string& secret, bool create_account,
                                         int64_t now_ms);
  // Whether `secret` opens the custom id's account: the stored one, or the
  // first one shown to an account that has none (kept from then on).
  Outcome<EmptyResult> CheckGuestSecret(const std::string& custom_id, const std::string& secret,
                                        const std::string& player_id);
  // The ledger reference of a valid proof of `purpose` for `me` and
  // `audience` (its signature, unique per proof).
  Outcome<std::string> CheckProof(const std::string& proof, const char* purpose,
                                  const std::string& me, const std::string& audience,
                                  int64_t now_ms);
  // Applies the reward's ledger rows with `rows` and answers what it paid.
  Outcome<RewardResult> Pay(const std::string& me, const std::vector<LedgerEntry>& entries,
                            const UserData& rows, RewardResult result, int64_t now_ms);
  // The player id the ticket belongs to.
  Outcome<std::string> Authorize(const std::string& ticket, int64_t now_ms) const;
  std::string NewPlayerId();
  // Logs the storage failure and returns the error for it.
  BackendError StorageFailed() const;
  // Logs the refusal and returns it.
  BackendError Refuse(BackendErrorCode code, std::string message, const std::string& who = {});

  BackendConfig config_;
  BackendStore& store_;
  TokenIssuer& tokens_;
  const SocialTokenVerifier& social_;
  LogSink log_;
  std::mutex ids_mutex_;
  std::mt19937_64 ids_;
  std::unique_ptr<TokenIssuer> proofs_;
  std::mutex draws_mutex_;
  std::mt19937_64 draws_;
};

}  // namespace zelmora::services
