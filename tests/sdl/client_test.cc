/*
 * Starts the built client as a separate process and judges it from outside: by its exit code, log
 * file, screenshot and standard output. The fixture gives each test a scratch directory and points
 * the environment at it before a client starts. To learn where a scene object should appear in a
 * screenshot, a test builds the demo scene again in its own process and asks that copy for the
 * placement.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/headless/headless_device.h"
#include "engine/sdl/demo_scene.h"
#include "engine/sdl/placement.h"
#include "support/process.h"
#include "support/screenshot.h"

extern char** environ;

namespace zelmora::engine::sdl {
namespace {

namespace fs = std::filesystem;
using zelmora::testing::ReadTextFile;
using zelmora::testing::RunProgram;
using zelmora::testing::WriteTextFile;

// Runs the client off-screen with the software renderer, as CI does.
class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs of the test program apart, and the test name keeps tests
    // within one run apart.
    dir_ = fs::temp_directory_path() /
           ("zelmora-client-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so leftovers under the same name are cleared before the
    // test reads a log or picture there.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // A child takes its environment when it starts, so these must be set before the client is run.
    // Log() relies on XDG_DATA_HOME pointing into dir_.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Exit code of the client run with `args`.
  int Run(std::vector<std::string> args) {
    // The common options go in front, so a test's own arguments follow them. The seed is fixed to
    // keep runs repeatable.
    args.insert(args.begin(), {"--demo", "--software", "--seed", "7"});
    return RunProgram(ZELMORA_CLIENT, std::move(args));
  }
  std::string Script(const std::string& text) { return WriteTextFile(dir_ / "script.txt", text); }
  std::string Log() { return ReadTextFile(dir_ / "data" / "zelmora" / "zelmora.log"); }

  fs::path dir_;
};

using Picture = zelmora::testing::Screenshot;
using zelmora::testing::NearColour;

// Where the demo scene puts its objects, from the scene builder itself.
struct DemoLayout {
  headless::HeadlessDevice device;
  DemoLayout() {
    // The scene is built while this device's app is the current one. The device is a member, so
    // the scene outlives the scope and can be asked for placements later.
    AppContext::Scope scope(device.app());
    BuildDemoScene(device.app().scene());
  }
  Placement Of(const std::string& path) {
    SceneObject* o = device.app().scene().Find(path);
    EXPECT_NE(o, nullptr) << path;
    // EXPECT_NE records the failure but does not return, so a missing object gives an empty
    // placement instead of a null dereference.
    return o ? PlacementOf(*o) : Placement{};
  }
};

TEST_F(ClientTest, ScriptedRunDrawsTheSceneAndQuitsCleanly) {
  const fs::path shot = dir_ / "shot.png";
  const int code = Run({"--screenshot", shot.string(), "--after", "1", "--script",
                        Script("wait 0.3\ntap Controls/Sound\n")});
  ASSERT_EQ(code, 0) << Log();
  Picture picture(shot);
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture.width(), 720);
  EXPECT_EQ(picture.height(), 1280);
  // A blank or single-coloured picture would have the right size too, so the number of colours
  // shows that something was drawn.
  EXPECT_GT(picture.DistinctColours(), 50u);

  DemoLayout layout;
  // A home-column square of each of two seats.
  EXPECT_TRUE(NearColour(picture.At(layout.Of("Board/Cell_7_3").position), kDemoGreen));
  EXPECT_TRUE(NearColour(picture.At(layout.Of("Board/Cell_11_7").position), kDemoYellow));
  // The red base's frame, left of its white yard.
  const Placement base = layout.Of("Board/Base_Red");
  // Half the width to the left is the base's edge; adding 12 moves the sample 12 pixels inside it,
  // onto the frame.
  EXPECT_TRUE(NearColour(picture.At(base.position + Vec2{-base.size.x / 2 + 12, 0}), kDemoRed));
  // The scripted tap went through hit-testing to the switch: it is off.
  const Placement sound = layout.Of("Controls/Sound");
  EXPECT_TRUE(NearColour(picture.At(sound.position + Vec2{25, 0}), Color::FromRgb(0xC3C6CE)));
  EXPECT_NE(Log().find("Client stopped after 30 frames"), std::string::npos);
}

TEST_F(ClientTest, TapOpensAPopupAboveTheScene) {
  const fs::path shot = dir_ / "popup.png";
  ASSERT_EQ(Run({"--screenshot", shot.string(), "--after", "1.2", "--script",
                 Script("wait 0.2\ntap Buttons/Play\n")}),
            0)
      << Log();
  Picture picture(shot);
  ASSERT_TRUE(picture.ok());
  // The standard popup's cream panel covers the middle of the board.
  EXPECT_TRUE(NearColour(picture.At({100, 640}), Color::FromRgb(0xFFF8EC)));
  // The board's green home column beneath is dimmed.
  DemoLayout layout;
  // The scripted run above finds plain green at this same cell when no popup is open, so a
  // different colour here comes from what lies over it.
  EXPECT_FALSE(NearColour(picture.At(layout.Of("Board/Cell_7_3").position), kDemoGreen));
}

TEST_F(ClientTest, BadScriptsFailLoudly) {
  const fs::path shot = dir_ / "x.png";
  // The two script lines fail in different ways: the first is a known command with a missing
  // target, the second an unknown command. Both must be logged, so the first failure may not end
  // the script.
  EXPECT_EQ(Run({"--screenshot", shot.string(), "--after", "0.2", "--script",
                 Script("tap Nowhere/Button\nfly away\n")}),
            1);
  EXPECT_NE(Log().find("tap missed, Nowhere/Button not found"), std::string::npos);
  EXPECT_NE(Log().find("Script line 2: unknown command 'fly'"), std::string::npos);
  EXPECT_TRUE(fs::exists(shot));  // the run itself went on
}

TEST_F(ClientTest, BenchPrintsItsFigures) {
  const fs::path out = dir_ / "bench.txt";
  // The figures go to standard output; keep them in a file.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // This action is carried out in the child, where descriptor 1 is standard output; the test's own
  // output is left alone.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = {ZELMORA_CLIENT,   "--demo", "--software",
                                   "--bench-frames", "20",     "--no-audio"};
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must stay unchanged until the spawn. The
  // list has to end with a null pointer.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns an error number directly, so zero is the one good result.
  ASSERT_EQ(posix_spawn(&pid, ZELMORA_CLIENT, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // Waiting for the exit also makes sure the output file is complete before it is read.
  waitpid(pid, &status, 0);
  // WEXITSTATUS has a meaning only after a normal exit, so a client ended by a signal stops the
  // test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(out);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(text.find("bench: 20 frames at 720x1280"), std::string::npos) << text;
  EXPECT_NE(text.find("resident memory"), std::string::npos);
}

}  // namespace
}  // namespace zelmora::engine::sdl
