// Whole online matches on several headless devices: humans played by the
// seat driver on their own device, computer seats played on every device
// from the bot script. The boards agree after every turn, the matches end
// with the same ranking everywhere and every player is paid as the prize
// table says.

#include "online_match_fixture.h"
#include "rules/match_events.h"

namespace zelmora::testing {
namespace {

struct FullMatch {
  const char* name;
  int devices;
  int bots;
  MyGameMode mode;
};

class FullMatchTest : public ::testing::TestWithParam<FullMatch> {};

TEST_P(FullMatchTest, BoardsAgreeAndEveryoneIsPaid) {
  const FullMatch& param = GetParam();
  OnlineMatchHarness world(0.1);
  for (int d = 0; d < param.devices; ++d) world.AddDevice("d" + std::to_string(d), 11 + d);
  const int seats = param.devices + param.bots;
  // Every device on a link of its own speed, with jitter.
  for (int d = 0; d < param.devices; ++d)
    world.host().SetTimings(world.device(d).id, {30 + 40 * d, 50 + 30 * d, 80});
  ASSERT_TRUE(world.Gather(seats));
  auto recorders = Record(world);

  HarnessMatch match;
  match.mode = param.mode;
  match.stake = 500;
  match.first = 1;
  for (int d = 0; d < param.devices; ++d)
    match.seats.push_back({d, 0, "Player " + std::to_string(d), 2000});
  for (int b = 0; b < param.bots; ++b)
    match.seats.push_back({-1, param.devices - 1 + b, "Computer " + std::to_string(b + 1), 1000});
  match.colors = {MyGameColor::Blue, MyGameColor::Red, MyGameColor::Yellow, MyGameColor::Green};
  world.SetUpMatch(match);
  for (int d = 0; d < param.devices; ++d) world.Drive(d, 100 + d);
  world.OpenMatches();
  ASSERT_TRUE(world.RunUntil([&] { return world.AllFinished(); }, 4 * 3600));

  // Every device saw the same turns with the same board.
  const auto& reference = recorders[0].turns->turns;
  ASSERT_GT(reference.size(), 10u);
  for (int d = 1; d < param.devices; ++d) {
    const auto& turns = recorders[d].turns->turns;
    const size_t common = std::min(turns.size(), reference.size());
    for (size_t t = 0; t < common; ++t)
      ASSERT_EQ(turns[t], reference[t]) << "device " << d << " turn " << t << "\n"
                                        << Describe(turns[t]) << "\n"
                                        << Describe(reference[t]);
  }
  for (int d = 0; d < param.devices; ++d) {
    EXPECT_GT(recorders[d].turns->moves.size(), 40u) << d;
    for (const auto& line : world.device(d).app().log().capture().Lines())
      EXPECT_NE(line.level, engine::LogLevel::Error) << d << ": " << line.text;
  }
  // Exactly one DiceRoll (the server's answer, to every device, the roller's
  // too) for each roll a player made, and one PawnMove for each move he made
  // on another device; none for the computer seats.
  for (int d = 0; d < param.devices; ++d) {
    int rolls = 0, moves = 0;
    for (int e = 0; e < param.devices; ++e) {
      const int seat = world.device(e).game()->myIndex;
      for (const auto& roll : recorders[e].turns->rolls) rolls += roll[0] == seat;
      if (e == d) continue;
      for (const auto& move : recorders[e].turns->moves) moves += move[0] == seat;
    }
    EXPECT_EQ(recorders[d].events->Count(Code(EnumGame::DiceRoll)), rolls) << d;
    EXPECT_EQ(recorders[d].events->Count(Code(EnumGame::PawnMove)), moves) << d;
  }
  // The same ranking everywhere, every seat in it.
  for (int d = 0; d < param.devices; ++d) {
    EXPECT_EQ(recorders[d].turns->end, recorders[0].turns->end) << d;
    EXPECT_EQ(static_cast<int>(recorders[d].turns->end.size()), seats) << d;
  }

  // Each device's match record followed its board: the places it took in
  // the ranking's order, every pawn where the board shows it.
  for (int d = 0; d < param.devices; ++d) {
    OnlineTurnController& game = *world.device(d).game();
    ASSERT_TRUE(game.match()) << d;
    const MatchState& record = *game.match();
    const std::vector<int>& places = record.finishingOrder();
    const auto& end = recorders[d].turns->end;
    EXPECT_GE(places.size() + 1, end.size()) << d;
    EXPECT_TRUE(std::equal(places.begin(), places.end(), end.begin())) << d;
    for (int seat = 0; seat < record.seatCount(); ++seat)
      for (int p = 0; p < Board::kPawnsPerSeat; ++p) {
        const auto* pawn = game.playerObjects[seat]->pawns[p]->GetComponent<PawnController>();
        EXPECT_EQ(record.PathIndex(seat, p), pawn->ShownAt())
            << d << " seat " << seat << " pawn " << p;
      }
  }

  // Payment as the device shows it: the stake taken, the prize of the place.
  const Prizes prizes = PrizesFor(seats, match.stake);
  const std::vector<std::string> ids = SeatIds(world, match);
  for (int d = 0; d < param.devices; ++d) {
    auto& device = world.device(d);
    OnlineTurnController& game = *device.game();
    const int mine = game.myIndex;
    const auto& order = recorders[d].turns->end;
    const int place =
        static_cast<int>(std::find(order.begin(), order.end(), mine) - order.begin()) + 1;
    const int prize = place == 1 ? prizes.first : place == 2 ? prizes.second : 0;
    const auto& record = *InScope(device, [] { return GameManager::Instance().myPlayerData; });
    EXPECT_EQ(record.GetCoins(), match.startCoins - match.stake + prize) << d << " place " << place;
    EXPECT_EQ(record.GetPlayedGamesCount(), 1) << d;
    EXPECT_EQ(record.GetTotalEarnings(), prize) << d;
    EXPECT_EQ(record.GetTwoPlayerWins(), seats == 2 && place == 1 ? 1 : 0) << d;
    EXPECT_EQ(record.GetFourPlayerWins(), seats == 4 && place == 1 ? 1 : 0) << d;
    // The device only shows them: the server settles a match room's coins,
    // and the harness's room is a plain one, which it leaves alone.
    EXPECT_EQ(world.StoredValue(d, MyPlayerData::CoinsKey), std::to_string(match.startCoins));
    // The figures are the server's: no device wrote one, not even a 0.
    EXPECT_EQ(world.StoredValue(d, MyPlayerData::TotalEarningsKey), "");
    EXPECT_EQ(game.firstPlacePrize, prizes.first);
    EXPECT_EQ(game.secondPlacePrize, prizes.second);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, FullMatchTest,
    ::testing::Values(FullMatch{"TwoHumans", 2, 0, MyGameMode::Mini},
                      FullMatch{"TwoHumansOneComputer", 2, 1, MyGameMode::Mini},
                      FullMatch{"TwoHumansTwoComputers", 2, 2, MyGameMode::Classic},
                      FullMatch{"FourHumans", 4, 0, MyGameMode::Classic}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelmora::testing
