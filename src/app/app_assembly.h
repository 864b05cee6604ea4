#pragma once
// One device set up completely, the same for every host (desktop client,
// headless tests, tools): the installation's settings, the assets, the
// platform pieces (house ads, local test store, analytics file, share sheet,
// review prompt, local profile pictures), the online services, the keys of
// a pass-and-play match and the scene builder with every view of the game.
// The host then loads the scene; it starts at the login view, which logs a
// returning player in by itself and opens the main menu.
//
//   std::unique_ptr<AppServices> services;   // outlives the device
//   services = AssembleApp(app, host);       // inside the device's scope
//   app.LoadScene();

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/app_services.h"
#include "core/config/settings.h"
#include "engine/audio_source.h"

namespace zelmora::engine {
class AppContext;
}

namespace zelmora {

// Maps a clip of the sound manager to the host's own sound of that name.
using ClipResolver = std::function<engine::SoundClip(const engine::SoundClip&)>;

enum class ServiceChoice {
  Network,    // the configured server, else an embedded one
  InProcess,  // in memory, on the device's clock; nothing kept
};

// What a host decides from its command line and its environment.
struct HostOptions {
  Environment env;
  // Assets folder from the command line; empty: searched (assets_dir.h).
  std::filesystem::path assetsDir;
  // Game server from the command line; empty: the setting.
  std::string server;
  ServiceChoice services = ServiceChoice::Network;
  // Analytics file, shared pictures and an embedded server's database.
  std::filesystem::path dataDir;
  // Seeds the in-process services and the house ads.
  uint64_t seed = 1;
  // Store purchases complete without the test store's dialog.
  bool autoConfirmPurchases = false;
  ClipResolver resolveClip;
};

// Loads the settings (SettingsPath/LoadSettings on `options.env`), makes
// them the device's GameConfig, starts the services, installs
// everything and the scene builder. Network services that cannot start
// (a bad address, an embedded server that fails) are logged and replaced by
// in-process ones, so the game stays playable. Returns the services, which
// the host keeps until after the device is gone. Call with `app` current.
std::unique_ptr<AppServices> AssembleApp(engine::AppContext& app, const HostOptions& options);

// The local social account of this machine's player: the login name from
// USER (or LOGNAME), else "player".
services::LocalSocialProfile LocalProfile(const Environment& env);

}  // namespace zelmora
