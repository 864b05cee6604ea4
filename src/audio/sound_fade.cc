#include "audio/sound_fade.h"

#include <memory>

#include "engine/app_context.h"
#include "engine/ref.h"
#include "engine/scene_object.h"

namespace zelmora {

using engine::AudioSource;
using engine::Ref;

engine::Tween& SoundTo(AudioSource& source, float volume, float pitch, float time) {
  struct Start {
    float volume = 0, pitch = 1;
  };
  auto start = std::make_shared<Start>();
  Ref<AudioSource> target(&source);
  // One tween for both values: the start values are read when it begins, so
  // a delayed fade starts from wherever the source is by then.
  auto read = [start, target] {
    if (target) *start = {target->volume(), target->pitch()};
    return 0.f;
  };
  auto write = [start, target, volume, pitch](float t) {
    if (!target) return;
    target->SetVolume(start->volume + (volume - start->volume) * t);
    target->SetPitch(start->pitch + (pitch - start->pitch) * t);
  };
  return source.app()
      .tweens()
      .Float(&source.sceneObject(), read, write, 1.f, time)
      .SetEase(engine::Ease::Linear);
}

engine::Tween& FadeOut(AudioSource& source, float time) {
  return SoundTo(source, 0, 1, time);
}

void FadeIn(AudioSource& source, const engine::SoundClip& clip, float volume, float time,
            float pitch) {
  source.clip = clip;
  SoundTo(source, volume, pitch, time).SetDelay(time);
  source.Play();
}

void SwitchClip(AudioSource& source, const engine::SoundClip& clip, float volume, bool loop,
                float time) {
  if (!clip) return;
  const float half = time / 2;
  Ref<AudioSource> target(&source);
  // The fade-in follows the end of the fade-out, so a cancelled fade-out
  // never lets the new clip start.
  FadeOut(source, half).OnComplete([target, clip, volume, loop, half] {
    if (!target) return;
    // Looping is set before the clip starts: the output learns it at play.
    target->loop = loop;
    FadeIn(*target, clip, volume, half);
  });
}

void CancelFades(AudioSource& source) {
  source.app().tweens().KillTarget(&source.sceneObject());
}

}  // namespace zelmora
