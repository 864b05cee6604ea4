/*
 * Drives an app context without a screen. Stepping either runs a frame or first leaves out quiet
 * ones; the input helpers look an object up with Find, check that it can be used, and call the
 * widget directly. They work outside a frame, so they open an AppContext::Scope to make this
 * device current while handlers run.
 */
#include "engine/headless/headless_device.h"

#include <algorithm>

#include "engine/ui.h"

namespace zelmora::engine::headless {

std::vector<std::string> RecordingAudio::ClipNames() const {
  std::vector<std::string> names;
  for (const auto& play : plays) names.push_back(play.clip.name);
  return names;
}

int RecordingAudio::Count(const std::string& clip) const {
  return static_cast<int>(std::count_if(plays.begin(), plays.end(),
                                        [&](const auto& p) { return p.clip.name == clip; }));
}

namespace {
AppOptions Options(std::string name, uint64_t seed, std::unique_ptr<Preferences> prefs) {
  AppOptions options;
  options.name = std::move(name);
  options.seed = seed;
  options.preferences = std::move(prefs);
  return options;
}
}  // namespace

HeadlessDevice::HeadlessDevice(std::string name, uint64_t seed, std::unique_ptr<Preferences> prefs)
    : app_(Options(std::move(name), seed, std::move(prefs))) {
  app_.SetAudioOutput(&audio_);
  app_.SetSystem(&system_);
}

long HeadlessDevice::StepToNextEvent(double dt, double until) {
  // Short of `until` by a frame, whatever the sums' rounding.
  const double room = (until - app_.clock().time()) / dt - 1;
  // With the clock at 0, `until` 2 and `dt` 0.25, room is 7: at most seven frames are left out and
  // the next is run. The cap keeps the cast in range; once `until` has passed the limit is 0, but
  // one frame still runs.
  const long limit = room > 0 ? static_cast<long>(std::min(room, 1e9)) : 0;
  const long quiet = app_.QuietFrames(dt, limit);
  app_.SkipFrames(dt, quiet);
  app_.Step(dt);
  return quiet + 1;
}

// Tries the path under both roots before any search by bare name, so an exact match in the
// persistent root beats a deeper one in the scene.
SceneObject* HeadlessDevice::Find(const std::string& path) {
  for (SceneObject* root : {&app_.scene(), &app_.persistentRoot()}) {
    if (auto* o = root->Find(path)) return o;
  }
  if (path.find('/') == std::string::npos) {
    for (SceneObject* root : {&app_.scene(), &app_.persistentRoot()}) {
      if (auto* o = root->FindDescendant(path)) return o;
    }
  }
  return nullptr;
}

bool HeadlessDevice::Tap(const std::string& path) {
  SceneObject* o = Find(path);
  if (!o || !o->activeInHierarchy()) {
    app_.log().Warning("Tap missed: " + path + (o ? " is hidden" : " not found"));
    return false;
  }
  AppContext::Scope scope(app_);
  // Looks only on the object itself, button before toggle, whereas Point, Type and Choose also
  // accept a widget below it.
  if (auto* button = o->GetComponent<Button>()) return button->Press();
  if (auto* toggle = o->GetComponent<Toggle>()) return toggle->Press();
  app_.log().Warning("Tap missed: " + path + " is not pressable");
  return false;
}

bool HeadlessDevice::Point(const std::string& path, bool on) {
  SceneObject* o = Find(path);
  auto* button = o ? o->GetComponentInChildren<Button>() : nullptr;
  if (!button || !button->isActiveAndEnabled()) return false;
  AppContext::Scope scope(app_);
  button->onPointed.Invoke(on);
  return true;
}

bool HeadlessDevice::Type(const std::string& path, const std::string& text) {
  SceneObject* o = Find(path);
  auto* input = o ? o->GetComponentInChildren<InputField>() : nullptr;
  if (!input || !input->isActiveAndEnabled() || !input->interactable) return false;
  AppContext::Scope scope(app_);
  input->SetText(text);
  // Sends the field's own text rather than the argument, so listeners get what SetText left there.
  input->onEndEdit.Invoke(input->text());
  return true;
}

bool HeadlessDevice::Choose(const std::string& path, int index) {
  SceneObject* o = Find(path);
  auto* dropdown = o ? o->GetComponentInChildren<Dropdown>() : nullptr;
  if (!dropdown || !dropdown->isActiveAndEnabled() || !dropdown->interactable) return false;
  AppContext::Scope scope(app_);
  dropdown->SetValue(index);
  return true;
}

std::string HeadlessDevice::LabelText(const std::string& path) {
  SceneObject* o = Find(path);
  auto* label = o ? o->GetComponentInChildren<Label>() : nullptr;
  return label ? label->text : std::string();
}

bool HeadlessDevice::IsShown(const std::string& path) {
  SceneObject* o = Find(path);
  return o && o->activeInHierarchy();
}

Popup* HeadlessDevice::FindPopup(const std::string& name) {
  auto open = OpenPopups();
  // Goes from the back, so of several popups with that name the last in the list wins.
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    if ((*it)->popupName == name) return *it;
  return nullptr;
}

}  // namespace zelmora::engine::headless
