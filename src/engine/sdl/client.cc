/*
 * Runs the app on SDL: starts the libraries, opens the window, connects sound, input, drawing and
 * screen capture, and repeats frames until told to stop. Begin builds the parts in the order they
 * depend on each other; Frame handles events and due script commands, steps the app, draws,
 * answers captures and presents; End reports and takes the app down before the services it uses.
 * Script taps and keys go through the same pointer and key code as real ones. A run with a
 * screenshot path or a frame count for benchmarking is unattended, with fixed time steps and the
 * real pointer ignored.
 */
#include "engine/sdl/client.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fmt/format.h>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

#include "engine/app_context.h"
#include "engine/input.h"
#include "engine/scene_object.h"
#include "engine/sdl/clip_registry.h"
#include "engine/sdl/desktop_system.h"
#include "engine/sdl/frame_stats.h"
#include "engine/sdl/placement.h"
#include "engine/sdl/pointer_input.h"
#include "engine/sdl/scene_renderer.h"
#include "engine/sdl/script.h"
#include "engine/sdl/sdl_audio.h"
#include "engine/sdl/window.h"
#include "engine/ui.h"
#include "platform/screen_capture.h"

namespace zelmora::engine::sdl {

// An empty variable counts as unset, so each step falls through to the next. With only
// HOME=/home/user set, the result is /home/user/.local/share/zelmora; with neither, a folder in
// the temporary directory.
std::filesystem::path DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "zelmora";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "zelmora";
  return std::filesystem::temp_directory_path() / "zelmora";
}

namespace {

// SDL and its libraries, started and shut down in order.
struct SdlSession {
  // A constructor cannot return a failure, so the result is kept here until Begin has a logger to
  // report it with.
  bool ok = false;
  SdlSession() {
    // SDL reads this hint when a texture is created, so it has to be set before the first one; 1
    // asks for linear filtering.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Touch is handled as touch; no mouse events made from fingers or back.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "Zelmora");
    // The fonts are started only once SDL itself is up, and both must succeed.
    ok = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0 && TTF_Init() == 0;
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  }
  ~SdlSession() {
    IMG_Quit();
    // The constructor may have stopped before the font library started, and only a started one may
    // be shut down.
    if (TTF_WasInit()) TTF_Quit();
    SDL_Quit();
  }
};

AppOptions MakeAppOptions(const ClientOptions& options) {
  AppOptions app;
  app.name = "zelmora";
  // A seed of 0 means none was given, and the clock supplies one, so runs differ. Any other value
  // is passed on unchanged.
  app.seed =
      options.seed
          ? options.seed
          : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const auto prefs =
      options.preferencesPath.empty() ? FilePreferences::DefaultPath() : options.preferencesPath;
  app.preferences = std::make_unique<FilePreferences>(prefs);
  app.stderrLevel = options.verbose ? LogLevel::Info : LogLevel::Warning;
  return app;
}

// Pictures of the screen asked for during a frame, taken once it is drawn.
class FrameCapture : public platform::IScreenCapture {
 public:
  explicit FrameCapture(AppContext& app) : app_(app) {}
  // Only queues the request: the frame is still being worked on, and AfterDraw answers once the
  // picture is complete.
  void CaptureScreen(std::function<void(std::vector<uint8_t> png)> done) override {
    pending_.push_back(std::move(done));
  }
  // Answers every request with the frame just drawn (or nothing when none was).
  void AfterDraw(const Window* window, Logger& log) {
    if (pending_.empty()) return;
    // Encoded once however many requests wait. The posted callbacks run after this call may have
    // returned, so they share ownership of the bytes; without a window they get an empty vector.
    auto png = std::make_shared<const std::vector<uint8_t>>(window ? window->EncodePng(log)
                                                                   : std::vector<uint8_t>());
    for (auto& done : pending_) app_.Post([done = std::move(done), png] { done(*png); });
    pending_.clear();
  }

 private:
  AppContext& app_;
  std::vector<std::function<void(std::vector<uint8_t>)>> pending_;
};

class Client {
 public:
  explicit Client(const ClientOptions& options) : options_(options) {}
  int Run(const ClientSetup& setup);
  // Opens the window and the device; false (and `code` set) when it cannot.
  bool Begin(const ClientSetup& setup);
  // One frame: events, the script, a step of the device, drawing. False
  // once the client is to stop.
  bool Frame();
  // Reports, lets the device go and gives the exit code.
  int End();
  // The browser's frame loop calls Frame; the page never ends it.
  static void BrowserFrame(void* client) { static_cast<Client*>(client)->Frame(); }
#ifdef __EMSCRIPTEN__
  // For the browser tests: where the object at `path` is on the page, as
  // JSON {"found", "shown", "tappable", "x", "y"} (CSS pixels).
  const std::string& Locate(const std::string& path);
#endif

 private:
  // Either option alone is enough. Such runs must not depend on the machine's speed or on someone
  // at the mouse.
  bool unattended() const {
    return !options_.screenshotPath.empty() || options_.benchFrames > 0;
  }
  void HandleEvent(const SDL_Event& e);
  void HandleKey(SDL_Keycode key, Uint16 mod);
  bool RunCommand(const ScriptCommand& c);
  SceneObject* Find(const std::string& path);
  void SetPaused(bool paused);

  ClientOptions options_;
  // Declared ahead of the window, sound and renderer, so it is destroyed after them and SDL is
  // still running while they let go of their resources.
  SdlSession sdl_;
  std::unique_ptr<Window> window_;
  std::shared_ptr<ClipRegistry> clips_ = std::make_shared<ClipRegistry>();
  std::unique_ptr<SdlAudio> audio_;
  std::unique_ptr<DesktopSystem> system_;
  // Declared after the sound output: the device's sources stop on it as the
  // device goes down.
  std::unique_ptr<AppContext> app_;
  std::unique_ptr<PointerInput> pointer_;
  std::unique_ptr<SceneRenderer> renderer_;
  std::shared_ptr<FrameCapture> capture_;
  // minimised_ follows SetPaused, so a scripted pause sets it as well as a minimised window.
  bool running_ = true, minimised_ = false;
  // Counts script commands and screenshots that failed. They do not stop the run, but any of them
  // makes the exit code 1.
  int failures_ = 0;
  // The finger that currently acts as the pointer; empty while none does.
  std::optional<SDL_FingerID> finger_;
  // The run so far.
  ScriptPlayer script_;
  FrameStats stats_;
  // started_ is when Begin was entered, and first_frame_ the seconds from there to the end of the
  // first frame, negative until then. game_time_ adds up the steps given to the app, so it can
  // drift from wall time.
  double started_ = 0, game_time_ = 0, first_frame_ = -1, last_wall_ = 0;
  // Also true when no screenshot was asked for, so Frame has a single flag to test.
  bool shot_taken_ = true;
  long frames_ = 0;
  // Keeps the last answer of Locate alive, because the page reads it through a plain pointer after
  // the call has returned. The next call overwrites it.
  std::string located_;
};

#ifdef __EMSCRIPTEN__
// The first shown object of that name under `root`, depth first.
SceneObject* FindShown(SceneObject& root, std::string_view name) {
  // An inactive object hides everything below it, so the whole branch can be skipped.
  if (!root.activeInHierarchy()) return nullptr;
  if (root.name() == name) return &root;
  for (size_t i = 0; i < root.childCount(); ++i)
    if (SceneObject* found = FindShown(root.child(i), name)) return found;
  return nullptr;
}

// A bare name means the shown object of that name, when one is shown.
const std::string& Client::Locate(const std::string& path) {
  SceneObject* o = nullptr;
  if (path.find('/') == std::string::npos)
    for (SceneObject* root : {&app_->scene(), &app_->persistentRoot()})
      if (!o) o = FindShown(*root, path);
  // Nothing of that name is shown, or a path was given. Find does not ask whether an object is
  // shown, so a hidden one can be reported as found but not shown.
  if (!o) o = Find(path);
  if (!o) return located_ = R"({"found":false})";
  const bool shown = o->activeInHierarchy();
  const auto* button = o->GetComponent<Button>();
  // The button has to sit on the object itself; one on a parent or child does not count.
  const bool tappable = shown && button && button->interactable && button->isActiveAndEnabled();
  const Vec2 at = window_->LogicalToWindow(PlacementOf(*o).position);
  return located_ =
             fmt::format(R"({{"found":true,"shown":{},"tappable":{},"x":{:.1f},"y":{:.1f}}})",
                         shown, tappable, at.x, at.y);
}
#endif

int Client::Run(const ClientSetup& setup) {
  if (!Begin(setup)) return 1;
  while (Frame()) {
  }
  return End();
}

// The app comes first because its logger reports every later failure. On false, Run returns 1
// without calling End.
bool Client::Begin(const ClientSetup& setup) {
  started_ = MonotonicSeconds();
  app_ = std::make_unique<AppContext>(MakeAppOptions(options_));
  Logger& log = app_->log();
  const auto log_path =
      options_.logPath.empty() ? DefaultDataDir() / "zelmora.log" : options_.logPath;
  // The error code keeps a folder that cannot be made from throwing and ending the start.
  std::error_code ec;
  std::filesystem::create_directories(log_path.parent_path(), ec);
  log.AddFileSink(log_path.string());
  if (!sdl_.ok) {
    log.Error(std::string("SDL not started: ") + SDL_GetError());
    return false;
  }
  window_ = Window::Create({options_.title, options_.width, options_.height, options_.fullscreen,
                            options_.software, false},
                           log);
  if (!window_) return false;
  SDL_StopTextInput();  // only while a field is focused

  // The clips go in before the sound output is built on the registry and preloaded.
  AddDefaultClips(*clips_);
  app_->Set<ClipRegistry>(clips_);
  if (options_.audio) {
    audio_ = std::make_unique<SdlAudio>(*clips_, log);
    audio_->Preload();  // before set-up, so the clips it makes know their lengths
    app_->SetAudioOutput(audio_.get());
  }
  // A host with other system services (the browser's) sets them in set-up.
  system_ = std::make_unique<DesktopSystem>(log);
  // The app gets plain pointers to this and to the sound output and does not own them, so both
  // must outlive it.
  app_->SetSystem(system_.get());
  pointer_ = std::make_unique<PointerInput>(*app_);
  // SDL sends text events only while text input is on, so it follows the focus of the fields.
  pointer_->onTextInput = [](bool on) { on ? SDL_StartTextInput() : SDL_StopTextInput(); };
  renderer_ = std::make_unique<SceneRenderer>(window_->renderer(), log);
  renderer_->SetRetaining(!options_.fullRepaint);
  capture_ = std::make_shared<FrameCapture>(*app_);
  app_->Set<platform::IScreenCapture>(capture_);

  // Loaded before set-up, so a script that cannot be read ends the start before the game is built.
  if (!options_.scriptPath.empty()) {
    auto loaded = LoadScript(options_.scriptPath, log);
    if (!loaded) return false;
    script_ = ScriptPlayer(std::move(*loaded));
  }
  {
    AppContext::Scope scope(*app_);
    if (setup) setup(*app_);
  }
  app_->LoadScene();
  // Taken after loading, or the first step would count the loading time as time played.
  last_wall_ = MonotonicSeconds();
  shot_taken_ = options_.screenshotPath.empty();
  return true;
}

bool Client::Frame() {
  Logger& log = app_->log();
  const double frame_seconds = 1.0 / app_->clock().targetFrameRate();
  const double wall_start = MonotonicSeconds(), cpu_start = ThreadCpuSeconds();
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
  const auto shown = [this](const std::string& path) {
    const SceneObject* o = Find(path);
    return o && o->activeInHierarchy();
  };
  // Commands run before the step, so their effect shows in this same frame. A failed one is
  // counted and the rest still run.
  for (const ScriptCommand& c : script_.Due(game_time_, shown))
    if (!RunCommand(c)) ++failures_;
  // Unattended runs advance exactly one frame's time, however long the work took. Otherwise real
  // time is used, capped before and after the speed factor: a stall of 2 s counts as 0.25 s, and
  // 0.1 s at speed 4 becomes 0.4 and then 0.25.
  const double dt =
      unattended()
          ? frame_seconds
          : std::min(std::clamp(wall_start - last_wall_, 0.0, 0.25) * options_.speed, 0.25);
  last_wall_ = wall_start;
  app_->Step(dt);
  game_time_ += dt;
  const bool drawn = !minimised_ || unattended();
  if (drawn) renderer_->Draw(*app_, window_->viewport(), pointer_->state());
  // Has to come between Draw and Present, as SDL leaves the back buffer undefined once it is
  // presented. A frame that was not drawn answers with empty pictures.
  capture_->AfterDraw(drawn ? window_.get() : nullptr, log);
  // The tiny margin absorbs rounding: sixty steps of 1/60 may add up to slightly less than 1,
  // which would otherwise delay the shot by a frame.
  if (!shot_taken_ && game_time_ + 1e-9 >= options_.screenshotAfter) {
    shot_taken_ = true;
    if (!window_->SavePng(options_.screenshotPath, log)) ++failures_;
  }
  if (!minimised_ || unattended()) window_->Present();
  if (first_frame_ < 0) {
    first_frame_ = MonotonicSeconds() - started_;
    if (options_.frameReportEvery > 0)
      log.Info(fmt::format("First frame after {:.0f} ms", MonotonicSeconds() * 1000));
  }
  ++frames_;
  // Measured after Present but before the rest at the end, so the wall time includes presenting
  // and leaves out the idle wait.
  if (options_.benchFrames > 0 || options_.frameReportEvery > 0)
    stats_.Add(ThreadCpuSeconds() - cpu_start, MonotonicSeconds() - wall_start,
               drawn ? renderer_->repaintedShare() : 0);
  // The work of a frame (wall time: a page has no thread CPU clock).
  if (options_.frameReportEvery > 0 && stats_.count() >= size_t(options_.frameReportEvery)) {
    log.Info(
        fmt::format("Frame time over {} frames: median {:.2f} ms, p95 {:.2f} ms, max {:.2f} ms",
                    stats_.count(), stats_.WallMs(50), stats_.WallMs(95), stats_.WallMs(100)));
    stats_ = FrameStats();
  }
  if (frames_ % 30 == 0) system_->Reap();
  if (unattended()) {
    // Both goals must be met: a run with a shot and a frame count goes on until the later one.
    // Returning here also skips the delay below, so unattended frames follow one another without a
    // rest.
    if (shot_taken_ && frames_ >= options_.benchFrames) running_ = false;
    return running_;
  }
#ifndef __EMSCRIPTEN__
  // The browser paces its own frame loop.
  const double rest = frame_seconds - (MonotonicSeconds() - wall_start);
  // At 60 frames a second, a frame that took 6 ms leaves 10.67 ms, which is cut down to a delay of
  // 10. Cutting down asks for too short a wait rather than too long a one.
  if (rest > 0.001) SDL_Delay(static_cast<Uint32>(rest * 1000));
#endif
  return running_;
}

int Client::End() {
  Logger& log = app_->log();
  if (options_.benchFrames > 0) {
    const Viewport v = window_->viewport();
    std::printf("%s\n",
                BenchReport(stats_, first_frame_, window_->rendererName(),
                            static_cast<int>(v.logicalSize.x * v.scale),
                            static_cast<int>(v.logicalSize.y * v.scale), renderer_->objectsDrawn())
                    .c_str());
    // Pushes the report out before the teardown below starts.
    std::fflush(stdout);
  }
  if (!script_.finished()) log.Warning("Script not finished when the client stopped");
  log.Info("Client stopped after " + std::to_string(frames_) + " frames");
  const int code = failures_ > 0 ? 1 : 0;
  // The device goes first: its components still talk to the sound output
  // and the system services while they are destroyed.
  renderer_.reset();
  // The pointer input was built on the app and refers to it, so it goes first.
  pointer_.reset();
  app_.reset();
  return code;
}

// The first switch handles window, key and text events in every run. What it does not return from
// is pointer input, which only attended runs go on to handle.
void Client::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      running_ = false;
      return;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The contents of render targets are lost after a reset, so the picture kept from earlier
      // frames can no longer be built upon.
      renderer_->Invalidate();
      return;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          app_->SendFocus(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // A press may be under way, and its release can go to another window; it is cancelled
          // before the app hears about the focus.
          pointer_->Cancel();
          app_->SendFocus(false);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          SetPaused(true);
          break;
        case SDL_WINDOWEVENT_RESTORED:
          // SDL also sends this when a maximised window returns to normal size, which must not
          // send the app a resume it has no pause for.
          if (minimised_) SetPaused(false);
          break;
      }
      return;
    case SDL_KEYDOWN:
      // A held key counts once, except Backspace, which goes on deleting.
      if (!e.key.repeat || e.key.keysym.sym == SDLK_BACKSPACE)
        HandleKey(e.key.keysym.sym, e.key.keysym.mod);
      return;
    case SDL_TEXTINPUT:
      if (pointer_->editing()) pointer_->TypeText(e.text.text);
      return;
    default:
      break;
  }
  if (unattended()) return;  // scripted runs ignore the real pointer
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT)
        pointer_->Down(window_->WindowToLogical(e.button.x, e.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT)
        pointer_->Up(window_->WindowToLogical(e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      pointer_->Move(window_->WindowToLogical(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEWHEEL: {
      // The x and y of a wheel event are scroll amounts, so the pointer's position has to be asked
      // for separately.
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      pointer_->Wheel(window_->WindowToLogical(x, y), e.wheel.preciseY);
      break;
    }
    case SDL_FINGERDOWN:
      if (finger_) break;  // one finger taps; others are ignored
      finger_ = e.tfinger.fingerId;
      pointer_->Down(window_->TouchToLogical(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERMOTION:
      // An empty finger_ equals no id, so moves of ignored fingers, or after the release, do
      // nothing.
      if (finger_ == e.tfinger.fingerId)
        pointer_->Move(window_->TouchToLogical(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERUP:
      if (finger_ != e.tfinger.fingerId) break;
      finger_.reset();
      pointer_->Up(window_->TouchToLogical(e.tfinger.x, e.tfinger.y));
      break;
  }
}

// The order decides who gets a key: fullscreen first, then Tab between fields, then the field
// being edited, then back, and the game last. A Tab that FocusNext declines carries on down the
// chain.
void Client::HandleKey(SDL_Keycode key, Uint16 mod) {
  if (key == SDLK_F11) {
    window_->ToggleFullscreen();
    return;
  }
  if (key == SDLK_TAB && pointer_->FocusNext((mod & KMOD_SHIFT) != 0)) return;
  if (pointer_->editing()) {
    // Keys edit the field; none reaches the game while typing.
    if (key == SDLK_BACKSPACE) pointer_->Backspace();
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE) pointer_->EndEdit();
    if (key == SDLK_v && (mod & KMOD_CTRL)) {
      if (char* text = SDL_GetClipboardText()) {
        // SDL owns the format of this memory and wants it returned through SDL_free, so the text
        // is copied first.
        std::string pasted = text;
        SDL_free(text);
        // Line breaks and tabs become spaces one for one, so a pasted "a\r\nb" has two spaces
        // between the letters.
        for (char& c : pasted)
          if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        pointer_->TypeText(pasted);
      }
    }
    return;
  }
  if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) {
    // Escape and the back key of a phone do the same: an open dropdown takes the press, and only
    // without one does it reach the app.
    if (!pointer_->CloseDropdown()) app_->input().PressBack();
    return;
  }
  app_->input().PressKey(key);
}

// Besides telling the app, this stops drawing in attended runs, through minimised_. The press
// under way is dropped so it does not stay held across the pause, and audio_ is null when sound is
// off.
void Client::SetPaused(bool paused) {
  minimised_ = paused;
  if (paused) pointer_->Cancel();
  if (audio_) audio_->SetPaused(paused);
  app_->SendPause(paused);
}

// An exact path wins over a search by name, and the scene over the persistent root. Only a name
// without a slash is looked for at any depth.
SceneObject* Client::Find(const std::string& path) {
  for (SceneObject* root : {&app_->scene(), &app_->persistentRoot()})
    if (auto* o = root->Find(path)) return o;
  if (path.find('/') == std::string::npos)
    for (SceneObject* root : {&app_->scene(), &app_->persistentRoot()})
      if (auto* o = root->FindDescendant(path)) return o;
  return nullptr;
}

// Returns false when the command could not be carried out, which Frame adds to the failures.
bool Client::RunCommand(const ScriptCommand& c) {
  using Kind = ScriptCommand::Kind;
  Logger& log = app_->log();
  const std::string where = "Script line " + std::to_string(c.line) + ": ";
  switch (c.kind) {
    case Kind::TapPath: {
      SceneObject* o = Find(c.text);
      if (!o || !o->activeInHierarchy()) {
        log.Warning(where + "tap missed, " + c.text + (o ? " is hidden" : " not found"));
        return false;
      }
      pointer_->Tap(PlacementOf(*o).position);
      return true;
    }
    case Kind::TapPoint:
      pointer_->Tap(c.point);
      return true;
    case Kind::Key:
      HandleKey(c.key, 0);
      return true;
    case Kind::Back:
      HandleKey(SDLK_ESCAPE, 0);
      return true;
    case Kind::Type:
      if (!pointer_->editing()) {
        log.Warning(where + "no input field has focus to type into");
        return false;
      }
      pointer_->TypeText(c.text);
      return true;
    case Kind::Screenshot:
      // Commands run before the frame is drawn, so the scene is drawn here to show what earlier
      // commands changed.
      renderer_->Draw(*app_, window_->viewport(), pointer_->state());
      return window_->SavePng(c.text, log);
    case Kind::Focus:
      app_->SendFocus(c.on);
      return true;
    case Kind::Pause:
      SetPaused(c.on);
      return true;
    case Kind::WaitFor:
      // Only a wait that ran out comes here.
      log.Warning(where + "waitfor timed out, " + c.text + " not shown after " +
                  std::to_string(c.seconds) + " s");
      return false;
    case Kind::Quit:
      // The current frame still runs to its end; Frame then returns false.
      running_ = false;
      return true;
    // The script player does the waiting, so nothing is left to do here.
    case Kind::Wait:
      return true;
  }
  return true;
}

}  // namespace

int RunClient(const ClientOptions& options, const ClientSetup& setup) {
#ifdef __EMSCRIPTEN__
  // The page keeps the client for as long as it is open; the browser calls
  // a frame at each repaint, after this call has returned to the page.
  auto* client = new Client(options);
  if (!client->Begin(setup)) return 1;
  // The tests' probe holds the client in the page, not in a global here.
  EM_ASM(
      {
        var client = $0;
        Module.zelmoraLocate = function(path) {
          // The length leaves out the terminating zero, hence the extra byte.
          var size = lengthBytesUTF8(path) + 1;
          var text = _malloc(size);
          stringToUTF8(path, text, size);
          // The answer is turned into a string of the page's own right away, because the next call
          // overwrites the client's buffer.
          var answer = UTF8ToString(Module._zelmora_web_locate(client, text));
          _free(text);
          return JSON.parse(answer);
        };
      },
      client);
  // A rate of 0 leaves the pace to the browser's animation frames, and the last 0 lets this call
  // return instead of simulating an endless loop.
  emscripten_set_main_loop_arg(Client::BrowserFrame, client, 0, 0);
  return 0;
#else
  Client client(options);
  return client.Run(setup);
#endif
}

}  // namespace zelmora::engine::sdl

#ifdef __EMSCRIPTEN__
// Called only by name from the page, so it needs C linkage and the mark that keeps the linker from
// removing it. The returned text belongs to the client and holds until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* zelmora_web_locate(void* client, const char* path) {
  return static_cast<zelmora::engine::sdl::Client*>(client)->Locate(path).c_str();
}
#endif
