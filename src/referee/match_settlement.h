#pragma once
// What a refereed match moves on its players' accounts, decided by the
// server from the referee's four moments and written to the ledger:
//  - at the start, the stake of every human seat with an account, in one
//    transaction with one more game played, each stake held open in the
//    store until it is settled; a seat that cannot pay is reported;
//  - at each place, the prize of the room's prize table for the seats
//    present at the start (less those refused for their stake), with the
//    earnings and the win counter; a match that refusals left with one seat
//    is called off, its stake refunded;
//  - at the end, the stakes of the seats that left are settled as lost;
//  - when the match is lost with its room (or its node), every open stake of
//    a seat still playing is refunded.
// Every row names the match (MatchRecord::reference), so whatever moment is
// reported twice, on whichever node, is paid once.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "referee/match_outcomes.h"
#include "services/backend/backend_store.h"
#include "services/service_log.h"

namespace zelmora::referee {

// The coins a match room asks of each seat: a private room's "pc", a random
// or computer room's filter "m" (mode, type and stake written together, the
// stake last). Nothing (0) when the room states none, or one that is not a
// whole number from 0 to the largest balance.
int64_t StakeOf(services::RoomKind kind, const services::RoomProperties& properties);

// One moment's change of the store: ledger rows, the figures that move with
// them, and the open stakes.
struct SettlementChange {
  std::vector<services::LedgerEntry> entries;
  std::vector<services::CounterChange> counters;
  services::OpenStakeChange stakes;
};

// The start: every human seat with an account pays the stake, plays one more
// game, and holds its stake open (on `node`).
SettlementChange StakesOf(const MatchRecord& match, const std::string& node, int64_t now_ms);
// Place `place` (0 is first) of `seat` in a match of `seats` seats (those
// of the start less any refused for their stake): its prize, earnings and
// win, and its stake settled; with fewer than two seats, its stake refunded
// instead. Nothing for a seat without an account.
SettlementChange PrizeOf(const MatchRecord& match, int seat, int place, int seats, int64_t now_ms);
// The refund of `open` (the match's stakes still open) when the match is
// lost: seats still playing get theirs back; a seat that left (Out in
// `match`) had lost it and only sees it settled. With no match (a dead
// node's), every open stake is refunded.
SettlementChange RefundsOf(const MatchRecord* match, const std::vector<services::OpenStake>& open,
                           int64_t now_ms);

class MatchSettlement : public MatchOutcomes {
 public:
  // Runs a settlement job: at once (in-process services) or on a worker,
  // in the order given, off the room logic's thread (the server).
  using Runner = std::function<void(std::function<void()>)>;
  // A seat whose stake the ledger refused (not enough coins): its account
  // in `room`, and why.
  using UnpaidSeat = std::function<void(const std::string& room, const std::string& account,
                                        const std::string& why)>;

  // `store` must outlive the settlement and its runner's jobs. `node` names
  // this server in the open stakes ("" on a single server).
  MatchSettlement(services::BackendStore& store, services::LogSink log,
                  std::function<int64_t()> clock, Runner run, std::string node = {});

  // Who hears of a seat that could not pay (called on the runner's thread).
  void SetUnpaidSeat(UnpaidSeat unpaid) { unpaid_ = std::move(unpaid); }

  void MatchStarted(const MatchRecord& match) override;
  void PlaceDecided(const MatchRecord& match, int seat, int place) override;
  void MatchEnded(const MatchRecord& match) override;
  void MatchAbandoned(const MatchRecord& match) override;

  // Refunds every open stake of `node`, a node found dead (through the
  // runner).
  void RefundNode(const std::string& node);

 private:
  void TakeStakes(const MatchRecord& match, int64_t now_ms);
  // Applies `change`; a refusal other than "already applied" is logged
  // with `what`.
  services::LedgerOutcome Apply(const SettlementChange& change, const std::string& what);
  void Refund(const MatchRecord* match, const std::vector<services::OpenStake>& open,
              const std::string& what);

  services::BackendStore& store_;
  services::LogSink log_;
  std::function<int64_t()> clock_;
  Runner run_;
  std::string node_;
  UnpaidSeat unpaid_;
  // Per match under way, the seats refused for their stake (the runner's
  // jobs only).
  std::map<std::string, int> refused_;
};

}  // namespace zelmora::referee
