// Matchmaking, rooms and computer seats between headless devices on the
// in-process room service.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/views.h"
#include "online_world.h"
#include "services/rooms/room.h"

namespace zelmora::testing {
namespace {

// Puts one or more logged-in devices into a shared world and follows them from a search or a room
// code to the match view, or to a refusal. Choose writes the wanted game into a device's
// GameManager, InScope makes that device's app the current one for a call, and the tests then
// advance the world's clock until rooms, seats or popups appear. Where it matters, the service's
// own room is read beside the device's snapshot, so a test sees both sides. Delays are measured as
// differences of world.now().
void InScope(OnlineDevice& device, const std::function<void()>& fn) {
  engine::AppContext::Scope scope(device.app());
  fn();
}

// Must run before a search or room creation, since those calls take no arguments and work from
// these four fields. The stake is stored as payoutCoins and ends up in the room filter, as in
// "MiniOnlineRandom500".
void Choose(OnlineDevice& device, MyGameType type, MyGameMode mode, int players, int stake) {
  GameManager& gm = device.gm();
  gm.type = type;
  gm.mode = mode;
  gm.requiredPlayers = players;
  gm.payoutCoins = stake;
}

void StartRandom(OnlineDevice& device) {
  // Several devices live in one process, so the game code has to run with the right app as the
  // current one.
  InScope(device, [&] { device.socialLogin()->startRandomGame(); });
}

bool InRoom(OnlineDevice& device) {
  return device.rooms().InRoom();
}

const services::Room* ServiceRoom(OnlineWorld& world, OnlineDevice& device) {
  const platform::RoomSnapshot* room = device.rooms().CurrentRoom();
  // Returns null while the device is in no room. Otherwise the room is looked up on the service by
  // name, which gives access to its open and visible flags.
  return room ? world.host.rooms().FindRoom(room->name) : nullptr;
}

std::vector<std::string> Ids(OnlineDevice& device) {
  std::vector<std::string> ids;
  // A slot without an id becomes "-", so a whole row of seats can be compared at once, empty ones
  // included.
  for (const auto& id : device.gm().opponentsIDs) ids.push_back(id.value_or("-"));
  return ids;
}

std::vector<std::string> Names(OnlineDevice& device) {
  std::vector<std::string> names;
  for (const auto& name : device.gm().opponentsNames) names.push_back(name.value_or("-"));
  return names;
}

// GoogleTest builds a new fixture for each test, so rooms, accounts and clock start afresh every
// time.
struct Matchmaking : ::testing::Test {
  OnlineWorld world;
  OnlineDevice& LoggedIn(const std::string& name, uint64_t seed) {
    OnlineDevice& device = world.AddDevice(name, seed);
    // A failed login is recorded but does not stop the test here, because ASSERT_TRUE can't be
    // used in a function that returns a value.
    EXPECT_TRUE(LogInAsGuest(world, device)) << name;
    return device;
  }
  bool MatchOpens(OnlineDevice& device, double limit) {
    // The count is not reset, so this is true at once if the view has opened before. Tests check
    // for exactly one opening separately.
    return world.RunUntil([&] { return device.matchViewOpenings() > 0; }, limit);
  }
};

TEST_F(Matchmaking, DifferentPlayerCountsMeetAndTheRoomsMaximumWins) {
  OnlineDevice& a = LoggedIn("a", 31);
  OnlineDevice& b = LoggedIn("b", 32);
  Choose(a, MyGameType::OnlineRandom, MyGameMode::Mini, 2, 500);
  // The counts differ on purpose. They are not in the filter, so both devices search for
  // "MiniOnlineRandom500" and can meet.
  Choose(b, MyGameType::OnlineRandom, MyGameMode::Mini, 4, 500);
  StartRandom(a);
  EXPECT_TRUE(a.IsShown("viewPlayerSearch"));
  EXPECT_TRUE(a.IsShown("CancelButton"));
  ASSERT_TRUE(world.RunUntil([&] { return InRoom(a); }, 2));
  const services::Room* room = ServiceRoom(world, a);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->properties().at("m").AsText(), "MiniOnlineRandom500");
  EXPECT_EQ(room->max_players(), 2);
  EXPECT_TRUE(room->IsListed());
  EXPECT_TRUE(a.gm().roomOwner);

  // b starts once a's room exists, so it has a room to find instead of opening its own.
  StartRandom(b);
  ASSERT_TRUE(world.RunUntil([&] { return InRoom(b); }, 2));
  EXPECT_EQ(b.rooms().CurrentRoom()->name, room->name());
  // b asked for 4 players and takes over the room's maximum of 2.
  EXPECT_EQ(b.gm().requiredPlayers, 2);
  EXPECT_FALSE(b.gm().roomOwner);
  const double joined = world.now();

  ASSERT_TRUE(MatchOpens(a, 5));
  // The full room waits about three seconds before the match view opens.
  EXPECT_NEAR(world.now() - joined, 3, 0.3);
  ASSERT_TRUE(MatchOpens(b, 1));
  // Three more seconds give a wrongly repeated start the time to show up in the counts below.
  world.Advance(3);
  EXPECT_EQ(a.matchViewOpenings(), 1);
  EXPECT_EQ(b.matchViewOpenings(), 1);
  EXPECT_FALSE(a.IsShown("viewPlayerSearch"));
  EXPECT_FALSE(b.IsShown("viewMainMenu"));
  // A two-player match uses the first of three opponent slots; the other two stay empty.
  EXPECT_EQ(Ids(a), (std::vector<std::string>{b.online()->BackendPlayerId, "-", "-"}));
  EXPECT_EQ(Ids(b), (std::vector<std::string>{a.online()->BackendPlayerId, "-", "-"}));
  EXPECT_EQ(Names(b)[0], a.gm().nameMy);
  EXPECT_EQ(b.gm().opponentsCoins[0], 5000);
  // Both devices play the computer seats from the same 200 numbers.
  EXPECT_EQ(a.gm().botDiceValues.size(), 100u);
  EXPECT_EQ(a.gm().botDiceValues, b.gm().botDiceValues);
  EXPECT_EQ(a.gm().botDelays, b.gm().botDelays);
  EXPECT_EQ(a.gm().firstPlayerInGame, b.gm().firstPlayerInGame);
}

TEST_F(Matchmaking, ALonePlayerGetsAComputerSeatAfterAboutEightSeconds) {
  OnlineDevice& a = LoggedIn("a", 33);
  Choose(a, MyGameType::OnlineRandom, MyGameMode::Classic, 2, 2000);
  StartRandom(a);
  ASSERT_TRUE(world.RunUntil([&] { return InRoom(a); }, 2));
  const double created = world.now();
  const services::Room* room = ServiceRoom(world, a);
  ASSERT_TRUE(world.RunUntil([&] { return !room->is_open(); }, 6));
  // After five seconds alone the room closes and is hidden, so no human can come in while the
  // computer seat is on its way.
  EXPECT_NEAR(world.now() - created, 5, 0.2);
  EXPECT_FALSE(room->is_visible());

  ASSERT_TRUE(world.RunUntil([&] { return Ids(a)[0] == "_BOT0"; }, 6));
  const double seated = world.now() - created;
  // With its tolerance the window runs from 7.9 to 9.1 s after creation: the closing at 5 s, then
  // roughly 3 to 3.9 s until the seat is filled.
  EXPECT_GE(seated, 8 - 0.1);
  EXPECT_LE(seated, 8.9 + 0.2);
  const std::string name = Names(a)[0];
  EXPECT_TRUE(name == "Aarav" || name == "Vivaan" || name == "Diya" || name == "Anaya") << name;
  const int coins = a.gm().opponentsCoins[0];
  // Coins of this computer player are a multiple of 100, from 100 up to 4900.
  EXPECT_EQ(coins % 100, 0);
  EXPECT_GE(coins, 100);
  EXPECT_LE(coins, 4900);
  EXPECT_TRUE(a.gm().opponentsAvatars[0]);
  EXPECT_TRUE(a.waitingRoom()->OppoAvatar[0]->activeSelf());

  const double botTime = world.now();
  ASSERT_TRUE(MatchOpens(a, 4));
  // The last seat starts the same three-second wait, whether a human or a computer player takes
  // it.
  EXPECT_NEAR(world.now() - botTime, 3, 0.2);
  EXPECT_EQ(a.gm().currentPlayersCount, 2);
}

TEST_F(Matchmaking, ASecondHumanCancelsTheComputerStartAndBotsTakeOnlyTheEmptySlots) {
  OnlineDevice& a = LoggedIn("a", 34);
  OnlineDevice& b = LoggedIn("b", 35);
  Choose(a, MyGameType::OnlineRandom, MyGameMode::Mini, 4, 500);
  Choose(b, MyGameType::OnlineRandom, MyGameMode::Mini, 4, 500);
  StartRandom(a);
  ASSERT_TRUE(world.RunUntil([&] { return InRoom(a); }, 2));
  const double created = world.now();
  const services::Room* room = ServiceRoom(world, a);
  // Three seconds is short of the five after which a lone player's room closes, so b still finds
  // it open.
  world.Advance(3);
  StartRandom(b);
  ASSERT_TRUE(world.RunUntil([&] { return Ids(a)[0] == b.online()->BackendPlayerId; }, 2));
  ASSERT_TRUE(world.RunUntil([&] { return a.gm().currentPlayersCount == 2; }, 2));
  // The moment a counts two players is when the five seconds begin again.
  const double rearmed = world.now();
  // Moves the clock to 5.5 s after creation, however long the join took. If b was counted at 3.2
  // s, this advances 2.3 s, past the first deadline at 5 s but short of the new one at 8.2 s.
  world.Advance(created + 5.5 - world.now());
  EXPECT_TRUE(room->is_open());  // the first arming was cancelled

  ASSERT_TRUE(world.RunUntil([&] { return !room->is_open(); }, 6));
  EXPECT_NEAR(world.now() - rearmed, 5, 0.3);
  ASSERT_TRUE(MatchOpens(a, 10));
  ASSERT_TRUE(MatchOpens(b, 1));
  const std::string aId = a.online()->BackendPlayerId, bId = b.online()->BackendPlayerId;
  // Computer ids carry the number of their slot. Slot 0 belongs to the human, so there is no
  // _BOT0.
  EXPECT_EQ(Ids(a), (std::vector<std::string>{bId, "_BOT1", "_BOT2"}));
  EXPECT_EQ(Ids(b), (std::vector<std::string>{aId, "_BOT1", "_BOT2"}));
  // Names and coins must agree on both devices, which they would not if each device drew its own
  // computer players.
  EXPECT_EQ(Names(a)[1], Names(b)[1]);
  EXPECT_EQ(Names(a)[2], Names(b)[2]);
  EXPECT_EQ(a.gm().opponentsCoins[2], b.gm().opponentsCoins[2]);
  EXPECT_EQ(b.gm().currentPlayersCount, 4);
  EXPECT_EQ(a.matchViewOpenings(), 1);
  EXPECT_EQ(b.matchViewOpenings(), 1);
}

TEST_F(Matchmaking, AFourPlayerComputerMatchSeatsThreeComputers) {
  OnlineDevice& a = LoggedIn("a", 36);
  Choose(a, MyGameType::VsComputer, MyGameMode::Mini, 4, 500);
  InScope(a, [&] {
    a.online()->CreateGameRoomWithBot();
    a.waitingRoom()->MatchPlayer();
  });
  EXPECT_EQ(a.headless->LabelText("lblTitle"), "Play VS Computer");
  ASSERT_TRUE(world.RunUntil([&] { return InRoom(a); }, 2));
  const services::Room* room = ServiceRoom(world, a);
  // The room is hidden, so a random search by someone else can't land in it.
  EXPECT_FALSE(room->is_visible());
  // The last slot is awaited before all three are compared. One second is the limit here, against
  // about eight in a random search.
  ASSERT_TRUE(world.RunUntil([&] { return Ids(a)[2] == "_BOT2"; }, 1));
  EXPECT_EQ(Ids(a), (std::vector<std::string>{"_BOT0", "_BOT1", "_BOT2"}));
  EXPECT_EQ(Names(a), (std::vector<std::string>{"Computer 1", "Computer 2", "Computer 3"}));
  EXPECT_EQ(a.gm().opponentsCoins, (std::vector<int>{1000, 1000, 1000}));
  EXPECT_FALSE(a.IsShown("CancelButton"));
  // The size is asserted first, because the loop over the delays would pass on an empty list.
  ASSERT_EQ(a.gm().botDelays.size(), 100u);
  for (float delay : a.gm().botDelays) EXPECT_FLOAT_EQ(delay, 0.25f);
  ASSERT_TRUE(MatchOpens(a, 4));
  EXPECT_EQ(a.gm().currentPlayersCount, 4);
}

TEST_F(Matchmaking, APrivateRoomIsJoinedByItsCodeWithItsStake) {
  OnlineDevice& a = LoggedIn("a", 37);
  OnlineDevice& b = LoggedIn("b", 38);
  Choose(a, MyGameType::Private, MyGameMode::Classic, 2, 2000);
  // b's own mode, player count and stake differ from a's in every point, so the values checked
  // after the join must come from the room.
  Choose(b, MyGameType::Private, MyGameMode::Mini, 4, 500);
  InScope(a, [&] {
    a.online()->CreatePrivateRoom();
    a.waitingRoom()->MatchPlayer();
  });
  // Read before the world has stepped: the room doesn't exist yet, so there is a placeholder and
  // no code to share.
  EXPECT_EQ(a.headless->LabelText("RoomIDText"), "Fetching...");
  EXPECT_FALSE(a.IsShown("btnShareRoomCode"));
  ASSERT_TRUE(world.RunUntil([&] { return InRoom(a); }, 2));
  const std::string code = a.rooms().CurrentRoom()->name;
  ASSERT_EQ(code.size(), 8u);
  EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(a.gm().privateRoomID, code);
  EXPECT_EQ(a.headless->LabelText("RoomIDText"), code);
  ASSERT_TRUE(a.Tap("btnShareRoomCode"));
  EXPECT_EQ(a.headless->system().clipboard, "Join room in Zelmora with code:\n" + code);

  // A private room is never listed: the code alone finds it.
  world.Advance(0.5);
  for (const auto& room : b.online()->rooms) EXPECT_NE(room.name, code);
  // Holds whether the request went out, not whether the join succeeded. Success is seen later,
  // when b is in the room.
  bool sent = false;
  InScope(b, [&] {
    sent = b.online()->JoinRoomByCode(code);
    b.waitingRoom()->MatchPlayer();
  });
  EXPECT_TRUE(sent);
  EXPECT_TRUE(b.gm().JoinedByID);
  ASSERT_TRUE(world.RunUntil([&] { return InRoom(b); }, 2));
  EXPECT_EQ(b.gm().payoutCoins, 2000);
  EXPECT_EQ(b.gm().mode, MyGameMode::Classic);
  EXPECT_EQ(b.gm().requiredPlayers, 2);

  // The room is full: the master's count starts the match by itself; the
  // joiner also pressing start triggers the match view twice on each device.
  ASSERT_TRUE(world.RunUntil([&] { return a.gm().currentPlayersCount == 2; }, 2));
  // The scope is b's, so this start comes from the joiner and not from the room's master.
  InScope(b, [&] { b.online()->StartGame(); });
  ASSERT_TRUE(MatchOpens(a, 4));
  ASSERT_TRUE(MatchOpens(b, 1));
  world.Advance(4);
  EXPECT_EQ(a.matchViewOpenings(), 1);
  EXPECT_EQ(b.matchViewOpenings(), 1);
}

TEST_F(Matchmaking, APrivateStartButtonWorksOnceASecondPlayerIsIn) {
  OnlineDevice& a = LoggedIn("a", 39);
  OnlineDevice& b = LoggedIn("b", 40);
  Choose(a, MyGameType::Private, MyGameMode::Mini, 4, 500);
  Choose(b, MyGameType::Private, MyGameMode::Mini, 4, 500);
  InScope(a, [&] {
    a.online()->CreatePrivateRoom();
    a.waitingRoom()->MatchPlayer();
  });
  ASSERT_TRUE(world.RunUntil([&] { return InRoom(a); }, 2));
  const std::string code = a.rooms().CurrentRoom()->name;
  // Passes the five seconds after which a random room would close for computer seats.
  world.Advance(5.5);
  EXPECT_TRUE(ServiceRoom(world, a)->is_open());  // no computer seats in private rooms
  // Tap reports false while the button can't be used, here because the host is still alone.
  EXPECT_FALSE(a.Tap("startButtonPrivate"));
  InScope(b, [&] { b.online()->JoinRoomByCode(code); });
  ASSERT_TRUE(world.RunUntil([&] { return a.gm().currentPlayersCount == 2; }, 2));
  ASSERT_TRUE(a.Tap("startButtonPrivate"));
  ASSERT_TRUE(MatchOpens(a, 4));
  ASSERT_TRUE(MatchOpens(b, 1));
  // The four-seat room starts with the two humans present and its other seats are not filled.
  EXPECT_EQ(a.gm().currentPlayersCount, 2);
}

// What host and guest of a private room read while they wait: the one who
// arrived in his slot without an indicator, free slots "Waiting..." (no one
// is searched for), and the host keeps Cancel, also once the room is full
// and its start is pending; a cancel then calls the start off everywhere.
TEST_F(Matchmaking, PrivateRoomSlotsReadWhoIsThereAndTheHostKeepsCancel) {
  // Four players leave free slots to look at; two players fill the room and leave a start pending.
  for (const int players : {4, 2}) {
    SCOPED_TRACE(players);
    // Each pass builds its own world instead of using the fixture's, so the second doesn't meet
    // the accounts and rooms of the first.
    OnlineWorld fresh;
    OnlineDevice& a = fresh.AddDevice("a", 63);
    OnlineDevice& b = fresh.AddDevice("b", 64);
    ASSERT_TRUE(LogInAsGuest(fresh, a));
    ASSERT_TRUE(LogInAsGuest(fresh, b));
    Choose(a, MyGameType::Private, MyGameMode::Classic, players, 500);
    Choose(b, MyGameType::Private, MyGameMode::Classic, players, 500);
    InScope(a, [&] {
      a.online()->CreatePrivateRoom();
      a.waitingRoom()->MatchPlayer();
    });
    ASSERT_TRUE(fresh.RunUntil([&] { return InRoom(a); }, 2));
    const std::string code = a.rooms().CurrentRoom()->name;
    InScope(b, [&] {
      b.online()->JoinRoomByCode(code);
      b.waitingRoom()->MatchPlayer();
    });
    ASSERT_TRUE(fresh.RunUntil(
        [&] {
          return b.waitingRoom()->OppoAvatar[0]->activeSelf() &&
                 a.waitingRoom()->OppoAvatar[0]->activeSelf();
        },
        2));
    fresh.Advance(0.5);
    for (OnlineDevice* device : {&a, &b}) {
      PlayerSearchViewController& room = *device->waitingRoom();
      SCOPED_TRACE(device->name);
      EXPECT_FALSE(room.OppoProgressBar[0]->activeInHierarchy());
      // There are players - 1 opponent slots, and slot 0 is taken. Four players check slots 1 and
      // 2; with two players the loop doesn't run.
      for (int slot = 1; slot < players - 1; ++slot) {
        EXPECT_TRUE(room.OppoProgressBar[slot]->activeInHierarchy()) << slot;
        EXPECT_EQ(room.OppoProgressText[slot]->text, "Waiting...") << slot;
      }
      EXPECT_TRUE(room.CancelButton->sceneObject().activeInHierarchy());
      // A two-player room's one slot sits in the middle, under the player.
      if (players == 2) {
        EXPECT_EQ(room.OppoObject[0]->position.x, 0);
      }
    }
    if (players != 2) continue;
    // The full room's start is pending on the host: his cancel withdraws it.
    ASSERT_TRUE(a.Tap("CancelButton"));
    // Five seconds cover the three a cancel waits as well as the three of the pending start, so
    // either would have happened by now.
    fresh.Advance(5);
    EXPECT_EQ(a.matchViewOpenings(), 0);
    EXPECT_EQ(b.matchViewOpenings(), 0);
    EXPECT_FALSE(InRoom(a));
    EXPECT_FALSE(a.IsShown("viewPlayerSearch"));
  }
}

TEST_F(Matchmaking, ACodeThatNamesNoRoomShowsRoomNotFound) {
  OnlineDevice& a = LoggedIn("a", 41);
  OnlineDevice& b = LoggedIn("b", 42);
  Choose(a, MyGameType::Private, MyGameMode::Mini, 2, 500);
  Choose(b, MyGameType::Private, MyGameMode::Mini, 2, 500);
  InScope(a, [&] { a.online()->CreatePrivateRoom(); });
  ASSERT_TRUE(world.RunUntil([&] { return InRoom(a); }, 2));
  const std::string code = a.rooms().CurrentRoom()->name;
  // Guarantees a code different from that of the only room in this world, even if that room
  // happens to be "00000000".
  const std::string other = code == "00000000" ? "00000001" : "00000000";
  InScope(b, [&] {
    // True means the request was sent. That no such room exists is learned from the answer, which
    // brings the popup.
    EXPECT_TRUE(b.online()->JoinRoomByCode(other));
    b.waitingRoom()->MatchPlayer();
  });
  EXPECT_TRUE(b.Logged("Joining private room " + other));
  ASSERT_TRUE(world.RunUntil([&] { return b.headless->FindPopup("PopupBtn1") != nullptr; }, 2));
  EXPECT_EQ(b.headless->FindPopup("PopupBtn1")->text(0), "Room not found");
  EXPECT_FALSE(b.gm().JoinedByID);
  // The failed join clears the stake of 500 that Choose had set.
  EXPECT_EQ(b.gm().payoutCoins, 0);
  world.Advance(1);
  EXPECT_FALSE(InRoom(b));
}

TEST_F(Matchmaking, APrivateRoomWhoseStakeExceedsTheCoinsIsLeftWithTheCoinPopup) {
  OnlineDevice& a = LoggedIn("a", 54);
  OnlineDevice& b = LoggedIn("b", 55);
  Choose(a, MyGameType::Private, MyGameMode::Mini, 2, 500);
  InScope(a, [&] { a.online()->CreatePrivateRoom(); });
  ASSERT_TRUE(world.RunUntil([&] { return InRoom(a); }, 2));
  // Raises the stake of the existing room far above the 5000 coins a new guest has. The short
  // advance after it lets the change reach the service before b joins.
  InScope(a, [&] { a.rooms().SetRoomProperties({{"pc", 1'000'000}}); });
  world.Advance(0.2);
  Choose(b, MyGameType::Private, MyGameMode::Mini, 2, 500);
  InScope(b, [&] { b.online()->JoinRoomByCode(a.rooms().CurrentRoom()->name); });
  ASSERT_TRUE(
      world.RunUntil([&] { return b.headless->FindPopup("PopupNoMoreCoins") != nullptr; }, 2));
  EXPECT_EQ(b.gm().payoutCoins, 0);
  world.Advance(1);
  EXPECT_FALSE(InRoom(b));
  // b must be gone on the service's side too: a sees itself as the one player left.
  EXPECT_EQ(a.rooms().CurrentRoom()->PlayerCount(), 1);
}

TEST_F(Matchmaking, AJoinTheServiceRefusesShowsFailedToJoin) {
  OnlineDevice& a = LoggedIn("a", 43);
  OnlineDevice& b = LoggedIn("b", 44);
  OnlineDevice& c = LoggedIn("c", 45);
  Choose(a, MyGameType::Private, MyGameMode::Mini, 2, 500);
  Choose(b, MyGameType::Private, MyGameMode::Mini, 2, 500);
  Choose(c, MyGameType::Private, MyGameMode::Mini, 2, 500);
  InScope(a, [&] { a.online()->CreatePrivateRoom(); });
  ASSERT_TRUE(world.RunUntil([&] { return InRoom(a); }, 2));
  const std::string code = a.rooms().CurrentRoom()->name;
  // c's join reaches the service first and fills the room.
  InScope(c, [&] { c.online()->JoinRoomByCode(code); });
  // No step runs between the two joins, so b's request is sent before b can learn that the room is
  // full. The refusal has to come from the service.
  InScope(b, [&] {
    b.online()->JoinRoomByCode(code);
    b.waitingRoom()->MatchPlayer();
  });
  ASSERT_TRUE(world.RunUntil([&] { return b.headless->FindPopup("PopupBtn1") != nullptr; }, 2));
  engine::Popup* popup = b.headless->FindPopup("PopupBtn1");
  EXPECT_EQ(popup->text(0), "Failed To Join");
  EXPECT_EQ(popup->text(1),
            "Unable to join room. Please check your internet connection and try again later.");
  EXPECT_TRUE(InRoom(c));
  EXPECT_FALSE(InRoom(b));
}

TEST_F(Matchmaking, RoomPropertiesThatNameNoSeatOrANegativeStakeAreRefused) {
  OnlineDevice& a = LoggedIn("a", 49);
  OnlineDevice& b = LoggedIn("b", 50);
  // A first seat outside the room.
  Choose(a, MyGameType::OnlineRandom, MyGameMode::Mini, 2, 500);
  Choose(b, MyGameType::OnlineRandom, MyGameMode::Mini, 2, 500);
  StartRandom(a);
  ASSERT_TRUE(world.RunUntil([&] { return InRoom(a); }, 2));
  // A two-player room has seats 0 and 1. Seat 9 must not reach the turn order, so b falls back to
  // seat 0.
  a.rooms().SetRoomProperties({{"fp", 9}});
  world.Advance(0.2);
  StartRandom(b);
  ASSERT_TRUE(world.RunUntil([&] { return InRoom(b); }, 2));
  EXPECT_TRUE(b.Logged("Room's first seat 9 is not a seat of the room; seat 0 starts"));
  EXPECT_EQ(b.gm().firstPlayerInGame, 0);

  // A private room whose stake would pay the joiner.
  OnlineDevice& c = LoggedIn("c", 52);
  OnlineDevice& d = LoggedIn("d", 53);
  Choose(c, MyGameType::Private, MyGameMode::Mini, 2, 500);
  InScope(c, [&] { c.online()->CreatePrivateRoom(); });
  ASSERT_TRUE(world.RunUntil([&] { return InRoom(c); }, 2));
  c.rooms().SetRoomProperties({{"pc", -5000}});
  const std::string code = c.rooms().CurrentRoom()->name;
  world.Advance(0.2);
  // The request itself is accepted; the refusal follows once the room's stake of -5000 has been
  // read.
  InScope(d, [&] { EXPECT_TRUE(d.online()->JoinRoomByCode(code)); });
  ASSERT_TRUE(world.RunUntil([&] { return d.Logged("asks a negative stake; not joined"); }, 2));
  EXPECT_EQ(d.gm().payoutCoins, 0);
  world.Advance(1);
  EXPECT_FALSE(InRoom(d));
}

TEST_F(Matchmaking, TheNewMasterRearmsWhenTheMasterLeavesTheWaitingRoom) {
  OnlineDevice& a = LoggedIn("a", 46);
  OnlineDevice& b = LoggedIn("b", 47);
  Choose(a, MyGameType::OnlineRandom, MyGameMode::Mini, 4, 500);
  Choose(b, MyGameType::OnlineRandom, MyGameMode::Mini, 4, 500);
  StartRandom(a);
  ASSERT_TRUE(world.RunUntil([&] { return InRoom(a); }, 2));
  StartRandom(b);
  ASSERT_TRUE(world.RunUntil([&] { return a.gm().currentPlayersCount == 2; }, 2));
  // Both devices must count two players before the master leaves, or the later drop to one on b
  // would prove nothing.
  ASSERT_TRUE(world.RunUntil([&] { return b.gm().currentPlayersCount == 2; }, 2));

  ASSERT_TRUE(a.Tap("CancelButton"));
  EXPECT_FALSE(a.IsShown("CancelButton"));
  world.Advance(2.9);
  EXPECT_TRUE(InRoom(a));  // the cancel waits 3 s
  ASSERT_TRUE(world.RunUntil([&] { return !InRoom(a); }, 1));
  ASSERT_TRUE(world.RunUntil([&] { return b.rooms().IsMasterClient(); }, 1));
  // The new master's five seconds are measured from the switch, not from the creation of the room.
  const double switched = world.now();
  EXPECT_EQ(b.gm().currentPlayersCount, 1);
  EXPECT_EQ(Ids(b), (std::vector<std::string>{"-", "-", "-"}));

  const services::Room* room = ServiceRoom(world, b);
  ASSERT_TRUE(world.RunUntil([&] { return !room->is_open(); }, 6));
  EXPECT_NEAR(world.now() - switched, 5, 0.3);
  ASSERT_TRUE(MatchOpens(b, 12));
  // Slot 0 was freed when a left, so it goes to _BOT0. With a human still in it, the computer ids
  // would begin at _BOT1.
  EXPECT_EQ(Ids(b), (std::vector<std::string>{"_BOT0", "_BOT1", "_BOT2"}));
  EXPECT_FALSE(a.IsShown("viewPlayerSearch"));
  EXPECT_TRUE(a.InMenu());
  EXPECT_EQ(a.matchViewOpenings(), 0);
  EXPECT_FALSE(InRoom(a));
}

TEST_F(Matchmaking, ACancelledSearchWithBotsPendingCreatesNoNewRoom) {
  OnlineDevice& a = LoggedIn("a", 48);
  Choose(a, MyGameType::OnlineRandom, MyGameMode::Mini, 2, 500);
  StartRandom(a);
  ASSERT_TRUE(world.RunUntil([&] { return InRoom(a); }, 2));
  const double created = world.now();
  // Cancelled at 4.5 s: the computer seats are armed at 5 s and due at 8 s,
  // the leave comes at 7.5 s.
  world.Advance(created + 4.5 - world.now());
  ASSERT_TRUE(a.Tap("CancelButton"));
  ASSERT_TRUE(world.RunUntil([&] { return !InRoom(a); }, 4));
  // Runs far past the time the computer seats were due, so a leftover timer would have acted on
  // the room by now.
  world.Advance(15);
  EXPECT_FALSE(InRoom(a));
  EXPECT_EQ(world.host.rooms().RoomCount(), 0u);
  // The script was generated once, for the room that was left. A second line would mean that
  // another room had been prepared after the cancel.
  EXPECT_EQ(a.LogCount("Bot Moves Generated "), 1);
  EXPECT_EQ(Ids(a), (std::vector<std::string>{"-", "-", "-"}));
  EXPECT_FALSE(a.IsShown("viewPlayerSearch"));
  EXPECT_EQ(a.matchViewOpenings(), 0);
}

}  // namespace
}  // namespace zelmora::testing
