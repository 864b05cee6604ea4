// The match's news on the board as a player sees it, in a pass-and-play and
// a computer match: a message for every roll without a move (named after
// the seat, with its value) and each seat's last rolls under its die, as
// the match's events had them.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app_device.h"
#include "board/match_observer.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/clock.h"
#include "match/match_news_board.h"
#include "tools/online/online_seat_driver.h"
#include "tools/person_driver.h"

namespace zelmora::testing {
namespace {

struct Rolls : MatchObserver {
  explicit Rolls(const engine::Clock& clock) : clock(clock) {}
  void OnRoll(int seat, int value) override {
    bySeat[seat].push_back(value);
    lastAt[seat] = clock.time();
  }
  const engine::Clock& clock;
  std::map<int, std::vector<int>> bySeat;
  std::map<int, double> lastAt;
};

// Steps the running match `seconds` long, gathering every message shown.
std::set<std::string> Watch(AppDevice& device, double seconds) {
  std::set<std::string> shown;
  engine::AppContext::Scope scope(device.app());
  MatchNewsBoard* news = nullptr;
  for (double t = 0; t < seconds; t += 0.1) {
    device.Frames(1, 0.1);
    if (!news) news = device.app().scene().GetComponentInChildren<MatchNewsBoard>();
    if (news && !news->Shown().empty()) shown.insert(news->Shown());
  }
  return shown;
}

void ExpectTheBoardToldTheRolls(AppDevice& device, const Rolls& rolls,
                                const std::set<std::string>& shown, const char* kind) {
  engine::AppContext::Scope scope(device.app());
  auto* news = device.app().scene().GetComponentInChildren<MatchNewsBoard>();
  ASSERT_NE(news, nullptr) << kind;
  const auto& seats = GameManager::Instance().playerObjects;
  bool anyNoMove = false;
  for (const auto& [seat, values] : rolls.bySeat) {
    ASSERT_LT(seat, static_cast<int>(seats.size()));
    // The history is the seat's last rolls, and its die says so.
    const size_t kept = std::min(values.size(), RollHistory::kKept);
    const std::vector<int> last(values.end() - static_cast<long>(kept), values.end());
    EXPECT_EQ(news->history().Of(seat), last) << kind << " seat " << seat;
    // The die shows them once its roll has ended.
    const engine::SceneObject* line = seats[seat]->dice->Find("RollHistory");
    ASSERT_NE(line, nullptr) << kind << " seat " << seat;
    if (rolls.clock.time() - rolls.lastAt.at(seat) > MatchNewsBoard::kRollSeconds + 0.05) {
      EXPECT_EQ(line->GetComponent<engine::Label>()->text, "Rolls: " + RollHistoryText(last));
    }
    for (int value = 1; value <= 5; ++value)
      anyNoMove = anyNoMove ||
                  shown.count(seats[seat]->name + " rolled " + std::to_string(value) + ": no move");
  }
  // Early on every pawn is in its base: most rolls have no move.
  EXPECT_TRUE(anyNoMove) << kind;
}

TEST(MatchNewsFlow, APassAndPlayMatchTellsItsRolls) {
  AppDevice device;
  auto rolls = std::make_shared<Rolls>(device.app().clock());
  device.app().Set<MatchObserver>(rolls);
  ASSERT_TRUE(device.LogInAsGuest());
  ASSERT_TRUE(device.StartPassPlay(2, false));
  {
    engine::AppContext::Scope scope(device.app());
    device.app().scene().CreateChild("Person").AddComponent<PersonDriver>(PlayPolicy::Smart, 3);
  }
  const std::set<std::string> shown = Watch(device, 60);
  ASSERT_GE(rolls->bySeat.size(), 2u);
  ExpectTheBoardToldTheRolls(device, *rolls, shown, "pass-and-play");
}

TEST(MatchNewsFlow, AComputerMatchTellsItsRolls) {
  AppDevice device;
  auto rolls = std::make_shared<Rolls>(device.app().clock());
  device.app().Set<MatchObserver>(rolls);
  ASSERT_TRUE(device.LogInAsGuest());
  ASSERT_TRUE(device.Tap("Views/viewMainMenu/MenuCanvas/Modes/BtnVsComputer"));
  device.Frames(10);
  ASSERT_TRUE(device.Tap("Views/viewMatchMaking/PlayersCard/Face/BtnPlayers4"));
  ASSERT_TRUE(device.Tap("Views/viewMatchMaking/BottomDock/BtnPlay"));
  ASSERT_TRUE(device.RunUntil([&] { return device.InMatchBoard(); }, 60));
  {
    engine::AppContext::Scope scope(device.app());
    device.app().scene().CreateChild("Person").AddComponent<OnlineSeatDriver>(SeatPolicy::Smart, 5);
  }
  const std::set<std::string> shown = Watch(device, 120);
  ASSERT_GE(rolls->bySeat.size(), 4u);
  ExpectTheBoardToldTheRolls(device, *rolls, shown, "computer match");
}

}  // namespace
}  // namespace zelmora::testing
