#pragma once
// Quick chat: a handful of short phrases beside the emojis of a match,
// sent like an emoji (the same room event, SendChatEmojiMessage, with a
// number past the emoji catalogue, so the same path and the same rate
// limit) and shown in the sender's bubble on every device for as long as
// an emoji plays.
//
// Objects: the picker's phrase buttons "Phrase0" … under "Phrases"; in a
// bubble, the pill "Phrase" with its label "Text".

#include <optional>
#include <span>
#include <string>

#include "engine/scene_object.h"

namespace zelmora {

class ChatWindowController;

// The event number of phrase 0; phrase i is sent as kQuickChatFirst + i.
inline constexpr int kQuickChatFirst = 1000;

// "Good luck!", "Well played!", "Nice move!", "Hurry up!", "Oops!", "Thanks!".
std::span<const char* const> QuickChatPhrases();

// The phrase an emoji event's number names; nothing for any other number.
std::optional<std::string> QuickChatPhraseOf(int number);

// Shows `text` in `bubble` (a seat's emoji bubble: its emoji face hides)
// and hides the bubble again after EmojiAnimator::kShowSeconds.
void ShowPhraseInBubble(engine::SceneObject& bubble, const std::string& text);
// The bubble shows its emoji face again (an emoji came after a phrase).
void ShowEmojiFaceInBubble(engine::SceneObject& bubble);
// The phrase shown in `bubble` now; empty when none is.
std::string PhraseShownIn(const engine::SceneObject& bubble);

// Adds the phrase buttons to the picker's card `face`, `top` being the y
// of their first row; each sends its phrase through `chat`.
void AddQuickChatPhrases(ChatWindowController& chat, engine::SceneObject& face, float top);

}  // namespace zelmora
