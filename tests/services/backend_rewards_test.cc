// The rewards and purchases the backend pays: each by its rule, each once,
// each through the ledger, and the keys holding their clocks written by the
// server only.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "services/backend/backend_logic.h"
#include "services/backend/ledger_transaction.h"
#include "services/backend/local_social_identity_provider.h"
#include "services/backend/memory_backend_store.h"

namespace zelmora::services {
namespace {

using platform::RewardKind;
using platform::RewardProofKind;
using platform::UserDataPermission;

constexpr const char* kTitle = "1A2B3";
constexpr int64_t kHour = 60LL * 60 * 1000;

// Round figures that tell the rewards apart by amount. A wheel sector is a prize and its weight,
// the daily list holds one amount per calendar day, and a coin pack maps a product id to its
// coins.
RewardRules Table() {
  RewardRules rules;
  rules.wheel = {{50, 3}, {100, 2}, {5000, 1}};
  rules.wheel_spin_cost = 300;
  rules.wheel_free_period_ms = 4 * kHour;
  rules.wheel_free_spins = rules.wheel_paid_spins = true;
  rules.daily = {100, 200, 300};
  rules.level_reward = 500;
  rules.link_bonus = 5000;
  rules.video_coins = 200;
  rules.emoji_cost = 5;
  rules.coin_packs = {{"coins.5000", 5000}, {"coins.15000", 15000}};
  return rules;
}

// Every test starts with one logged-in guest holding 1000 coins. Claim, Proof, Balance and Write
// all act for the player in me, so assigning another login to me switches the session they use.
class RewardTest : public ::testing::Test {
 protected:
  // The login in the body needs the clock, the store and the tokens. All members are initialized
  // before the body runs, so this holds even though now and me are declared after the backend.
  RewardTest() : backend(Config(true), store, tokens, social) { me = Guest("device-1"); }

  // The flag decides whether the server hands out reward proofs itself. The tests need that to get
  // videos and receipts; one test turns it off to see the request refused.
  static BackendConfig Config(bool proofs) {
    BackendConfig config;
    config.title_id = kTitle;
    config.starting_coins_guest = 1000;
    config.rewards = Table();
    config.reward_proof_key = "reward-proof-key-0123456789abcdef";
    config.issue_reward_proofs = proofs;
    return config;
  }
  LoginResult Guest(const std::string& device) {
    return backend
        .LoginWithCustomId({kTitle, device, true, device + "/guest-secret-0123456789"}, now)
        .value();
  }
  // Unused fields stay empty. Doubling needs a video, a coin pack a receipt, and a paid spin or an
  // emoji a request id that makes a retry recognizable.
  Outcome<RewardResult> Claim(RewardKind kind, std::string video = {}, std::string receipt = {},
                              std::string request_id = {}) {
    return backend.ClaimReward(me.session_ticket, {kind, video, receipt, request_id}, now);
  }
  // Issued by the backend for the current player, so it passes the checks on signature and owner.
  // A receipt needs a product from the coin packs; calling value() relies on the request being
  // accepted.
  std::string Proof(RewardProofKind kind, const std::string& product = {}) {
    return backend.IssueRewardProof(me.session_ticket, {kind, product}, now).value();
  }
  // Reads the balance as a client would, through the Coins key. The starting coins make sure that
  // the key exists, otherwise at() would throw.
  int64_t Balance() {
    return std::stoll(backend.GetUserData(me.session_ticket, {}, now).value().at("Coins").value);
  }
  // Checks that the balance is backed by ledger rows: a reward that changed the coins without a
  // row, or wrote a row without the coins, would make the two differ.
  void ExpectLedgerSums() {
    const LedgerAudit audit = AuditLedger(store, me.player_id);
    EXPECT_FALSE(audit.failed);
    EXPECT_EQ(audit.balance, audit.sum);
  }
  std::optional<BackendErrorCode> Write(std::map<std::string, std::string> data) {
    auto outcome =
        backend.UpdateUserData(me.session_ticket, {"", data, UserDataPermission::Public}, now);
    if (outcome.ok()) return std::nullopt;
    return outcome.error().code;
  }

  MemoryBackendStore store;
  TokenIssuer tokens{"backend-test-signing-key-0123456789"};
  LocalSocialIdentityProvider social{"social-test-signing-key-012345678"};
  BackendLogic backend;
  int64_t now = 1'700'000'000'000;
  LoginResult me;
};

TEST_F(RewardTest, TheRewardsClocksAndMatchFiguresAreWrittenByTheServerOnly) {
  // The list covers the clocks, the paid marks and the match figures. If a client could reset one,
  // for instance the last free spin to 0, it could claim the reward again at once.
  for (const char* key :
       {"WheelLastFreeSpinMs", "WheelLastSpin", "WheelLastPrize", "DailyRewardLastClaimMs",
        "DailyRewardLastClaimDay", "LevelRewardPaid", "FortuneWheelLastFreeTime", "GamesPlayed",
        "TotalEarnings", "TwoPlayerWins", "FourPlayerWins"}) {
    SCOPED_TRACE(key);
    // Refused whole: the name written with it is not stored either.
    EXPECT_EQ(Write({{key, "0"}, {"PlayerName", "Eve"}}), BackendErrorCode::ProtectedKey);
    EXPECT_FALSE(backend.GetUserData(me.session_ticket, {}, now).value().count(key));
  }
  EXPECT_FALSE(backend.GetUserData(me.session_ticket, {}, now).value().count("PlayerName"));
  // The same name is accepted once it comes alone, which shows that the protected key caused the
  // refusals above.
  EXPECT_EQ(Write({{"PlayerName", "Eve"}}), std::nullopt);
}

// Every reward asked for twice, the second time as a replay, a second
// device or a second tap would: paid once, and the ledger sums to the balance.
TEST_F(RewardTest, EachRewardAskedTwiceIsPaidOnce) {
  struct Case {
    const char* name;
    // Makes the request (and anything it needs); called twice.
    std::function<Outcome<RewardResult>()> ask;
    // What the first may pay (the wheel's prize is drawn).
    std::set<int64_t> paid;
    // RewardNotReady where a clock has to run out first, AlreadyClaimed where the request, proof
    // or one-time reward has been used.
    BackendErrorCode second;
  };
  // Declared outside the cases and captured by reference, so the token made by the first call is
  // still there for the second. A new token each time would be a new claim and not a replay.
  std::string video, receipt;
  // The cases run in order on one account. The doubled spin depends on this: it pays the prize of
  // the paid spin before it. A paid spin costs 300, so the prizes 50, 100 and 5000 change the
  // balance by -250, -200 and 4700.
  const std::vector<Case> cases{
      {"free spin",
       [&] { return Claim(RewardKind::WheelFreeSpin); },
       {50, 100, 5000},
       BackendErrorCode::RewardNotReady},
      // The prize less the spin's cost.
      {"paid spin, one request",
       [&] { return Claim(RewardKind::WheelPaidSpin, "", "", "spin-1"); },
       {-250, -200, 4700},
       BackendErrorCode::AlreadyClaimed},
      // The last spin's prize again.
      {"doubled spin, a new video each time",
       [&] { return Claim(RewardKind::WheelDouble, Proof(RewardProofKind::VideoCompletion)); },
       {50, 100, 5000},
       BackendErrorCode::AlreadyClaimed},
      {"daily reward",
       [&] { return Claim(RewardKind::DailyReward); },
       {100},
       BackendErrorCode::RewardNotReady},
      {"rewarded video, one token",
       [&] {
         if (video.empty()) video = Proof(RewardProofKind::VideoCompletion);
         return Claim(RewardKind::RewardedVideo, video);
       },
       {200},
       BackendErrorCode::AlreadyClaimed},
      {"level reward",
       [&] { return Claim(RewardKind::LevelReward); },
       {500},
       BackendErrorCode::AlreadyClaimed},
      {"link bonus",
       [&] { return Claim(RewardKind::LinkBonus); },
       {5000},
       BackendErrorCode::AlreadyClaimed},
      {"coin pack, one receipt",
       [&] {
         if (receipt.empty()) receipt = Proof(RewardProofKind::StoreReceipt, "coins.15000");
         return Claim(RewardKind::CoinPack, "", receipt);
       },
       {15000},
       BackendErrorCode::AlreadyClaimed},
      {"emoji, one request",
       [&] { return Claim(RewardKind::ChatEmoji, "", "", "emoji-1"); },
       {-5},
       BackendErrorCode::AlreadyClaimed},
  };
  // The level and link rewards have conditions of their own, met here before the loop: a level
  // above the first, written straight into the store, and a linked social account.
  store.WriteUserData(me.player_id, {{"PlayerXPLevel", {"3", now, UserDataPermission::Public}}});
  ASSERT_TRUE(backend
                  .LinkSocial(me.session_ticket,
                              {social.Login({"sam", "Sam"}, {}, now).token->token, false}, now)
                  .ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t before = Balance();
    const auto first = c.ask();
    ASSERT_TRUE(first.ok()) << first.error().message;
    const int64_t paid = first.value().coins;
    EXPECT_TRUE(c.paid.count(paid)) << paid;
    // The result, the stored balance and the ledger must all agree. For the daily reward, a
    // balance of x has to become x + 100 and stay there after the second request.
    EXPECT_EQ(first.value().balance, before + paid);
    EXPECT_EQ(Balance(), before + paid);
    const auto second = c.ask();
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().code, c.second);
    EXPECT_EQ(Balance(), before + paid);
    ExpectLedgerSums();
  }
}

TEST_F(RewardTest, DoubledRewardsNeedAWatchedVideoAndUseItOnce) {
  // One video is used for the daily reward and then offered twice more. It must be spent by the
  // doubling itself, or one watched video could double several rewards.
  const std::string video = Proof(RewardProofKind::VideoCompletion);
  const auto daily = Claim(RewardKind::DailyReward, video);
  ASSERT_TRUE(daily.ok());
  EXPECT_EQ(daily.value().coins, 200);  // day 1: 100, doubled
  EXPECT_EQ(daily.value().day, 1);
  // The same video doubles nothing else and pays no coins of its own.
  store.WriteUserData(me.player_id, {{"PlayerXPLevel", {"2", now, UserDataPermission::Public}}});
  EXPECT_EQ(Claim(RewardKind::LevelReward, video).error().code, BackendErrorCode::AlreadyClaimed);
  EXPECT_EQ(Claim(RewardKind::RewardedVideo, video).error().code, BackendErrorCode::AlreadyClaimed);
  // A fresh video works, which shows that the level reward was not used up by the refused try: 500
  // doubled is 1000.
  const auto level = Claim(RewardKind::LevelReward, Proof(RewardProofKind::VideoCompletion));
  ASSERT_TRUE(level.ok());
  EXPECT_EQ(level.value().coins, 1000);
  // The starting 1000, the daily 100 doubled and the level reward 500 doubled make 2200.
  EXPECT_EQ(Balance(), 1000 + 200 + 1000);
  ExpectLedgerSums();
}

TEST_F(RewardTest, ProofsAreRefusedUnlessSignedForThisPlayerAndPurpose) {
  const std::string video = Proof(RewardProofKind::VideoCompletion);
  const std::string receipt = Proof(RewardProofKind::StoreReceipt, "coins.5000");
  const LoginResult other = Guest("device-2");
  const std::string theirs =
      backend.IssueRewardProof(other.session_ticket, {RewardProofKind::VideoCompletion, ""}, now)
          .value();
  TokenIssuer stranger("a-key-the-server-does-not-hold-0123");
  // Right purpose, right player and an expiry an hour ahead, but signed with a key that the server
  // does not hold.
  const std::string forged =
      stranger.Issue({"video-completion", me.player_id, kTitle, now + kHour});
  struct Case {
    const char* name;
    RewardKind kind;
    std::string video, receipt;
    int64_t at;
  };
  // Each case has one thing wrong with it. The expired video is tried two hours later, well within
  // the session ticket's day, so the refusal is due to the proof and not the login.
  const std::vector<Case> cases{
      {"another player's video", RewardKind::RewardedVideo, theirs, "", now},
      {"a video signed elsewhere", RewardKind::RewardedVideo, forged, "", now},
      {"a receipt as a video", RewardKind::RewardedVideo, receipt, "", now},
      {"a video as a receipt", RewardKind::CoinPack, "", video, now},
      {"an expired video", RewardKind::RewardedVideo, video, "", now + 2 * kHour},
      {"an altered receipt", RewardKind::CoinPack, "", receipt + "x", now},
      {"no video", RewardKind::RewardedVideo, "", "", now},
      {"a double without a video", RewardKind::WheelDouble, "", "", now},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto refused =
        backend.ClaimReward(me.session_ticket, {c.kind, c.video, c.receipt, ""}, c.at);
    ASSERT_FALSE(refused.ok());
    // Two codes are accepted because a double can fail for two reasons here: no video was given,
    // and there has been no spin whose prize could be doubled.
    EXPECT_TRUE(refused.error().code == BackendErrorCode::InvalidRewardProof ||
                refused.error().code == BackendErrorCode::RewardNotReady)
        << refused.error().message;
  }
  // None of the refused claims paid or took anything, so the starting coins are untouched. A
  // receipt for a product that is not among the coin packs is not issued at all.
  EXPECT_EQ(Balance(), 1000);
  EXPECT_EQ(backend.IssueRewardProof(me.session_ticket, {RewardProofKind::StoreReceipt, "x"}, now)
                .error()
                .code,
            BackendErrorCode::InvalidRequest);

  // A server that plays no local ad network or store hands out no proofs.
  BackendLogic production(Config(false), store, tokens, social);
  EXPECT_EQ(production.IssueRewardProof(me.session_ticket, {}, now).error().code,
            BackendErrorCode::NotAuthorized);
}

TEST_F(RewardTest, TheWheelRunsOnTheServersClockAndTable) {
  const auto first = Claim(RewardKind::WheelFreeSpin);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.value().next_ms, now + 4 * kHour);
  EXPECT_EQ(first.value().server_ms, now);
  // One millisecond before the free spin is due. The waiting time in the message is rounded up to
  // a full second, so it never reads 00:00:00 while the spin is still refused.
  now += 4 * kHour - 1;
  EXPECT_EQ(Claim(RewardKind::WheelFreeSpin).error().message,
            "the next free spin comes in 00:00:01");
  now += 1;
  EXPECT_TRUE(Claim(RewardKind::WheelFreeSpin).ok());

  // Paid spins until the coins run out, each drawn by weight.
  std::map<int, int> drawn;
  for (int i = 0; i < 600; ++i) {
    // Each round adds exactly the 300 coins that a spin costs, so the coins cannot run out however
    // the prizes fall. The top-up and the spin carry the round number, because a repeated request
    // id would be refused as already claimed.
    store.ApplyLedger(
        {{me.player_id, 300, LedgerReason::Purchase, "top-up-" + std::to_string(i), now}});
    const auto spin = Claim(RewardKind::WheelPaidSpin, "", "", "spin-" + std::to_string(i));
    ASSERT_TRUE(spin.ok());
    ++drawn[spin.value().sector];
  }
  // Weights 3:2:1 drawn from [1, 6): 3/5, 2/5 and never the last.
  EXPECT_NEAR(drawn[0], 360, 60);
  EXPECT_NEAR(drawn[1], 240, 60);
  EXPECT_EQ(drawn[2], 0);
  ExpectLedgerSums();

  // Below the spin's cost nothing is taken.
  const int64_t balance = Balance();
  // Takes exactly what is left, so the next paid spin meets a balance of 0.
  store.ApplyLedger({{me.player_id, -balance, LedgerReason::Refund, "empty", now}});
  EXPECT_EQ(Claim(RewardKind::WheelPaidSpin, "", "", "spin-x").error().code,
            BackendErrorCode::NotEnoughCoins);
  // Without a request id a retry could not be told from a new spin, so this is a bad request,
  // whatever the balance.
  EXPECT_EQ(Claim(RewardKind::WheelPaidSpin).error().code, BackendErrorCode::InvalidRequest);
  EXPECT_EQ(Balance(), 0);
}

// Calls DailyRewardState directly, as a pure function of the last claim, the day it paid, the
// length of the calendar and the current time.
TEST(DailyCalendar, TheServersDayFollowsTheLastClaim) {
  constexpr int64_t kDay = 24 * kHour;
  const int64_t now = 1'700'000'000'000;
  struct Case {
    const char* name;
    std::optional<int64_t> last;
    int last_day;
    DailyState state;
  };
  // Day 0 means that nothing can be claimed yet, and the second figure is when it can. A claim an
  // hour ago opens again in 23 hours. From one day up to exactly two days later the next day
  // follows; one millisecond more starts again at day 1. A claim dated in the future waits one day
  // from now, not from that date.
  const std::vector<Case> cases{
      {"never claimed", std::nullopt, 0, {1, now}},
      {"claimed an hour ago", now - kHour, 2, {0, now - kHour + kDay}},
      {"claimed a day ago", now - kDay, 2, {3, now}},
      {"claimed two days ago", now - 2 * kDay, 2, {3, now}},
      {"a day missed", now - 2 * kDay - 1, 2, {1, now}},
      {"the last day claimed: a new round", now - kDay, 3, {1, now}},
      {"a claim in the future", now + kHour, 1, {0, now + kDay}},
      {"a stored day out of the calendar", now - kDay, 9, {1, now}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DailyState state = DailyRewardState(c.last, c.last_day, 3, now);
    EXPECT_EQ(state.day, c.state.day);
    EXPECT_EQ(state.next_ms, c.state.next_ms);
  }
  // A calendar without days offers nothing, even to a player who has never claimed.
  EXPECT_EQ(DailyRewardState(std::nullopt, 0, 0, now).day, 0);
}

TEST_F(RewardTest, AGuestWhoLinksASocialAccountKeepsOneAccount) {
  const size_t accounts = store.AccountCount();
  const std::string token = social.Login({"sam", "Sam"}, {"public_profile"}, now).token->token;
  // No social account is linked yet, so the bonus is not ready. This early refusal must not use it
  // up, since the same claim succeeds after linking.
  EXPECT_EQ(Claim(RewardKind::LinkBonus).error().code, BackendErrorCode::RewardNotReady);
  ASSERT_TRUE(backend.LinkSocial(me.session_ticket, {token, false}, now).ok());
  ASSERT_TRUE(Claim(RewardKind::LinkBonus).ok());
  // The social login finds the guest's account, coins and all; the guest's
  // device still logs in to it too.
  const auto social_login = backend.LoginWithSocial({kTitle, token, true}, now);
  ASSERT_TRUE(social_login.ok());
  EXPECT_FALSE(social_login.value().newly_created);
  EXPECT_EQ(social_login.value().player_id, me.player_id);
  EXPECT_EQ(Guest("device-1").player_id, me.player_id);
  EXPECT_EQ(store.AccountCount(), accounts);
  // From here on the helpers use the ticket of the social login, so the balance and the refused
  // second bonus are seen from that side: 1000 to start with plus the bonus of 5000, paid once per
  // account and not once per way of logging in.
  me = social_login.value();
  EXPECT_EQ(Balance(), 1000 + 5000);
  EXPECT_EQ(Claim(RewardKind::LinkBonus).error().code, BackendErrorCode::AlreadyClaimed);
}

}  // namespace
}  // namespace zelmora::services
