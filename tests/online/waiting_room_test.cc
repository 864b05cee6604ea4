// The waiting room's own behaviour: slots, arrivals, countdown and the
// connection rules the login relies on.

#include <gtest/gtest.h>

#include "online/countdown_timer.h"
#include "online_world.h"

namespace zelmora::testing {
namespace {

struct WaitingRoom : ::testing::Test {
  OnlineWorld world;
  OnlineDevice& phone = world.AddDevice("phone", 51);
  WaitingRoom() { world.Step(); }

  PlayerSearchViewController& room() { return *phone.waitingRoom(); }
  void Open(MyGameType type, int players) {
    GameManager& gm = phone.gm();
    gm.type = type;
    gm.requiredPlayers = players;
    engine::AppContext::Scope scope(phone.app());
    room().MatchPlayer();
  }
  std::vector<bool> SlotsShown() {
    std::vector<bool> shown;
    for (auto& slot : room().OppoObject) shown.push_back(slot->activeSelf());
    return shown;
  }
};

TEST_F(WaitingRoom, ShowsOneSlotPerOpponent) {
  const std::vector<std::pair<int, std::vector<bool>>> cases = {
      {2, {true, false, false}}, {3, {true, true, false}}, {4, {true, true, true}}};
  for (const auto& [players, shown] : cases) {
    Open(MyGameType::OnlineRandom, players);
    EXPECT_EQ(SlotsShown(), shown) << players;
    for (auto& avatar : room().OppoAvatar) EXPECT_FALSE(avatar->activeSelf()) << players;
  }
}

TEST_F(WaitingRoom, AnArrivalOutsideTheOpponentListOnlyCountsThePlayer) {
  Open(MyGameType::OnlineRandom, 4);
  GameManager& gm = phone.gm();
  gm.currentPlayersCount = 1;
  gm.opponentsIDs[1] = "P-2";
  engine::AppContext::Scope scope(phone.app());
  room().PlayerJoined(0, "someone-else");
  EXPECT_EQ(gm.currentPlayersCount, 2);
  EXPECT_FALSE(room().OppoAvatar[0]->activeSelf());
  EXPECT_TRUE(room().OppoProgressBar[0]->activeSelf());
  room().PlayerJoined(1, "P-2");
  EXPECT_EQ(gm.currentPlayersCount, 3);
  EXPECT_TRUE(room().OppoAvatar[1]->activeSelf());
  // The one who arrived is no longer searched for; the others still are.
  EXPECT_FALSE(room().OppoProgressBar[1]->activeSelf());
  EXPECT_TRUE(room().OppoProgressBar[2]->activeSelf());
  room().PlayerDisconnected(1);
  EXPECT_EQ(gm.currentPlayersCount, 2);
  EXPECT_FALSE(gm.opponentsIDs[1]);
  EXPECT_FALSE(room().OppoAvatar[1]->activeSelf());
  EXPECT_TRUE(room().OppoProgressBar[1]->activeSelf());
}

TEST_F(WaitingRoom, ARandomGameCountsDownFromOneMinuteToEnd) {
  Open(MyGameType::OnlineRandom, 2);
  EXPECT_EQ(phone.headless->LabelText("lblTimer"), "1:00");
  EXPECT_EQ(phone.headless->LabelText("lblTitle"), "Classic Mode");
  std::vector<std::string> readings;
  std::vector<double> changedAt;
  for (int i = 0; i < 62 * 30; ++i) {
    world.Step();
    const std::string text = phone.headless->LabelText("lblTimer");
    if (readings.empty() || readings.back() != text) {
      readings.push_back(text);
      changedAt.push_back(world.now());
    }
  }
  // One reading a second, each one second less, in one format; "0:01" and
  // "End" come in the same second. Every report ticks.
  std::vector<std::string> expected{"1:00"};
  for (int left = 59; left >= 2; --left)
    expected.push_back("0:" + std::string(left < 10 ? "0" : "") + std::to_string(left));
  expected.push_back("End");
  EXPECT_EQ(readings, expected);
  for (size_t i = 2; i < changedAt.size(); ++i)
    EXPECT_NEAR(changedAt[i] - changedAt[i - 1], 1, 0.05) << readings[i];
  EXPECT_EQ(phone.headless->audio().Count("clipTimerBeeps"), 60);
  EXPECT_EQ(CountdownTimer::Reading(75), "1:15");
  EXPECT_EQ(CountdownTimer::Reading(5), "0:05");

  // Hiding removes the countdown.
  room().thisView->Hide();
  world.Advance(0.5);
  EXPECT_FALSE(room()._countdownTimer);
}

TEST_F(WaitingRoom, TheRoomClientRefusesASecondConnectionWhileOneIsUnderWayOrUp) {
  // The Facebook login of an existing account asks for the room token twice
  // and relies on this refusal.
  ASSERT_TRUE(LogInAsGuest(world, phone));
  phone.rooms().Disconnect();
  world.Step();
  EXPECT_TRUE(phone.rooms().Connect());
  EXPECT_FALSE(phone.rooms().Connect());  // under way
  ASSERT_TRUE(world.RunUntil([&] { return phone.rooms().IsConnectedAndReady(); }, 2));
  EXPECT_FALSE(phone.rooms().Connect());  // up
}

}  // namespace
}  // namespace zelmora::testing
