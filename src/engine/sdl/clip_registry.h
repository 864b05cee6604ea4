#pragma once
// Sound clips by name, as the game's sources name them: each name stands for
// a sound file or for samples made in code. The game (or the client's set-up)
// fills the registry; the desktop audio output plays from it. No SDL here, so
// set-up code can fill it without the audio device.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio_source.h"

namespace zelmora::engine::sdl {

// Mono samples in -1..1.
struct ClipSamples {
  int rate = 44100;
  std::vector<float> mono;
  float Seconds() const { return rate > 0 ? static_cast<float>(mono.size()) / rate : 0; }
};

class ClipRegistry {
 public:
  struct Entry {
    std::filesystem::path path;                  // a sound file, or empty
    std::shared_ptr<const ClipSamples> samples;  // or samples
    std::function<ClipSamples()> make;           // or samples made when first asked for
    float length = 0;                            // seconds
  };

  // Registers (or replaces) `name` as a file. The length is `length_hint`
  // until the audio output has decoded the file.
  void AddFile(const std::string& name, const std::filesystem::path& path, float length_hint = 1);
  void AddSamples(const std::string& name, ClipSamples samples);
  // Registers `name` as samples of `length` seconds that `make` makes, once,
  // when they are first asked for (a client without sound never makes them).
  void AddMade(const std::string& name, float length, std::function<ClipSamples()> make);
  // The samples of `name` (made now if they are made on demand), or null for
  // a file or an unknown name.
  const ClipSamples* Samples(const std::string& name);

  bool Has(const std::string& name) const { return entries_.count(name) > 0; }
  const Entry* Find(const std::string& name) const;
  // A clip for sources to play: the name with its length (0 when unknown).
  SoundClip Clip(const std::string& name) const;
  // `clip` with the length of the sound registered under its name, so a
  // source's idea of when it has finished matches what is heard; clips the
  // registry does not know come back unchanged.
  SoundClip Resolve(const SoundClip& clip) const;
  float Length(const std::string& name) const;
  void SetLength(const std::string& name, float seconds);
  std::vector<std::string> Names() const;

 private:
  std::map<std::string, Entry> entries_;
};

// Where the freedesktop sound theme puts its sounds.
inline const char* kFreedesktopSounds = "/usr/share/sounds/freedesktop/stereo";

// Registers the game's built-in sounds under the audio manager's clip names
// ("clipDiceRoll", "clipPieceMove", "clipPieceKill", "clipTimerBeeps",
// "clipButtonClick", ... and "clipGameBG", a music loop): short clips made in
// code when first played, and theme files from `sound_dir` where one fits (a
// synthesized chime when the file is missing).
void AddDefaultClips(ClipRegistry& registry,
                     const std::filesystem::path& sound_dir = kFreedesktopSounds);

}  // namespace zelmora::engine::sdl
