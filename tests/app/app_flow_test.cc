// The assembled app on one headless device, as a player meets it: the login
// view, a guest login on the in-process services, the main menu, a
// pass-and-play match played to its finish window by the person driver
// (one roll from the keyboard), and back to the menu for the next match.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "app_device.h"
#include "board/match_observer.h"
#include "core/config/game_config.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/input.h"
#include "engine/views.h"
#include "match/pass_play_gui_controller.h"
#include "match/player_avatar_controller.h"
#include "platform/ads.h"
#include "platform/analytics.h"
#include "platform/picture_downloader.h"
#include "platform/share_sheet.h"
#include "platform/store.h"
#include "screens/game_finish_window_controller.h"
#include "screens/link_account_control.h"
#include "tools/person_driver.h"

namespace zelmora::testing {
namespace {

struct Journal : MatchObserver {
  void OnMatchStart(const MatchStartInfo& match) override {
    ++matches;
    seats = static_cast<int>(match.seats.size());
    mode = match.mode;
  }
  void OnTurn(int seat) override { turns.push_back(seat); }
  void OnRoll(int seat, int value) override { rolls.push_back({seat, value}); }
  void OnEnd(const std::vector<int>& finishing) override { order = finishing; }
  int matches = 0, seats = 0;
  std::string mode;
  std::vector<int> turns;
  std::vector<std::pair<int, int>> rolls;
  std::vector<int> order;
};

TEST(AppFlow, GuestPlaysAWholePassAndPlayMatchAndStartsAnother) {
  AppDevice device;
  auto journal = std::make_shared<Journal>();
  device.app().Set<MatchObserver>(journal);
  engine::AppContext& app = device.app();

  // Everything the device needs is in its slots before the first frame ran.
  EXPECT_NE(app.Get<GameConfig>(), nullptr);
  EXPECT_NE(app.Get<platform::IPlacementAdNetwork>(), nullptr);
  EXPECT_NE(app.Get<platform::IStore>(), nullptr);
  EXPECT_NE(app.Get<platform::IAnalytics>(), nullptr);
  EXPECT_NE(app.Get<platform::IShareSheet>(), nullptr);
  EXPECT_NE(app.Get<platform::PictureDownloader>(), nullptr);
  EXPECT_EQ(device.services().Describe(), "in-process services");

  ASSERT_TRUE(device.InLoginView());
  ASSERT_TRUE(device.LogInAsGuest());
  ASSERT_TRUE(device.StartPassPlay(3, false));
  ASSERT_TRUE(device.RunUntil([&] { return !journal->turns.empty(); }, 2));
  EXPECT_EQ(journal->seats, 3);
  EXPECT_EQ(journal->mode, "Classic");
  EXPECT_EQ(journal->turns.front(), 0);

  // Space rolls the first seat's die, as a tap on it would.
  app.input().PressKey(' ');
  ASSERT_TRUE(device.RunUntil([&] { return !journal->rolls.empty(); }, 1));
  EXPECT_EQ(journal->rolls.front().first, 0);

  app.scene().CreateChild("Person").AddComponent<PersonDriver>(PlayPolicy::Smart, 11);
  ASSERT_TRUE(device.RunUntil([&] { return device.InFinishWindow(); }, 3 * 3600, 0.1));
  ASSERT_EQ(journal->order.size(), 3u);
  auto* window = app.scene().GetComponentInChildren<GameFinishWindowController>();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->shownRows(), 3);

  // No stakes, so no prize row; "Play Again" opens the set-up at once, and
  // its back button returns to the menu for a second match.
  device.Frames(30);
  EXPECT_FALSE(device.headless().IsShown("Views/GameOver/Panel/Prizes"));
  // Share: the text goes out alone, since a headless device takes no pictures.
  ASSERT_TRUE(device.Tap("Views/GameOver/Panel/BtnShare"));
  device.Frames(3);
  EXPECT_EQ(device.headless().system().clipboard.rfind("I finished a game in Zelmora.", 0), 0u)
      << device.headless().system().clipboard;
  EXPECT_TRUE(app.log().capture().Contains("Finish window share: Shared"));
  ASSERT_TRUE(device.Tap(kFinishReplay));
  ASSERT_TRUE(device.RunUntil([&] { return device.InPassPlaySetup(); }, 2));
  ASSERT_TRUE(device.RunUntil([&] { return !device.InFinishWindow(); }, 2));
  // The old board goes once the match view has hidden.
  EXPECT_TRUE(device.RunUntil(
      [&] { return app.scene().GetComponentInChildren<PassPlayGUIController>() == nullptr; }, 2));
  device.Frames(15);
  ASSERT_TRUE(device.Tap("Views/PassPlay/TopBar/BtnBack"));
  ASSERT_TRUE(device.RunUntil([&] { return !device.InPassPlaySetup() && device.InMenu(); }, 2));
  ASSERT_TRUE(device.StartPassPlay(2, true));
  ASSERT_TRUE(device.RunUntil([&] { return journal->matches == 2; }, 2));
  EXPECT_EQ(journal->seats, 2);
  EXPECT_EQ(journal->mode, "Mini");
}

// The pass-and-play set-up starts from the last one: the names as typed
// (an empty one stays empty), the count and the mode; after Play Again, on
// the next visit from the menu, and after a restart of the app.
TEST(AppFlow, PassAndPlaySetUpKeepsTheNamesCountAndMode) {
  char pattern[] = "/tmp/zelmora-setup-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(pattern);
  const std::string panel = kSetupPanel;
  auto names = [&](AppDevice& device) {
    std::vector<std::string> out;
    engine::AppContext::Scope scope(device.app());
    for (int i = 0; i < 4; ++i)
      out.push_back(device.headless()
                        .Find(panel + "/PlayerName" + std::to_string(i))
                        ->GetComponent<engine::InputField>()
                        ->text());
    return out;
  };
  auto shownFields = [&](AppDevice& device) {
    int shown = 0;
    for (int i = 0; i < 4; ++i)
      shown += device.headless().IsShown(panel + "/PlayerName" + std::to_string(i));
    return shown;
  };
  auto miniChosen = [&](AppDevice& device) {
    return device.headless().IsShown(panel + "/BtnMini/BtnMiniSelected") &&
           !device.headless().IsShown(panel + "/BtnClassic/BtnClassicSelected");
  };
  const std::vector<std::string> typed{"Asha", "", "Mei", "Player 4"};
  {
    AppDevice::Options options;
    options.dir = dir;
    AppDevice device(options);
    auto journal = std::make_shared<Journal>();
    device.app().Set<MatchObserver>(journal);
    ASSERT_TRUE(device.LogInAsGuest());
    ASSERT_TRUE(device.Tap(kPassPlayCard));
    ASSERT_TRUE(device.RunUntil([&] { return device.InPassPlaySetup(); }, 2));
    device.Frames(10);
    // A first visit: the defaults.
    EXPECT_EQ(names(device),
              (std::vector<std::string>{"Player 1", "Player 2", "Player 3", "Player 4"}));
    EXPECT_EQ(shownFields(device), 2);
    EXPECT_FALSE(miniChosen(device));
    ASSERT_TRUE(device.Tap(panel + "/Players3"));
    ASSERT_TRUE(device.Tap(panel + "/BtnMini"));
    {
      engine::AppContext::Scope scope(device.app());
      for (int i = 0; i < 4; ++i)
        device.headless()
            .Find(panel + "/PlayerName" + std::to_string(i))
            ->GetComponent<engine::InputField>()
            ->SetText(typed[i]);
    }
    ASSERT_TRUE(device.Tap(panel + "/BtnStart"));
    ASSERT_TRUE(device.RunUntil([&] { return journal->matches == 1; }, 2));
    EXPECT_EQ(journal->mode, "Mini");

    // The match ends; Play Again opens the set-up as it was.
    {
      engine::AppContext::Scope scope(device.app());
      device.app().scene().GetComponentInChildren<PassPlayGUIController>()->StopAndFinishGame();
    }
    ASSERT_TRUE(device.RunUntil([&] { return device.InFinishWindow(); }, 2));
    device.Frames(30);
    ASSERT_TRUE(device.Tap(kFinishReplay));
    ASSERT_TRUE(device.RunUntil([&] { return device.InPassPlaySetup(); }, 2));
    device.Frames(15);
    EXPECT_EQ(names(device), typed);
    EXPECT_EQ(shownFields(device), 3);
    EXPECT_TRUE(miniChosen(device));
    ASSERT_TRUE(device.Tap(panel + "/BtnStart"));
    ASSERT_TRUE(device.RunUntil([&] { return journal->matches == 2; }, 2));
    EXPECT_EQ(journal->mode, "Mini");
    EXPECT_EQ(journal->seats, 3);
  }
  // A new start of the app on the same preferences.
  AppDevice::Options options;
  options.dir = dir;
  AppDevice device(options);
  // The stored guest logs in by himself.
  ASSERT_TRUE(device.RunUntil([&] { return device.InMenu(); }, 10));
  {
    engine::AppContext::Scope scope(device.app());
    for (engine::Popup* open : device.app().views().OpenPopups()) open->Close();
    if (auto* daily = device.app().views().GetView("viewDailyRewards")) daily->Hide();
  }
  device.Frames(30);
  ASSERT_TRUE(device.Tap(kPassPlayCard));
  ASSERT_TRUE(device.RunUntil([&] { return device.InPassPlaySetup(); }, 2));
  device.Frames(10);
  EXPECT_EQ(names(device), typed);
  EXPECT_EQ(shownFields(device), 3);
  EXPECT_TRUE(miniChosen(device));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(AppFlow, NumberKeysMoveTheHighlightedPawnsInSeatOrder) {
  AppDevice device;
  auto journal = std::make_shared<Journal>();
  device.app().Set<MatchObserver>(journal);
  ASSERT_TRUE(device.LogInAsGuest());
  ASSERT_TRUE(device.StartPassPlay(2, false));
  engine::AppContext& app = device.app();
  auto* board = app.scene().GetComponentInChildren<PassPlayGUIController>();
  ASSERT_NE(board, nullptr);

  // Roll until some seat must choose between two or more pawns, then press
  // "2": the second highlighted pawn of that seat moves.
  int chosen = -1;
  for (int attempt = 0; attempt < 400 && chosen < 0; ++attempt) {
    ASSERT_TRUE(device.RunUntil(
        [&] {
          for (auto& die : board->PlayersDices) {
            auto* button = die ? die->GetComponentInChildren<engine::Button>() : nullptr;
            if (button && button->interactable && button->isActiveAndEnabled()) return true;
          }
          return false;
        },
        30, 0.1));
    app.input().PressKey(' ');
    device.Frames(25, 0.1);
    std::vector<PawnController*> lit;
    for (auto& seat : board->PlayersPawns)
      for (auto& pawn : seat)
        if (pawn && pawn->sceneObject().activeSelf() &&
            pawn->playerIndex == board->currentPlayerIndex() && pawn->button() &&
            pawn->button()->interactable && pawn->button()->isActiveAndEnabled())
          lit.push_back(pawn.get());
    if (lit.size() >= 2) {
      const int before = lit[1]->Position();
      app.input().PressKey('2');
      device.Frames(2, 0.1);
      ASSERT_TRUE(device.RunUntil([&] { return lit[1]->Position() != before; }, 10, 0.1));
      chosen = 1;
    } else if (lit.size() == 1) {
      app.input().PressKey('1');
    }
  }
  EXPECT_EQ(chosen, 1) << "no roll left two pawns to choose from";
}

TEST(AppFlow, TheLoginOffersFourProvidersAndAMissingOneSaysSo) {
  AppDevice device;
  ASSERT_TRUE(device.InLoginView());
  const std::string panel = "Views/viewLogin/contentLogin/";
  for (const char* button : {"btnGuest", "btnFacebook", "btnGoogle", "btnApple"})
    EXPECT_TRUE(device.headless().IsShown(panel + button)) << button;
  for (const char* button : {"btnGoogle", "btnApple"}) {
    SCOPED_TRACE(button);
    ASSERT_TRUE(device.Tap(panel + button));
    device.Frames(10);
    engine::Popup* popup = device.headless().FindPopup("PopupBtn1");
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(popup->text(1).find("not available on this device"), std::string::npos);
    // The choices stay: the player is never left on an empty view.
    EXPECT_TRUE(device.headless().IsShown(panel + "btnGuest"));
    popup->Close();
    device.Frames(10);
  }
  EXPECT_TRUE(device.LogInAsGuest());
}

TEST(AppFlow, LeaveAsksFirstSayingWhatIsLost) {
  AppDevice device;
  ASSERT_TRUE(device.LogInAsGuest());
  ASSERT_TRUE(device.StartPassPlay(2, false));
  device.Frames(30);
  const std::string leave = "Views/viewGame/PassPlayBoard/BtnLeave";
  for (const bool confirm : {false, true}) {
    ASSERT_TRUE(device.Tap(leave));
    device.Frames(10);
    engine::Popup* ask = device.headless().FindPopup("PopupBtn2");
    ASSERT_NE(ask, nullptr);
    EXPECT_NE(ask->text(1).find("progress is lost"), std::string::npos);
    {
      engine::AppContext::Scope scope(device.app());
      ask->buttons[confirm ? 0 : 1]->Press();
    }
    ASSERT_TRUE(device.RunUntil([&] { return device.InMenu() == confirm; }, 2));
    device.Frames(10);
  }
}

TEST(AppFlow, KeysPlayAComputerMatchAndALeaverIsHeard) {
  AppDevice device;
  auto journal = std::make_shared<Journal>();
  device.app().Set<MatchObserver>(journal);
  ASSERT_TRUE(device.LogInAsGuest());
  ASSERT_TRUE(device.Tap("Views/viewMainMenu/MenuCanvas/Modes/BtnVsComputer"));
  device.Frames(10);
  ASSERT_TRUE(device.Tap("Views/viewMatchMaking/BottomDock/BtnPlay"));
  ASSERT_TRUE(device.RunUntil([&] { return journal->matches > 0 && !journal->turns.empty(); }, 30));
  // On the local player's turn, Space rolls at once (not the clock).
  ASSERT_TRUE(device.RunUntil([&] { return journal->turns.back() == 0; }, 120));
  device.Frames(15);
  const auto rolls = journal->rolls.size();
  device.app().input().PressKey(' ');
  device.Frames(5);
  ASSERT_GT(journal->rolls.size(), rolls) << "Space did not roll";
  EXPECT_EQ(journal->rolls[rolls].first, 0);

  // Every seat has its own sound for a player who leaves.
  engine::AppContext::Scope scope(device.app());
  std::vector<PlayerAvatarController*> seats;
  device.app().scene().GetComponentsInChildren(seats);
  ASSERT_FALSE(seats.empty());
  const int before = device.headless().audio().Count("clipPopupClose");
  for (PlayerAvatarController* seat : seats) {
    EXPECT_TRUE(seat->PlayerLeftRoomAudio);
    seat->finished = false;
  }
  seats.back()->PlayerLeftRoom();
  EXPECT_EQ(device.headless().audio().Count("clipPopupClose"), before + 1);
}

TEST(AppFlow, AGuestLinksFacebookFromTheSettingsAndGetsTheBonus) {
  AppDevice device;
  ASSERT_TRUE(device.LogInAsGuest());
  device.Frames(30);
  const auto linkControl = [&](const char* popup) -> engine::SceneObject* {
    engine::Popup* open = device.headless().FindPopup(popup);
    return open ? open->sceneObject().FindDescendant("BtnLinkFacebook") : nullptr;
  };
  ASSERT_TRUE(device.Tap("BtnProfile"));
  device.Frames(10);
  EXPECT_NE(linkControl("PlayerProfile"), nullptr);
  device.headless().PressBack();
  device.Frames(10);
  ASSERT_TRUE(device.Tap("BtnSettings"));
  device.Frames(10);
  engine::SceneObject* link = linkControl("Settings");
  ASSERT_NE(link, nullptr);
  int coins = 0;
  {
    engine::AppContext::Scope scope(device.app());
    coins = GameManager::Instance().myPlayerData->GetCoins();
    ASSERT_TRUE(link->GetComponent<engine::Button>()->Press());
  }
  ASSERT_TRUE(device.RunUntil([&] { return device.headless().FindPopup("PopupBtn1"); }, 10));
  engine::Popup* done = device.headless().FindPopup("PopupBtn1");
  EXPECT_EQ(done->text(0), "Account Linked");
  engine::AppContext::Scope scope(device.app());
  EXPECT_EQ(GameManager::Instance().myPlayerData->GetCoins(),
            coins + GameConfig::CoinsForLinkToFacebook);
  // Linked: the device logs in with Facebook from now on, without the control.
  EXPECT_EQ(device.app().prefs().GetString("LoggedType"), "Facebook");
  EXPECT_EQ(AddLinkAccountControl(device.app().scene(), {}, 100), nullptr);
}

}  // namespace
}  // namespace zelmora::testing
