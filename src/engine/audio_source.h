#pragma once
// A sound source on a scene object: clip, volume, pitch, loop and mute. It
// tells the device's audio output what to play; whether it is still playing
// follows from the clip's length, so headless devices know it too.

#include <memory>

#include "engine/component.h"
#include "platform/engine.h"

namespace zelmora::engine {

using platform::SoundClipInfo;
using SoundClip = std::shared_ptr<const SoundClipInfo>;

inline SoundClip MakeClip(std::string name, float length) {
  return std::make_shared<const SoundClipInfo>(SoundClipInfo{std::move(name), length});
}

class AudioSource : public Component {
 public:
  AudioSource();
  SoundClip clip;
  bool loop = false;

  float volume() const { return volume_; }
  void SetVolume(float volume);
  float pitch() const { return pitch_; }
  void SetPitch(float pitch);
  bool mute() const { return mute_; }
  void SetMute(bool mute);

  void Play();
  // Plays `clip` once beside whatever this source plays.
  void PlayOneShot(const SoundClip& clip, float volume_scale = 1);
  void Stop();
  bool isPlaying() const;
  int id() const { return id_; }

  void OnDestroy() override { Stop(); }

 private:
  void Changed();
  int id_;
  float volume_ = 1, pitch_ = 1;
  bool mute_ = false;
  bool playing_ = false;
  double started_at_ = 0;
};

}  // namespace zelmora::engine
