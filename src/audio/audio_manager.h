#pragma once
// The one player of music and sound effects. Other code never plays a clip
// itself: it calls a named cue or PlaySFX with one of the clips below. Two
// stored preferences switch music and effects; the music is one looping
// source cross-faded with tweens, and each effect plays on a short-lived
// source of its own so effects overlap freely.

#include "core/persistent_singleton.h"
#include "engine/audio_source.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace zelmora {

class AudioManager : public PersistentSingleton<AudioManager> {
 public:
  using Clip = engine::SoundClip;

  // Scene data (see SetDefaultClips).
  Clip clipGameBG;  // looped background music
  Clip clipButtonClick;
  Clip clipSceneTransition;
  Clip clipDiceRoll;
  Clip clipDiceTap;
  Clip clipEmoji01;
  Clip clipTimeOver;
  Clip clipPieceHome;
  Clip clipPieceMove;
  Clip clipPieceSafeStar;
  Clip clipPieceKill;
  Clip clipWinFinal;
  Clip clipTimerBeeps;  // one countdown tick
  Clip clipPopupClose;
  Clip clipGameStart;
  Clip clipGameOver;
  Clip clipCoinCollect;
  Clip clipCoinDeduct;
  Clip clipCoinBonus;
  Clip clipSpinWheelWin;
  Clip clipSpinWheelRotSlow;
  Clip clipSpinWheelRotMid;
  Clip clipSpinWheelRotFast;

  // First start: stores "on" for both sound preferences when absent, adds
  // the music source if the object has none, applies the settings and starts
  // the music.
  void Start() override;

  // Plays `clip` once at `volume` on a new source that is removed when the
  // clip ends. Nothing happens with effects off or without a clip.
  void PlaySFX(const Clip& clip, float volume);

  // Cues: each plays its clip once at volume 1, and does nothing with
  // effects off.
  void OnButtonClick() { PlaySFX(clipButtonClick, 1); }
  void OnCoinAdded() { PlaySFX(clipCoinCollect, 1); }
  void OnCoinDeduct() { PlaySFX(clipCoinDeduct, 1); }
  void OnCoinBonusReward() { PlaySFX(clipCoinBonus, 1); }
  void OnCountdownTimerClick() { PlaySFX(clipTimerBeeps, 1); }
  void OnDiceTap() { PlaySFX(clipDiceTap, 1); }
  void OnDiceRoll() { PlaySFX(clipDiceRoll, 1); }
  void OnGameStart() { PlaySFX(clipGameStart, 1); }
  void OnGameOver() { PlaySFX(clipGameOver, 1); }
  void OnPieceKill() { PlaySFX(clipPieceKill, 1); }
  void OnPieceHome() { PlaySFX(clipPieceHome, 1); }
  void OnPieceMove() { PlaySFX(clipPieceMove, 1); }
  void OnSpinWheelWin() { PlaySFX(clipSpinWheelWin, 1); }
  void OnPopupClosed() { PlaySFX(clipPopupClose, 1); }

  // The turn clock's warning: up to 5 ticks 0.9 s apart, cut short by
  // OnCountdownTimerClickStop. A second start while one runs adds a second,
  // overlapping sequence. Effects off: nothing.
  void OnCountdownTimerClickStart();
  // Skips the remaining ticks of every running tick sequence (effects on only).
  void OnCountdownTimerClickStop();

  // The wheel's spin: slow, mid, fast, mid, mid, slow, started 1.0, 0.8, 0.5,
  // 0.5 and 0.8 s apart. Effects off: nothing.
  void OnSpinWheelRotation();

  // With music on, cross-fades the music source to clipGameBG: the old sound
  // fades out over 0.5 s, the music starts silently at 0.5 s and rises to
  // volume 0.4 from 1.0 s to 1.5 s, looping. Replaces any music fade still
  // under way.
  void playGameBG();
  // Fades the music out over 0.5 s; the source keeps playing at volume 0.
  // Replaces any music fade still under way.
  void pauseGameBG();
  // Whether the music source's volume is above 0.1 (a fresh source has 1).
  bool isGameBGPlaying() const;

  // Re-reads both preferences (1 = on). Music off mutes and stops the music
  // source; music on unmutes it and plays it again if it stopped. Turning
  // music on when the source never had a clip (music was off since the
  // start) starts the game music, since there is nothing else to resume.
  void updateAudioSettings();

  bool isMusicEnabled() const { return music_enabled_; }
  bool isSFXEnabled() const { return sfx_enabled_; }
  bool isTimerTickForceStop() const { return timer_tick_force_stop_; }
  // The music source; null before the first start.
  engine::AudioSource* source() const { return source_.get(); }

 private:
  engine::AudioSource& MusicSource();
  engine::Routine TickSequence();
  engine::Routine WheelSequence();
  engine::Routine ReleaseWhenDone(engine::Ref<engine::AudioSource> effect);

  bool music_enabled_ = true;
  bool sfx_enabled_ = true;
  bool timer_tick_force_stop_ = false;
  engine::Ref<engine::AudioSource> source_;
};

}  // namespace zelmora
