/*
 * Plays the looping music on one lasting source and effects on throwaway child sources. Start
 * stores missing preferences before it reads them into the two enabled flags, and then begins the
 * music. Timed cues are coroutines that send each sound through PlaySFX, so switching effects off
 * silences whatever is left of them. Starting or pausing the music first cancels the fades on the
 * shared source.
 */
#include "audio/audio_manager.h"

#include <string>

#include "audio/sound_fade.h"
#include "core/config/game_config.h"
#include "engine/app_context.h"
#include "engine/scene_object.h"

namespace zelmora {

using engine::AudioSource;
using engine::NextFrame;
using engine::Ref;
using engine::Routine;
using engine::WaitSeconds;

namespace {
constexpr float kMusicVolume = 0.4f;
constexpr float kMusicSwitchSeconds = 1.0f;
constexpr float kMusicPauseSeconds = 0.5f;
constexpr int kTimerTicks = 5;
constexpr double kTimerTickSeconds = 0.9;

std::string Key(std::string_view key) {
  return std::string(key);
}
}  // namespace

void AudioManager::Start() {
  if (sceneObject().destroying()) return;  // a duplicate on its way out
  auto& prefs = app().prefs();
  for (const auto key : {GameConfig::MusicKey, GameConfig::SoundsKey})
    if (!prefs.HasKey(Key(key))) prefs.SetInt(Key(key), 1);
  MusicSource();
  updateAudioSettings();
  // On a first start with music on, updateAudioSettings starts nothing, because music_enabled_
  // begins as true and there is no clip yet; this call does.
  playGameBG();
}

AudioSource& AudioManager::MusicSource() {
  if (!source_) source_ = sceneObject().GetComponent<AudioSource>();
  if (!source_) source_ = &sceneObject().AddComponent<AudioSource>();
  return *source_;
}

void AudioManager::PlaySFX(const Clip& clip, float volume) {
  if (!sfx_enabled_ || !clip) return;
  // Each effect gets its own source, on a child so it can be removed alone.
  auto& effect = sceneObject().CreateChild("SFX " + clip->name).AddComponent<AudioSource>();
  effect.clip = clip;
  effect.SetVolume(volume);
  effect.loop = false;
  effect.Play();
  StartRoutine(ReleaseWhenDone(Ref<AudioSource>(&effect)));
}

Routine AudioManager::ReleaseWhenDone(Ref<AudioSource> effect) {
  while (effect && effect->isPlaying()) co_await NextFrame();
  if (effect) effect->sceneObject().Destroy();
}

void AudioManager::OnCountdownTimerClickStart() {
  if (!sfx_enabled_) return;
  timer_tick_force_stop_ = false;
  StartRoutine(TickSequence());
}

void AudioManager::OnCountdownTimerClickStop() {
  if (sfx_enabled_) timer_tick_force_stop_ = true;
}

Routine AudioManager::TickSequence() {
  // The flag is tested before each tick, so a stop during the wait lets the current beep end.
  // Uninterrupted, the ticks fall at 0, 0.9, 1.8, 2.7 and 3.6 s.
  for (int tick = 0; tick < kTimerTicks && !timer_tick_force_stop_; ++tick) {
    PlaySFX(clipTimerBeeps, 1);
    co_await WaitSeconds(kTimerTickSeconds);
  }
}

void AudioManager::OnSpinWheelRotation() {
  if (sfx_enabled_) StartRoutine(WheelSequence());
}

Routine AudioManager::WheelSequence() {
  // Speeds up and slows down with the wheel.
  PlaySFX(clipSpinWheelRotSlow, 1);
  co_await WaitSeconds(1.0);
  PlaySFX(clipSpinWheelRotMid, 1);
  co_await WaitSeconds(0.8);
  PlaySFX(clipSpinWheelRotFast, 1);
  co_await WaitSeconds(0.5);
  PlaySFX(clipSpinWheelRotMid, 1);
  // The default mid clip lasts 0.8 s, so the next one starts 0.3 s before this one ends; separate
  // sources let them overlap.
  co_await WaitSeconds(0.5);
  PlaySFX(clipSpinWheelRotMid, 1);
  co_await WaitSeconds(0.8);
  PlaySFX(clipSpinWheelRotSlow, 1);
}

void AudioManager::playGameBG() {
  if (!music_enabled_) return;
  AudioSource& music = MusicSource();
  // An older fade still under way would otherwise fight this one.
  CancelFades(music);
  SwitchClip(music, clipGameBG, kMusicVolume, true, kMusicSwitchSeconds);
}

void AudioManager::pauseGameBG() {
  AudioSource& music = MusicSource();
  // A cross-fade still under way would otherwise bring the music back.
  CancelFades(music);
  FadeOut(music, kMusicPauseSeconds);
}

bool AudioManager::isGameBGPlaying() const {
  // Tests the volume because a paused source keeps playing silently. Fading from 0.4 to 0 over 0.5
  // s, it turns false after about 0.375 s.
  return source_ && source_->volume() > 0.1f;
}

void AudioManager::updateAudioSettings() {
  const auto& prefs = app().prefs();
  const bool was_music_enabled = music_enabled_;
  music_enabled_ = prefs.GetInt(Key(GameConfig::MusicKey)) == 1;
  sfx_enabled_ = prefs.GetInt(Key(GameConfig::SoundsKey)) == 1;
  AudioSource& music = MusicSource();
  if (!music_enabled_) {
    // A pending cross-fade is not cancelled here and calls Play when its fade-out ends; the mute
    // keeps that silent.
    music.SetMute(true);
    music.Stop();
    return;
  }
  music.SetMute(false);
  if (!music.clip) {
    // Music was off since the start, so nothing was ever switched in.
    if (!was_music_enabled) playGameBG();
    return;
  }
  if (!music.isPlaying()) music.Play();
}

}  // namespace zelmora
