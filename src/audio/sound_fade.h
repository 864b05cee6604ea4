#pragma once
// Volume and pitch fades of a sound source, done with the device's tweens.
// Every fade is owned by the source's object, so it ends with the source, and
// CancelFades stops the ones still pending (a newer music change wins over an
// older one that has not finished).

#include "engine/audio_source.h"
#include "engine/tweens.h"

namespace zelmora {

// Moves the source's volume and pitch to `volume` and `pitch` over `time`
// seconds, linearly, starting from the values the source has when the tween
// begins (after any delay set on the returned tween).
engine::Tween& SoundTo(engine::AudioSource& source, float volume, float pitch, float time);

// Fades the source to volume 0 and pitch 1 over `time`. The source keeps
// playing, silently.
engine::Tween& FadeOut(engine::AudioSource& source, float time);

// Sets `clip` on the source and plays it at once; after a delay of `time` its
// volume and pitch move to `volume` and `pitch` over `time`. A source faded
// to 0 therefore plays silently during the delay.
void FadeIn(engine::AudioSource& source, const engine::SoundClip& clip, float volume, float time,
            float pitch = 1);

// Cross-fade to `clip`: fades out over time/2; when that ends, the clip
// starts (silent) with looping `loop` and its volume rises to `volume` after
// a further time/2, over time/2. Does nothing without a clip.
void SwitchClip(engine::AudioSource& source, const engine::SoundClip& clip, float volume, bool loop,
                float time);

// Stops every fade still running or pending on the source's object (a fade
// never started for another object), leaving volume and pitch where they are.
void CancelFades(engine::AudioSource& source);

}  // namespace zelmora
