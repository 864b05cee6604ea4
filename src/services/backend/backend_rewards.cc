// The rewards and purchases of BackendLogic: each one is a set of ledger
// rows whose references make it payable once, written in one transaction
// with the clock it moves.

#include <fmt/format.h>

#include <algorithm>

#include "services/backend/backend_logic.h"
#include "services/text_rules.h"

namespace zelmora::services {
namespace {

// Each purpose is signed into a proof and also starts its ledger reference, so references already
// stored depend on these exact texts.
constexpr const char* kVideoPurpose = "video-completion";
constexpr const char* kReceiptPurpose = "store-receipt";
constexpr size_t kMaxRequestIdLength = 64;

// A missing row and a text that is no integer both give nothing, so callers treat an unreadable
// clock like one that was never set.
std::optional<int64_t> StoredNumber(const UserData& data, const char* key) {
  auto it = data.find(key);
  if (it == data.end()) return std::nullopt;
  return ParseCoinBalance(it->second.value);
}

// A wait as the player reads it: "HH:MM:SS", whole hours.
std::string Wait(int64_t ms) {
  // Rounds up, so a wait never reads 00:00:00 while time is left: 1 ms shows as one second, and
  // 3,661,001 ms becomes 3662 s, "01:01:02". Hours aren't wrapped at 24.
  const int64_t s = (std::max<int64_t>(ms, 0) + 999) / 1000;
  return fmt::format("{:02}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

// Public permission lets other players read these rows through GetUserData.
UserDataRecord Row(std::string value, int64_t now_ms) {
  return {std::move(value), now_ms, platform::UserDataPermission::Public};
}

const char* KindName(platform::RewardKind kind) {
  switch (kind) {
    case platform::RewardKind::WheelFreeSpin:
      return "free spin";
    case platform::RewardKind::WheelPaidSpin:
      return "paid spin";
    case platform::RewardKind::WheelDouble:
      return "doubled spin";
    case platform::RewardKind::DailyReward:
      return "daily reward";
    case platform::RewardKind::LevelReward:
      return "level reward";
    case platform::RewardKind::LinkBonus:
      return "link bonus";
    case platform::RewardKind::RewardedVideo:
      return "rewarded video";
    case platform::RewardKind::CoinPack:
      return "coin pack";
    case platform::RewardKind::ChatEmoji:
      return "chat emoji";
  }
  return "reward";
}

}  // namespace

// Turns a proof into the ledger reference that makes it payable once. The same proof gives the
// same reference, so a second use passes the checks here but ends as AlreadyApplied in Pay.
Outcome<std::string> BackendLogic::CheckProof(const std::string& proof, const char* purpose,
                                              const std::string& me, const std::string& audience,
                                              int64_t now_ms) {
  if (!proofs_)
    return Refuse(BackendErrorCode::InvalidRewardProof, "this server accepts no such proof", me);
  // The length is tested first, so an oversized text is refused without being handed to Verify.
  const TokenCheck check = proof.size() > config_.limits.max_token_length
                               ? TokenCheck::Malformed
                               : proofs_->Verify(proof, purpose, me, audience, now_ms);
  if (check != TokenCheck::Valid)
    return Refuse(BackendErrorCode::InvalidRewardProof,
                  fmt::format("the {} was refused: {}",
                              std::string(purpose) == kVideoPurpose ? "video's completion token"
                                                                    : "store's receipt",
                              Describe(check)),
                  me);
  // Keeps what follows the last dot: a video proof "x.y.sig" becomes "video-completion:sig".
  return std::string(purpose) + ":" + proof.substr(proof.rfind('.') + 1);
}

// The last step of every claim: the entries and the rows are applied together or not at all, and a
// refusal by the ledger becomes the caller's error.
Outcome<RewardResult> BackendLogic::Pay(const std::string& me,
                                        const std::vector<LedgerEntry>& entries,
                                        const UserData& rows, RewardResult result, int64_t now_ms) {
  switch (store_.ApplyLedgerWithRows(entries, me, rows)) {
    case LedgerOutcome::Applied:
      break;
    case LedgerOutcome::AlreadyApplied:
      return Refuse(BackendErrorCode::AlreadyClaimed, "this reward was paid already", me);
    case LedgerOutcome::NotEnoughCoins:
      return Refuse(BackendErrorCode::NotEnoughCoins, "not enough coins", me);
    case LedgerOutcome::OutOfRange:
      return Refuse(BackendErrorCode::InvalidRequest,
                    fmt::format("a balance holds at most {} coins", kMaxCoinBalance), me);
    case LedgerOutcome::Failed:
      return StorageFailed();
  }
  const StoreRead<UserData> data = store_.ReadUserData(me);
  if (data.failed) return StorageFailed();
  result.coins = 0;
  // The net of all rows: a paid spin with a cost of 100 and a prize of 250 reports 150, and a pure
  // expense reports a negative figure.
  for (const LedgerEntry& entry : entries) result.coins += entry.amount;
  // Read after the transaction, so it can already include coins moved by another call of the same
  // player.
  result.balance = StoredNumber(*data.value, kCoinBalanceKey).value_or(0);
  result.server_ms = now_ms;
  return result;
}

// Each case only collects ledger entries and clock rows; nothing is written before Pay, so an
// early return leaves the account untouched. The player's rows are read outside that transaction,
// and two racing claims may see the same state. The references are therefore built from that state
// or from the request, so both claims carry the same one and the ledger pays a single time.
Outcome<RewardResult> BackendLogic::ClaimReward(const std::string& ticket,
                                                const ClaimRewardRequest& request, int64_t now_ms) {
  const Outcome<std::string> caller = Authorize(ticket, now_ms);
  if (!caller.ok()) return Refuse(caller.error().code, caller.error().message);
  const std::string& me = caller.value();
  const RewardRules& rules = config_.rewards;
  const StoreRead<UserData> stored = store_.ReadUserData(me);
  if (stored.failed) return StorageFailed();
  const UserData& data = *stored.value;
  const std::string what = KindName(request.kind);
  auto not_ready = [&](const std::string& why) {
    return Refuse(BackendErrorCode::RewardNotReady, why, me);
  };
  // A watched video's token: its own row, so it pays once whatever it doubles.
  auto video_row = [&](int64_t coins) -> Outcome<LedgerEntry> {
    // The title id is the audience, so a token issued for another title doesn't verify.
    const Outcome<std::string> reference =
        CheckProof(request.video_token, kVideoPurpose, me, config_.title_id, now_ms);
    if (!reference.ok()) return reference.error();
    return LedgerEntry{me, coins, LedgerReason::RewardedVideo, reference.value(), now_ms};
  };
  std::vector<LedgerEntry> entries;
  UserData rows;
  RewardResult result;

  switch (request.kind) {
    case platform::RewardKind::WheelFreeSpin:
    case platform::RewardKind::WheelPaidSpin: {
      // Free and paid spins differ in their condition, reference and cost; the draw and the prize
      // rows below are shared.
      const bool free = request.kind == platform::RewardKind::WheelFreeSpin;
      const int64_t total = TotalWheelWeight(rules.wheel);
      if (rules.wheel.empty()) return not_ready("the wheel has no sectors");
      std::string reference;
      if (free) {
        if (!rules.wheel_free_spins) return not_ready("the wheel has no free spins");
        const std::optional<int64_t> last = StoredNumber(data, kWheelLastFreeSpinKey);
        // With a last spin at 1,000, a period of 5,000 and now at 4,000, the next spin is due at
        // 6,000 and the message says 00:00:02. Exactly at 6,000 the spin is allowed.
        if (last && now_ms < *last + rules.wheel_free_period_ms) {
          result.next_ms = *last + rules.wheel_free_period_ms;
          return not_ready(
              fmt::format("the next free spin comes in {}", Wait(result.next_ms - now_ms)));
        }
        // The spin that follows the last one: of two at once, one is paid.
        reference = fmt::format("free:{}", last.value_or(0));
        // The period restarts at the actual spin, not when it became due, so free spins don't pile
        // up while the player is away.
        rows[kWheelLastFreeSpinKey] = Row(std::to_string(now_ms), now_ms);
        result.next_ms = now_ms + rules.wheel_free_period_ms;
      } else {
        if (!rules.wheel_paid_spins) return not_ready("the wheel has no paid spins");
        // The id becomes part of the ledger reference: a request sent again with the same id is
        // refused as already claimed instead of being charged twice.
        if (!IsIdentifier(request.request_id, kMaxRequestIdLength))
          return Refuse(BackendErrorCode::InvalidRequest,
                        fmt::format("a paid spin needs a request id of 1 to {} letters, digits "
                                    "or \"_.-\"",
                                    kMaxRequestIdLength),
                        me);
        reference = "paid:" + request.request_id;
        entries.push_back({me, -rules.wheel_spin_cost, LedgerReason::Wheel, reference, now_ms});
        // A paid spin leaves the free spin's clock alone and just reports it; without an earlier
        // free spin, one counts as due now.
        const std::optional<int64_t> last = StoredNumber(data, kWheelLastFreeSpinKey);
        result.next_ms = last ? *last + rules.wheel_free_period_ms : now_ms;
      }
      // With weights adding up to 100, r falls in 1 to 99. The inner max keeps the range valid for
      // a total of 1, where r is 1.
      int64_t r = 0;
      {
        // The generator is shared by the server's threads and its state changes with each draw, so
        // draws must be serialized.
        std::lock_guard lock(draws_mutex_);
        // From [1, total): the last unit of weight is never drawn, as the
        // wheel always drew.
        r = std::uniform_int_distribution<int64_t>(1, std::max<int64_t>(1, total - 1))(draws_);
      }
      result.sector = DrawWheelSector(rules.wheel, r);
      const int64_t prize = rules.wheel[result.sector].coins;
      // Cost and prize share account and reason, so the prefix keeps their references apart:
      // "paid:a1" for the cost, "prize:paid:a1" for the prize.
      entries.push_back({me, prize, LedgerReason::Wheel, "prize:" + reference, now_ms});
      // WheelDouble relies on these two rows. They are written with the payment, so they describe
      // a spin that was really paid.
      rows[kWheelLastSpinKey] = Row(reference, now_ms);
      rows[kWheelLastPrizeKey] = Row(std::to_string(prize), now_ms);
      break;
    }
    case platform::RewardKind::WheelDouble: {
      // The amount comes from the stored prize, not from the request. Each spin overwrites both
      // rows, so just the latest one can be doubled, and a prize of zero can't be.
      auto spin = data.find(kWheelLastSpinKey);
      const std::optional<int64_t> prize = StoredNumber(data, kWheelLastPrizeKey);
      if (spin == data.end() || !prize || *prize <= 0) return not_ready("no spin to double");
      Outcome<LedgerEntry> video = video_row(*prize);
      if (!video.ok()) return video.error();
      entries.push_back(video.value());
      // Marks the spin as doubled: a second token doubles nothing.
      entries.push_back({me, 0, LedgerReason::Wheel, "double:" + spin->second.value, now_ms});
      break;
    }
    case platform::RewardKind::DailyReward: {
      const std::optional<int64_t> last = StoredNumber(data, kDailyLastClaimKey);
      const int last_day = static_cast<int>(StoredNumber(data, kDailyLastDayKey).value_or(0));
      const DailyState state =
          DailyRewardState(last, last_day, static_cast<int>(rules.daily.size()), now_ms);
      result.next_ms = state.next_ms;
      // Day 0 means nothing is due; otherwise days count from 1, so day 1 pays daily[0].
      if (state.day == 0)
        return not_ready(rules.daily.empty() ? "there is no daily reward"
                                             : fmt::format("the next daily reward comes in {}",
                                                           Wait(state.next_ms - now_ms)));
      result.day = state.day;
      const int64_t coins = rules.daily[state.day - 1];
      // Named after the previous claim, or 0 for the first: two claims racing from the same state
      // get the same reference and one is paid.
      entries.push_back({me, coins, LedgerReason::DailyReward,
                         fmt::format("after:{}", last.value_or(0)), now_ms});
      // The video is optional, but a token that is given and refused fails the whole claim; the
      // plain reward isn't paid in its place and stays claimable.
      if (!request.video_token.empty()) {
        Outcome<LedgerEntry> video = video_row(coins);
        if (!video.ok()) return video.error();
        entries.push_back(video.value());
      }
      rows[kDailyLastClaimKey] = Row(std::to_string(now_ms), now_ms);
      rows[kDailyLastDayKey] = Row(std::to_string(state.day), now_ms);
      // Replaces the time from DailyRewardState, which described the state before this claim.
      result.next_ms = now_ms + 24LL * 60 * 60 * 1000;
      break;
    }
    case platform::RewardKind::LevelReward: {
      auto level = data.find(kPlayerLevelKey);
      const std::optional<int64_t> reached =
          level == data.end() ? std::nullopt : ParseCoinBalance(level->second.value);
      // Level 1 is where a player starts, so rewards begin at level 2.
      if (!reached || *reached < 2) return not_ready("no level reached yet");
      // Without a stored figure, level 1 counts as paid. Going from a paid level 3 to level 5 pays
      // one reward, not two, and records 5.
      if (*reached <= StoredNumber(data, kLevelRewardPaidKey).value_or(1))
        return Refuse(BackendErrorCode::AlreadyClaimed, "this level's reward was paid already", me);
      rows[kLevelRewardPaidKey] = Row(std::to_string(*reached), now_ms);
      entries.push_back({me, rules.level_reward, LedgerReason::LevelReward,
                         fmt::format("level:{}", *reached), now_ms});
      if (!request.video_token.empty()) {
        Outcome<LedgerEntry> video = video_row(rules.level_reward);
        if (!video.ok()) return video.error();
        entries.push_back(video.value());
      }
      break;
    }
    case platform::RewardKind::LinkBonus: {
      const StoreRead<std::string> social = store_.FindIdentityOf(me, IdentityKind::Social);
      if (social.failed) return StorageFailed();
      if (!social.value) return not_ready("no social account is linked");
      // The fixed reference limits the bonus to one per account, even if another social identity
      // is linked later.
      entries.push_back({me, rules.link_bonus, LedgerReason::LinkBonus, "link", now_ms});
      break;
    }
    case platform::RewardKind::RewardedVideo: {
      // Tokens that doubled a wheel, daily or level reward were booked under the same reason, so
      // they can't be paid again here.
      Outcome<LedgerEntry> video = video_row(rules.video_coins);
      if (!video.ok()) return video.error();
      entries.push_back(video.value());
      break;
    }
    case platform::RewardKind::CoinPack: {
      // The receipt names its pack; CheckProof then checks all of it.
      TokenClaims claims;
      // Decode runs first because the pack must be known before the receipt can be checked against
      // it; on failure CheckProof words the refusal.
      if (proofs_ && request.receipt.size() <= config_.limits.max_token_length &&
          proofs_->Decode(request.receipt, now_ms, &claims) != TokenCheck::Valid)
        return CheckProof(request.receipt, kReceiptPurpose, me, "", now_ms).error();
      auto pack = rules.coin_packs.find(claims.audience);
      if (pack == rules.coin_packs.end())
        return Refuse(BackendErrorCode::InvalidRewardProof,
                      "the store's receipt names no coin pack", me);
      // Until this check passes, the decoded audience only serves to look up the pack. The coins
      // come from the server's own table, not from the receipt.
      const Outcome<std::string> reference =
          CheckProof(request.receipt, kReceiptPurpose, me, pack->first, now_ms);
      if (!reference.ok()) return reference.error();
      entries.push_back({me, pack->second, LedgerReason::Purchase, reference.value(), now_ms});
      break;
    }
    case platform::RewardKind::ChatEmoji: {
      if (!IsIdentifier(request.request_id, kMaxRequestIdLength))
        return Refuse(BackendErrorCode::InvalidRequest,
                      fmt::format("an emoji needs a request id of 1 to {} letters, digits or "
                                  "\"_.-\"",
                                  kMaxRequestIdLength),
                      me);
      // A debit with no rows to write; the request id keeps a repeated request from charging the
      // emoji twice.
      entries.push_back(
          {me, -rules.emoji_cost, LedgerReason::ChatEmoji, "emoji:" + request.request_id, now_ms});
      break;
    }
  }
  Outcome<RewardResult> paid = Pay(me, entries, rows, result, now_ms);
  // Refuse and StorageFailed log the failures themselves.
  if (paid.ok())
    Log(log_, LogSeverity::Info,
        fmt::format("backend: {} for {}: {} coins", what, me, paid.value().coins));
  return paid;
}

// Signs a proof for the caller without recording or paying anything; the coins move when
// ClaimReward receives it. Purpose, player and audience must match what CheckProof later expects:
// the title id for a video, the product id for a receipt.
Outcome<std::string> BackendLogic::IssueRewardProof(const std::string& ticket,
                                                    const RewardProofRequest& request,
                                                    int64_t now_ms) {
  const Outcome<std::string> caller = Authorize(ticket, now_ms);
  if (!caller.ok()) return Refuse(caller.error().code, caller.error().message);
  const std::string& me = caller.value();
  if (!config_.issue_reward_proofs || !proofs_)
    return Refuse(BackendErrorCode::NotAuthorized,
                  "this server plays no local ad network or test store", me);
  const int64_t expires = now_ms + config_.reward_proof_ttl_ms;
  if (request.kind == platform::RewardProofKind::VideoCompletion)
    return proofs_->Issue({kVideoPurpose, me, config_.title_id, expires});
  // ClaimReward looks the pack up in the same table, so a receipt for an unlisted product could
  // never be redeemed.
  if (!config_.rewards.coin_packs.count(request.product_id))
    return Refuse(BackendErrorCode::InvalidRequest, "the store sells no such coin pack", me);
  return proofs_->Issue({kReceiptPurpose, me, request.product_id, expires});
}

}  // namespace zelmora::services
