// The board themes: the settings choose one and the choice outlives a
// restart; every theme draws both boards (pass-and-play and computer) in its
// own colours and pawns, and passes the layout check there.

#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <set>
#include <string>

#include "app_device.h"
#include "core/config/board_theme.h"
#include "engine/app_context.h"
#include "engine/sdl/placement.h"
#include "engine/sdl/scene_renderer.h"
#include "engine/ui.h"
#include "engine/views.h"
#include "layout_check.h"

namespace zelmora::testing {
namespace {

constexpr const char* kMenu = "Views/viewMainMenu/MenuCanvas";
constexpr const char* kThemeButton = "PopupLayer/Settings/Panel/Face/ThemeRow/BtnTheme";

void CloseMenuPopups(AppDevice& device) {
  {
    engine::AppContext::Scope scope(device.app());
    for (engine::Popup* open : device.app().views().OpenPopups()) open->Close();
    if (auto* daily = device.app().views().GetView("viewDailyRewards")) daily->Hide();
  }
  device.Frames(20);
}

std::string ShownTheme(AppDevice& device) {
  return device.headless().LabelText(std::string(kThemeButton) + "/Text");
}

TEST(BoardThemes, TheSettingsChooseAThemeAndTheChoiceOutlivesARestart) {
  char pattern[] = "/tmp/zelmora-theme-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(pattern);
  AppDevice::Options options;
  options.dir = dir;
  {
    AppDevice device(options);
    ASSERT_TRUE(device.LogInAsGuest());
    device.Frames(30);
    CloseMenuPopups(device);
    ASSERT_TRUE(device.Tap(std::string(kMenu) + "/TopBar/BtnSettings"));
    device.Frames(15);
    // A first start: Classic; each tap the next, round to the first again.
    EXPECT_EQ(ShownTheme(device), "Classic");
    const char* order[] = {"Wood", "Night", "Classic", "Wood"};
    for (const char* name : order) {
      ASSERT_TRUE(device.Tap(kThemeButton));
      EXPECT_EQ(ShownTheme(device), name);
      EXPECT_EQ(device.app().prefs().GetString(kBoardThemeKey), name);
    }
  }
  // A new start of the app on the same preferences.
  AppDevice device(options);
  ASSERT_TRUE(device.RunUntil([&] { return device.InMenu(); }, 10));
  CloseMenuPopups(device);
  ASSERT_TRUE(device.Tap(std::string(kMenu) + "/TopBar/BtnSettings"));
  device.Frames(15);
  EXPECT_EQ(ShownTheme(device), "Wood");
  std::filesystem::remove_all(dir);
}

TEST(BoardThemes, AMissingOrUnknownChoiceIsTheClassicTheme) {
  engine::MemoryPreferences prefs;
  EXPECT_EQ(ChosenBoardTheme(prefs).name, "Classic");
  for (const char* stored : {"", "Plaid", "wood", "Night\n"}) {
    prefs.SetString(kBoardThemeKey, stored);
    EXPECT_EQ(ChosenBoardTheme(prefs).name, "Classic") << stored;
  }
  prefs.SetInt(kBoardThemeKey, 2);  // the wrong type
  EXPECT_EQ(ChosenBoardTheme(prefs).name, "Classic");
  for (const BoardTheme& theme : BoardThemes()) {
    ChooseBoardTheme(prefs, theme);
    EXPECT_EQ(&ChosenBoardTheme(prefs), &theme);
  }
}

// The screen as the desktop client paints it, read back pixel by pixel.
class Painted {
 public:
  explicit Painted(engine::AppContext& app) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGB888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    engine::sdl::SceneRenderer view(renderer_, app.log());
    view.Draw(app, engine::sdl::FitViewport(720, 1280, {720, 1280}), {});
    SDL_RenderFlush(renderer_);
  }
  ~Painted() {
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }
  // The colour at logical point `at` as 0xRRGGBB.
  uint32_t At(engine::Vec2 at) const {
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  }

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
};

uint32_t Rgb(engine::Color c) {
  const auto channel = [](float v) { return static_cast<uint32_t>(v * 255 + 0.5f); };
  return channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// The middle pixel of a picture, as 0xRRGGBB.
uint32_t Middle(const engine::Picture& picture) {
  const size_t at =
      (static_cast<size_t>(picture->height / 2) * picture->width + picture->width / 2) * 4;
  return uint32_t{picture->rgba[at]} << 16 | uint32_t{picture->rgba[at + 1]} << 8 |
         picture->rgba[at + 2];
}

engine::Vec2 ScreenPoint(AppDevice& device, const std::string& path) {
  engine::SceneObject* object = device.headless().Find(path);
  EXPECT_NE(object, nullptr) << path;
  return object ? engine::sdl::PlacementOf(*object).position : engine::Vec2{};
}

// A plain loop square (id 1) shows the theme's track, a pawn its picture
// (also while it is not offered); returns the colour painted in the middle
// of the first pawn.
uint32_t ExpectDrawnIn(AppDevice& device, const BoardTheme& theme, const std::string& board,
                       const std::string& art, const std::string& what) {
  engine::AppContext::Scope scope(device.app());
  const Painted painted(device.app());
  EXPECT_EQ(painted.At(ScreenPoint(device, board + "/" + art + "/Cell1")), Rgb(theme.track))
      << what << ", " << theme.name;
  engine::SceneObject* pawn = device.headless().Find(board + "/Pieces/Pawn00/Pawn");
  EXPECT_NE(pawn, nullptr) << what;
  if (!pawn) return 0;
  const engine::Picture& picture = pawn->GetComponent<engine::Image>()->picture;
  bool themed = false;
  for (const engine::Picture& p : ThemePawnPictures(device.app(), theme)) themed |= p == picture;
  EXPECT_TRUE(themed) << what << ", " << theme.name << ": the pawn is not the theme's";
  // In its own colours, not greyed: the middle as the picture has it.
  const uint32_t seen = painted.At(ScreenPoint(device, board + "/Pieces/Pawn00/Pawn"));
  EXPECT_EQ(seen, Middle(picture)) << what << ", " << theme.name << std::hex << ": 0x" << seen;
  return seen;
}

TEST(BoardThemes, EveryThemeDrawsBothBoardsAndPassesTheLayoutCheck) {
  uicheck::LayoutCheck check;
  ASSERT_TRUE(check.ready());
  // The first pawn's middle as painted, per board, per theme: each theme's
  // pawns look different.
  std::set<uint32_t> passPlayPawns, computerPawns;
  for (const BoardTheme& theme : BoardThemes()) {
    {
      AppDevice device;
      device.app().prefs().SetString(kBoardThemeKey, std::string(theme.name));
      ASSERT_TRUE(device.LogInAsGuest());
      device.Frames(30);
      ASSERT_TRUE(device.StartPassPlay(4, false));
      device.Frames(30);
      engine::AppContext::Scope scope(device.app());
      const auto faults = check.Faults(device.app());
      EXPECT_TRUE(faults.empty()) << "pass and play, " << theme.name << ":\n"
                                  << ::testing::PrintToString(faults);
      passPlayPawns.insert(ExpectDrawnIn(device, theme, "Views/viewGame/PassPlayBoard", "BoardArt",
                                         "pass and play"));
    }
    AppDevice device;
    device.app().prefs().SetString(kBoardThemeKey, std::string(theme.name));
    ASSERT_TRUE(device.LogInAsGuest());
    ASSERT_TRUE(device.Tap(std::string(kMenu) + "/Modes/BtnVsComputer"));
    device.Frames(10);
    ASSERT_TRUE(device.Tap("Views/viewMatchMaking/PlayersCard/Face/BtnPlayers4"));
    ASSERT_TRUE(device.Tap("Views/viewMatchMaking/BottomDock/BtnPlay"));
    ASSERT_TRUE(device.RunUntil([&] { return device.InMatchBoard(); }, 30));
    device.Frames(60);
    engine::AppContext::Scope scope(device.app());
    const auto faults = check.Faults(device.app());
    EXPECT_TRUE(faults.empty()) << "computer match, " << theme.name << ":\n"
                                << ::testing::PrintToString(faults);
    computerPawns.insert(
        ExpectDrawnIn(device, theme, "Views/viewGame/GameGui", "LudoBoard", "computer match"));
  }
  EXPECT_EQ(passPlayPawns.size(), BoardThemes().size());
  EXPECT_EQ(computerPawns.size(), BoardThemes().size());
}

}  // namespace
}  // namespace zelmora::testing
