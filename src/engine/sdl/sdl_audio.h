#pragma once
// The device's sound output over SDL2_mixer. Each effect plays on a channel
// of its own, so effects overlap; looping sources (the music) play on
// reserved channels and follow volume changes, which is how the audio
// manager's fades reach the speakers. Clips come from the clip registry by
// name. Without an audio device everything is accepted and nothing is heard;
// one warning says so.
//
// SDL_mixer cannot change pitch: sounds play at their own pitch.

#include <SDL_mixer.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/sdl/clip_registry.h"
#include "platform/engine.h"

namespace zelmora::engine {
class Logger;
}

namespace zelmora::engine::sdl {

class SdlAudio : public platform::IAudioOutput {
 public:
  // Opens the audio device (SDL's audio subsystem is started here).
  SdlAudio(ClipRegistry& clips, Logger& log);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Whether a device is open.
  bool active() const { return open_; }
  // Decodes every registered clip now and writes the real lengths of files
  // back into the registry, so sources know how long their clips play.
  void Preload();

  void Play(const platform::SoundPlay& play) override;
  void Stop(int source) override;
  void Change(int source, float volume, float pitch) override;

  // Pauses or resumes every channel (the window was minimised or restored).
  void SetPaused(bool paused);

  // Channels playing now (tests).
  int playingChannels() const;

 private:
  Mix_Chunk* Chunk(const std::string& name);
  int FreeLoopChannel() const;

  ClipRegistry& clips_;
  Logger& log_;
  bool open_ = false;
  int rate_ = 0, channels_ = 0;
  Uint16 format_ = 0;
  std::unordered_map<std::string, Mix_Chunk*> chunks_;
  std::vector<int> owner_;  // source playing on each channel, 0 for none
  std::unordered_map<std::string, bool> missing_;
};

}  // namespace zelmora::engine::sdl
