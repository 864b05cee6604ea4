/*
 * Plays one emoji's frames in a bubble from the moment it is shown until HideEmoji's wait is over.
 * PlayEmojiAtIndex makes the sound and the choice; OnEnable loads the frames and starts the loop,
 * so the choice has to come before the bubble is shown. HideEmoji ends the loop through isRunning,
 * and OnDisable then clears the picture.
 */
#include "match/online/emoji_animator.h"

#include "audio/audio_manager.h"
#include "engine/scene_object.h"
#include "progress/emoji_db.h"

namespace zelmora {

void EmojiAnimator::PlayEmojiAtIndex(int i) {
  auto& audio = AudioManager::Instance();
  audio.PlaySFX(audio.clipEmoji01, 1);
  previousEmojiIndex = emojiIndex;
  emojiIndex = i;
}

void EmojiAnimator::OnEnable() {
  // Choosing emoji 3 twice leaves both indexes at 3 and keeps the loaded frames.
  if (emojiIndex != previousEmojiIndex) {
    const Emoji* emoji = EmojiDB::Instance().GetEmojiAtIndex(emojiIndex);
    sprites = emoji ? emoji->sprites : std::vector<engine::Picture>{};
  }
  index = 0;
  ShowFrame(0);
  if (image) image->sceneObject().color = engine::Color{1, 1, 1, 1};
  if (playOnAwake) {
    isRunning = true;
    StartRoutine(FrameLoop());
  }
}

void EmojiAnimator::OnDisable() {
  if (!image) return;
  image->picture = nullptr;
  image->sceneObject().color.a = 0;
}

void EmojiAnimator::ShowFrame(int frame) {
  if (image && frame >= 0 && frame < static_cast<int>(sprites.size()))
    image->picture = sprites[frame];
}

engine::Routine EmojiAnimator::FrameLoop() {
  while (isRunning && !sprites.empty()) {
    co_await engine::WaitSeconds(kFrameSeconds);
    // HideEmoji may have cleared the flag during the wait.
    if (!isRunning) break;
    ShowFrame(index);
    ++index;
    if (index >= static_cast<int>(sprites.size())) {
      if (!loop) break;
      index = 0;
    }
  }
}

engine::Routine EmojiAnimator::HideEmoji() {
  co_await engine::WaitSeconds(kShowSeconds);
  isRunning = false;
  co_await engine::NextFrame{};
  if (engine::SceneObject* bubble = sceneObject().parent()) bubble->SetActive(false);
}

}  // namespace zelmora
