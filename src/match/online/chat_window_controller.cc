/*
 * Fills the emoji picker, handles a pick and builds the picker's scene objects. BuildChatWindow
 * sets the references Start needs to make its cells, and each cell's button leads to
 * SendMessageEventEmoji. A pick passes the busy check, then the coin check, then goes to the room
 * and into the player's own bubble, as a phrase or as an animated face. The animator reads the
 * chosen index when the bubble is shown, so the index has to be set before that.
 */
#include "match/online/chat_window_controller.h"

#include <string>

#include "audio/audio_manager.h"
#include "core/config/game_config.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/log.h"
#include "match/online/quick_chat.h"
#include "platform/room_service.h"
#include "rules/match_events.h"
#include "screens/screen_style.h"
#include "screens/server_reward.h"
#include "screens/ui_manager.h"
#include "screens/view_helpers.h"

namespace zelmora {

namespace {

constexpr int kColumns = 5;
constexpr float kCellStep = 112;

}  // namespace

void ChatWindowController::Start() {
  screens::SetShown(window, false);
  if (scrollContainerEmoji && prfCellEmoji) {
    engine::SceneObject& container = *scrollContainerEmoji;
    for (int i = 0; i < emojiCount; ++i) {
      engine::SceneObject& cell = prfCellEmoji(container);
      cell.SetName("Emoji" + std::to_string(i));
      cell.anchor = {0.5f, 0};
      // Columns are centred on x 0 and rows step by 112. Emoji 7 is in column 2 of row 1: x = 112
      // * (2 - 2) = 0, y = 56 + 112 = 168.
      cell.position = {kCellStep * (i % kColumns - (kColumns - 1) / 2.f),
                       kCellStep / 2 + kCellStep * (i / kColumns)};
      if (auto* animator = cell.GetComponentInChildren<EmojiAnimator>()) {
        animator->emojiIndex = i;
        // Unequal indexes make the animator's OnEnable load the frames of emoji i; with equal ones
        // it would keep the frames it has.
        animator->previousEmojiIndex = -1;
      }
      if (auto* button = cell.GetComponentInChildren<engine::Button>())
        screens::Bind(*button, *this, [i](ChatWindowController& c) { c.SendMessageEventEmoji(i); });
      emojies.emplace_back(&cell);
    }
    // Rows are rounded up: 20 emojis give 24 / 5 = 4 rows and a height of 448, 21 would give 5
    // rows and 560.
    if (auto* scroll = container.GetComponent<engine::ScrollRect>())
      scroll->contentHeight = kCellStep * ((emojiCount + kColumns - 1) / kColumns);
  }
  screens::SetText(lblEmojiCost, std::to_string(GameConfig::costPerEmoji) + " coins");
}

void ChatWindowController::ToggleActive() {
  AudioManager::Instance().OnButtonClick();
  if (window) window->SetActive(!window->activeSelf());
}

void ChatWindowController::SendMessageEventEmoji(int index) {
  // A hidden bubble is not animating, whatever its flag still says (an
  // animator made on a shown bubble keeps the flag of its first showing).
  if (emojiSelected && emojiSelected->isRunning && emojiSelected->isActiveAndEnabled()) return;
  // The bubble also holds phrases; one still shown there blocks a pick just as a running emoji
  // does.
  if (viewEmojiSelected && !PhraseShownIn(*viewEmojiSelected).empty()) return;
  AudioManager::Instance().OnButtonClick();
  // This flips the picker rather than closing it, so a pick is expected while it is open. It comes
  // before the coin check, so a pick that cannot be paid closes the picker too.
  ToggleActive();
  // An emoji costs what the window says; the server takes it (once per
  // request) and its balance lands when it answers.
  if (MyPlayerData* record = GameManager::Instance().myPlayerData.get()) {
    constexpr int cost = GameConfig::costPerEmoji;
    // A balance equal to the cost is enough. With less, nothing is claimed, sent or shown in the
    // bubble.
    if (record->GetCoins() < cost) {
      UIManager::Instance().ShowPopupNoMoreCoins();
      return;
    }
    platform::ClaimRewardRequest spend;
    spend.kind = platform::RewardKind::ChatEmoji;
    spend.request_id = NewRewardRequestId();
    ClaimServerReward(spend,
                      [](const platform::RewardResult& result) { LandServerBalance(result); });
  }
  const uint8_t code = Code(EnumRoomEvent::SendChatEmojiMessage);
  if (auto* rooms = app().Get<platform::RoomService>()) {
    rooms->RaiseEvent(code, EncodeEmoji({index, rooms->Nickname()}), OptionsFor(code));
  } else {
    engine::LogWarning("No room service; the emoji is shown here only");
  }
  // Some indexes stand for phrases instead of emojis. The room event is the same for both; only
  // the bubble's content differs.
  if (const auto phrase = QuickChatPhraseOf(index)) {
    if (viewEmojiSelected) ShowPhraseInBubble(*viewEmojiSelected, *phrase);
    return;
  }
  if (viewEmojiSelected) ShowEmojiFaceInBubble(*viewEmojiSelected);
  // Sets the index before the bubble is shown, because OnEnable picks the frames by it. The hide
  // timer starts last, once the bubble is visible.
  if (emojiSelected) emojiSelected->PlayEmojiAtIndex(index);
  screens::SetShown(viewEmojiSelected, true);
  if (emojiSelected) emojiSelected->StartRoutine(emojiSelected->HideEmoji());
}

namespace {

// The face has to be a direct child of the bubble: HideEmoji switches off the parent of the
// animator's own object.
EmojiAnimator& AddAnimatedFace(engine::SceneObject& parent, float side) {
  engine::SceneObject& face = style::AddObject(parent, "Face", {}, {side, side});
  auto& image = face.AddComponent<engine::Image>();
  image.preserveAspect = true;
  auto& animator = face.AddComponent<EmojiAnimator>();
  animator.image = &image;
  return animator;
}

}  // namespace

// Start looks for the button and the animator inside the cell, so another template needs both for
// its cells to work.
engine::SceneObject& BuildEmojiCell(engine::SceneObject& parent) {
  engine::SceneObject& tile = style::AddBox(parent, "EmojiCell", {}, {100, 100}, 0xEADFC8, 22);
  tile.AddComponent<engine::Button>();
  AddAnimatedFace(tile, 80);
  return tile;
}

engine::SceneObject& BuildEmojiBubble(engine::SceneObject& parent, const std::string& name,
                                      engine::Vec2 position) {
  engine::SceneObject& bubble =
      style::AddBox(parent, name, position, {120, 120}, style::kWhite, -1);
  // Hidden before the animator comes, so it first runs when an emoji shows.
  bubble.SetActive(false);
  AddAnimatedFace(bubble, 92);
  return bubble;
}

ChatWindowController& BuildChatWindow(engine::SceneObject& parent, engine::Vec2 buttonPosition,
                                      engine::SceneObject& ownBubble) {
  engine::SceneObject& holder = style::AddObject(parent, "ChatWindow", {}, parent.size);
  auto& chat = holder.AddComponent<ChatWindowController>();

  engine::Button& button =
      style::AddRoundButton(holder, "BtnEmoji", buttonPosition, 86, "\u263A", style::kOrange);
  screens::Bind(button, chat, [](ChatWindowController& c) { c.ToggleActive(); });
  chat.viewEmojiSelected = &ownBubble;
  chat.emojiSelected = ownBubble.GetComponentInChildren<EmojiAnimator>();

  // Clear of the local seat's avatar below it.
  engine::SceneObject& edge =
      style::AddBox(holder, "Window", {0, 40}, {620, 676}, style::kCardEdge, 32);
  edge.blocksInput = true;
  engine::SceneObject& face = style::AddBox(edge, "Face", {}, {604, 660}, style::kCard, 28);
  style::AddText(face, "Title", {-80, -290}, {380, 50}, "Send an emoji", style::kHeadingSize - 4,
                 style::kInk, true, engine::TextAlign::Left);
  style::AddCoinIcon(face, {134, -290}, 36);
  chat.lblEmojiCost =
      &style::AddText(face, "lblEmojiCost", {226, -290}, {128, 40}, "", style::kSmallSize,
                      style::kInk, true, engine::TextAlign::Left);
  // On the window's corner, above the title row.
  engine::Button& close =
      style::AddRoundButton(edge, "BtnClose", {300, -330}, 56, "\u2715", style::kCoral);
  screens::Bind(close, chat, [](ChatWindowController& c) { c.ToggleActive(); });
  // Five cells take 4 * 112 + 100 = 548 of the 570 width, and the four rows of 20 emojis, 448
  // high, fit into the 460.
  engine::SceneObject& cells = style::AddObject(face, "Cells", {0, -30}, {570, 460});
  cells.AddComponent<engine::ScrollRect>();
  chat.scrollContainerEmoji = &cells;
  chat.window = &edge;
  chat.prfCellEmoji = BuildEmojiCell;
  // The phrases under the emojis.
  AddQuickChatPhrases(chat, face, 254);
  return chat;
}

}  // namespace zelmora
