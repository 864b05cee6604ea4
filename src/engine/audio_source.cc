/*
 * Tracks what one source is playing and tells the device's audio output, if there is one. Play
 * notes the unscaled start time and isPlaying works out the rest from it, so nothing needs
 * reporting back. Changes of volume, pitch and mute reach the output only between Play and Stop.
 */
#include "engine/audio_source.h"

#include <algorithm>

#include "engine/app_context.h"

namespace zelmora::engine {

namespace {
int NextSourceId() {
  static thread_local int next = 1;
  return next++;
}
}  // namespace

AudioSource::AudioSource() : id_(NextSourceId()) {}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.f, 1.f);
  Changed();
}

void AudioSource::SetPitch(float pitch) {
  pitch_ = pitch;
  Changed();
}

void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  Changed();
}

void AudioSource::Changed() {
  if (!playing_) return;
  if (auto* out = app().audioOutput()) out->Change(id_, mute_ ? 0.f : volume_, pitch_);
}

void AudioSource::Play() {
  if (!clip) return;
  playing_ = true;
  started_at_ = app().clock().unscaledTime();
  if (auto* out = app().audioOutput())
    out->Play({id_, *clip, mute_ ? 0.f : volume_, pitch_, loop, started_at_});
}

// Takes a fresh id, so a later Stop or Changed, which send id_, leaves the one-shot alone.
void AudioSource::PlayOneShot(const SoundClip& one_shot, float volume_scale) {
  if (!one_shot || mute_) return;
  if (auto* out = app().audioOutput())
    out->Play({NextSourceId(), *one_shot, volume_ * volume_scale, pitch_, false,
               app().clock().unscaledTime()});
}

void AudioSource::Stop() {
  if (!playing_) return;
  playing_ = false;
  if (auto* out = app().audioOutput()) out->Stop(id_);
}

bool AudioSource::isPlaying() const {
  if (!playing_ || !clip) return false;
  if (loop) return true;
  // A pitch of 2 ends a 3-second clip after 1.5 seconds; the floor keeps the divisor above zero.
  const double pitch = pitch_ > 0.01f ? pitch_ : 0.01;
  return app().clock().unscaledTime() - started_at_ < clip->length / pitch;
}

}  // namespace zelmora::engine
