#pragma once
// The whole scene of the game on one device, as the desktop client, the
// simulator and the tests build it: the managers (UIManager, the online and
// Facebook managers), every top-level view the UIManager refers to, the
// popup templates, the daily rewards, the fortune wheel and the no-internet
// view, wired to each other; and the desktop's platform pieces of the
// screens (share sheet, review prompt, analytics file).
//
// Scene layout: "Views" holds the views (a shown view moves to its end, so
// the newest is on top); after it come "UIManager" (its flying coins pass
// over every view), the no-internet view, and the popup layer.

#include <filesystem>
#include <functional>

#include "engine/scene_object.h"

namespace zelmora::engine {
class AppContext;
}

namespace zelmora {

struct CatalogAssets;
struct RewardAssets;

// Builds one view under the views container.
using ViewBuilder = std::function<void(engine::SceneObject& views)>;

struct AppSceneOptions {
  // Loaded once by the host and handed to the managers at every scene load;
  // null keeps what the managers hold.
  const CatalogAssets* catalog = nullptr;
  const RewardAssets* rewards = nullptr;
  // Replaces the waiting room ("viewPlayerSearch", BuildPlayerSearchView by
  // default), e.g. with a probe in tests.
  ViewBuilder buildWaitingRoom;
  // Start at the main menu instead of the login view (no online services).
  bool startAtMenu = false;
};

// Builds the scene under `scene` (the app's scene root) on the current
// device. Installs the live screen links unless the device has links.
void BuildAppScene(engine::SceneObject& scene, const AppSceneOptions& options);

// The desktop's share sheet (clipboard and notice; pictures saved under
// `picturesDir`), review prompt dialog and analytics file ("analytics.jsonl"
// in `dataDir`), each installed unless the device already has one.
void InstallDesktopScreenServices(engine::AppContext& app, const std::filesystem::path& dataDir,
                                  const std::filesystem::path& picturesDir);

}  // namespace zelmora
