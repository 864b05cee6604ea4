#include <gtest/gtest.h>

#include "screens/game_ui_view_controller.h"
#include "screens/ui_manager.h"
#include "screens_fixture.h"

namespace zelmora::testing {
namespace {

// The match view host as it sits on a shown match view, without a board.
struct BackgroundTest : ScreensTest {
  GameUIViewController* host = nullptr;
  BackgroundTest() {
    host = &app().scene().CreateChild("MatchHost").AddComponent<GameUIViewController>();
    rooms->inRoom = true;
    rooms->room.players = {{1, "PLAYER-ONE", "PLAYER-ONE", false},
                           {2, "_BOT1", "_BOT1", false},
                           {3, "AWAY", "AWAY", true},
                           {4, "FRIEND", "FRIEND", false}};
    rooms->room.master_actor = 1;
    Advance(11);  // past the settling time after the scene load
  }
  // Away for `seconds`, then back.
  void Background(double seconds) {
    device.SetFocus(false);
    Advance(seconds);
    device.SetFocus(true);
    Frames(10);
  }
};

TEST_F(BackgroundTest, LosingFocusHandsTheMasterRoleToAnActiveHuman) {
  game().type = MyGameType::OnlineRandom;
  device.SetFocus(false);
  EXPECT_EQ(rooms->masterHandedTo, 4);  // not the computer seat, not the inactive player
}

TEST_F(BackgroundTest, TooLongAwayFromAnOnlineMatchLeavesIt) {
  struct Case {
    MyGameType type;
    double away;
    bool leaves;
  };
  const Case cases[] = {
      {MyGameType::OnlineRandom, 20, true},  {MyGameType::Private, 20, true},
      {MyGameType::OnlineRandom, 10, false}, {MyGameType::VsComputer, 20, false},
      {MyGameType::PassNPlay, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ToString(c.type)) + " away " + std::to_string(c.away));
    rooms->inRoom = true;
    rooms->leaves = 0;
    game().type = c.type;
    Background(c.away);
    EXPECT_EQ(rooms->leaves, c.leaves ? 1 : 0);
    EXPECT_EQ(PopupText("PopupBtn1", 0) == "Disconnected", c.leaves);
    if (auto* popup = Popup("PopupBtn1")) popup->Close();
    Frames(10);
  }
}

TEST_F(BackgroundTest, AFreshlyLoadedSceneIgnoresTheFocusComingBack) {
  game().type = MyGameType::OnlineRandom;
  Advance(10);  // more than the background limit since the device started
  app().LoadScene();
  Frames(1);
  // A new host has never seen the focus go: only the settling time keeps it
  // from counting the whole run as time away.
  host = &app().scene().CreateChild("MatchHost").AddComponent<GameUIViewController>();
  device.SetFocus(true);
  Frames(10);
  EXPECT_EQ(rooms->leaves, 0);
}

}  // namespace
}  // namespace zelmora::testing
