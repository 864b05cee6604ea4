/*
 * Turns the start, places and end of a match into coin changes in the store. StakesOf, PrizeOf and
 * RefundsOf only compute a SettlementChange; the methods of MatchSettlement hand their work to
 * run_, where Apply writes a change as one batch. A start opens a stake per account, a place pays
 * and closes its stake, the end closes the rest unpaid, and a lost match or node is refunded from
 * what is still open. refused_ carries the seats that could not pay over to the places, so the
 * jobs of a match must run in the order given.
 */
#include "referee/match_settlement.h"

#include <fmt/format.h>

#include <map>
#include <utility>

#include "rules/match_prizes.h"

namespace zelmora::referee {
namespace {

using services::CounterChange;
using services::LedgerEntry;
using services::LedgerOutcome;
using services::LedgerReason;
using services::LogSeverity;
using services::OpenStake;

// The stake a filter text ends with ("MiniOnlineRandom500" -> 500).
std::optional<int64_t> TrailingNumber(std::string_view text) {
  // Walks back over the digits at the end. A text that ends in anything else has no stake, even
  // with digits further in.
  size_t start = text.size();
  while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
  if (start == text.size()) return std::nullopt;
  return services::ParseCoinBalance(std::string(text.substr(start)));
}

const char* OutcomeName(LedgerOutcome outcome) {
  switch (outcome) {
    case LedgerOutcome::Applied:
      return "applied";
    case LedgerOutcome::AlreadyApplied:
      return "already applied";
    case LedgerOutcome::NotEnoughCoins:
      return "not enough coins";
    case LedgerOutcome::OutOfRange:
      return "out of range";
    case LedgerOutcome::Failed:
      return "the storage failed or an account is missing";
  }
  return "?";
}

int StakeAsInt(const MatchRecord& match) {
  return static_cast<int>(StakeOf(match.kind, match.properties));
}

}  // namespace

// A stake that is missing, of the wrong type, negative or above the largest balance counts as 0,
// so the match is played for nothing; so does any match of a Plain room. A "pc" of -5 gives 0.
int64_t StakeOf(services::RoomKind kind, const services::RoomProperties& properties) {
  std::optional<int64_t> stake;
  if (kind == services::RoomKind::Private) {
    if (auto pc = properties.find("pc"); pc != properties.end() && pc->second.IsInt())
      stake = pc->second.AsInt();
  } else if (kind == services::RoomKind::Random || kind == services::RoomKind::Computer) {
    if (auto m = properties.find("m"); m != properties.end() && m->second.IsText())
      stake = TrailingNumber(m->second.AsText());
  }
  if (!stake || *stake < 0 || *stake > services::kMaxCoinBalance) return 0;
  return *stake;
}

// Entry i, counter i and opened stake i belong to the same account, and TakeStakes relies on that
// to split the batch. A stake of 100 is an entry of -100 and an open stake of 100. With a stake of
// 0 the entries are still made, so the game is counted.
SettlementChange StakesOf(const MatchRecord& match, const std::string& node, int64_t now_ms) {
  const int64_t stake = StakeOf(match.kind, match.properties);
  SettlementChange change;
  for (const std::string& account : match.accounts) {
    if (account.empty()) continue;
    change.entries.push_back({account, -stake, LedgerReason::MatchStake, match.reference, now_ms});
    change.counters.push_back({account, kGamesPlayedKey, 1});
    change.stakes.opened.push_back({match.reference, account, stake, node, now_ms});
  }
  return change;
}

// seats is the number of seats that paid, which can be less than the record holds. A seat out of
// range or without an account gives an empty change.
SettlementChange PrizeOf(const MatchRecord& match, int seat, int place, int seats, int64_t now_ms) {
  SettlementChange change;
  if (seat < 0 || seat >= static_cast<int>(match.accounts.size())) return change;
  const std::string& account = match.accounts[seat];
  if (account.empty()) return change;
  // With two seats and one refused, seats is 1: the other gets its stake back, and neither
  // earnings nor wins are counted.
  if (seats < 2) {
    // Called off: nobody paid against this seat.
    change.entries.push_back({account, StakeOf(match.kind, match.properties), LedgerReason::Refund,
                              match.reference, now_ms});
    change.stakes.closed.push_back({match.reference, account, 0, {}, now_ms});
    return change;
  }
  // place counts from 0 and PrizeOfPlace from 1, so the winner's 0 asks for place 1.
  const int prize = PrizeOfPlace(PrizesFor(seats, StakeAsInt(match)), place + 1);
  change.entries.push_back({account, prize, LedgerReason::MatchPrize, match.reference, now_ms});
  // Counts the whole prize, without taking off the stake paid.
  change.counters.push_back({account, kTotalEarningsKey, prize});
  // The key may be null for a number of seats; no win is counted then.
  if (const char* wins = WinCounterKey(seats); wins && place == 0)
    change.counters.push_back({account, wins, 1});
  // Closed in the same change as the prize, and even when the prize is 0, so the end of the match
  // or a refund does not find this stake open.
  change.stakes.closed.push_back({match.reference, account, 0, {}, now_ms});
  return change;
}

// With stakes of 100 from two accounts, one of them out, the change holds one entry of 100 and
// closes both stakes. Without a record nobody is known to have left, so each open stake is
// refunded.
SettlementChange RefundsOf(const MatchRecord* match, const std::vector<OpenStake>& open,
                           int64_t now_ms) {
  std::map<std::string, bool> left;  // account -> out of the match
  if (match)
    for (size_t i = 0; i < match->accounts.size() && i < match->seats.size(); ++i)
      left[match->accounts[i]] = match->seats[i].status == SeatStatus::Out;
  SettlementChange change;
  for (const OpenStake& stake : open) {
    // An account the map does not know reads as false, still in the match, and is refunded.
    if (!left[stake.player_id])
      change.entries.push_back(
          {stake.player_id, stake.amount, LedgerReason::Refund, stake.match, now_ms});
    // Outside the condition on purpose: a seat that left gets nothing back, yet its stake must not
    // stay open.
    change.stakes.closed.push_back(stake);
  }
  return change;
}

MatchSettlement::MatchSettlement(services::BackendStore& store, services::LogSink log,
                                 std::function<int64_t()> clock, Runner run, std::string node)
    : store_(store),
      log_(std::move(log)),
      clock_(std::move(clock)),
      run_(std::move(run)),
      node_(std::move(node)) {}

// Only storage trouble is logged here. A change already applied is a harmless repeat, and too few
// coins is an answer TakeStakes acts on.
LedgerOutcome MatchSettlement::Apply(const SettlementChange& change, const std::string& what) {
  const LedgerOutcome outcome =
      store_.ApplyLedgerBatch({change.entries, change.counters, change.stakes, {}, {}});
  if (outcome != LedgerOutcome::Applied && outcome != LedgerOutcome::AlreadyApplied &&
      outcome != LedgerOutcome::NotEnoughCoins)
    services::Log(log_, LogSeverity::Error,
                  fmt::format("settlement: {} not written: {}", what, OutcomeName(outcome)));
  return outcome;
}

void MatchSettlement::MatchStarted(const MatchRecord& match) {
  // The job may run after this returns, so it holds its own copy of the record, and the time is
  // read now rather than when it runs.
  run_([this, match, now = clock_()] { TakeStakes(match, now); });
}

void MatchSettlement::TakeStakes(const MatchRecord& match, int64_t now_ms) {
  const SettlementChange all = StakesOf(match, node_, now_ms);
  // No seat has an account, as in a match of computers alone.
  if (all.entries.empty()) return;
  const std::string what = fmt::format("the stakes of {}", match.reference);
  // The stakes are tried as one batch first. The single tries below repeat the same entries under
  // the same reference, so they count on a batch that came back with too few coins having written
  // nothing.
  if (Apply(all, what) != LedgerOutcome::NotEnoughCoins) return;
  int& refused = refused_[match.reference];
  // One seat cannot pay: the others pay each on their own, and that one is
  // refused its seat.
  for (size_t i = 0; i < all.entries.size(); ++i) {
    const SettlementChange one{{all.entries[i]}, {all.counters[i]}, {{all.stakes.opened[i]}, {}}};
    // Only too few coins makes a seat refused; other failures are logged by Apply and leave the
    // count alone.
    if (Apply(one, what) != LedgerOutcome::NotEnoughCoins) continue;
    ++refused;
    const std::string& account = all.entries[i].player_id;
    // The entry holds the stake as a negative amount, so it is negated for the text: -500 reads as
    // 500 coins.
    const std::string why =
        fmt::format("the stake of {} coins is more than the account holds", -all.entries[i].amount);
    services::Log(
        log_, LogSeverity::Warning,
        fmt::format("settlement: \"{}\" cannot pay in room \"{}\": {}", account, match.room, why));
    // With a runner that runs jobs at once, this is called while the referee is still starting the
    // match, so the handler should put off changes to the room, as LocalReferee does with RunSoon.
    if (unpaid_) unpaid_(match.room, account, why);
  }
}

void MatchSettlement::PlaceDecided(const MatchRecord& match, int seat, int place) {
  run_([this, match, seat, place, now = clock_()] {
    auto refused = refused_.find(match.reference);
    // Prizes are shared out by the seats that paid: four seats with one refused are settled as
    // three. Computer seats are part of the count.
    const int seats =
        static_cast<int>(match.seats.size()) - (refused == refused_.end() ? 0 : refused->second);
    const SettlementChange change = PrizeOf(match, seat, place, seats, now);
    // Empty for a computer seat, which has nothing to be paid.
    if (!change.entries.empty())
      Apply(change, fmt::format("place {} of {}", place + 1, match.reference));
  });
}

void MatchSettlement::MatchEnded(const MatchRecord& match) {
  run_([this, reference = match.reference] {
    // The count is needed only for the places, which were handed over before the end.
    refused_.erase(reference);
    // The stakes still open are those of seats that left: lost to the match.
    const auto open = store_.ReadOpenStakes({}, reference);
    if (open.failed || open.value->empty()) return;
    // Closes the stakes without any entries, so no coins move.
    Apply({{}, {}, {{}, *open.value}}, fmt::format("the end of {}", reference));
  });
}

void MatchSettlement::MatchAbandoned(const MatchRecord& match) {
  run_([this, match] {
    // No more places will come, so the count is dropped even if the refunds below cannot be made.
    refused_.erase(match.reference);
    const auto open = store_.ReadOpenStakes({}, match.reference);
    if (open.failed) {
      services::Log(log_, LogSeverity::Error,
                    fmt::format("settlement: the open stakes of {} could not be read; not refunded",
                                match.reference));
      return;
    }
    // The record goes along so that seats already out are not refunded.
    Refund(&match, *open.value, fmt::format("the refunds of {}", match.reference));
  });
}

// Refunds the stakes opened under this node's name, working from the store alone, for matches
// whose records are gone.
void MatchSettlement::RefundNode(const std::string& node) {
  run_([this, node] {
    const auto open = store_.ReadOpenStakes(node, {});
    if (open.failed) {
      services::Log(log_, LogSeverity::Error,
                    fmt::format("settlement: the open stakes of node \"{}\" could not be read; "
                                "not refunded",
                                node));
      return;
    }
    // Grouped so each match is its own batch: one that cannot be written does not hold up the
    // others.
    std::map<std::string, std::vector<OpenStake>> by_match;
    for (const OpenStake& stake : *open.value) by_match[stake.match].push_back(stake);
    for (const auto& [reference, stakes] : by_match)
      Refund(nullptr, stakes, fmt::format("the refunds of {} (node \"{}\" lost)", reference, node));
  });
}

void MatchSettlement::Refund(const MatchRecord* match, const std::vector<OpenStake>& open,
                             const std::string& what) {
  if (open.empty()) return;
  const SettlementChange change = RefundsOf(match, open, clock_());
  // Logged only when coins moved now; repeating refunds already applied stays quiet. The number is
  // that of refunds, which can be smaller than that of stakes closed.
  if (Apply(change, what) == LedgerOutcome::Applied)
    services::Log(log_, LogSeverity::Info,
                  fmt::format("settlement: {}: {} stake(s) refunded", what, change.entries.size()));
}

}  // namespace zelmora::referee
