/*
 * Tests two overlays, the player info window and the emoji picker with its bubble, on a plain
 * board object instead of a full match screen. Each fixture builds its overlay in the constructor
 * and runs one frame before the test begins. The info window takes its figures from the seats and
 * the local player's data. An emoji pick is followed along its whole path: the cost check, the
 * room event, the claim at the backend and the animation in the bubble.
 */
#include <gtest/gtest.h>

#include "core/player_object.h"
#include "match/online/chat_window_controller.h"
#include "rules/match_events.h"
#include "screens/player_info_controller.h"
#include "screens/screen_style.h"
#include "screens_fixture.h"

namespace zelmora::testing {
namespace {

struct PlayerInfoTest : ScreensTest {
  // Points at the controller inside the built window and is not owned by the fixture, so it must
  // not be deleted or used once the board is gone.
  PlayerInfoController* info = nullptr;
  PlayerInfoTest() {
    engine::SceneObject& board = style::AddObject(app().scene(), "Board", {}, {720, 1280});
    info = &BuildPlayerInfoWindow(board);
    Frames(1);
  }
  std::string Row(const std::string& name) { return "Board/PlayerInfo/Window/Card/Face/" + name; }
  // Puts a player with the given data at the index, replacing whoever is there.
  void Seat(int index, const std::string& name, const platform::UserData& data) {
    // Missing lower seats are filled with placeholders that get no data here, so the index below
    // is valid. On an empty list Seat(1, ...) adds two entries and then replaces the second.
    while (static_cast<int>(game().playerObjects.size()) <= index)
      game().playerObjects.push_back(std::make_shared<PlayerObject>("Seat", "_HUM1", nullptr, 0));
    auto seat = std::make_shared<PlayerObject>(name, "_HUM" + std::to_string(index), nullptr, 0);
    seat->data = std::make_shared<MyPlayerData>(data, false);
    game().playerObjects[index] = seat;
  }
};

TEST_F(PlayerInfoTest, WinRateAndStatisticsOfASeat) {
  // The arguments are 900 coins, 4 games, 2 wins with two players and 1 with four. Games won is
  // the sum 2 + 1 = 3, and 3 of 4 gives 75%.
  Seat(1, "Ravi", PlayerData(900, 4, 2, 1));
  info->ShowPlayerInfo(1);
  EXPECT_TRUE(Shown("Board/PlayerInfo/Window"));
  EXPECT_EQ(Text(Row("Name")), "Ravi");
  EXPECT_EQ(Text(Row("GamesPlayedValue")), "4");
  EXPECT_EQ(Text(Row("GamesWonValue")), "3");
  EXPECT_EQ(Text(Row("WinRateValue")), "75%");
  EXPECT_EQ(Text(Row("TwoPlayerWinsValue")), "2");
  EXPECT_EQ(Text(Row("FourPlayerWinsValue")), "1");
  EXPECT_EQ(Text(Row("CurrentMoneyValue")), "900");
  // Another player's seat offers the friend button and hides editing; for the local player below
  // it is the other way round.
  EXPECT_TRUE(Shown(Row("BtnAddFriend")));
  EXPECT_FALSE(Shown(Row("BtnEditProfile")));

  // The local player, without games: 0%, and his own edit button.
  SetPlayer(PlayerData(100));
  info->ShowPlayerInfo(0);
  EXPECT_EQ(Text(Row("WinRateValue")), "0%");
  EXPECT_FALSE(Shown(Row("BtnAddFriend")));
  EXPECT_TRUE(Shown(Row("BtnEditProfile")));
}

TEST_F(PlayerInfoTest, WinRatesRoundToTheNearestPercent) {
  EXPECT_EQ(PlayerInfoController::WinRate(3, 4), "75%");
  // No games at all must give 0% and not a division by zero.
  EXPECT_EQ(PlayerInfoController::WinRate(0, 0), "0%");
  EXPECT_EQ(PlayerInfoController::WinRate(0, 7), "0%");
  EXPECT_EQ(PlayerInfoController::WinRate(2, 3), "67%");
  EXPECT_EQ(PlayerInfoController::WinRate(1, 8), "13%");
}

TEST_F(PlayerInfoTest, ASeatTheMatchDoesNotHaveIsLoggedAndShowsNothing) {
  // The test seats nobody at index 3, so the window has to check the index before reading the
  // list.
  info->ShowPlayerInfo(3);
  EXPECT_FALSE(Shown("Board/PlayerInfo/Window"));
  EXPECT_TRUE(Logged("No seat 3 to show"));
}

struct ChatTest : ScreensTest {
  ChatWindowController* chat = nullptr;
  engine::SceneObject* bubble = nullptr;
  ChatTest() {
    engine::SceneObject& board = style::AddObject(app().scene(), "Board", {}, {720, 1280});
    // The bubble is built first because the chat window takes a reference to it.
    bubble = &BuildEmojiBubble(board, "OwnBubble", {-200, 430});
    chat = &BuildChatWindow(board, {285, -470}, *bubble);
    Frames(1);
  }
  std::string Cell(int i) { return "Board/ChatWindow/Window/Face/Cells/Emoji" + std::to_string(i); }
  engine::Image& BubbleImage() { return *bubble->Find("Face")->GetComponent<engine::Image>(); }
};

TEST_F(ChatTest, ThePickerHasTwentyCellsAndTheCost) {
  EXPECT_FALSE(Shown("Board/ChatWindow/Window"));
  EXPECT_EQ(chat->emojies.size(), 20u);
  EXPECT_EQ(Text("Board/ChatWindow/Window/Face/lblEmojiCost"), "5 coins");
  ASSERT_TRUE(Tap("Board/ChatWindow/BtnEmoji"));
  // Cells count from 0, so 19 is the last of the twenty. The same button opens the picker and,
  // tapped again, closes it.
  EXPECT_TRUE(Shown(Cell(19)));
  ASSERT_TRUE(Tap("Board/ChatWindow/BtnEmoji"));
  EXPECT_FALSE(Shown("Board/ChatWindow/Window"));
}

TEST_F(ChatTest, ThePickerClosesByItsOwnButtonWithoutSending) {
  ASSERT_TRUE(Tap("Board/ChatWindow/BtnEmoji"));
  ASSERT_TRUE(Shown("Board/ChatWindow/Window/BtnClose"));
  ASSERT_TRUE(Tap("Board/ChatWindow/Window/BtnClose"));
  EXPECT_FALSE(Shown("Board/ChatWindow/Window"));
  EXPECT_TRUE(rooms->raised.empty());
  // It opens again as before.
  ASSERT_TRUE(Tap("Board/ChatWindow/BtnEmoji"));
  EXPECT_TRUE(Shown("Board/ChatWindow/Window"));
}

TEST_F(ChatTest, WithoutTheCoinsAnEmojiIsNotSentAndTheNoCoinsPopupShows) {
  // Subtracts the whole balance and adds 4, which leaves the player one coin short of the cost of
  // 5 whatever he had before.
  game().myPlayerData->AddCoins(-game().myPlayerData->GetCoins() + 4);
  ASSERT_TRUE(Tap("Board/ChatWindow/BtnEmoji"));
  ASSERT_TRUE(Tap(Cell(3)));
  EXPECT_TRUE(rooms->raised.empty());
  EXPECT_EQ(game().myPlayerData->GetCoins(), 4);
  EXPECT_NE(device.FindPopup("PopupNoMoreCoins"), nullptr);
}

TEST_F(ChatTest, AnEmojiGoesToTheRoomAndPlaysOverTheOwnAvatarForThreeSeconds) {
  // The server's answer is the change of -5 and the new balance, 5000 - 5 = 4995. It is set before
  // the pick, because the claim goes out within the tap.
  backend->claimAnswer = platform::RewardResult{-5, 4995};
  ASSERT_TRUE(Tap("Board/ChatWindow/BtnEmoji"));
  ASSERT_TRUE(Tap(Cell(3)));
  ASSERT_EQ(rooms->raised.size(), 1u);
  EXPECT_EQ(rooms->raised[0].code, Code(EnumRoomEvent::SendChatEmojiMessage));
  // The payload begins with the index of the picked cell, so Cell(3) sends 3 and the later Cell(4)
  // sends 4.
  EXPECT_EQ(rooms->raised[0].payload, platform::RoomValue("3;PLAYER-ONE"));
  EXPECT_FALSE(Shown("Board/ChatWindow/Window"));
  EXPECT_TRUE(bubble->activeInHierarchy());
  ASSERT_EQ(backend->claims.size(), 1u);
  EXPECT_EQ(backend->claims[0].kind, platform::RewardKind::ChatEmoji);
  // The claim must carry an id of its own; its value is left open, only an empty one is refused.
  EXPECT_FALSE(backend->claims[0].request_id.empty());

  // The frames of emoji 3 follow each other 0.05 s apart.
  EXPECT_EQ(BubbleImage().picture->name, "emoji3_0");
  Advance(0.11);
  EXPECT_EQ(BubbleImage().picture->name, "emoji3_1");
  Advance(0.05);
  EXPECT_EQ(BubbleImage().picture->name, "emoji3_2");

  // While it animates, another pick sends nothing.
  ASSERT_TRUE(Tap("Board/ChatWindow/BtnEmoji"));
  ASSERT_TRUE(Tap(Cell(4)));
  EXPECT_EQ(rooms->raised.size(), 1u);

  // Together with the 0.11 and 0.05 above this makes 3.26 s since the pick, just past the three
  // seconds the bubble stays.
  Advance(3.1);
  EXPECT_FALSE(bubble->activeInHierarchy());
  // The picture is cleared too, so the last frame of this emoji cannot appear when the bubble is
  // shown again.
  EXPECT_EQ(BubbleImage().picture, nullptr);
  // The server took the cost.
  EXPECT_EQ(game().myPlayerData->GetCoins(), 4995) << "an emoji costs the 5 coins shown";

  // Once it has gone, the next one is sent (the ignored pick left the
  // picker open).
  ASSERT_TRUE(Shown("Board/ChatWindow/Window"));
  ASSERT_TRUE(Tap(Cell(4)));
  ASSERT_EQ(rooms->raised.size(), 2u);
  EXPECT_EQ(rooms->raised[1].payload, platform::RoomValue("4;PLAYER-ONE"));
}

TEST_F(ChatTest, ABubbleWhoseAnimatorWasMadeWhileShownStillTakesTheFirstEmoji) {
  // Boards make their bubbles shown and hide them afterwards; the animator's
  // first showing leaves its running flag set.
  engine::SceneObject& board = *device.Find("Board");
  engine::SceneObject& shown = style::AddBox(board, "BoardBubble", {}, {90, 90}, 0xFFFFFF, -1);
  engine::SceneObject& face = style::AddObject(shown, "Emoji", {}, {72, 72});
  face.AddComponent<EmojiAnimator>().image = &face.AddComponent<engine::Image>();
  // Hiding comes after the animator was added to a shown object, and this order is the case under
  // test. Hiding first would not set the flag.
  shown.SetActive(false);
  ChatWindowController& boardChat = BuildChatWindow(board, {0, 0}, shown);
  Frames(1);
  // The board already has a chat window from the fixture, so the send is called on this one
  // directly instead of tapping by path.
  boardChat.SendMessageEventEmoji(7);
  // One event shows that the flag left from the first showing was not taken for an emoji still
  // playing, which would have dropped the pick.
  ASSERT_EQ(rooms->raised.size(), 1u);
  EXPECT_TRUE(shown.activeInHierarchy());
}

}  // namespace
}  // namespace zelmora::testing
