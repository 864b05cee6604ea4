// The desktop client as CI runs it: off-screen, software renderer, its own
// folders, the embedded game server. A script logs in as a guest, opens a
// four-player pass-and-play match from the menu and rolls the first die;
// the screenshot shows the board in the seat colours, and the client quits
// cleanly. Where things are on screen comes from the same app built
// headless.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "app_device.h"
#include "board/board_art.h"
#include "engine/sdl/placement.h"
#include "match/pass_play_gui_controller.h"
#include "rules/board.h"
#include "support/process.h"
#include "support/screenshot.h"

extern char** environ;

namespace zelmora::testing {
namespace {

namespace fs = std::filesystem;
using engine::Color;
using engine::Vec2;

// Where a four-player Classic board puts seat 0's die and two home-column
// squares (seat 0 blue, seat 1 red), from the headless app.
struct BoardLayout {
  std::string diePath;
  Vec2 blueSquare, redSquare;
};

BoardLayout LayoutOfFourPlayerBoard() {
  BoardLayout layout;
  AppDevice device;
  EXPECT_TRUE(device.LogInAsGuest());
  EXPECT_TRUE(device.StartPassPlay(4, false));
  engine::AppContext::Scope scope(device.app());
  auto* board = device.app().scene().GetComponentInChildren<PassPlayGUIController>();
  if (!board) return layout;
  layout.diePath = board->PlayersDices[0]->path();
  const int loop = Board(BoardKind::Classic).loopLength();
  auto square = [&](int seat) {
    const std::string name = "Cell" + std::to_string(loop + 6 * seat + 2);
    engine::SceneObject* cell = board->sceneObject().FindDescendant(name);
    EXPECT_NE(cell, nullptr) << name;
    return cell ? engine::sdl::PlacementOf(*cell).position : Vec2{};
  };
  layout.blueSquare = square(0);
  layout.redSquare = square(1);
  return layout;
}

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelmora-desktop-XXXXXX";
    dir_ = ::mkdtemp(pattern);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    unsetenv("ZELMORA_SERVER");
    unsetenv("ZELMORA_CONFIG");
  }
  void TearDown() override { fs::remove_all(dir_); }

  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--software", "--seed", "7"});
    return RunProgram(ZELMORA_CLIENT, std::move(args));
  }
  std::string Script(const std::string& text) { return WriteTextFile(dir_ / "script.txt", text); }
  std::string Log() { return ReadTextFile(dir_ / "data" / "zelmora" / "zelmora.log"); }

  fs::path dir_;
};

TEST_F(DesktopTest, ScriptedPassAndPlayOpeningDrawsTheBoardAndQuitsCleanly) {
  const BoardLayout layout = LayoutOfFourPlayerBoard();
  ASSERT_FALSE(layout.diePath.empty());
  const fs::path shot = dir_ / "board.png";
  const std::string script = "waitfor " + std::string(kGuestButton) +
                             "\n"
                             "wait 0.5\n"
                             "tap " +
                             kGuestButton +
                             "\n"
                             "waitfor " +
                             kPassPlayCard +
                             " 60\n"
                             "wait 1\n"
                             // The daily rewards open over the menu when one is
                             // due; closed, or missed when none is.
                             "tap " +
                             kDailyRewardsClose +
                             "\n"
                             "wait 0.5\n"
                             "tap " +
                             kPassPlayCard +
                             "\n"
                             "waitfor " +
                             kSetupPanel +
                             "/BtnStart\n"
                             "wait 0.6\n"
                             "tap " +
                             kSetupPanel +
                             "/Players4\n"
                             "tap " +
                             kSetupPanel +
                             "/BtnStart\n"
                             "wait 1.5\n"
                             "tap " +
                             layout.diePath +
                             "\n"
                             "wait 2.5\n"
                             "screenshot " +
                             shot.string() + "\nquit\n";
  // The screenshot of --screenshot only bounds the run; the script quits first.
  ASSERT_EQ(Run({"--screenshot", (dir_ / "late.png").string(), "--after", "120", "--script",
                 Script(script)}),
            0)
      << Log();
  EXPECT_FALSE(fs::exists(dir_ / "late.png"));
  const std::string log = Log();
  EXPECT_NE(log.find("Online services: embedded game server ws://127.0.0.1:"), std::string::npos);
  EXPECT_NE(log.find("Client stopped after"), std::string::npos);
  EXPECT_EQ(log.find("Script not finished"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ / "data" / "zelmora" / "server.db"));

  Screenshot picture(shot);
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture.width(), 720);
  EXPECT_EQ(picture.height(), 1280);
  EXPECT_GT(picture.DistinctColours(), 50u);
  EXPECT_TRUE(NearColour(picture.At(layout.blueSquare), SeatColor(MyGameColor::Blue)));
  EXPECT_TRUE(NearColour(picture.At(layout.redSquare), SeatColor(MyGameColor::Red)));
  // The tap on the die rolled it.
  EXPECT_NE(log.find("PassPlay - Roll Dice"), std::string::npos);
}

TEST_F(DesktopTest, ADemoRunStillShowsTheRenderersScene) {
  const fs::path shot = dir_ / "demo.png";
  ASSERT_EQ(Run({"--demo", "--screenshot", shot.string(), "--after", "0.2"}), 0) << Log();
  EXPECT_TRUE(fs::exists(shot));
  EXPECT_EQ(Log().find("Online services"), std::string::npos);
}

}  // namespace
}  // namespace zelmora::testing
