// The layout of every view and popup of the assembled app, measured with
// the real fonts: nothing overflows or is cut, nothing tappable lies off the
// screen or on another tappable, and text stands out from what is behind it;
// in the states that change the layout (seat counts, the longest names,
// large coin counts, no video ready). Text must reach LayoutCheck::kMinContrast (4.5:1)
// against what is drawn behind it.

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
#include "platform/dice_stats.h"
#include "progress/rewards/player_xp_manager.h"
#include "screens/dice_view.h"
#include "screens/game_finish_window_controller.h"
#include "screens/player_info_controller.h"
#include "screens/ui_manager.h"

namespace zelmora::testing {
namespace {

constexpr const char* kMenu = "Views/viewMainMenu/MenuCanvas";
// The longest name a player can give (the profile's and the set-up's limit).
constexpr size_t kLongestName = 16;
constexpr const char* kVideo = "rewardedVideo";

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
    const auto faults = check_.Faults(device_.app());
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
  InScope([&] {
    GameManager& game = GameManager::Instance();
    game.myPlayerData->AddCoins(1999000000);
    game.nameMy = std::string(kLongestName, 'W');
  });
  Expect("menu with large coins and the longest name");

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
      {"Modes/BtnVsComputer", "computer set-up with its level"},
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
  InScope([&] { UIManager::Instance().ShowPopupFreeVideoAdsNotAvailable(); });
  Expect("no video ready");
  CloseAll();
}

TEST_F(LayoutCheckTest, EveryPopupOfTheCatalogueOverTheMenu) {
  ASSERT_TRUE(device_.LogInAsGuest());
  device_.Frames(30);
  CloseAll();
  std::vector<std::string> names;
  InScope([&] { names = device_.app().views().PopupNames(); });
  ASSERT_GT(names.size(), 5u);
  for (const std::string& name : names) {
    InScope([&] {
      engine::Popup* popup = device_.app().views().GetPopup(name);
      ASSERT_NE(popup, nullptr) << name;
      popup->Show();
    });
    Expect("popup " + name);
    CloseAll();
  }
}

// The server's counts as the Dice screen's source hands them over.
class FixedDiceCounts : public platform::DiceStatsSource {
 public:
  explicit FixedDiceCounts(platform::DiceCounts counts) : counts_(counts) {}
  void Fetch(platform::BackendCallback<platform::DiceCounts> on_counts,
             platform::BackendErrorCallback) override {
    on_counts(counts_);
  }

 private:
  platform::DiceCounts counts_;
};

// The Dice screen from the settings: with no server the line says so; with
// the server's counts (even lopsided ones) the bars stay on the panel.
TEST_F(LayoutCheckTest, TheDiceScreenWithAndWithoutTheServersCounts) {
  ASSERT_TRUE(device_.LogInAsGuest());
  device_.Frames(30);
  CloseAll();
  const auto open = [&]() -> DiceViewController* {
    EXPECT_TRUE(device_.Tap(std::string(kMenu) + "/TopBar/BtnSettings"));
    device_.Frames(15);
    EXPECT_TRUE(device_.Tap("PopupLayer/Settings/Panel/Face/BtnDice"));
    device_.Frames(15);
    engine::AppContext::Scope scope(device_.app());
    engine::SceneObject* dice = device_.headless().Find("PopupLayer/Dice");
    return dice ? dice->GetComponent<DiceViewController>() : nullptr;
  };
  DiceViewController* away = open();
  ASSERT_NE(away, nullptr);
  EXPECT_EQ(away->shown().status, UnreachableStatus());
  Expect("dice, no server");
  CloseAll();

  platform::DiceCounts counts;
  counts.faces = {1200000, 10, 10, 10, 10, 3000000};
  for (int64_t face : counts.faces) counts.rolls += face;
  counts.humanRolls = counts.rolls;
  counts.longestRunWithoutSix = 123456;
  counts.pValue = 0.000001;
  InScope([&] {
    device_.app().Set<platform::DiceStatsSource>(std::make_shared<FixedDiceCounts>(counts));
  });
  DiceViewController* shown = open();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->shown().hasCounts);
  Expect("dice, lopsided counts");
  CloseAll();
}

// The screens that offer a video, with one ready and with none: a button
// that is not offered leaves no gap or lone button beside the others.
TEST(LayoutCheckVideo, TheRewardScreensWithAndWithoutAVideoReady) {
  uicheck::LayoutCheck check;
  ASSERT_TRUE(check.ready());
  for (const bool videoReady : {true, false}) {
    const std::string state = videoReady ? "video ready" : "no video ready";
    AppDevice::Options options;
    options.testAds = true;
    AppDevice device(options);
    const auto expect = [&](const std::string& what) {
      device.Frames(20);
      engine::AppContext::Scope scope(device.app());
      const auto faults = check.Faults(device.app());
      EXPECT_TRUE(faults.empty()) << what << ", " << state << ":\n" << Joined(faults);
    };
    ASSERT_TRUE(device.LogInAsGuest());
    device.Frames(30);
    {
      engine::AppContext::Scope scope(device.app());
      if (videoReady) device.ads().placement->ready.insert(kVideo);
      for (engine::Popup* open : device.app().views().OpenPopups()) open->Close();
      if (auto* daily = device.app().views().GetView("viewDailyRewards")) daily->Hide();
    }
    device.Frames(15);

    // The level-up reward: Claim alone sits in the middle.
    engine::Popup* popup = nullptr;
    {
      engine::AppContext::Scope scope(device.app());
      PlayerXPManager::Instance().ShowUIPopupReward();
      for (engine::Popup* open : device.app().views().OpenPopups())
        if (open->popupName == "RewardXPLevelUp") popup = open;
      ASSERT_NE(popup, nullptr);
      ASSERT_EQ(popup->buttons.size(), 2u);
      EXPECT_EQ(popup->buttons[1]->sceneObject().activeSelf(), videoReady);
      if (!videoReady) {
        EXPECT_EQ(popup->buttons[0]->sceneObject().position.x, 0);
      }
    }
    expect("level-up reward");
    {
      engine::AppContext::Scope scope(device.app());
      for (engine::Popup* open : device.app().views().OpenPopups()) open->Close();
    }
    device.Frames(15);

    ASSERT_TRUE(device.Tap(std::string(kMenu) + "/Rewards/BtnDailyRewards"));
    expect("daily rewards");
  }
}

TEST(LayoutCheckBoards, PassAndPlayBoardsOfEverySeatCountAndModeWithTheLongestNames) {
  uicheck::LayoutCheck check;
  ASSERT_TRUE(check.ready());
  for (const int seats : {2, 3, 4})
    for (const bool mini : {false, true}) {
      AppDevice device;
      ASSERT_TRUE(device.LogInAsGuest());
      device.Frames(30);
      // The set-up as a player fills it: every name of the longest length.
      ASSERT_TRUE(device.Tap(kPassPlayCard));
      device.Frames(20);
      const std::string panel = kSetupPanel;
      ASSERT_TRUE(device.Tap(panel + "/Players" + std::to_string(seats)));
      {
        engine::AppContext::Scope scope(device.app());
        for (int i = 0; i < 4; ++i) {
          engine::SceneObject* field =
              device.headless().Find(panel + "/PlayerName" + std::to_string(i));
          ASSERT_NE(field, nullptr);
          field->GetComponent<engine::InputField>()->SetText(std::string(kLongestName, 'W'));
        }
      }
      device.Frames(5);
      {
        engine::AppContext::Scope scope(device.app());
        const auto faults = check.Faults(device.app());
        EXPECT_TRUE(faults.empty()) << "set-up, " << seats << " seats:\n" << Joined(faults);
      }
      if (mini) {
        ASSERT_TRUE(device.Tap(panel + "/BtnMini"));
      }
      ASSERT_TRUE(device.Tap(panel + "/BtnStart"));
      device.Frames(30);
      engine::AppContext::Scope scope(device.app());
      // A seat that has not rolled shows no number on its die.
      engine::SceneObject* idle = device.headless().Find("Views/viewGame/PassPlayBoard/Dice1/Face");
      ASSERT_NE(idle, nullptr);
      EXPECT_EQ(idle->GetComponent<engine::Image>()->picture->name, "DiceFaceIdle");
      const auto faults = check.Faults(device.app());
      EXPECT_TRUE(faults.empty()) << seats << " seats" << (mini ? ", Mini" : "") << ":\n"
                                  << Joined(faults);
    }
}

TEST(LayoutCheckBoards, ComputerMatchesOfEverySeatCountWithTheLongestNameAndLargeCoins) {
  uicheck::LayoutCheck check;
  ASSERT_TRUE(check.ready());
  for (const char* seats : {"BtnPlayers2", "BtnPlayers4"}) {
    AppDevice device;
    ASSERT_TRUE(device.LogInAsGuest());
    {
      engine::AppContext::Scope scope(device.app());
      GameManager& game = GameManager::Instance();
      game.myPlayerData->AddCoins(1999000000);
      game.nameMy = std::string(kLongestName, 'W');
    }
    ASSERT_TRUE(device.Tap(std::string(kMenu) + "/Modes/BtnVsComputer"));
    device.Frames(10);
    ASSERT_TRUE(device.Tap(std::string("Views/viewMatchMaking/PlayersCard/Face/") + seats));
    ASSERT_TRUE(device.Tap("Views/viewMatchMaking/BottomDock/BtnPlay"));
    ASSERT_TRUE(device.RunUntil([&] { return device.InMatchBoard(); }, 30));
    device.Frames(60);
    engine::AppContext::Scope scope(device.app());
    const auto faults = check.Faults(device.app());
    EXPECT_TRUE(faults.empty()) << "computer match, " << seats << ":\n" << Joined(faults);

    // The emoji picker over the board: its close in view, its edge clear of
    // the local seat's avatar.
    ASSERT_TRUE(device.Tap("Views/viewGame/GameGui/ChatWindow/BtnEmoji"));
    device.Frames(10);
    EXPECT_TRUE(device.headless().Find("Views/viewGame/GameGui/ChatWindow/Window/BtnClose"));
    const auto pickerFaults = check.Faults(device.app());
    EXPECT_TRUE(pickerFaults.empty()) << "emoji picker, " << seats << ":\n" << Joined(pickerFaults);
    ASSERT_TRUE(device.Tap("Views/viewGame/GameGui/ChatWindow/Window/BtnClose"));
    device.Frames(10);

    // The local player's window: the longest name and the large coins.
    auto* info = device.app().scene().GetComponentInChildren<PlayerInfoController>();
    ASSERT_NE(info, nullptr);
    info->ShowPlayerInfo(GameManager::Instance().myPlayerIndex);
    device.Frames(15);
    const auto windowFaults = check.Faults(device.app());
    EXPECT_TRUE(windowFaults.empty()) << "player window, " << seats << ":\n"
                                      << Joined(windowFaults);
  }
}

TEST(LayoutCheckBoards, TheWaitingRoomOfATwoPlayerGame) {
  uicheck::LayoutCheck check;
  ASSERT_TRUE(check.ready());
  AppDevice device;
  ASSERT_TRUE(device.LogInAsGuest());
  ASSERT_TRUE(device.Tap(std::string(kMenu) + "/Modes/BtnPlayOnline"));
  device.Frames(10);
  ASSERT_TRUE(device.Tap("Views/viewMatchMaking/PlayersCard/Face/BtnPlayers2"));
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
  const auto faults = check.Faults(device.app());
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
  const auto faults = check.Faults(device.app());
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

TEST(LayoutCheckBoards, TheWaitingRoomOfAFourPlayerGameWithLargeCoins) {
  uicheck::LayoutCheck check;
  ASSERT_TRUE(check.ready());
  AppDevice device;
  ASSERT_TRUE(device.LogInAsGuest());
  {
    engine::AppContext::Scope scope(device.app());
    GameManager::Instance().myPlayerData->AddCoins(1999000000);
    GameManager::Instance().nameMy = std::string(kLongestName, 'W');
  }
  ASSERT_TRUE(device.Tap(std::string(kMenu) + "/Modes/BtnPlayOnline"));
  device.Frames(10);
  ASSERT_TRUE(device.Tap("Views/viewMatchMaking/PlayersCard/Face/BtnPlayers4"));
  ASSERT_TRUE(device.Tap("Views/viewMatchMaking/StakeCard/Face/BtnMaxBet"));
  ASSERT_TRUE(device.Tap("Views/viewMatchMaking/BottomDock/BtnPlay"));
  device.Frames(20);
  engine::AppContext::Scope scope(device.app());
  ASSERT_EQ(GameManager::Instance().requiredPlayers, 4);
  const auto faults = check.Faults(device.app());
  EXPECT_TRUE(faults.empty()) << "waiting room, 4 players:\n" << Joined(faults);
}

}  // namespace
}  // namespace zelmora::testing
