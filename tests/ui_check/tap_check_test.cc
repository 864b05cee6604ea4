// Where taps land on the assembled app: in every view and popup, a tap only
// reaches a widget the player sees at that point. A view shown from the menu
// is drawn on top, and a view left open beneath another never takes a tap.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_device.h"
#include "core/game_manager.h"
#include "core/my_player_data.h"
#include "core/player_object.h"
#include "drawn_scene.h"
#include "engine/app_context.h"
#include "engine/scene_object.h"
#include "engine/sdl/placement.h"
#include "engine/sdl/pointer_input.h"
#include "engine/ui.h"
#include "engine/views.h"
#include "screens/ui_manager.h"

namespace zelmora::testing {
namespace {

constexpr const char* kSpin = "Views/viewMainMenu/MenuCanvas/Rewards/BtnSpinWheel";
constexpr const char* kDaily = "Views/viewMainMenu/MenuCanvas/Rewards/BtnDailyRewards";
constexpr const char* kVsComputer = "Views/viewMainMenu/MenuCanvas/Modes/BtnVsComputer";

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

class TapCheck : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(device_.LogInAsGuest()); }

  // Lets entrances finish, then checks every tap on the screen.
  void ExpectTapsLandOnWhatIsSeen(const std::string& state) {
    device_.Frames(15);
    engine::AppContext::Scope scope(device_.app());
    const auto faults = uicheck::TapFaults(device_.app());
    EXPECT_TRUE(faults.empty()) << state << ":\n" << Joined(faults);
  }
  // The centre of an object on the logical screen.
  engine::Vec2 CentreOf(const std::string& path) {
    engine::SceneObject* object = device_.headless().Find(path);
    EXPECT_NE(object, nullptr) << path;
    return object ? engine::sdl::PlacementOf(*object).position : engine::Vec2{};
  }
  // What the player sees on top at the centre of `path`.
  engine::SceneObject* SeenAt(engine::Vec2 point) {
    engine::AppContext::Scope scope(device_.app());
    return uicheck::TopmostAt(uicheck::DrawnScene(device_.app()), point);
  }
  static bool Within(const engine::SceneObject* object, const engine::SceneObject& root) {
    for (; object; object = object->parent())
      if (object == &root) return true;
    return false;
  }
  void TapAt(engine::Vec2 point) {
    {
      engine::AppContext::Scope scope(device_.app());
      engine::sdl::PointerInput(device_.app()).Tap(point);
    }
    device_.Frames(1);
  }

  AppDevice device_;
};

TEST_F(TapCheck, EveryPopupOverTheMenu) {
  ExpectTapsLandOnWhatIsSeen("main menu");
  std::vector<std::string> names;
  {
    engine::AppContext::Scope scope(device_.app());
    names = device_.app().views().PopupNames();
  }
  ASSERT_GT(names.size(), 5u);
  for (const std::string& name : names) {
    engine::Popup* popup = nullptr;
    {
      engine::AppContext::Scope scope(device_.app());
      popup = device_.app().views().GetPopup(name);
      ASSERT_NE(popup, nullptr) << name;
      popup->Show();
    }
    ExpectTapsLandOnWhatIsSeen("popup " + name);
    {
      engine::AppContext::Scope scope(device_.app());
      for (engine::Popup* open : device_.app().views().OpenPopups()) open->Close();
    }
    device_.Frames(15);
  }
}

TEST_F(TapCheck, RewardViewsFromTheMenuAreDrawnOnTopAndTakeTheTaps) {
  const struct {
    const char* button;
    const char* view;
  } cases[] = {{kSpin, "viewSpinWheel"}, {kDaily, "viewDailyRewards"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    ASSERT_TRUE(device_.Tap(c.button));
    device_.Frames(15);
    engine::View* view = nullptr;
    {
      engine::AppContext::Scope scope(device_.app());
      view = device_.app().views().GetView(c.view);
    }
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isShown());
    // Seen on top where the menu's cards are, and the cards' place is the
    // view's: a tap there opens nothing of the menu.
    const engine::Vec2 card = CentreOf(kVsComputer);
    EXPECT_TRUE(Within(SeenAt(card), view->sceneObject()))
        << (SeenAt(card) ? SeenAt(card)->path() : "nothing");
    ExpectTapsLandOnWhatIsSeen(c.view);
    TapAt(card);
    device_.Frames(15);
    {
      engine::AppContext::Scope scope(device_.app());
      EXPECT_FALSE(device_.Shown(UIManager::Instance().viewMatchMaking));
    }
    view->Hide();
    device_.Frames(15);
  }
}

TEST_F(TapCheck, AViewLeftOpenBeneathAMatchTakesNoTap) {
  // The wheel stays shown while a match opens over it: the board is drawn
  // over it, and no tap on the board reaches the wheel's buttons.
  ASSERT_TRUE(device_.Tap(kSpin));
  device_.Frames(15);
  ASSERT_TRUE(device_.StartPassPlay(4, false));
  ExpectTapsLandOnWhatIsSeen("pass-and-play board over the wheel");
  engine::View* wheel = nullptr;
  {
    engine::AppContext::Scope scope(device_.app());
    wheel = device_.app().views().GetView("viewSpinWheel");
  }
  ASSERT_NE(wheel, nullptr);
  for (const char* button : {"FreeTurnButton", "PaidTurnButton", "Close"}) {
    engine::SceneObject* object = wheel->sceneObject().FindDescendant(button);
    ASSERT_NE(object, nullptr);
    const engine::Vec2 at = engine::sdl::PlacementOf(*object).position;
    EXPECT_FALSE(Within(SeenAt(at), wheel->sceneObject())) << button;
  }
}

// In every kind of online board (a computer match here), a tap on a seat's
// avatar opens that seat's player window: the local player's own record
// with his edit button, another seat's with add friend. The window then
// takes every tap, and its close button closes it.
TEST_F(TapCheck, TappingASeatsAvatarOpensItsPlayerWindow) {
  ASSERT_TRUE(device_.Tap(kVsComputer));
  device_.Frames(10);
  ASSERT_TRUE(device_.Tap("Views/viewMatchMaking/BottomDock/BtnPlay"));
  ASSERT_TRUE(device_.RunUntil(
      [&] {
        engine::SceneObject* board = device_.headless().Find("Views/viewGame/GameGui");
        return board && board->activeInHierarchy() &&
               !GameManager::Instance().playerObjects.empty();
      },
      30));
  device_.Frames(30);
  const std::string board = "Views/viewGame/GameGui";
  const std::string card = board + "/PlayerInfo/Window/Card/Face/";
  engine::AppContext::Scope scope(device_.app());
  GameManager& game = GameManager::Instance();
  ASSERT_GE(game.playerObjects.size(), 2u);
  for (size_t seat = 0; seat < game.playerObjects.size(); ++seat) {
    const PlayerObject& player = *game.playerObjects[seat];
    ASSERT_TRUE(player.AvatarObject);
    const bool mine = static_cast<int>(seat) == game.myPlayerIndex;
    SCOPED_TRACE(player.name);
    TapAt(CentreOf(player.AvatarObject->path() + "/Avatar"));
    device_.Frames(15);
    ASSERT_TRUE(device_.headless().IsShown(board + "/PlayerInfo/Window"));
    EXPECT_EQ(device_.headless().LabelText(card + "Name"), mine ? game.nameMy : player.name);
    EXPECT_EQ(device_.headless().IsShown(card + "BtnEditProfile"), mine);
    EXPECT_EQ(device_.headless().IsShown(card + "BtnAddFriend"), !mine);
    const MyPlayerData& data = mine ? *game.myPlayerData : *player.data;
    EXPECT_EQ(device_.headless().LabelText(card + "GamesPlayedValue"),
              std::to_string(data.GetPlayedGamesCount()));
    ExpectTapsLandOnWhatIsSeen("player window of " + player.name);
    TapAt(CentreOf(card + "BtnClose"));
    device_.Frames(15);
    EXPECT_FALSE(device_.headless().IsShown(board + "/PlayerInfo/Window"));
  }
}

// Tab and Shift+Tab walk the text fields a player can reach, in screen
// order, wrapping round: on the pass-and-play set-up with three players the
// fourth (hidden) field is skipped, and under a popup none is reached.
TEST_F(TapCheck, TabMovesBetweenTheReachableTextFields) {
  ASSERT_TRUE(device_.Tap("Views/viewMainMenu/MenuCanvas/Modes/BtnPassAndPlay"));
  device_.Frames(15);
  ASSERT_TRUE(device_.Tap(std::string(kSetupPanel) + "/Players3"));
  device_.Frames(2);
  engine::AppContext::Scope scope(device_.app());
  engine::sdl::PointerInput keys(device_.app());
  auto field = [&](int i) {
    return device_.headless()
        .Find(std::string(kSetupPanel) + "/PlayerName" + std::to_string(i))
        ->GetComponent<engine::InputField>();
  };
  auto focusedField = [&] {
    for (int i = 0; i < 4; ++i)
      if (field(i)->focused) return i;
    return -1;
  };
  std::vector<int> walk;
  for (int press = 0; press < 4; ++press) {
    ASSERT_TRUE(keys.FocusNext(false));
    walk.push_back(focusedField());
  }
  EXPECT_EQ(walk, (std::vector<int>{0, 1, 2, 0}));
  walk.clear();
  for (int press = 0; press < 2; ++press) {
    ASSERT_TRUE(keys.FocusNext(true));
    walk.push_back(focusedField());
  }
  EXPECT_EQ(walk, (std::vector<int>{2, 1}));
  // Typing goes to the field Tab reached.
  keys.TypeText("x");
  EXPECT_EQ(field(1)->text(), "Player 2x");

  // A popup over the screen: its fields are the only ones (it has none).
  keys.EndEdit();
  engine::Popup* popup = device_.app().views().GetPopup("PopupBtn1");
  ASSERT_NE(popup, nullptr);
  popup->Show();
  device_.Frames(15);
  EXPECT_FALSE(keys.FocusNext(false));
  EXPECT_EQ(focusedField(), -1);
}

}  // namespace
}  // namespace zelmora::testing
