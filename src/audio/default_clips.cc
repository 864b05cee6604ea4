#include "audio/default_clips.h"

#include "audio/audio_manager.h"

namespace zelmora {

void SetDefaultClips(AudioManager& audio) {
  using engine::MakeClip;
  // Lengths in seconds; the music loops, so its length only sets the cycle.
  audio.clipGameBG = MakeClip("clipGameBG", 96.0f);
  audio.clipButtonClick = MakeClip("clipButtonClick", 0.15f);
  audio.clipSceneTransition = MakeClip("clipSceneTransition", 0.6f);
  audio.clipDiceRoll = MakeClip("clipDiceRoll", 0.9f);
  audio.clipDiceTap = MakeClip("clipDiceTap", 0.2f);
  audio.clipEmoji01 = MakeClip("clipEmoji01", 1.2f);
  audio.clipTimeOver = MakeClip("clipTimeOver", 1.0f);
  audio.clipPieceHome = MakeClip("clipPieceHome", 1.0f);
  audio.clipPieceMove = MakeClip("clipPieceMove", 0.25f);
  audio.clipPieceSafeStar = MakeClip("clipPieceSafeStar", 0.6f);
  audio.clipPieceKill = MakeClip("clipPieceKill", 0.8f);
  audio.clipWinFinal = MakeClip("clipWinFinal", 2.5f);
  // Shorter than the 0.9 s between countdown ticks, so each beep ends 0.5 s before the next.
  audio.clipTimerBeeps = MakeClip("clipTimerBeeps", 0.4f);
  audio.clipPopupClose = MakeClip("clipPopupClose", 0.3f);
  audio.clipGameStart = MakeClip("clipGameStart", 1.5f);
  audio.clipGameOver = MakeClip("clipGameOver", 3.0f);
  audio.clipCoinCollect = MakeClip("clipCoinCollect", 1.2f);
  audio.clipCoinDeduct = MakeClip("clipCoinDeduct", 0.8f);
  audio.clipCoinBonus = MakeClip("clipCoinBonus", 1.5f);
  audio.clipSpinWheelWin = MakeClip("clipSpinWheelWin", 2.0f);
  // The slow, mid and fast lengths equal the waits after the first three sounds of the wheel
  // sequence (1.0, 0.8 and 0.5 s), so those follow one another without a gap.
  audio.clipSpinWheelRotSlow = MakeClip("clipSpinWheelRotSlow", 1.0f);
  audio.clipSpinWheelRotMid = MakeClip("clipSpinWheelRotMid", 0.8f);
  audio.clipSpinWheelRotFast = MakeClip("clipSpinWheelRotFast", 0.5f);
}

void ResolveClips(AudioManager& audio,
                  const std::function<engine::SoundClip(const engine::SoundClip&)>& resolve) {
  engine::SoundClip* clips[] = {
      &audio.clipGameBG,          &audio.clipButtonClick,      &audio.clipSceneTransition,
      &audio.clipDiceRoll,        &audio.clipDiceTap,          &audio.clipEmoji01,
      &audio.clipTimeOver,        &audio.clipPieceHome,        &audio.clipPieceMove,
      &audio.clipPieceSafeStar,   &audio.clipPieceKill,        &audio.clipWinFinal,
      &audio.clipTimerBeeps,      &audio.clipPopupClose,       &audio.clipGameStart,
      &audio.clipGameOver,        &audio.clipCoinCollect,      &audio.clipCoinDeduct,
      &audio.clipCoinBonus,       &audio.clipSpinWheelWin,     &audio.clipSpinWheelRotSlow,
      &audio.clipSpinWheelRotMid, &audio.clipSpinWheelRotFast,
  };
  // Whatever resolve returns is stored, so an empty result clears the field and PlaySFX then
  // ignores that clip.
  for (engine::SoundClip* clip : clips)
    if (*clip) *clip = resolve(*clip);
}

}  // namespace zelmora
