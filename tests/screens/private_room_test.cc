/*
 * Tests the private room screen, with its tab for joining by code and its tab for creating a room.
 * The fixture opens the join tab in its constructor, so each test starts there. The fake links
 * decide through joinSent whether a join goes out, which leads either to the waiting room or to a
 * popup and a cleanup. Whether a room is created or joined is read from the calls recorded in
 * links.
 */
#include <gtest/gtest.h>

#include "screens/ui_manager.h"
#include "screens_fixture.h"

namespace zelmora::testing {
namespace {

std::string Room(const std::string& rest) {
  return ScreensTest::In("viewPrivateRoom", rest);
}
std::string Join(const std::string& rest) {
  return Room("ContentJoin/JoinCard/Face/" + rest);
}

struct PrivateRoomTest : ScreensTest {
  PrivateRoomTest() { OpenJoinTab(); }
  // The view opens on the create tab, so the join tab needs a tap of its own. The wait before it
  // gives the view time to appear.
  void OpenJoinTab() {
    Tap(In("viewMainMenu", "MenuCanvas/Modes/BtnPrivateRoom"));
    Advance(0.3);
    Tap(Room("TabJoin"));
  }
  bool JoinEnabled() { return Find<engine::Button>(Join("BtnJoinRoom"))->interactable; }
  // The code needs at least eight characters. With a shorter one the button stays disabled, the
  // tap is refused and the ASSERT stops this helper.
  void TypeAndJoin(const std::string& code) {
    ASSERT_TRUE(device.Type(Join("InputRoomCode"), code));
    ASSERT_TRUE(Tap(Join("BtnJoinRoom")));
  }
};

TEST_F(PrivateRoomTest, TheJoinButtonWaitsForEightCharacters) {
  EXPECT_FALSE(JoinEnabled());
  EXPECT_FALSE(Shown(Join("CodeHint")));  // nothing typed yet

  // Seven characters are one short of the limit. Type replaces the whole text, which is why the
  // same seven typed again below disable the button once more.
  device.Type(Join("InputRoomCode"), "1234567");
  EXPECT_FALSE(JoinEnabled());
  EXPECT_TRUE(Shown(Join("CodeHint")));
  device.Type(Join("InputRoomCode"), "12345678");
  EXPECT_TRUE(JoinEnabled());
  EXPECT_FALSE(Shown(Join("CodeHint")));
  device.Type(Join("InputRoomCode"), "1234567");
  EXPECT_FALSE(JoinEnabled());
  // Any characters count, and there is no upper limit.
  device.Type(Join("InputRoomCode"), "abc d-fgh ij");
  // The text has 12 characters, with its spaces and the dash counted.
  EXPECT_TRUE(JoinEnabled());
}

// Whether the code names a room and what its stake is, the online side
// learns from the room service (the online matchmaking tests cover it).
TEST_F(PrivateRoomTest, ACodeIsAskedForByNameAndTheWaitingRoomOpens) {
  TypeAndJoin("33334444");
  EXPECT_EQ(links->Count("JoinRoomByCode 33334444"), 1);
  EXPECT_TRUE(game().JoinedByID);
  EXPECT_EQ(links->Count("MatchPlayer"), 1);
  // A join must not create a room as well, though both ways end in MatchPlayer.
  EXPECT_EQ(links->Count("CreatePrivateRoom"), 0);
  Advance(0.3);
  EXPECT_FALSE(UIManager::Instance().viewPrivateRoom->isShown());
}

TEST_F(PrivateRoomTest, AJoinThatCannotBeSentFailsAndLeavesARoomStillEntered) {
  // Both are set before the tap: the join cannot be sent, and the player still counts as being in
  // a room, which the failure has to leave exactly once.
  links->joinSent = false;
  rooms->inRoom = true;
  TypeAndJoin("11112222");
  EXPECT_EQ(PopupText("PopupBtn1", 0), "Room not found");
  EXPECT_EQ(PopupText("PopupBtn1", 1),
            "No room available with the code. Check code and try again.");
  EXPECT_TRUE(Logged("Private Room Failed"));
  EXPECT_EQ(links->Count("ClearOnlineReady"), 1);
  EXPECT_FALSE(game().JoinedByID);
  EXPECT_EQ(rooms->leaves, 1);
  // MatchPlayer was not called, so the waiting room does not open after a failed join.
  EXPECT_EQ(links->Count("MatchPlayer"), 0);
}

TEST_F(PrivateRoomTest, OpeningAgainShowsTheCreateTabWithAnEmptyCode) {
  device.Type(Join("InputRoomCode"), "12345678");
  UIManager::Instance().viewPrivateRoom->Hide();
  Advance(0.3);
  // The fixture left the join tab chosen and a code typed in, so both must be undone by opening
  // the view again.
  Tap(In("viewMainMenu", "MenuCanvas/Modes/BtnPrivateRoom"));
  EXPECT_TRUE(Shown(Room("ContentCreate")));
  EXPECT_FALSE(Shown(Room("ContentJoin")));
  EXPECT_EQ(Find<engine::InputField>(Join("InputRoomCode"))->text(), "");
  EXPECT_EQ(Find<engine::Image>(Room("TabCreate"))->picture->name, "TabSelected");
  EXPECT_EQ(Find<engine::Image>(Room("TabJoin"))->picture->name, "TabNormal");
}

TEST_F(PrivateRoomTest, CreateOpensANewRoomEvenAfterAFailedJoinByCode) {
  // A join left over from before (refused in the room for its stake) and
  // one that could not be sent.
  game().JoinedByID = true;
  // With the flag above already set and the join failing too, two leftovers could turn the
  // creation below into another join.
  links->joinSent = false;
  TypeAndJoin("11112222");
  // The failed join leaves its popup open, and it has to go before the tabs beneath it are tapped.
  for (engine::Popup* popup : device.OpenPopups()) popup->Close();
  Advance(0.3);
  ASSERT_TRUE(Tap(Room("TabCreate")));
  ASSERT_TRUE(Tap(Room("ContentCreate/BottomDock/BtnCreateRoom")));
  EXPECT_EQ(links->Count("CreatePrivateRoom"), 1);
  // The failed join adds no call, so this one comes from creating the room.
  EXPECT_EQ(links->Count("MatchPlayer"), 1);
  EXPECT_EQ(game().payoutCoins, 500);
}

}  // namespace
}  // namespace zelmora::testing
