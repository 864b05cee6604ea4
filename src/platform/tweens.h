#pragma once
// Value types of the tweening facility: easing curves and loop kinds. The
// engine's tweens (engine/tweens.h) implement moves, scales, sizes, fades,
// rotations and value tweens with these.

namespace zelmora::platform {

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  OutCubic,
  InOutCubic,
  OutBack,
  InOutBack,
  // Flashes: the value goes to the end and back within the duration.
  Flash,
  InOutFlash,
};

enum class LoopType {
  Restart,  // each loop starts again from the start value
  Yoyo,     // loops go back and forth
};

}  // namespace zelmora::platform
