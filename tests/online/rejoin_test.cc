// A device that loses its room connection during an online match: back
// within the place's time to live it rejoins its room, rebuilds the board
// from the room's history (also undoing a move the room never heard of) and
// plays the match to its end, paid once; gone for longer, or leaving, its
// seat is taken out and it ends on the main menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "../online_match/online_match_fixture.h"
#include "board/match_observer.h"
#include "match/online/online_turn_controller.h"
#include "match/player_avatar_controller.h"
#include "online_world.h"
#include "rules/match_events.h"
#include "screens/ui_manager.h"
#include "two_players.h"

namespace zelmora::testing {
namespace {

std::vector<std::string> Order(const OnlineTurnController& game) {
  std::vector<std::string> ids;
  for (const auto& seat : game.playersFinished) ids.push_back(seat->id);
  return ids;
}

// Early in the match and well into it (captures, pawns home, many computer
// turns in the history).
class RejoinAfter : public ::testing::TestWithParam<double> {};

TEST_P(RejoinAfter, ADropOfAFewSecondsRejoinsRebuildsTheBoardAndPlaysOnPaidOnce) {
  Players p;
  p.StartMatch();
  p.world.Advance(GetParam());
  ASSERT_FALSE(Match(p.a)->FinishWindowActive);
  const int seatB = p.SeatOfB();

  p.world.host.DropConnection(p.b.id, 4000);
  ASSERT_TRUE(p.world.RunUntil([&] { return p.b.headless->FindPopup("PopupBtn1") != nullptr; }, 1));
  EXPECT_EQ(p.b.headless->FindPopup("PopupBtn1")->text(0), "Rejoining Room");
  // The others keep his seat while he is away.
  p.world.Advance(1);
  EXPECT_TRUE(Match(p.a)->IsSeatActive(seatB));
  EXPECT_TRUE(Match(p.a)->PanelOf(seatB)->away());
  EXPECT_TRUE(p.a.Logged("Im new master client"));
  // A move of his that the room never heard of.
  {
    engine::AppContext::Scope scope(p.b.app());
    OnlineTurnController& game = *Match(p.b);
    BoardPosition pawns = game.match()->position();
    const PawnId pawn = game.match()->BoardPawn(game.myIndex, 0);
    pawns.Place(pawn, pawns.pathIndex(pawn) == kInBase ? 7 : kInBase);
    game.PlacePawns(pawns);
  }

  const std::optional<size_t> turnsBeforeRebuild = p.RunUntilBRebuilds();
  ASSERT_TRUE(turnsBeforeRebuild);
  EXPECT_EQ(p.b.headless->FindPopup("PopupBtn1"), nullptr);  // closed again
  EXPECT_FALSE(p.b.online()->Rejoining());
  p.world.Advance(1);
  EXPECT_FALSE(Match(p.a)->PanelOf(seatB)->away());
  EXPECT_TRUE(p.a.Logged("Player back: " + p.b.online()->BackendPlayerId));

  ASSERT_TRUE(p.world.RunUntil(
      [&] { return Match(p.a)->FinishWindowActive && Match(p.b)->FinishWindowActive; }, 3 * 3600));
  ExpectSameTurnsFrom(p.turnsB->boards, p.turnsA->boards, *turnsBeforeRebuild);
  EXPECT_FALSE(p.b.Logged("Rebuild skipped"));
  // The master role changed hands during the match: no computer player came.
  EXPECT_EQ(p.eventsA.Count(Code(EnumRoomEvent::AddBotWithData)), 0);
  EXPECT_EQ(p.eventsB.Count(Code(EnumRoomEvent::AddBotWithData)), 0);
  const OnlineTurnController& gameA = *Match(p.a);
  const OnlineTurnController& gameB = *Match(p.b);
  EXPECT_EQ(Order(gameA), Order(gameB));
  const int coinsA = CoinsAfterMatch(gameA, p.startA, 500);
  const int coinsB = CoinsAfterMatch(gameB, p.startB, 500);
  EXPECT_EQ(p.a.gm().myPlayerData->GetCoins(), coinsA);
  EXPECT_EQ(p.b.gm().myPlayerData->GetCoins(), coinsB);
  p.world.Advance(1);
  EXPECT_EQ(p.world.BackendData(p.a.online()->BackendPlayerId).at("Coins"), std::to_string(coinsA));
  EXPECT_EQ(p.world.BackendData(p.b.online()->BackendPlayerId).at("Coins"), std::to_string(coinsB));
}

INSTANTIATE_TEST_SUITE_P(Rejoin, RejoinAfter, ::testing::Values(40.0, 400.0));

// Dropped right after rolling: the roll reached the room, the move did not.
// The rejoined device offers that roll again and the match goes on alike.
TEST(Rejoin, ARollWhoseMoveWasLostIsOfferedAgain) {
  Players p;
  p.StartMatch();
  const int seatB = p.SeatOfB();
  struct RollWatch : platform::RoomServiceListener {
    int seat = -1;
    bool heard = false;
    void OnEvent(uint8_t code, const platform::EventPayload& payload, int) override {
      if (code != Code(EnumGame::DiceRoll)) return;
      const auto roll = DecodeDiceRoll(payload);
      if (roll && roll->seat == seat) heard = true;
    }
  } watch;
  watch.seat = seatB;
  p.a.rooms().AddListener(&watch);
  ASSERT_TRUE(p.world.RunUntil([&] { return watch.heard; }, 600));
  p.a.rooms().RemoveListener(&watch);
  p.world.host.DropConnection(p.b.id, 3000);
  const std::optional<size_t> turnsBeforeRebuild = p.RunUntilBRebuilds();
  ASSERT_TRUE(turnsBeforeRebuild);
  EXPECT_TRUE(p.b.Logged("Offering the roll of"));
  ASSERT_TRUE(p.world.RunUntil(
      [&] { return Match(p.a)->FinishWindowActive && Match(p.b)->FinishWindowActive; }, 3 * 3600));
  ExpectSameTurnsFrom(p.turnsB->boards, p.turnsA->boards, *turnsBeforeRebuild);
}

// A drop longer than the place's time to live, and a deliberate leave: the
// others take the seat out (after the time to live, or at once) and play on;
// the dropped device ends on the main menu with the "Disconnected" popup.
TEST(Rejoin, AnAbsenceLongerThanTheTimeToLiveOrALeaveTakesTheSeatOut) {
  struct Case {
    const char* name;
    bool leave;
  };
  for (const Case& c : {Case{"drop of 20 s", false}, Case{"leave", true}}) {
    SCOPED_TRACE(c.name);
    Players p;
    p.StartMatch();
    p.world.Advance(20);
    const int seatB = p.SeatOfB();
    if (c.leave) {
      {
        // The match view's leave control: the view hides and the match leaves.
        engine::AppContext::Scope scope(p.b.app());
        UIManager::Instance().viewGame->Hide();
      }
      p.world.Advance(1);
      EXPECT_FALSE(Match(p.a)->IsSeatActive(seatB));
      EXPECT_TRUE(p.b.InMenu());
      EXPECT_EQ(p.b.headless->FindPopup("PopupBtn1"), nullptr);
      continue;
    }
    p.world.host.DropConnection(p.b.id, 20000);
    p.world.Advance(12);
    EXPECT_TRUE(Match(p.a)->IsSeatActive(seatB) || Match(p.a)->PanelOf(seatB)->finished);
    ASSERT_TRUE(p.world.RunUntil([&] { return !Match(p.a)->IsSeatActive(seatB); }, 6));
    EXPECT_TRUE(p.a.Logged("Player disconnected: " + p.b.online()->BackendPlayerId));
    ASSERT_TRUE(p.world.RunUntil([&] { return p.b.InMenu() && !Match(p.b); }, 30));
    engine::Popup* popup = p.b.headless->FindPopup("PopupBtn1");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->text(0), "Disconnected");
    EXPECT_TRUE(p.world.RunUntil([&] { return p.b.rooms().InLobby(); }, 5));
    EXPECT_FALSE(p.b.gm().gameSceneStarted);
    // The others play on to the end.
    EXPECT_TRUE(p.world.RunUntil([&] { return Match(p.a)->FinishWindowActive; }, 3 * 3600));
  }
}

// A two-seat private room: a creates it, b joins it by its code.
void StartPrivatePair(Players& p) {
  p.world.Step();
  ASSERT_TRUE(p.a.Tap("btnGuest"));
  ASSERT_TRUE(p.b.Tap("btnGuest"));
  ASSERT_TRUE(p.world.RunUntil([&] { return p.a.InMenu() && p.b.InMenu(); }, 15));
  p.startA = p.a.gm().myPlayerData->GetCoins();
  p.startB = p.b.gm().myPlayerData->GetCoins();
  for (OnlineDevice* device : {&p.a, &p.b}) {
    GameManager& gm = device->gm();
    gm.type = MyGameType::Private;
    gm.mode = MyGameMode::Mini;
    gm.requiredPlayers = 2;
    gm.payoutCoins = 500;
  }
  {
    engine::AppContext::Scope scope(p.a.app());
    p.a.online()->CreatePrivateRoom();
    p.a.waitingRoom()->MatchPlayer();
  }
  ASSERT_TRUE(p.world.RunUntil([&] { return p.a.rooms().InRoom(); }, 2));
  const std::string code = p.a.rooms().CurrentRoom()->name;
  {
    engine::AppContext::Scope scope(p.b.app());
    ASSERT_TRUE(p.b.online()->JoinRoomByCode(code));
    p.b.waitingRoom()->MatchPlayer();
  }
  ASSERT_TRUE(p.world.RunUntil(
      [&] {
        return Match(p.a) && Match(p.b) && Match(p.a)->AllPlayersReady &&
               Match(p.b)->AllPlayersReady;
      },
      20));
}

// b is cut off for longer than his place lives: a, connected, is the last
// seat and wins; b, back, is refused and leaves without a prize. One prize
// for the room.
TEST(Rejoin, ACutOffDeviceDoesNotWinTwoSeatsByTheOthersAbsence) {
  Players p;
  StartPrivatePair(p);
  p.world.Advance(10);
  ASSERT_FALSE(Match(p.a)->FinishWindowActive);
  p.world.host.DropConnection(p.b.id, 20000);
  ASSERT_TRUE(p.world.RunUntil([&] { return Match(p.a)->FinishWindowActive; }, 20));
  ASSERT_TRUE(p.world.RunUntil([&] { return p.b.InMenu() && !Match(p.b); }, 60));
  p.world.Advance(3);
  const int gainA = p.a.gm().myPlayerData->GetCoins() - p.startA;
  const int gainB = p.b.gm().myPlayerData->GetCoins() - p.startB;
  EXPECT_EQ(gainA, 500);
  EXPECT_EQ(gainB, -500);
  EXPECT_EQ(p.world.BackendData(p.a.online()->BackendPlayerId).at("Coins"),
            std::to_string(p.startA + 500));
  EXPECT_EQ(p.world.BackendData(p.b.online()->BackendPlayerId).at("Coins"),
            std::to_string(p.startB - 500));
}

// The first to finish in a two-seat private room, its connection cut just as
// its FinishedGame and its leave are on the way: the finish is paid only once
// the room has it, so the room pays one prize whatever the connection does.
// No drop: paid once the room answers (a refused request on the way: once
// its history shows the finish). A drop within the place's time to
// live: back in the room, the finish is found in its history (it arrived,
// the answer was lost) or announced again (it was lost), and paid. A longer
// one: the other wins by absence, the finisher gets nothing.
TEST(Rejoin, AFinishIsPaidOnlyOnceTheRoomHasIt) {
  struct Case {
    const char* name;
    bool refused;  // a request refused right after the finish (a rate limit)
    double dropAfter;
    int dropMs;
    bool finisherWins;
    const char* settled;
  };
  for (const Case& c :
       {Case{"connected", false, 0, 0, true, "paid: the room has it"},
        Case{"a request refused", true, 0, 0, true, "paid: the room's history has it"},
        Case{"answer lost", false, 0.4, 4000, true, "paid: the room's history has it"},
        Case{"finish lost", false, 0, 4000, true, "announced again"},
        Case{"finish lost, away too long", false, 0, 20000, false,
             "not paid: the room no longer"}}) {
    SCOPED_TRACE(c.name);
    Players p;
    StartPrivatePair(p);
    // Latency, so a finish is still under way when the connection goes.
    for (OnlineDevice* d : {&p.a, &p.b}) p.world.host.SetTimings(d->id, {300, 300, 0});
    OnlineDevice* first = nullptr;
    ASSERT_TRUE(p.world.RunUntil(
        [&] {
          if (Match(p.a)->iFinished)
            first = &p.a;
          else if (Match(p.b)->iFinished)
            first = &p.b;
          return first != nullptr;
        },
        3 * 3600));
    OnlineDevice* other = first == &p.a ? &p.b : &p.a;
    const int firstStart = first == &p.a ? p.startA : p.startB;
    const int otherStart = first == &p.a ? p.startB : p.startA;
    EXPECT_TRUE(first->online()->FinishPaymentPending());
    EXPECT_EQ(first->gm().myPlayerData->GetCoins(), firstStart - 500) << "paid before the answer";
    if (c.refused) {
      {
        engine::AppContext::Scope scope(first->app());
        first->online()->OnRoomOperationFailed(
            platform::RoomOperation::RaiseEvent,
            {platform::RoomErrorCode::ServiceFull, "too many requests; slow down"});
      }
      // The answer does not pay; the room is left meanwhile (the match is
      // over here), so it is asked again from the kept place.
      p.world.Advance(0.9);
      EXPECT_TRUE(first->online()->FinishPaymentPending());
    }
    p.world.Advance(c.dropAfter);
    if (c.dropMs > 0) p.world.host.DropConnection(first->id, c.dropMs);
    ASSERT_TRUE(
        p.world.RunUntil([&] { return !Match(*other) || Match(*other)->FinishWindowActive; }, 60));
    ASSERT_TRUE(p.world.RunUntil([&] { return !first->online()->FinishPaymentPending(); }, 60));
    p.world.Advance(5);
    EXPECT_TRUE(first->Logged(c.settled));
    EXPECT_EQ(first->LogCount("paid: "), 1) << "settled once";
    const int won = 500, lost = -500;
    EXPECT_EQ(first->gm().myPlayerData->GetCoins() - firstStart, c.finisherWins ? won : lost);
    EXPECT_EQ(other->gm().myPlayerData->GetCoins() - otherStart, c.finisherWins ? lost : won);
    for (OnlineDevice* d : {first, other})
      EXPECT_EQ(p.world.BackendData(d->online()->BackendPlayerId).at("Coins"),
                std::to_string(d->gm().myPlayerData->GetCoins()))
          << d->name;
  }
}

}  // namespace
}  // namespace zelmora::testing
