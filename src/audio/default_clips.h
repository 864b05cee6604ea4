#pragma once
// Stand-in clips for every clip field of the audio manager, named after the
// field ("clipDiceRoll") with a plausible length. The desktop client maps the
// names to its sound files; headless devices only record them.

namespace zelmora {

class AudioManager;

// Sets every clip field of `audio` to its named stand-in.
void SetDefaultClips(AudioManager& audio);

}  // namespace zelmora
