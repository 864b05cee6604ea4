/*
 * Keeps two keyed limiters for each budget, one by client address and one by account, and counts
 * refusals in a flat table. Spent only looks, Charge only takes, and Take joins them: it checks
 * both scopes, then either counts a refusal or charges both. Callers that learn the outcome later
 * call Spent first and Charge afterwards. The numeric values of the enums index the limiters, the
 * names and the counters, so all these tables must keep the enums' order.
 */
#include "server/budgets.h"

#include <fmt/format.h>

#include <algorithm>

namespace zelmora::server {
namespace {

// A rate of zero or a burst below one switches that scope off: Spent and Charge then skip its
// limiter.
bool Used(const RateLimit& limit) {
  return limit.per_second > 0 && limit.burst >= 1;
}

// A limiter that is never asked has no buckets; an unused one never refuses.
RateLimit OrOpen(const RateLimit& limit) {
  return Used(limit) ? limit : RateLimit{1, 1};
}

}  // namespace

const char* ToString(Budget budget) {
  // Indexed by the enum's value, so a new budget needs its name at the matching place.
  static const char* const kNames[] = {"account_creation", "login", "room_create", "code_guess",
                                       "bad_frame"};
  return kNames[static_cast<size_t>(budget)];
}

const char* ToString(BudgetScope scope) {
  static const char* const kNames[] = {"connection", "address", "account"};
  return kNames[static_cast<size_t>(scope)];
}

const BudgetLimit& BudgetLimits::Of(Budget budget) const {
  switch (budget) {
    case Budget::AccountCreation:
      return accounts_created;
    case Budget::Login:
      return logins;
    case Budget::RoomCreate:
      return room_creates;
    case Budget::CodeGuess:
      return code_guesses;
    // Leaves the switch for the return below it, so the function ends in a return on every path.
    case Budget::BadFrame:
      break;
  }
  return bad_frames;
}

// The pairs stand in the order of Budget's values, because PairOf indexes by them. They read the
// parameter, since limits_ is declared after pairs_ and is not yet built here.
BudgetBook::BudgetBook(const BudgetLimits& limits)
    : pairs_{Pair{KeyedRateLimiter(OrOpen(limits.accounts_created.per_address)),
                  KeyedRateLimiter(OrOpen(limits.accounts_created.per_account))},
             Pair{KeyedRateLimiter(OrOpen(limits.logins.per_address)),
                  KeyedRateLimiter(OrOpen(limits.logins.per_account))},
             Pair{KeyedRateLimiter(OrOpen(limits.room_creates.per_address)),
                  KeyedRateLimiter(OrOpen(limits.room_creates.per_account))},
             Pair{KeyedRateLimiter(OrOpen(limits.code_guesses.per_address)),
                  KeyedRateLimiter(OrOpen(limits.code_guesses.per_account))},
             Pair{KeyedRateLimiter(OrOpen(limits.bad_frames.per_address)),
                  KeyedRateLimiter(OrOpen(limits.bad_frames.per_account))}},
      limits_(limits) {}

bool BudgetBook::Spent(Budget budget, std::string_view address, std::string_view account,
                       int64_t now_ms, BudgetScope* scope) const {
  const Pair& pair = PairOf(budget);
  const BudgetLimit& limit = limits_.Of(budget);
  // The address is asked first, so when both scopes are spent the refusal is reported as the
  // address's.
  if (Used(limit.per_address) && pair.address.MsUntilToken(std::string(address), now_ms) > 0) {
    if (scope) *scope = BudgetScope::Address;
    return true;
  }
  // An empty account means none is known; asking for it would put all such callers into one shared
  // bucket.
  if (!account.empty() && Used(limit.per_account) &&
      pair.account.MsUntilToken(std::string(account), now_ms) > 0) {
    if (scope) *scope = BudgetScope::Account;
    return true;
  }
  return false;
}

bool BudgetBook::Take(Budget budget, std::string_view address, std::string_view account,
                      int64_t now_ms, BudgetScope* scope) {
  // A local scope, so the refusal is counted under the right one even when the caller passes no
  // pointer.
  BudgetScope spent = BudgetScope::Address;
  if (Spent(budget, address, account, now_ms, &spent)) {
    CountRefusal(budget, spent);
    if (scope) *scope = spent;
    return false;
  }
  // Reached only when both scopes have a unit left, so a spent account costs the address nothing.
  Charge(budget, address, account, now_ms);
  return true;
}

void BudgetBook::Charge(Budget budget, std::string_view address, std::string_view account,
                        int64_t now_ms) {
  Pair& pair = PairOf(budget);
  const BudgetLimit& limit = limits_.Of(budget);
  if (Used(limit.per_address)) pair.address.Allow(std::string(address), now_ms);
  if (!account.empty() && Used(limit.per_account)) pair.account.Allow(std::string(account), now_ms);
}

int64_t BudgetBook::RetryAfterSeconds(Budget budget, std::string_view address,
                                      std::string_view account, int64_t now_ms) const {
  const Pair& pair = PairOf(budget);
  int64_t ms = pair.address.MsUntilToken(std::string(address), now_ms);
  // Both buckets must have a unit again, so the longer wait counts.
  if (!account.empty()) ms = std::max(ms, pair.account.MsUntilToken(std::string(account), now_ms));
  // Rounds up to whole seconds, at least one: 0 ms gives 1, 1000 ms gives 1 and 1001 ms gives 2.
  return std::max<int64_t>(1, (ms + 999) / 1000);
}

void BudgetBook::CountRefusal(Budget budget, BudgetScope scope) {
  // One row of three scopes per budget: budget value 1 with scope Address (1) lands at 1 * 3 + 1 =
  // 4. Relaxed order is enough, as no other data depends on the counter.
  refusals_[static_cast<size_t>(budget) * kBudgetScopes + static_cast<size_t>(scope)].fetch_add(
      1, std::memory_order_relaxed);
}

uint64_t BudgetBook::Refusals(Budget budget, BudgetScope scope) const {
  return refusals_[static_cast<size_t>(budget) * kBudgetScopes + static_cast<size_t>(scope)].load(
      std::memory_order_relaxed);
}

void BudgetBook::Render(std::string& out) const {
  out +=
      "# HELP zelmora_budget_refused_total Requests refused because a budget was spent.\n"
      "# TYPE zelmora_budget_refused_total counter\n";
  // Writes every pair, zeros included, so each series exists before its first refusal.
  for (size_t b = 0; b < kBudgets; ++b)
    for (size_t s = 0; s < kBudgetScopes; ++s)
      out += fmt::format("zelmora_budget_refused_total{{budget=\"{}\",scope=\"{}\"}} {}\n",
                         ToString(static_cast<Budget>(b)), ToString(static_cast<BudgetScope>(s)),
                         refusals_[b * kBudgetScopes + s].load(std::memory_order_relaxed));
}

}  // namespace zelmora::server
