#pragma once
// The server's reward rules behind a FakeBackend: claims and proofs are
// answered by a real BackendLogic over a memory store with the game's
// reward table, for one account logged in with a given balance, on the
// device's UTC clock. So a client test sees what the server would pay.

#include <chrono>
#include <memory>
#include <string>

#include "core/config/reward_table.h"
#include "progress/rewards/utc_clock.h"
#include "services/backend/backend_logic.h"
#include "services/backend/local_social_identity_provider.h"
#include "services/backend/memory_backend_store.h"
#include "support/fake_backend.h"

namespace zelmora::testing {

class RewardServer {
 public:
  RewardServer(engine::AppContext& app, FakeBackend& fake, int64_t coins,
               services::RewardRules rules = GameRewardRules())
      : app_(app),
        tokens_("reward-server-signing-key-0123456789"),
        social_("reward-server-social-key-0123456789"),
        logic_(Config(coins, std::move(rules)), store_, tokens_, social_) {
    const auto login = logic_.LoginWithCustomId(
        {"T", "reward-test-device", true, "reward-test-secret-0123456789"}, NowMs());
    player_ = login.value().player_id;
    ticket_ = login.value().session_ticket;
    fake.answerClaim = [this](const platform::ClaimRewardRequest& request,
                              platform::BackendCallback<platform::RewardResult> ok,
                              platform::BackendErrorCallback error) {
      const auto answer = logic_.ClaimReward(ticket_, request, NowMs());
      if (answer.ok())
        ok(answer.value());
      else
        error(answer.error());
    };
    // The server stores what the client writes, by its rules (a level the
    // matches reached, refusals of its own keys).
    fake.onUpdate = [this](const platform::UpdateUserDataRequest& request) {
      logic_.UpdateUserData(ticket_, request, NowMs());
    };
    fake.answerProof = [this](const platform::RewardProofRequest& request) {
      return logic_.IssueRewardProof(ticket_, request, NowMs());
    };
  }

  int64_t NowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(UtcClock::Of(app_).Now().time_since_epoch()).count();
  }
  // The balance the server holds.
  int64_t Balance() const {
    const auto data = store_.ReadUserData(player_);
    auto it = data.value->find("Coins");
    return it == data.value->end() ? 0 : std::stoll(it->second.value);
  }
  // A value as the server stores it (a level the matches reached).
  void Store(const std::string& key, const std::string& value) {
    store_.WriteUserData(player_, {{key, {value, NowMs(), platform::UserDataPermission::Public}}});
  }
  // The account's rows of the ledger.
  size_t LedgerRows() const { return store_.ReadLedger(player_).value->size(); }
  services::BackendLogic& logic() { return logic_; }
  const std::string& ticket() const { return ticket_; }

 private:
  static services::BackendConfig Config(int64_t coins, services::RewardRules rules) {
    services::BackendConfig config;
    config.title_id = "T";
    config.starting_coins_guest = coins;
    // Tests move the clock by days.
    config.session_ttl_ms = 365LL * 24 * 60 * 60 * 1000;
    config.rewards = std::move(rules);
    config.reward_proof_key = "reward-server-proof-key-0123456789";
    config.issue_reward_proofs = true;
    return config;
  }

  engine::AppContext& app_;
  services::MemoryBackendStore store_;
  services::TokenIssuer tokens_;
  services::LocalSocialIdentityProvider social_;
  services::BackendLogic logic_;
  std::string player_, ticket_;
};

}  // namespace zelmora::testing
