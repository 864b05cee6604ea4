/*
 * Turns quick-chat phrases into room event numbers and back, and shows them in a seat's emoji
 * bubble. A press on a picker button sends kQuickChatFirst plus the phrase's index through the
 * chat controller, and QuickChatPhraseOf maps such a number back to its text. ShowPhraseInBubble
 * puts text in a pill that is built inside the bubble on first use. Pill and emoji face take turns
 * in the bubble, and a timer on the pill brings the face back and hides the bubble.
 */
#include "match/online/quick_chat.h"

#include <array>

#include "engine/component.h"
#include "match/online/chat_window_controller.h"
#include "match/online/emoji_animator.h"
#include "screens/screen_style.h"
#include "screens/view_helpers.h"

namespace zelmora {

namespace {

// The index in this table is what travels in the event, so reordering entries changes what a
// number means to a device with another order.
constexpr std::array<const char*, 6> kPhrases = {"Good luck!", "Well played!", "Nice move!",
                                                 "Hurry up!",  "Oops!",        "Thanks!"};
constexpr int kColumns = 3;
constexpr engine::Vec2 kButtonSize{180, 56};
constexpr float kRowStep = 68;

// Hides its bubble once the phrase has been shown long enough.
class PhraseTimer : public engine::Component {};

engine::SceneObject& PhraseOf(engine::SceneObject& bubble) {
  if (engine::SceneObject* phrase = bubble.Find("Phrase")) return *phrase;
  engine::SceneObject& pill = style::AddBox(bubble, "Phrase", {}, {220, 60}, style::kWhite, 30);
  style::AddText(pill, "Text", {}, {204, 50}, "", style::kSmallSize, style::kInk, true);
  pill.AddComponent<PhraseTimer>();
  pill.SetActive(false);
  return pill;
}

// The bubble's emoji face: its first child, which carries the animator.
engine::SceneObject* FaceOf(engine::SceneObject& bubble) {
  // A bubble without a face may have the pill as its first child; the name check keeps the pill
  // from being taken for the face.
  return bubble.childCount() > 0 && bubble.child(0).name() != "Phrase" ? &bubble.child(0) : nullptr;
}

}  // namespace

std::span<const char* const> QuickChatPhrases() {
  return kPhrases;
}

std::optional<std::string> QuickChatPhraseOf(int number) {
  const int index = number - kQuickChatFirst;
  // With six phrases, 1002 gives index 2, "Nice move!", while 1006 and ordinary emoji numbers
  // below 1000 give nothing.
  if (index < 0 || index >= static_cast<int>(kPhrases.size())) return std::nullopt;
  return std::string(kPhrases[static_cast<size_t>(index)]);
}

void ShowPhraseInBubble(engine::SceneObject& bubble, const std::string& text) {
  engine::SceneObject& phrase = PhraseOf(bubble);
  // Wider than the round bubble: it reaches towards the board's middle so
  // that a bubble near the screen's edge keeps its text on screen.
  const float reach = (phrase.size.x - bubble.size.x) / 2;
  // In a bubble 100 wide the reach is (220 - 100) / 2 = 60, which lines up the pill's outer edge
  // with the bubble's.
  phrase.position = {bubble.position.x < 0 ? reach : -reach, 0};
  if (auto* label = phrase.Find("Text")->GetComponent<engine::Label>()) label->text = text;
  if (engine::SceneObject* face = FaceOf(bubble)) face->SetActive(false);
  // The pill carries the bubble's look; the round bubble behind it stays.
  phrase.SetActive(true);
  bubble.SetActive(true);
  auto* timer = phrase.GetComponent<PhraseTimer>();
  engine::Ref<engine::SceneObject> shown(&bubble);
  // Without this, the hide left from an earlier phrase would cut the new one short.
  timer->CancelInvoke("Hide");
  timer->Invoke("Hide", EmojiAnimator::kShowSeconds, [shown] {
    if (!shown) return;
    ShowEmojiFaceInBubble(*shown);
    shown->SetActive(false);
  });
}

void ShowEmojiFaceInBubble(engine::SceneObject& bubble) {
  if (engine::SceneObject* phrase = bubble.Find("Phrase")) {
    // A hide still pending from the phrase would otherwise close the bubble while the emoji plays.
    phrase->GetComponent<PhraseTimer>()->CancelInvoke("Hide");
    phrase->SetActive(false);
  }
  if (engine::SceneObject* face = FaceOf(bubble)) face->SetActive(true);
}

std::string PhraseShownIn(const engine::SceneObject& bubble) {
  const engine::SceneObject* phrase = bubble.Find("Phrase");
  // The label keeps its last text after hiding, so visibility decides, including that of the
  // bubble itself.
  if (!phrase || !phrase->activeInHierarchy()) return "";
  const auto* label = phrase->Find("Text")->GetComponent<engine::Label>();
  return label ? label->text : "";
}

void AddQuickChatPhrases(ChatWindowController& chat, engine::SceneObject& face, float top) {
  engine::SceneObject& row = style::AddObject(face, "Phrases", {0, top}, {570, 2 * kRowStep});
  for (size_t i = 0; i < kPhrases.size(); ++i) {
    const int column = static_cast<int>(i) % kColumns;
    const int line = static_cast<int>(i) / kColumns;
    engine::Button& button =
        style::AddPillButton(row, "Phrase" + std::to_string(i),
                             {(kButtonSize.x + 10) * (column - 1), kRowStep * (line - 0.5f)},
                             kButtonSize, kPhrases[i], style::kSky, style::kSmallSize);
    const int number = kQuickChatFirst + static_cast<int>(i);
    screens::Bind(button, chat,
                  [number](ChatWindowController& c) { c.SendMessageEventEmoji(number); });
  }
}

}  // namespace zelmora
