#pragma once
// The emoji picker of a match: a button opens a window of 20 animated emoji
// cells; picking one sends it to the other players of the room (room event
// SendChatEmojiMessage) and plays it in the bubble over the player's own
// avatar for about 3 s. While that bubble still animates, picks are ignored.
// Sending an emoji costs nothing.

#include <functional>
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "match/online/emoji_animator.h"

namespace zelmora {

// A picker cell template: builds one cell under `parent` holding an
// EmojiAnimator and a Button, and returns its object.
using EmojiCellTemplate = std::function<engine::SceneObject&(engine::SceneObject& parent)>;

class ChatWindowController : public engine::Component {
 public:
  // Scene references.
  engine::Ref<engine::Label> lblEmojiCost;
  engine::Ref<engine::SceneObject> window;
  engine::Ref<engine::SceneObject> viewEmojiSelected;
  engine::Ref<EmojiAnimator> emojiSelected;
  engine::Ref<engine::SceneObject> scrollContainerEmoji;
  EmojiCellTemplate prfCellEmoji;
  int emojiCount = 20;
  // The cells made at start, cell i showing emoji i.
  std::vector<engine::Ref<engine::SceneObject>> emojies;

  // Hides the picker, makes the cells (five to a row) and writes the cost.
  void Start() override;
  // The emoji button: click sound, picker shown or hidden.
  void ToggleActive();
  // A picker cell: ignored while the own bubble animates; else click, the
  // picker closes, the event goes to the others ("<i>;<nickname>",
  // reliable, default options) and the own bubble plays emoji i.
  void SendMessageEventEmoji(int index);
};

// The default picker cell: a rounded tile with the emoji animating on it.
engine::SceneObject& BuildEmojiCell(engine::SceneObject& parent);

// Builds the emoji button "BtnEmoji" at `buttonPosition` and the picker
// window ("Window" with "lblEmojiCost" and the cells "Emoji0" … under
// "Cells") under a holder "ChatWindow" on `parent`. `ownBubble` is the
// bubble over the local player's avatar (its first child carries the
// EmojiAnimator), e.g. the board's bubble of layout seat 0.
ChatWindowController& BuildChatWindow(engine::SceneObject& parent, engine::Vec2 buttonPosition,
                                      engine::SceneObject& ownBubble);

// A hidden bubble whose first child "Face" carries an EmojiAnimator, for a
// board without bubbles of its own.
engine::SceneObject& BuildEmojiBubble(engine::SceneObject& parent, const std::string& name,
                                      engine::Vec2 position);

}  // namespace zelmora
