/*
 * Sets up one device for any host. AssembleApp settles the settings first, then starts the online
 * services, installs the platform pieces and registers the scene builder. The builder does not run
 * the scene by itself: it is kept by the app and reuses one set of loaded assets for each scene it
 * builds. The services go back to the caller, who owns them.
 */
#include "app/app_assembly.h"

#include <system_error>

#include "ads/house_ad_networks.h"
#include "app/app_scene.h"
#include "app/assets_dir.h"
#include "app/keyboard_play.h"
#include "app/local_picture_downloader.h"
#include "audio/audio_manager.h"
#include "audio/default_clips.h"
#include "core/config/game_config.h"
#include "engine/app_context.h"
#include "online/player_search_view.h"
#include "progress/catalog_assets.h"
#include "progress/rewards/local_test_store.h"
#include "progress/rewards/reward_assets.h"

namespace zelmora {

namespace {

// Read once per run; every scene load hands them to the managers again.
struct AppAssets {
  CatalogAssets catalog;
  RewardAssets rewards;
};

// Never returns null: when no assets folder is found, the caller gets default-constructed catalog
// and rewards.
std::shared_ptr<const AppAssets> LoadAssets(const HostOptions& options) {
  auto assets = std::make_shared<AppAssets>();
  AssetsSearch search;
  search.chosen = options.assetsDir;
  search.env = options.env;
  search.builtIn = BuiltInAssetsDir();
  const std::filesystem::path dir = FindAssetsDir(search);
  if (!dir.empty()) {
    assets->catalog = LoadCatalogAssets(dir);
    assets->rewards = LoadRewardAssets(dir);
  }
  return assets;
}

std::filesystem::path DataDir(const HostOptions& options) {
  std::filesystem::path dir = options.dataDir;
  if (dir.empty()) dir = std::filesystem::temp_directory_path() / "zelmora";
  std::error_code ec;
  // The error_code form does not throw on a file system error, and a folder that already exists is
  // no error. After a failure the path is still returned, and only the log tells of it.
  std::filesystem::create_directories(dir, ec);
  if (ec) engine::LogError("Data folder " + dir.string() + " not made: " + ec.message());
  return dir;
}

std::unique_ptr<AppServices> StartServices(engine::AppContext& app, const HostOptions& options,
                                           const Settings& settings,
                                           const std::filesystem::path& dataDir) {
  std::unique_ptr<AppServices> services;
  if (options.services == ServiceChoice::Network) {
    NetworkServicesOptions network;
    network.dataDir = dataDir;
    services = MakeNetworkServices(app, settings, network);
    if (!services)
      app.log().Warning(
          "Playing on in-process services instead: accounts and coins of this run are not kept");
  }
  // Reached both when the host chose in-process services and when the network ones came back null.
  if (!services) services = MakeInProcessServices(settings, options.seed);
  services->Connect(app, LocalProfile(options.env));
  app.log().Info("Online services: " + services->Describe());
  return services;
}

}  // namespace

services::LocalSocialProfile LocalProfile(const Environment& env) {
  std::string user;
  for (const char* name : {"USER", "LOGNAME"})
    if (auto it = env.find(name); user.empty() && it != env.end()) user = it->second;
  if (user.empty()) user = "player";
  std::string display = user;
  // The fallback above guarantees a first character. The cast is needed because toupper is
  // undefined for negative char values. A user "player" becomes the id "desktop-player" with the
  // display name "Player".
  display[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(display[0])));
  return {"desktop-" + user, display};
}

std::unique_ptr<AppServices> AssembleApp(engine::AppContext& app, const HostOptions& options) {
  Settings settings = LoadSettings(SettingsPath(options.env), options.env);
  // Has to come before the GameConfig is made from the settings, or the config would lack the
  // command line's server.
  if (!options.server.empty()) settings.server = options.server;
  app.Set<GameConfig>(std::make_shared<GameConfig>(settings));
  const std::filesystem::path dataDir = DataDir(options);

  std::unique_ptr<AppServices> services = StartServices(app, options, settings, dataDir);
  InstallLocalPictureDownloader(app);
  HouseAdOptions ads;
  ads.seed = options.seed;
  InstallHouseAdNetworks(app, ads);
  InstallLocalTestStore(app)->autoConfirm = options.autoConfirmPurchases;
  InstallDesktopScreenServices(app, dataDir, dataDir / "pictures");

  // Hangs on the persistent root, outside the scene that the builder below fills.
  app.persistentRoot().CreateChild("KeyboardPlay").AddComponent<KeyboardPlay>();
  app.SetSceneBuilder(
      [assets = LoadAssets(options), resolve = options.resolveClip](engine::SceneObject& scene) {
        AppSceneOptions scene_options;
        scene_options.catalog = &assets->catalog;
        scene_options.rewards = &assets->rewards;
        scene_options.buildWaitingRoom = [](engine::SceneObject& views) {
          BuildPlayerSearchView(views);
        };
        BuildAppScene(scene, scene_options);
        // Must follow BuildAppScene, which sets the default clips and would otherwise overwrite
        // the host's sounds.
        if (resolve) ResolveClips(AudioManager::Instance(), resolve);
      });
  return services;
}

}  // namespace zelmora
