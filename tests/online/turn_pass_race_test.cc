// The master's pass of an expired turn racing the slow player's roll
// request: the server answers the roll and then takes the pass, so the slow
// device hears the pass while its die is still landing on the value. It
// follows the server: the roll offers no move, and every device keeps the
// same board for the rest of the match.

#include <gtest/gtest.h>

#include <optional>

#include "match/update_player_timer.h"
#include "online_world.h"
#include "rules/match_events.h"
#include "tools/online/online_seat_driver.h"
#include "two_players.h"

namespace zelmora::testing {
namespace {

// What is left of the current turn on `device`'s clock, 0 to 1.
float ClockLeft(OnlineDevice& device) {
  const PlayerObject* seat = Match(device)->CurrentSeat();
  auto* clock = seat && seat->timer ? seat->timer->GetComponent<UpdatePlayerTimer>() : nullptr;
  return clock && clock->timer ? clock->timer->fillAmount : 1.0f;
}

TEST(TurnPassRace, ARollAnsweredJustBeforeTheMastersPassLeavesEveryDeviceOnTheSameBoard) {
  Players p;
  p.StartMatch();
  OnlineDevice& slow = p.a;    // not the room's master
  OnlineDevice& master = p.b;  // made the room
  // Well into the match, so that most rolls have a pawn to move.
  p.world.Advance(60);
  ASSERT_FALSE(Match(slow)->FinishWindowActive);
  const size_t turnsBeforeA = p.turnsA->boards.size();
  const size_t turnsBeforeB = p.turnsB->boards.size();
  const int seatOnMaster = Match(master)->GetPlayerPosition(slow.online()->BackendPlayerId);
  const int seat = Match(slow)->myIndex;

  // Both links are slow. The slow player taps when the master's clock has
  // 0.4 s left: his request reaches the server before the master's pass,
  // its answer reaches him after the die's first clip (so a lone movable
  // pawn moves at once) and before the pass, and the master's clock runs
  // out before the answer reaches him. The slow player's own clock would
  // run much longer, so only the master passes him.
  p.world.host.SetTimings(slow.id, {400, 400, 0});
  p.world.host.SetTimings(master.id, {300, 300, 0});
  slow.gm().playerTime = 60;
  auto* driver = slow.app().scene().GetComponentInChildren<OnlineSeatDriver>();
  ASSERT_NE(driver, nullptr);
  driver->minDelayTenths = driver->maxDelayTenths = 900;

  bool raced = false;
  for (int attempt = 0; attempt < 20 && !raced; ++attempt) {
    ASSERT_TRUE(p.world.RunUntil(
        [&] {
          OnlineTurnController& game = *Match(master);
          return game.FinishWindowActive ||
                 (game.currentPlayerIndex() == seatOnMaster && ClockLeft(master) < 0.02f);
        },
        600));
    ASSERT_FALSE(Match(master)->FinishWindowActive);
    OnlineTurnController& game = *Match(slow);
    if (game.currentPlayerIndex() != seat) continue;  // his turn has not reached him yet
    const int moved = p.turnsA->moves[seat];
    const int passed = p.turnsB->passes[seatOnMaster];
    {
      engine::AppContext::Scope scope(slow.app());
      auto* die = game.PlayersDices[0]->GetComponent<engine::Button>();
      if (!die || !die->interactable || !die->Press()) continue;
    }
    p.world.Advance(3);
    // The race: the slow device moved on the server's value while the
    // master passed the same turn.
    raced = p.turnsA->moves[seat] > moved && p.turnsB->passes[seatOnMaster] > passed;
  }
  ASSERT_TRUE(raced) << "no move of the slow player crossed the master's pass";

  // Back to ordinary play, to the match's end.
  p.world.host.SetTimings(slow.id, {});
  p.world.host.SetTimings(master.id, {});
  slow.gm().playerTime = 20;
  driver->minDelayTenths = 3;
  driver->maxDelayTenths = 12;
  ASSERT_TRUE(p.world.RunUntil(
      [&] { return Match(slow)->FinishWindowActive && Match(master)->FinishWindowActive; },
      3 * 3600));
  // Both devices saw the same turns: the server took one of the two, and
  // the device whose word it did not take followed it.
  ExpectSameTurnsFrom(p.turnsA->boards, p.turnsB->boards, turnsBeforeA);
  ExpectSameTurnsFrom(p.turnsB->boards, p.turnsA->boards, turnsBeforeB);
}

}  // namespace
}  // namespace zelmora::testing
