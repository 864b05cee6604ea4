/*
 * Translates ledger reasons to and from their stored text, reads stored balances as integers and
 * decides whether a coin change is allowed. Both translations walk one table, so they can't drift
 * apart. Nothing here touches storage or keeps state, so calls need no order or lock.
 */
#include "services/backend/backend_store.h"

#include <array>
#include <charconv>
#include <utility>

namespace zelmora::services {
namespace {

// A new reason needs a row here and a larger array size; without its row it would be named
// "unknown" and couldn't be parsed back.
constexpr std::array<std::pair<LedgerReason, const char*>, 13> kReasonNames = {{
    {LedgerReason::StartingCoins, "starting coins"},
    {LedgerReason::MatchStake, "match stake"},
    {LedgerReason::MatchPrize, "match prize"},
    {LedgerReason::Refund, "refund"},
    {LedgerReason::Wheel, "wheel"},
    {LedgerReason::DailyReward, "daily reward"},
    {LedgerReason::LevelReward, "level reward"},
    {LedgerReason::LinkBonus, "link bonus"},
    {LedgerReason::RewardedVideo, "rewarded video"},
    {LedgerReason::Purchase, "purchase"},
    {LedgerReason::OpeningBalance, "opening balance"},
    {LedgerReason::ClientWrite, "client write"},
    {LedgerReason::ChatEmoji, "chat emoji"},
}};

}  // namespace

const char* LedgerReasonName(LedgerReason reason) {
  for (const auto& [known, name] : kReasonNames)
    if (known == reason) return name;
  return "unknown";
}

std::optional<LedgerReason> ParseLedgerReason(const std::string& name) {
  for (const auto& [known, text] : kReasonNames)
    if (name == text) return known;
  return std::nullopt;
}

std::optional<int64_t> ParseCoinBalance(const std::string& text) {
  // Longer texts never reach the ledger (its opening rows took at most 18).
  if (text.size() > 18) return std::nullopt;
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The whole text must be consumed: "-5" is read, while "12a", "+5" and " 5" are refused.
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Taking 50 from 30 gives NotEnoughCoins, while adding 40 to -100 applies although -60 is still
// negative.
LedgerOutcome CheckCoinChange(int64_t balance, int64_t amount) {
  int64_t after = 0;
  if (__builtin_add_overflow(balance, amount, &after))
    return amount < 0 ? LedgerOutcome::NotEnoughCoins : LedgerOutcome::OutOfRange;
  // A balance stored out of range before the ledger existed may still move
  // towards the range.
  if (amount < 0 && after < 0) return LedgerOutcome::NotEnoughCoins;
  if (amount > 0 && after > kMaxCoinBalance) return LedgerOutcome::OutOfRange;
  return LedgerOutcome::Applied;
}

}  // namespace zelmora::services
