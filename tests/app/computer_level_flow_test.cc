// The computer level as a player meets it: chosen in the computer match's
// set-up, kept for the next visit, carried by the room to the referee, and
// a match at each level played to its finish window with nothing refused.

#include <gtest/gtest.h>

#include <string>

#include "app_device.h"
#include "board/match_observer.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/log.h"
#include "platform/room_service.h"
#include "rules/computer_level.h"
#include "tools/online/online_seat_driver.h"

namespace zelmora::testing {
namespace {

constexpr const char* kVsComputer = "Views/viewMainMenu/MenuCanvas/Modes/BtnVsComputer";
constexpr const char* kLevelCard = "Views/viewMatchMaking/LevelCard";
constexpr const char* kLevelFace = "Views/viewMatchMaking/LevelCard/Face/";
constexpr const char* kPlay = "Views/viewMatchMaking/BottomDock/BtnPlay";

bool Active(AppDevice& device, const std::string& path) {
  engine::SceneObject* object = device.headless().Find(path);
  return object && object->activeInHierarchy();
}

TEST(ComputerLevelFlow, TheSetUpShowsTheLevelForAComputerMatchOnlyAndKeepsIt) {
  AppDevice device;
  ASSERT_TRUE(device.LogInAsGuest());
  ASSERT_TRUE(device.Tap("Views/viewMainMenu/MenuCanvas/Modes/BtnPlayOnline"));
  device.Frames(10);
  EXPECT_FALSE(Active(device, kLevelCard)) << "an online match has no computer level";
  device.app().views().GetView("viewMatchMaking")->Hide();
  device.Frames(10);

  ASSERT_TRUE(device.Tap(kVsComputer));
  device.Frames(10);
  ASSERT_TRUE(Active(device, kLevelCard));
  // Normal at first; a choice is kept for the next visit.
  EXPECT_TRUE(Active(device, std::string(kLevelFace) + "BtnLevelNormal/LevelNormalSelected"));
  ASSERT_TRUE(device.Tap(std::string(kLevelFace) + "BtnLevelEasy"));
  device.app().views().GetView("viewMatchMaking")->Hide();
  device.Frames(10);
  ASSERT_TRUE(device.Tap(kVsComputer));
  device.Frames(10);
  EXPECT_TRUE(Active(device, std::string(kLevelFace) + "BtnLevelEasy/LevelEasySelected"));
  EXPECT_FALSE(Active(device, std::string(kLevelFace) + "BtnLevelNormal/LevelNormalSelected"));
  EXPECT_EQ(device.app().prefs().GetString("ComputerLevel"), "easy");
}

struct Rolls : MatchObserver {
  void OnRoll(int seat, int) override { ++bySeat[seat]; }
  void OnEnd(const std::vector<int>& finishing) override { order = finishing; }
  int bySeat[4] = {};
  std::vector<int> order;
};

// A whole two-seat computer match at `level`, the local seat played by the
// seat driver: the room carries the level, the computer seat plays it, and
// neither the referee nor the board refuses anything.
void PlayWholeMatchAt(ComputerLevel level) {
  AppDevice device;
  auto rolls = std::make_shared<Rolls>();
  device.app().Set<MatchObserver>(rolls);
  ASSERT_TRUE(device.LogInAsGuest());
  ASSERT_TRUE(device.Tap(kVsComputer));
  device.Frames(10);
  const std::string name(ComputerLevelName(level));
  std::string button = "BtnLevel" + name;
  button[8] = static_cast<char>(button[8] - 'a' + 'A');
  ASSERT_TRUE(device.Tap(kLevelFace + button));
  ASSERT_TRUE(device.Tap("Views/viewMatchMaking/PlayersCard/Face/BtnPlayers2"));
  ASSERT_TRUE(device.Tap(kPlay));
  ASSERT_TRUE(device.RunUntil([&] { return device.InMatchBoard(); }, 60));
  {
    engine::AppContext::Scope scope(device.app());
    EXPECT_EQ(GameManager::Instance().botLevel, level);
    const platform::RoomSnapshot* room = device.app().Get<platform::RoomService>()->CurrentRoom();
    ASSERT_NE(room, nullptr);
    const auto cl = room->properties.find(kComputerLevelKey);
    ASSERT_NE(cl, room->properties.end());
    EXPECT_EQ(cl->second.AsText(), name);
    device.app().scene().CreateChild("Person").AddComponent<OnlineSeatDriver>(SeatPolicy::Smart,
                                                                              11);
    device.app().log().capture().Clear();
  }
  ASSERT_TRUE(device.RunUntil([&] { return device.InFinishWindow(); }, 6 * 3600, 0.1)) << name;
  int errors = 0;
  std::string first;
  for (const engine::LogLine& line : device.app().log().capture().Lines())
    if (line.level >= engine::LogLevel::Error && errors++ == 0) first = line.text;
  EXPECT_EQ(errors, 0) << name << ": " << first;
  EXPECT_EQ(rolls->order.size(), 2u) << name;
  EXPECT_GT(rolls->bySeat[0], 10) << name;
  EXPECT_GT(rolls->bySeat[1], 10) << name;
}

TEST(ComputerLevelFlow, AMatchAtEveryLevelPlaysToTheFinishWithNothingRefused) {
  for (ComputerLevel level : {ComputerLevel::Easy, ComputerLevel::Normal, ComputerLevel::Hard})
    PlayWholeMatchAt(level);
}

}  // namespace
}  // namespace zelmora::testing
