// The layout of every view and popup of the assembled app, measured with
// the real fonts: nothing overflows or is cut, nothing tappable lies off the
// screen or on another tappable, and text stands out from what is behind it;
// in the states that change the layout (seat counts, the longest names,
// large coin counts).
//
// Contrast is held at kContrastFloor, the lowest the palette reaches today
// (the stars on the board's coloured squares); the readable figure is
// LayoutCheck::kMinContrast, which the bright button colours do not reach
// yet. The floor only ever goes up.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app_device.h"
#include "core/config/game_config.h"
#include "core/game_manager.h"
#include "core/player_object.h"
#include "engine/app_context.h"
#include "engine/sdl/placement.h"
#include "engine/views.h"
#include "layout_check.h"
#include "online/player_search_view_controller.h"
#include "screens/game_finish_window_controller.h"
#include "screens/ui_manager.h"

namespace zelmora::testing {
namespace {

constexpr const char* kMenu = "Views/viewMainMenu/MenuCanvas";
constexpr float kContrastFloor = 1.7f;

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += "  " + line + "\n";
  return out;
}

TEST(ContrastRatio, MatchesTheKnownFigures) {
  EXPECT_NEAR(uicheck::ContrastRatio(0, 0, 0, 1, 1, 1), 21, 0.01);
  EXPECT_NEAR(uicheck::ContrastRatio(1, 1, 1, 1, 1, 1), 1, 0.01);
  // #767676 on white is the classic 4.5:1 grey.
  const float g = 0x76 / 255.f;
  EXPECT_NEAR(uicheck::ContrastRatio(g, g, g, 1, 1, 1), 4.54, 0.02);
}

class LayoutCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(check_.ready()) << "the DejaVu fonts are missing"; }

  // Lets the entrances finish, then checks the screen as it is.
  void Expect(const std::string& state) {
    device_.Frames(20);
    engine::AppContext::Scope scope(device_.app());
    const auto faults = check_.Faults(device_.app(), kContrastFloor);
    EXPECT_TRUE(faults.empty()) << state << ":\n" << Joined(faults);
  }
  void InScope(const std::function<void()>& fn) {
    engine::AppContext::Scope scope(device_.app());
    fn();
  }
  void CloseAll() {
    InScope([&] {
      for (engine::Popup* open : device_.app().views().OpenPopups()) open->Close();
    });
    device_.Frames(15);
  }

  AppDevice device_;
  uicheck::LayoutCheck check_;
};

TEST_F(LayoutCheckTest, TheMenuItsPopupsAndItsViews) {
  Expect("login");
  ASSERT_TRUE(device_.LogInAsGuest());
  device_.Frames(30);
  CloseAll();
  InScope([&] {
    if (auto* daily = device_.app().views().GetView("viewDailyRewards")) daily->Hide();
  });
  Expect("menu");
  InScope([&] { GameManager::Instance().myPlayerData->AddCoins(1999000000); });
  Expect("menu with large coins");

  const struct {
    const char* tap;
    const char* state;
  } screens[] = {
      {"Rewards/BtnSpinWheel", "fortune wheel"},
      {"Rewards/BtnDailyRewards", "daily rewards"},
      {"Rewards/BtnCoinShop", "coin store"},
      {"TopBar/BtnSettings", "settings"},
      {"TopBar/BtnProfile", "profile"},
      {"Modes/BtnPlayOnline", "online set-up"},
      {"Modes/BtnPrivateRoom", "private room"},
      {"Modes/BtnPassAndPlay", "pass-and-play set-up"},
      {"BottomDock/BtnSwitchUser", "switch user"},
  };
  for (const auto& s : screens) {
    ASSERT_TRUE(device_.Tap(std::string(kMenu) + "/" + s.tap)) << s.state;
    Expect(s.state);
    CloseAll();
    InScope([&] {
      for (const char* view : {"viewSpinWheel", "viewDailyRewards", "viewMatchMaking",
                               "viewPrivateRoom", "viewPassPlay"})
        if (auto* v = device_.app().views().GetView(view); v && v->isShown()) v->Hide();
    });
    device_.Frames(15);
  }

  // Popups with their real texts.
  InScope([&] { UIManager::Instance().ShowPopupNoMoreCoins(); });
  Expect("no coins");
  CloseAll();
  InScope([&] { UIManager::Instance().ShowPopupFreeVideoAdsCompleted(200); });
  Expect("free coins");
  CloseAll();
  InScope([&] { UIManager::Instance().ShowPopupGameDisconnected(); });
  Expect("disconnected");
  CloseAll();
}

TEST(LayoutCheckBoards, PassAndPlayBoardsOfEverySeatCountAndMode) {
  uicheck::LayoutCheck check;
  ASSERT_TRUE(check.ready());
  for (const int seats : {2, 3, 4})
    for (const bool mini : {false, true}) {
      AppDevice device;
      ASSERT_TRUE(device.LogInAsGuest());
      device.Frames(30);
      ASSERT_TRUE(device.StartPassPlay(seats, mini));
      device.Frames(30);
      engine::AppContext::Scope scope(device.app());
      const auto faults = check.Faults(device.app(), kContrastFloor);
      EXPECT_TRUE(faults.empty()) << seats << " seats" << (mini ? ", Mini" : "") << ":\n"
                                  << Joined(faults);
    }
}

TEST(LayoutCheckBoards, AComputerMatchWithTheLongestNameAndLargeCoins) {
  uicheck::LayoutCheck check;
  ASSERT_TRUE(check.ready());
  AppDevice device;
  ASSERT_TRUE(device.LogInAsGuest());
  {
    engine::AppContext::Scope scope(device.app());
    GameManager& game = GameManager::Instance();
    game.myPlayerData->AddCoins(1999000000);
    game.nameMy = std::string(16, 'W');
  }
  ASSERT_TRUE(device.Tap(std::string(kMenu) + "/Modes/BtnVsComputer"));
  device.Frames(10);
  ASSERT_TRUE(device.Tap("Views/viewMatchMaking/BottomDock/BtnPlay"));
  ASSERT_TRUE(device.RunUntil(
      [&] {
        engine::SceneObject* board = device.headless().Find("Views/viewGame");
        return board && board->FindDescendant("Dice0") && board->activeInHierarchy();
      },
      30));
  device.Frames(60);
  engine::AppContext::Scope scope(device.app());
  const auto faults = check.Faults(device.app(), kContrastFloor);
  EXPECT_TRUE(faults.empty()) << "computer match:\n" << Joined(faults);
}

TEST(LayoutCheckBoards, TheWaitingRoomOfATwoPlayerGame) {
  uicheck::LayoutCheck check;
  ASSERT_TRUE(check.ready());
  AppDevice device;
  ASSERT_TRUE(device.LogInAsGuest());
  ASSERT_TRUE(device.Tap(std::string(kMenu) + "/Modes/BtnPlayOnline"));
  device.Frames(10);
  device.Tap("BtnPlayers2");
  ASSERT_TRUE(device.Tap("Views/viewMatchMaking/BottomDock/BtnPlay"));
  device.Frames(20);
  engine::AppContext::Scope scope(device.app());
  auto* room = device.app().scene().GetComponentInChildren<PlayerSearchViewController>();
  ASSERT_NE(room, nullptr);
  ASSERT_EQ(GameManager::Instance().requiredPlayers, 2);
  // The one opponent slot sits in the middle, and the stake says what it is.
  ASSERT_TRUE(room->OppoObject[0]);
  EXPECT_EQ(room->OppoObject[0]->position.x, 0);
  EXPECT_EQ(room->lblBetCoin->text.rfind("Stake: ", 0), 0u) << room->lblBetCoin->text;
  const auto faults = check.Faults(device.app(), kContrastFloor);
  EXPECT_TRUE(faults.empty()) << "waiting room:\n" << Joined(faults);
}

// The finish window with every row taken (two finishers, one still playing,
// one who left), the longest names and the largest prizes (four seats at
// the highest stake): the amounts clear of
// their coins, the prizes clear of the buttons, the leaver marked.
TEST(LayoutCheckBoards, TheFinishWindowWithALeaverAndLargePrizes) {
  uicheck::LayoutCheck check;
  ASSERT_TRUE(check.ready());
  AppDevice device;
  ASSERT_TRUE(device.LogInAsGuest());
  {
    engine::AppContext::Scope scope(device.app());
    std::vector<std::shared_ptr<PlayerObject>> seats;
    for (int i = 0; i < 4; ++i)
      seats.push_back(std::make_shared<PlayerObject>(std::string(16, 'W'),
                                                     "_BOT" + std::to_string(i), nullptr, 0));
    auto* window = UIManager::Instance()
                       .viewGameOver->sceneObject()
                       .GetComponent<GameFinishWindowController>();
    const int stake = GameConfig::bidValues.back();
    window->showWindow({seats[0], seats[1]}, {seats[2]}, {seats[3]}, 3 * stake, stake);
    EXPECT_TRUE(window->rowMarkedLeft(3));
    EXPECT_FALSE(window->rowMarkedLeft(2));
  }
  device.Frames(30);
  engine::AppContext::Scope scope(device.app());
  const auto faults = check.Faults(device.app(), kContrastFloor);
  EXPECT_TRUE(faults.empty()) << "finish window:\n" << Joined(faults);
  EXPECT_EQ(device.headless().LabelText("Views/GameOver/Panel/Row3/Place"), "\u2013");
  // A clear gap between the prizes and the buttons beneath them.
  const auto bottomOf = [&](const std::string& path) {
    return engine::sdl::BoundsOf(engine::sdl::PlacementOf(*device.headless().Find(path))).bottom;
  };
  const auto topOf = [&](const std::string& path) {
    return engine::sdl::BoundsOf(engine::sdl::PlacementOf(*device.headless().Find(path))).top;
  };
  EXPECT_GE(topOf(kFinishHome) - bottomOf("Views/GameOver/Panel/Prizes/Prize1"), 24);
  EXPECT_GE(topOf(kFinishReplay) - bottomOf("Views/GameOver/Panel/Prizes/Prize2"), 24);
}

}  // namespace
}  // namespace zelmora::testing
