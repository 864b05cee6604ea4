#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/log.h"
#include "engine/sdl/clip_registry.h"
#include "engine/sdl/sdl_audio.h"
#include "engine/sdl/synth.h"

namespace zelmora::engine::sdl {
namespace {

TEST(Clips, DefaultsCoverTheAudioManagersClips) {
  ClipRegistry clips;
  AddDefaultClips(clips, "/nonexistent/sounds");  // every theme file falls back to a chime
  for (const char* name :
       {"clipGameBG",           "clipButtonClick",     "clipSceneTransition", "clipDiceRoll",
        "clipDiceTap",          "clipEmoji01",         "clipTimeOver",        "clipPieceHome",
        "clipPieceMove",        "clipPieceSafeStar",   "clipPieceKill",       "clipWinFinal",
        "clipTimerBeeps",       "clipPopupClose",      "clipGameStart",       "clipGameOver",
        "clipCoinCollect",      "clipCoinDeduct",      "clipCoinBonus",       "clipSpinWheelWin",
        "clipSpinWheelRotSlow", "clipSpinWheelRotMid", "clipSpinWheelRotFast"}) {
    const ClipRegistry::Entry* entry = clips.Find(name);
    ASSERT_NE(entry, nullptr) << name;
    // Nothing is made before it is asked for, and the length known before
    // is the made samples' own.
    EXPECT_FALSE(entry->samples) << name;
    const float length = clips.Clip(name)->length;
    const ClipSamples* samples = clips.Samples(name);
    ASSERT_TRUE(samples) << name;
    EXPECT_EQ(clips.Samples(name), samples) << name;  // made once
    const auto& mono = samples->mono;
    const float peak = std::abs(*std::max_element(
        mono.begin(), mono.end(), [](float a, float b) { return std::abs(a) < std::abs(b); }));
    EXPECT_GT(peak, 0.2f) << name;
    EXPECT_LE(peak, 1.f) << name;
    EXPECT_EQ(length, samples->Seconds()) << name;
  }
  // Short effects stay short, so effect sources are freed soon.
  EXPECT_LT(clips.Length("clipPieceMove"), 0.2f);
  EXPECT_LT(clips.Length("clipDiceRoll"), 1.f);
  EXPECT_GT(clips.Length("clipGameBG"), 5.f);
  EXPECT_EQ(clips.Clip("clipUnknown")->length, 0);
  // A game clip of a known name takes the registered length; others stay.
  EXPECT_FLOAT_EQ(clips.Resolve(MakeClip("clipDiceRoll", 9))->length, clips.Length("clipDiceRoll"));
  EXPECT_FLOAT_EQ(clips.Resolve(MakeClip("clipOwn", 2))->length, 2);
  EXPECT_EQ(clips.Resolve(nullptr), nullptr);
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
};

TEST_F(AudioTest, EffectsOverlapAndSourcesStopOnlyTheirOwn) {
  Logger log("test", LogLevel::Error);
  ClipRegistry clips;
  clips.AddSamples("long", synth::MusicLoop());
  clips.AddSamples("tick", synth::ClockTick());
  SdlAudio audio(clips, log);
  ASSERT_TRUE(audio.active());
  audio.Preload();
  audio.Play({1, {"long", 0}, 1, 1, false, 0});
  audio.Play({2, {"long", 0}, 0.5f, 1, false, 0});
  audio.Play({3, {"long", 0}, 0.4f, 1, true, 0});  // music on its own channel
  EXPECT_EQ(audio.playingChannels(), 3);
  audio.Stop(2);
  EXPECT_EQ(audio.playingChannels(), 2);
  audio.Stop(99);  // never played: nothing else stops
  EXPECT_EQ(audio.playingChannels(), 2);
  audio.Change(3, 0, 1);  // a fade to silence keeps the music going
  EXPECT_EQ(audio.playingChannels(), 2);
  // Replaying a source restarts it rather than stacking.
  audio.Play({1, {"long", 0}, 1, 1, false, 0});
  EXPECT_EQ(audio.playingChannels(), 2);
  // More effects than channels: the oldest make room, nothing fails.
  for (int i = 0; i < 40; ++i) audio.Play({100 + i, {"long", 0}, 1, 1, false, 0});
  EXPECT_GT(audio.playingChannels(), 20);
  audio.Play({500, {"nothing", 0}, 1, 1, false, 0});
  EXPECT_TRUE(log.capture().Contains("No sound registered for clip nothing"));
}

TEST_F(AudioTest, FileLengthsAreLearnedWhenDecoded) {
  Logger log("test", LogLevel::Error);
  ClipRegistry clips;
  clips.AddFile("chime", std::string(kFreedesktopSounds) + "/bell.oga", 5);
  clips.AddFile("broken", "/nonexistent/sound.oga", 5);
  if (!std::filesystem::exists(std::string(kFreedesktopSounds) + "/bell.oga"))
    GTEST_SKIP() << "sound-theme-freedesktop is not installed";
  SdlAudio audio(clips, log);
  ASSERT_TRUE(audio.active());
  audio.Preload();
  EXPECT_GT(clips.Length("chime"), 0.1f);
  EXPECT_LT(clips.Length("chime"), 3.f);
  EXPECT_FLOAT_EQ(clips.Length("broken"), 5);
  EXPECT_TRUE(log.capture().Contains("Sound broken not loaded"));
}

TEST_F(AudioTest, NoDeviceRunsSilentWithOneWarning) {
  setenv("SDL_AUDIODRIVER", "zelmora-no-such-driver", 1);
  Logger log("test", LogLevel::Error);
  ClipRegistry clips;
  clips.AddSamples("tick", synth::ClockTick());
  SdlAudio audio(clips, log);
  EXPECT_FALSE(audio.active());
  audio.Preload();
  audio.Play({1, {"tick", 0}, 1, 1, false, 0});
  audio.Change(1, 0.5f, 1);
  audio.Stop(1);
  audio.SetPaused(true);
  EXPECT_EQ(log.capture().Count("running silent"), 1);
  EXPECT_EQ(log.capture().Lines().size(), 1u);
}

}  // namespace
}  // namespace zelmora::engine::sdl
