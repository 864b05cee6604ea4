// What the server's settlement of a match leaves on its players' accounts,
// from the referee's four moments, in an in-memory store: stakes, prizes,
// the figures that move with them, refunds, and each paid once.

#include "referee/match_settlement.h"

#include <gtest/gtest.h>

#include <tuple>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../services/room_fixture.h"
#include "referee/match_referee.h"
#include "rules/match_events.h"
#include "services/backend/ledger_transaction.h"
#include "services/backend/memory_backend_store.h"

namespace zelmora::referee {
namespace {

using services::LedgerReason;
using services::RoomKind;

constexpr int64_t kStart = 5000;

// What one account holds after a match: coins and figures.
struct Account {
  int64_t coins = kStart;
  int64_t played = 0;
  int64_t earnings = 0;
  int64_t wins = 0;  // the win counter of the match's seat count
  bool operator==(const Account&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Account& a) {
  return out << "{coins " << a.coins << ", played " << a.played << ", earnings " << a.earnings
             << ", wins " << a.wins << "}";
}

class Settled {
 public:
  // A match of `seats` seats (computer seats named "_BOT…" have no
  // account), staked `stake` in a random room.
  Settled(const std::vector<std::string>& seats, int stake, int64_t coins = kStart)
      : settlement_(
            store_, {}, [] { return int64_t{1000}; },
            [](const std::function<void()>& job) { job(); }, "node-a") {
    match_.room = "R1";
    match_.kind = RoomKind::Random;
    match_.properties["m"] = "ClassicOnlineRandom" + std::to_string(stake);
    match_.reference = "room R1 match 1";
    for (const std::string& id : seats) {
      const bool computer = id.rfind("_BOT", 0) == 0;
      match_.seats.push_back({id, computer ? SeatKind::Computer : SeatKind::Human});
      match_.accounts.push_back(computer ? "" : id);
      if (computer) continue;
      EXPECT_TRUE(store_.InsertAccount({id, "", 1}, services::IdentityKind::CustomId, id,
                                       id == "poor" ? 10 : coins));
    }
    settlement_.SetUnpaidSeat([this](const std::string&, const std::string& account,
                                     const std::string&) { unpaid_.push_back(account); });
  }

  void Start() { settlement_.MatchStarted(match_); }
  // Seat `seat` takes the next place.
  void Place(int seat) {
    match_.places.push_back(seat);
    match_.seats[seat].status = SeatStatus::Finished;
    settlement_.PlaceDecided(match_, seat, static_cast<int>(match_.places.size()) - 1);
  }
  // The place already decided reported again.
  void RepeatLastPlace() {
    settlement_.PlaceDecided(match_, match_.places.back(),
                             static_cast<int>(match_.places.size()) - 1);
  }
  void Leave(int seat) { match_.seats[seat].status = SeatStatus::Out; }
  void End() { settlement_.MatchEnded(match_); }
  void Abandon() { settlement_.MatchAbandoned(match_); }
  MatchSettlement& settlement() { return settlement_; }
  const std::vector<std::string>& unpaid() const { return unpaid_; }
  services::MemoryBackendStore& store() { return store_; }

  Account Of(const std::string& id) const {
    const auto data = *store_.ReadUserData(id).value;
    auto number = [&](const char* key) -> int64_t {
      auto it = data.find(key);
      return it == data.end() ? 0 : std::stoll(it->second.value);
    };
    const int seats = static_cast<int>(match_.seats.size());
    return {number("Coins"), number("GamesPlayed"), number("TotalEarnings"),
            number(seats == 2 ? "TwoPlayerWins" : "FourPlayerWins")};
  }
  // Every account's ledger sums to its balance, and no stake is left open.
  void ExpectSettled() const {
    for (const std::string& id : match_.accounts) {
      if (id.empty()) continue;
      const services::LedgerAudit audit = services::AuditLedger(store_, id);
      EXPECT_EQ(audit.balance, audit.sum) << id;
    }
    EXPECT_TRUE(store_.ReadOpenStakes({}, {}).value->empty());
  }

 private:
  services::MemoryBackendStore store_;
  MatchRecord match_;
  MatchSettlement settlement_;
  std::vector<std::string> unpaid_;
};

TEST(MatchSettlement, StakeOfTheRoomKinds) {
  struct Case {
    RoomKind kind;
    services::RoomProperties properties;
    int64_t stake;
  };
  const Case cases[] = {
      {RoomKind::Random, {{"m", "ClassicOnlineRandom500"}}, 500},
      {RoomKind::Computer, {{"m", "MiniVsComputer2000"}}, 2000},
      {RoomKind::Private, {{"pc", 10000}, {"m", "x7"}}, 10000},
      {RoomKind::Private, {{"pc", -5}}, 0},
      {RoomKind::Private, {{"pc", "500"}}, 0},
      {RoomKind::Random, {{"m", "ClassicOnlineRandom"}}, 0},
      {RoomKind::Random, {{"m", "Classic99999999999999999999"}}, 0},
      {RoomKind::Random, {{"m", "Classic2147483648"}}, 0},
      {RoomKind::Plain, {{"pc", 500}}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(StakeOf(c.kind, c.properties), c.stake);
}

// Full matches: places in order, the prize table of the seats at the start.
TEST(MatchSettlement, FinishedMatchesPayThePrizeTable) {
  struct Case {
    const char* what;
    std::vector<std::string> seats;
    std::vector<int> places;  // seats in the order of their places
    std::map<std::string, Account> after;
  };
  const Case cases[] = {
      {"two seats", {"a", "b"}, {1, 0}, {{"a", {4500, 1, 0, 0}}, {"b", {5500, 1, 1000, 1}}}},
      {"three seats",
       {"a", "b", "c"},
       {2, 0, 1},
       {{"a", {5000, 1, 500, 0}}, {"b", {4500, 1, 0, 0}}, {"c", {5500, 1, 1000, 0}}}},
      {"four seats",
       {"a", "b", "c", "d"},
       {3, 2, 1, 0},
       {{"a", {4500, 1, 0, 0}},
        {"b", {4500, 1, 0, 0}},
        {"c", {5000, 1, 500, 0}},
        {"d", {6000, 1, 1500, 1}}}},
      {"a computer seat wins; it has no account",
       {"_BOT1", "a", "b", "_BOT2"},
       {0, 2, 1, 3},
       {{"a", {4500, 1, 0, 0}}, {"b", {5000, 1, 500, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settled match(c.seats, 500);
    match.Start();
    for (int seat : c.places) match.Place(seat);
    match.End();
    for (const auto& [id, account] : c.after) EXPECT_EQ(match.Of(id), account) << id;
    match.ExpectSettled();
  }
}

// Leavers lose their stake; a lost match gives back the stakes of the seats
// still playing, and a place already decided keeps its prize.
TEST(MatchSettlement, LeaversAndLostMatches) {
  struct Case {
    const char* what;
    std::function<void(Settled&)> play;
    std::map<std::string, Account> after;
  };
  const Case cases[] = {
      {"one leaves, the others finish",
       [](Settled& m) {
         m.Leave(0);
         m.Place(2);
         m.Place(1);
         m.End();
       },
       {{"a", {4500, 1, 0, 0}}, {"b", {5000, 1, 500, 0}}, {"c", {5500, 1, 1000, 0}}}},
      {"lost before any place",
       [](Settled& m) { m.Abandon(); },
       {{"a", {5000, 1, 0, 0}}, {"b", {5000, 1, 0, 0}}, {"c", {5000, 1, 0, 0}}}},
      {"lost after a first place and a leaver",
       [](Settled& m) {
         m.Place(1);
         m.Leave(0);
         m.Abandon();
       },
       {{"a", {4500, 1, 0, 0}}, {"b", {5500, 1, 1000, 0}}, {"c", {5000, 1, 0, 0}}}},
      {"lost twice, refunded once",
       [](Settled& m) {
         m.Abandon();
         m.Abandon();
       },
       {{"a", {5000, 1, 0, 0}}, {"b", {5000, 1, 0, 0}}, {"c", {5000, 1, 0, 0}}}},
      {"the node lost: every open stake back",
       [](Settled& m) {
         m.Leave(0);
         m.settlement().RefundNode("node-a");
         m.Abandon();
       },
       {{"a", {5000, 1, 0, 0}}, {"b", {5000, 1, 0, 0}}, {"c", {5000, 1, 0, 0}}}},
      {"another node's loss refunds nothing here",
       [](Settled& m) {
         m.settlement().RefundNode("node-b");
         m.Place(0);
         m.Place(1);
         m.End();
       },
       {{"a", {5500, 1, 1000, 0}}, {"b", {5000, 1, 500, 0}}, {"c", {4500, 1, 0, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settled match({"a", "b", "c"}, 500);
    match.Start();
    c.play(match);
    for (const auto& [id, account] : c.after) EXPECT_EQ(match.Of(id), account) << id;
    match.ExpectSettled();
  }
}

// Every moment reported again (a repeated event, a second node's report)
// changes nothing more.
TEST(MatchSettlement, EachMomentIsPaidOnce) {
  Settled match({"a", "b"}, 500);
  match.Start();
  match.Start();
  match.Place(0);
  match.RepeatLastPlace();
  match.settlement().PlaceDecided({}, 0, 0);  // a record without accounts
  match.End();
  match.End();
  EXPECT_EQ(match.Of("a"), (Account{5500, 1, 1000, 1}));
  EXPECT_EQ(match.Of("b"), (Account{4500, 1, 0, 0}));
  const auto ledger = *match.store().ReadLedger("a").value;
  ASSERT_EQ(ledger.size(), 3u);
  EXPECT_EQ(ledger[1].reason, LedgerReason::MatchStake);
  EXPECT_EQ(ledger[2].reason, LedgerReason::MatchPrize);
  EXPECT_EQ(ledger[2].reference, "room R1 match 1");
  match.ExpectSettled();
}

// A seat that cannot pay is reported and pays nothing; the others pay, and
// the prize table is that of the seats that paid (or computer seats): a
// match left with one seat is called off and its stake refunded.
TEST(MatchSettlement, ASeatThatCannotPayIsRefusedItsSeat) {
  {
    Settled match({"a", "poor", "c"}, 500);
    match.Start();
    EXPECT_EQ(match.unpaid(), std::vector<std::string>{"poor"});
    EXPECT_EQ(match.Of("poor"), (Account{10, 0, 0, 0}));
    EXPECT_EQ(match.Of("a"), (Account{4500, 1, 0, 0}));
    // Taken out of the room, it leaves the match; the others finish.
    match.Leave(1);
    match.Place(0);
    match.Place(2);
    match.End();
    EXPECT_EQ(match.Of("a"), (Account{5500, 1, 1000, 0}));
    EXPECT_EQ(match.Of("c"), (Account{4500, 1, 0, 0}));
    EXPECT_EQ(match.Of("poor"), (Account{10, 0, 0, 0}));
    match.ExpectSettled();
  }
  {
    Settled match({"a", "poor"}, 500);
    match.Start();
    match.Leave(1);
    match.Place(0);
    match.End();
    EXPECT_EQ(match.Of("a"), (Account{5000, 1, 0, 0}));
    EXPECT_EQ(match.Of("poor"), (Account{10, 0, 0, 0}));
    match.ExpectSettled();
  }
}

}  // namespace
}  // namespace zelmora::referee

namespace zelmora::services::testing {
namespace {

// Through the room logic: the referee's start reaches the settlement, the
// seat that cannot pay is taken out of the room with StakeNotPaid before it
// hears it left, and the match goes on without it.
class SettledRoomTest : public RoomsTest {
 protected:
  SettledRoomTest()
      : referee_(7, stats_),
        settlement_(
            store_, {}, [] { return int64_t{1000}; },
            [](const std::function<void()>& job) { job(); }) {
    logic->SetReferee(&referee_);
    referee_.SetOutcomes(&settlement_);
    // The server takes the seat out once the request is handled.
    settlement_.SetUnpaidSeat(
        [this](const std::string& room, const std::string& account, const std::string& why) {
          unpaid_.push_back({room, account, why});
        });
  }
  ~SettledRoomTest() override { logic->SetReferee(nullptr); }
  void TakeOutUnpaid() {
    for (const auto& [room, account, why] : unpaid_)
      logic->TakeOutOfRoom(room, account, {RoomErrorCode::StakeNotPaid, why}, now);
    unpaid_.clear();
  }

  MemoryBackendStore store_;
  referee::DiceStats stats_;
  referee::MatchReferee referee_;
  referee::MatchSettlement settlement_;
  std::vector<std::tuple<std::string, std::string, std::string>> unpaid_;
};

TEST_F(SettledRoomTest, ASeatThatCannotPayLeavesTheRoomWithStakeNotPaid) {
  ASSERT_TRUE(store_.InsertAccount({"A", "", 1}, IdentityKind::CustomId, "da", 5000));
  ASSERT_TRUE(store_.InsertAccount({"B", "", 1}, IdentityKind::CustomId, "db", 100));
  ASSERT_TRUE(store_.InsertAccount({"C", "", 1}, IdentityKind::CustomId, "dc", 5000));
  const ConnectionId a = Connect("A"), b = Connect("B"), c = Connect("C");
  RoomOptions options;
  options.max_players = 3;
  options.custom_properties = {{"m", "MiniOnlineRandom500"}};
  Create(a, "R", options);
  Join(b, "R");
  Join(c, "R");
  sink.Clear();
  Do(a, room_request::RaiseEvent{Code(EnumRoomEvent::StartGame), {}, true});
  TakeOutUnpaid();
  EXPECT_EQ(LastErrorCode(b), RoomErrorCode::StakeNotPaid);
  EXPECT_EQ(sink.Count<room_notice::LeftRoom>(b), 1u);
  EXPECT_EQ(sink.Count<room_notice::PlayerLeft>(a), 1u);
  EXPECT_EQ(sink.Count<room_notice::LeftRoom>(a), 0u);
  const auto balance = [&](const char* id) {
    return store_.ReadUserData(id).value->at("Coins").value;
  };
  EXPECT_EQ(balance("A"), "4500");
  EXPECT_EQ(balance("B"), "100");
  EXPECT_EQ(balance("C"), "4500");
  // The referee's match lost B's seat. A leaves too: C, the last seat
  // playing, wins a match of the two seats that paid.
  const referee::RoomMatch* match = referee_.MatchOf("R");
  ASSERT_TRUE(match && match->state());
  EXPECT_EQ(match->state()->seat(match->state()->SeatOf("nick" + std::to_string(b))).status,
            SeatStatus::Out);
  Do(a, room_request::Leave{});
  EXPECT_EQ(balance("A"), "4500");
  EXPECT_EQ(balance("C"), "5500");
  EXPECT_TRUE(store_.ReadOpenStakes({}, {}).value->empty());
}

// A match whose event cache would overflow ends there, and nobody can
// finish it any more: every stake comes back.
TEST_F(SettledRoomTest, AMatchEndedByAFullEventCacheRefundsItsStakes) {
  config.limits.max_cached_event_bytes_per_room = 4096;
  Rebuild();
  logic->SetReferee(&referee_);
  ASSERT_TRUE(store_.InsertAccount({"A", "", 1}, IdentityKind::CustomId, "da", 5000));
  ASSERT_TRUE(store_.InsertAccount({"B", "", 1}, IdentityKind::CustomId, "db", 5000));
  const ConnectionId a = Connect("A"), b = Connect("B");
  RoomOptions options;
  options.max_players = 2;
  options.custom_properties = {{"m", "MiniOnlineRandom500"}};
  Create(a, "R", options);
  Join(b, "R");
  Do(a, room_request::RaiseEvent{Code(EnumRoomEvent::StartGame), {}, true});
  const auto balance = [&](const char* id) {
    return store_.ReadUserData(id).value->at("Coins").value;
  };
  ASSERT_EQ(balance("A"), "4500");
  ASSERT_EQ(balance("B"), "4500");
  for (int i = 0; i < 16 && LastErrorCode(a) != RoomErrorCode::EventCacheFull; ++i)
    Do(a, room_request::RaiseEvent{9, std::string(900, 'x'), true});
  ASSERT_EQ(LastErrorCode(a), RoomErrorCode::EventCacheFull);
  EXPECT_EQ(balance("A"), "5000");
  EXPECT_EQ(balance("B"), "5000");
  EXPECT_TRUE(store_.ReadOpenStakes({}, {}).value->empty());
}

}  // namespace
}  // namespace zelmora::services::testing
