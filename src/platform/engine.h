#pragma once
// What the engine needs of the machine it runs on: sound output and the
// system's services. The headless backend records; the desktop backend plays
// through SDL and opens links with the desktop's opener.

#include <string>

namespace zelmora::platform {

// A sound as the game knows it: a name (the clip) and a length in seconds.
struct SoundClipInfo {
  std::string name;
  float length = 0;
};

struct SoundPlay {
  int source = 0;  // identity of the playing source
  SoundClipInfo clip;
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  double time = 0;  // device time of the start, seconds
};

class IAudioOutput {
 public:
  virtual ~IAudioOutput() = default;
  virtual void Play(const SoundPlay& play) = 0;
  virtual void Stop(int source) = 0;
  // Volume and pitch of a playing source changed (fades, mute).
  virtual void Change(int source, float volume, float pitch) = 0;
};

class ISystemServices {
 public:
  virtual ~ISystemServices() = default;
  // Opens a web or mailto address with the system's opener.
  virtual void OpenUrl(const std::string& url) = 0;
  // Whether the configured server can be reached.
  virtual bool IsNetworkReachable() = 0;
  // Puts text on the clipboard (the desktop's share sheet).
  virtual void SetClipboard(const std::string& text) = 0;
};

}  // namespace zelmora::platform
