#pragma once
// Stand-in clips for every clip field of the audio manager, named after the
// field ("clipDiceRoll") with a plausible length. The desktop client maps the
// names to its sound files; headless devices only record them.

#include <functional>

#include "engine/audio_source.h"

namespace zelmora {

class AudioManager;

// Sets every clip field of `audio` to its named stand-in.
void SetDefaultClips(AudioManager& audio);

// Replaces every clip field of `audio` that holds a clip by what `resolve`
// makes of it (a host's sound of the same name, with its real length).
void ResolveClips(AudioManager& audio,
                  const std::function<engine::SoundClip(const engine::SoundClip&)>& resolve);

}  // namespace zelmora
