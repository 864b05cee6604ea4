#pragma once
// The budgets on what a stranger can make the server do cheaply: accounts
// created, logins, rooms created, guesses at room names or codes and frames
// that cannot be decoded. Each budget is a token bucket per client address
// and, where the server knows one, per account; a request is refused when
// either is spent, and every refusal is counted for /metrics. Thread-safe.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/rate_limiter.h"
#include "server/server_config.h"

namespace zelmora::server {

enum class BudgetScope { Connection, Address, Account };
inline constexpr size_t kBudgetScopes = 3;

// Name of the budget as the configuration, the metrics and the answers say it.
const char* ToString(Budget budget);
const char* ToString(BudgetScope scope);

class BudgetBook {
 public:
  explicit BudgetBook(const BudgetLimits& limits);

  // Takes one unit of `budget` from the address and (when not empty) the
  // account. Refused, nothing is taken; `scope` says which was spent.
  bool Take(Budget budget, std::string_view address, std::string_view account, int64_t now_ms,
            BudgetScope* scope = nullptr);
  // Whether Take would refuse now (nothing is taken): for budgets charged
  // only after the fact, such as a guess that turned out wrong.
  bool Spent(Budget budget, std::string_view address, std::string_view account, int64_t now_ms,
             BudgetScope* scope = nullptr) const;
  // Takes one unit whatever is left (a spent bucket stays spent).
  void Charge(Budget budget, std::string_view address, std::string_view account, int64_t now_ms);
  // Seconds until `budget` would take again for the address and account.
  int64_t RetryAfterSeconds(Budget budget, std::string_view address, std::string_view account,
                            int64_t now_ms) const;

  // Counts a refusal (also one the caller decided, e.g. a connection's own).
  void CountRefusal(Budget budget, BudgetScope scope);
  uint64_t Refusals(Budget budget, BudgetScope scope) const;
  // The budget counters in the Prometheus text format.
  void Render(std::string& out) const;

 private:
  struct Pair {
    KeyedRateLimiter address;
    KeyedRateLimiter account;
  };
  Pair& PairOf(Budget budget) { return pairs_[static_cast<size_t>(budget)]; }
  const Pair& PairOf(Budget budget) const { return pairs_[static_cast<size_t>(budget)]; }

  std::array<Pair, kBudgets> pairs_;
  BudgetLimits limits_;
  std::array<std::atomic<uint64_t>, kBudgets * kBudgetScopes> refusals_{};
};

}  // namespace zelmora::server
