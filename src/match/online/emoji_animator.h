#pragma once
// An emoji playing in a bubble over a seat's avatar: the frames of one emoji
// of the catalogue (EmojiDB) shown every 0.05 s while the bubble (the
// animator's parent) is visible, and hidden again 3 s after it was asked to.

#include <vector>

#include "engine/component.h"
#include "engine/picture.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/ui.h"

namespace zelmora {

class EmojiAnimator : public engine::Component {
 public:
  static constexpr double kFrameSeconds = 0.05;
  static constexpr double kShowSeconds = 3;

  // Board data.
  engine::Ref<engine::Image> image;
  bool loop = true;
  bool playOnAwake = true;

  // State.
  std::vector<engine::Picture> sprites;  // frames of the current emoji
  int index = 0;                         // next frame
  int emojiIndex = -1;
  int previousEmojiIndex = -1;
  bool isRunning = false;

  // Plays the emoji sound and chooses emoji `i`; the frames start when the
  // bubble shows.
  void PlayEmojiAtIndex(int i);
  // Waits 3 s, stops the frames and hides the bubble on the next frame. The
  // caller starts it on this component.
  engine::Routine HideEmoji();

  // The bubble shows: loads the chosen emoji's frames when it changed, shows
  // the first one and starts the frame loop.
  void OnEnable() override;
  // The bubble is hidden: the picture is cleared and made transparent.
  void OnDisable() override;

 private:
  engine::Routine FrameLoop();
  void ShowFrame(int frame);
};

}  // namespace zelmora
