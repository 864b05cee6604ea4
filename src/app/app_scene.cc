/*
 * Puts the whole game scene together in code. BuildAppScene installs clips and assets, creates the
 * UIManager, builds the views that register with it, links screens that need each other and
 * finally opens the first view. The order matters, because later steps read what earlier ones
 * registered. Match boards are the exception: only functions that build them are stored.
 * InstallDesktopScreenServices is separate and fills platform services that the app does not have
 * yet.
 */
#include "app/app_scene.h"

#include <memory>
#include <string>

#include "app/live_screen_links.h"
#include "audio/audio_manager.h"
#include "audio/default_clips.h"
#include "engine/app_context.h"
#include "engine/views.h"
#include "match/online/chat_window_controller.h"
#include "match/online/online_board.h"
#include "match/online/online_turn_controller.h"
#include "match/pass_play_board.h"
#include "match/pass_play_view_controller.h"
#include "online/login_view_controller.h"
#include "online/online_manager.h"
#include "online/player_search_view.h"
#include "online/social_login_manager.h"
#include "progress/catalog_assets.h"
#include "progress/rewards/daily_rewards_view.h"
#include "progress/rewards/fortune_wheel_view.h"
#include "progress/rewards/reward_setup.h"
#include "screens/analytics_file.h"
#include "screens/desktop_share_sheet.h"
#include "screens/game_finish_window_controller.h"
#include "screens/game_ui_view_controller.h"
#include "screens/main_menu_view_controller.h"
#include "screens/menu_screens.h"
#include "screens/no_internet_view.h"
#include "screens/player_info_controller.h"
#include "screens/review_prompt_dialog.h"
#include "screens/screen_style.h"
#include "screens/ui_manager.h"
#include "screens/view_helpers.h"

namespace zelmora {

namespace {

using engine::SceneObject;

// Needs an existing UIManager, since the finished view is registered with it. `socialLogin` may be
// null; its button links are then left out.
void LoginView(SceneObject& views, SocialLoginManager* socialLogin) {
  SceneObject& root = style::AddScreen(views, "viewLogin");
  auto& login = root.AddComponent<LoginViewController>();
  style::AddText(root, "Name", {0, -330}, {640, 120}, "ZELMORA", 96, style::kGold, true);
  style::AddText(root, "Tagline", {0, -245}, {640, 44}, "L U D O   R O Y A L E", style::kSmallSize,
                 style::kWhite, true);
  SceneObject& content = style::AddObject(root, "contentLogin", {0, 180}, {640, 470});
  login.contentLogin = &content;
  // The four buttons are 96 high and 116 apart, which leaves gaps of 20. They reach from -222 to
  // 222 and so fit the content's 470.
  engine::Button& guest = style::AddPillButton(content, "btnGuest", {0, -174}, {480, 96},
                                               "Play as Guest", style::kGreen, 34);
  screens::Bind(guest, login, [](LoginViewController& c) { c.BtnLoginGuestPressed(); });
  engine::Button& social = style::AddPillButton(content, "btnFacebook", {0, -58}, {480, 96},
                                                "Continue with Facebook", 0x1466D6, 30);
  screens::Bind(social, login, [](LoginViewController& c) { c.BtnLoginFacebookPressed(); });
  engine::Button& google = style::AddPillButton(content, "btnGoogle", {0, 58}, {480, 96},
                                                "Continue with Google", 0xC5342A, 30);
  screens::Bind(google, login, [](LoginViewController& c) { c.BtnLoginGooglePressed(); });
  engine::Button& apple = style::AddPillButton(content, "btnApple", {0, 174}, {480, 96},
                                               "Sign in with Apple", 0x1C1C1E, 30);
  screens::Bind(apple, login, [](LoginViewController& c) { c.BtnLoginApplePressed(); });
  // The manager gets pointers to just these two buttons; the Google and Apple ones are reached
  // through the login controller alone.
  if (socialLogin) {
    socialLogin->guestLoginButton = &guest;
    socialLogin->facebookLoginButton = &social;
  }
  UIManager::Instance().viewLogin = &root.AddComponent<engine::View>("viewLogin");
}

// An online or computer board with the emoji picker and the player window.
SceneObject& OnlineBoardWithOverlay(SceneObject& parent, MyGameMode mode) {
  SceneObject& board = BuildOnlineBoard(parent, mode);
  // The chat window needs a bubble to work with. The first seat's own bubble is preferred; a board
  // without the turn controller, or with that entry empty, gets a separate one.
  SceneObject* bubble = nullptr;
  if (auto* gui = board.GetComponent<OnlineTurnController>())
    bubble = gui->PlayersChatBubblesImage[0].get();
  if (!bubble) bubble = &BuildEmojiBubble(board, "OwnEmojiBubble", {-200, 430});
  // In the title row, clear of the top-right seat's avatar and name.
  BuildChatWindow(board, {305, -590}, *bubble);
  BuildPlayerInfoWindow(board);
  return board;
}

// Builds no board. The controller receives four functions, one for each pairing of online or
// pass-and-play with Mini or Classic, and each creates its board under the parent it is given.
void MatchView(SceneObject& views) {
  SceneObject& root =
      style::AddObject(views, "viewGame", {}, {style::kScreenWidth, style::kScreenHeight});
  auto& host = root.AddComponent<GameUIViewController>();
  // The return type is spelled out because a lambda would otherwise deduce a plain SceneObject and
  // lose the reference. The same holds for the three below.
  host.prfGameViewMini = [](SceneObject& parent) -> SceneObject& {
    return OnlineBoardWithOverlay(parent, MyGameMode::Mini);
  };
  host.prfGameViewClassic = [](SceneObject& parent) -> SceneObject& {
    return OnlineBoardWithOverlay(parent, MyGameMode::Classic);
  };
  host.prfGameViewPassPlayMini = [](SceneObject& parent) -> SceneObject& {
    return BuildPassPlayBoard(parent, MyGameMode::Mini);
  };
  host.prfGameViewPassPlayClassic = [](SceneObject& parent) -> SceneObject& {
    return BuildPassPlayBoard(parent, MyGameMode::Classic);
  };
  auto& view = root.AddComponent<engine::View>("viewGame");
  // The controller and the UIManager must point to the same View, so it is stored in both.
  host.thisView = &view;
  UIManager::Instance().viewGame = &view;
}

}  // namespace

void BuildAppScene(SceneObject& scene, const AppSceneOptions& options) {
  engine::AppContext& app = scene.app();
  // Links set earlier, by a host or by a previous scene build, are kept.
  if (!app.Get<ScreenLinks>()) app.Set<ScreenLinks>(std::make_shared<LiveScreenLinks>());
  SetDefaultClips(AudioManager::Instance());
  // Both asset sets are optional; without them nothing is installed here, and the wheel and daily
  // rewards below use their fallbacks.
  if (options.catalog) InstallCatalogAssets(*options.catalog);
  if (options.rewards) InstallRewardAssets(*options.rewards);

  SceneObject& views = style::AddObject(scene, "Views", {}, scene.size);
  // Made before the views, which register themselves with it.
  UIManager& ui = style::AddObject(scene, "UIManager", {}, scene.size).AddComponent<UIManager>();

  SocialLoginManager* socialLogin = nullptr;
  // A scene that starts at the menu has no login view and neither of the two managers, so
  // `socialLogin` stays null.
  if (!options.startAtMenu) {
    scene.CreateChild("OnlineManager").AddComponent<OnlineManager>();
    socialLogin = &scene.CreateChild("SocialLoginManager").AddComponent<SocialLoginManager>();
    LoginView(views, socialLogin);
  }
  const MenuScreens menu = BuildMenuScreens(views);
  BuildPassPlaySetupView(views);
  // A caller may supply its own waiting room; the player search view is the default.
  if (options.buildWaitingRoom)
    options.buildWaitingRoom(views);
  else
    BuildPlayerSearchView(views);
  MatchView(views);
  BuildGameFinishWindow(views);
  // Keeps its default values when no reward assets are given.
  FortuneWheelSettings wheelSettings;
  if (options.rewards) wheelSettings = options.rewards->wheel;
  FortuneWheelManager& wheel = BuildFortuneWheelView(views, wheelSettings);
  // The daily view gets one day for each loaded reward: five entries give 5. With no assets or an
  // empty list it falls back to 7.
  const int days = options.rewards && !options.rewards->dailyRewards.empty()
                       ? static_cast<int>(options.rewards->dailyRewards.size())
                       : 7;
  DailyRewardsInterface& daily = BuildDailyRewardsView(views, days);
  // Attached to the scene itself and not to Views, unlike the screens above.
  BuildNoInternetView(scene);

  // These links join screens built by different functions, so they can only be set once both sides
  // exist.
  MainMenuViewController& main = *menu.mainMenu;
  main.viewDailyRewards = daily.canvas;
  // The check is needed because a caller's own waiting room may not have registered a player
  // search view.
  if (ui.viewPlayerSearch) main.matchPlayer = &ui.viewPlayerSearch->sceneObject();
  wheel.TimeToFreeTurnIndicator = main.sceneObject().FindDescendant("FreeSpinTimer");

  // Opens exactly one view, and does so last, when the links above are in place.
  if (options.startAtMenu)
    screens::ShowView(ui.viewMainMenu, "viewMainMenu");
  else
    screens::ShowView(ui.viewLogin, "viewLogin");
}

// Each service is installed only if the app has none of that type. A host that wants its own share
// sheet, review prompt or analytics sets it before this call, and a second call replaces nothing.
void InstallDesktopScreenServices(engine::AppContext& app, const std::filesystem::path& dataDir,
                                  const std::filesystem::path& picturesDir) {
  if (!app.Get<platform::IShareSheet>())
    app.Set<platform::IShareSheet>(std::make_shared<DesktopShareSheet>(app, picturesDir));
  if (!app.Get<platform::IReviewPrompt>())
    app.Set<platform::IReviewPrompt>(std::make_shared<ReviewPromptDialog>(app));
  if (!app.Get<platform::IAnalytics>())
    app.Set<platform::IAnalytics>(std::make_shared<AnalyticsFile>(dataDir / "analytics.jsonl"));
}

}  // namespace zelmora
