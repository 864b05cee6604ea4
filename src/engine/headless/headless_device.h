#pragma once
// A device without drawing: its app context runs on a virtual clock, its sound
// output records every play, its system services record opened links. The
// input helpers press the real widgets, so tests drive screens as a player.

#include <memory>
#include <string>
#include <vector>

#include "engine/app_context.h"
#include "engine/input.h"
#include "engine/views.h"
#include "platform/engine.h"

namespace zelmora::engine::headless {

class RecordingAudio : public platform::IAudioOutput {
 public:
  void Play(const platform::SoundPlay& play) override { plays.push_back(play); }
  void Stop(int source) override { stops.push_back(source); }
  void Change(int, float, float) override {}
  // Clip names of every play, in order.
  std::vector<std::string> ClipNames() const;
  int Count(const std::string& clip) const;

  std::vector<platform::SoundPlay> plays;
  std::vector<int> stops;
};

class RecordingSystem : public platform::ISystemServices {
 public:
  void OpenUrl(const std::string& url) override { opened.push_back(url); }
  bool IsNetworkReachable() override { return reachable; }
  void SetClipboard(const std::string& text) override { clipboard = text; }

  std::vector<std::string> opened;
  std::string clipboard;
  bool reachable = true;
};

class HeadlessDevice {
 public:
  explicit HeadlessDevice(std::string name = "device", uint64_t seed = 1,
                          std::unique_ptr<Preferences> prefs = nullptr);

  AppContext& app() { return app_; }
  RecordingAudio& audio() { return audio_; }
  RecordingSystem& system() { return system_; }

  // One frame of `dt` seconds.
  void Step(double dt) { app_.Step(dt); }
  // Time that jumps: leaves out the coming frames of `dt` in which nothing
  // would happen (see AppContext::CanSkipFrame), then runs one frame in
  // full, which sees what stepping every frame would have shown. Frames stop
  // being left out before the scaled time reaches `until`. Returns the
  // frames that passed.
  long StepToNextEvent(double dt, double until);

  // Finds an object by path below the scene (or the persistent root); a bare
  // name also matches the first descendant of that name.
  SceneObject* Find(const std::string& path);
  // Presses the button or toggle at `path`. Fails (false, logged) when the
  // object is missing, hidden, or not interactable.
  bool Tap(const std::string& path);
  // Rests the pointer on the button at `path` (`on`) or takes it away, as a
  // mouse over it or a finger held on it would. False when there is none.
  bool Point(const std::string& path, bool on);
  // Replaces the text of the input field at `path`, as typing would.
  bool Type(const std::string& path, const std::string& text);
  // Picks option `index` of the drop-down at `path`.
  bool Choose(const std::string& path, int index);
  void PressBack() { app_.input().PressBack(); }
  void SetFocus(bool has_focus) { app_.SendFocus(has_focus); }
  void SetPaused(bool paused) { app_.SendPause(paused); }

  // Text of the label at `path` (or of the label inside it); empty if none.
  std::string LabelText(const std::string& path);
  // The object exists and is active in the hierarchy.
  bool IsShown(const std::string& path);
  std::vector<Popup*> OpenPopups() { return app_.views().OpenPopups(); }
  // The newest open popup of that template name, or null.
  Popup* FindPopup(const std::string& name);

 private:
  // Declared before the app so they outlive it: sources still playing when
  // the app's objects are torn down tell the audio output they stop.
  RecordingAudio audio_;
  RecordingSystem system_;
  AppContext app_;
};

}  // namespace zelmora::engine::headless
