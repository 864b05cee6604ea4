/*
 * Tests AudioManager on a headless device by reading the plays and stops the device recorded. Boot
 * creates the manager, gives it clips and steps one frame so that its first start runs; settings
 * go into the preferences before Boot, or through SetSetting afterwards. Tests move time on by
 * stepping frames of a thirtieth of a second, which is why timings are compared with about a frame
 * of tolerance. Music is told from effects by the clip name clipGameBG and by the manager's own
 * source.
 */
#include "audio/audio_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/default_clips.h"
#include "engine/app_context.h"
#include "engine/headless/headless_device.h"

namespace zelmora {
namespace {

using engine::AudioSource;
using platform::SoundPlay;

constexpr double kFrame = 1.0 / 30;
// A wait ends in the first frame at or after its due time.
constexpr double kOneFrame = kFrame + 1e-6;

struct AudioTest : ::testing::Test {
  engine::headless::HeadlessDevice device;
  // Has to follow device, whose app it enters, and is destroyed before it.
  engine::AppContext::Scope scope{device.app()};
  engine::Preferences& prefs = device.app().prefs();

  // Creates the manager with the stand-in clips and runs its first start.
  AudioManager& Boot() {
    AudioManager& audio = AudioManager::Instance();
    // The clips must be in place before the step below, because the first start already asks for
    // the music.
    SetDefaultClips(audio);
    device.Step(kFrame);
    return audio;
  }
  double Now() { return device.app().clock().time(); }
  void Advance(double seconds) { AdvanceTo(Now() + seconds); }
  // Stops at the first frame at or after `time`. The small slack in the loop keeps rounding from
  // costing a frame: half a second is 15 frames even if their sum comes out a hair below 0.5.
  void AdvanceTo(double time) {
    while (Now() < time - 1e-9) device.Step(kFrame);
  }
  // Returns copies in the order played, so a result stays as it was while the device records more.
  std::vector<SoundPlay> PlaysOf(const std::string& clip) {
    std::vector<SoundPlay> out;
    for (const auto& play : device.audio().plays)
      if (play.clip.name == clip) out.push_back(play);
    return out;
  }
  std::vector<SoundPlay> EffectPlays() {
    std::vector<SoundPlay> out;
    for (const auto& play : device.audio().plays)
      if (play.clip.name != "clipGameBG") out.push_back(play);
    return out;
  }
  // Sound sources under the manager besides the music source.
  size_t EffectSources(AudioManager& audio) {
    std::vector<AudioSource*> sources;
    audio.sceneObject().GetComponentsInChildren<AudioSource>(sources);
    // Subtracts the music source by pointer, so the count is right whether or not the search
    // returned it.
    return sources.size() - std::count(sources.begin(), sources.end(), audio.source());
  }
  // Changes a setting on a running manager: the value is stored first, because updateAudioSettings
  // takes no value and has to find it in the preferences.
  void SetSetting(std::string_view key, int value, AudioManager& audio) {
    prefs.SetInt(std::string(key), value);
    audio.updateAudioSettings();
  }
};

TEST_F(AudioTest, FirstStartStoresBothSettingsAndStartsTheMusic) {
  EXPECT_FALSE(prefs.HasKey("EnableMusic"));
  AudioManager& audio = Boot();
  // The fallback of -1 tells a stored 1 from a key that is still missing.
  EXPECT_EQ(prefs.GetInt("EnableMusic", -1), 1);
  EXPECT_EQ(prefs.GetInt("EnableSounds", -1), 1);
  EXPECT_TRUE(audio.isMusicEnabled());
  EXPECT_TRUE(audio.isSFXEnabled());
  Advance(2);
  ASSERT_EQ(PlaysOf("clipGameBG").size(), 1u);
  EXPECT_TRUE(PlaysOf("clipGameBG")[0].loop);
  EXPECT_TRUE(audio.source()->isPlaying());
}

TEST_F(AudioTest, StoredSettingsAreKeptAndAnyValueButOneIsOff) {
  prefs.SetInt("EnableMusic", 0);
  // 2 stays stored as it is but counts as off, since 1 is the value that enables.
  prefs.SetInt("EnableSounds", 2);
  AudioManager& audio = Boot();
  EXPECT_EQ(prefs.GetInt("EnableMusic"), 0);
  EXPECT_EQ(prefs.GetInt("EnableSounds"), 2);
  EXPECT_FALSE(audio.isMusicEnabled());
  EXPECT_FALSE(audio.isSFXEnabled());
  Advance(2);
  EXPECT_TRUE(device.audio().plays.empty());
}

TEST_F(AudioTest, PlayGameBGFadesOutThenStartsSilentlyAndRisesToFourTenths) {
  // The first start switches to the music; the fresh source starts at volume 1.
  AudioManager& audio = Boot();
  AudioSource& music = *audio.source();
  const double start = Now() - kFrame;  // tweens count the frame they start in

  // A straight fade from 1 to 0 over half a second would leave 0.2 here, inside the bounds below.
  // The clip must not have started yet.
  AdvanceTo(start + 0.4);
  EXPECT_GT(music.volume(), 0.f);
  EXPECT_LT(music.volume(), 0.5f);
  EXPECT_TRUE(PlaysOf("clipGameBG").empty());

  AdvanceTo(start + 0.5 + kOneFrame);
  ASSERT_EQ(PlaysOf("clipGameBG").size(), 1u);
  const SoundPlay play = PlaysOf("clipGameBG")[0];
  EXPECT_NEAR(play.time, start + 0.5, kOneFrame);
  EXPECT_EQ(play.volume, 0.f);
  EXPECT_TRUE(play.loop);

  // The clip has been running since 0.5 s but is still silent, so isGameBGPlaying reports false
  // for music nobody can hear.
  AdvanceTo(start + 0.95);
  EXPECT_EQ(music.volume(), 0.f);
  EXPECT_FALSE(audio.isGameBGPlaying());
  // Halfway through a rise that lasts from 1.0 to 1.5 s, a straight line gives 0.2, half of the
  // final 0.4.
  AdvanceTo(start + 1.25);
  EXPECT_GT(music.volume(), 0.1f);
  EXPECT_LT(music.volume(), 0.3f);
  // Fade-out and rise follow one another and each can begin a frame late, so the end gets two
  // frames of slack.
  AdvanceTo(start + 1.5 + 2 * kOneFrame);
  EXPECT_FLOAT_EQ(music.volume(), 0.4f);
  EXPECT_FLOAT_EQ(music.pitch(), 1.f);
  EXPECT_TRUE(audio.isGameBGPlaying());
}

TEST_F(AudioTest, PauseGameBGFadesToSilenceAndWinsOverAPendingCrossFade) {
  AudioManager& audio = Boot();
  AudioSource& music = *audio.source();
  Advance(2);
  audio.pauseGameBG();
  Advance(0.25);
  EXPECT_GT(music.volume(), 0.f);
  EXPECT_LT(music.volume(), 0.4f);
  Advance(0.3);
  EXPECT_EQ(music.volume(), 0.f);
  // Pausing lowers the volume and leaves the source running, so these two answers differ.
  EXPECT_TRUE(music.isPlaying());
  EXPECT_FALSE(audio.isGameBGPlaying());

  // Back at the menu the music switches in again; a match opening during
  // the cross-fade keeps it silent.
  audio.playGameBG();
  // 0.7 s lies after the clip's restart at 0.5 s and before its rise at 1.0 s, so the pause meets
  // a rise that is still pending. The two seconds after it would show that rise if it survived.
  Advance(0.7);
  EXPECT_EQ(PlaysOf("clipGameBG").size(), 2u);
  audio.pauseGameBG();
  Advance(2);
  EXPECT_EQ(music.volume(), 0.f);
}

TEST_F(AudioTest, MusicSettingStopsAtOnceAndResumesTheCurrentClip) {
  AudioManager& audio = Boot();
  AudioSource& music = *audio.source();
  Advance(2);
  SetSetting("EnableMusic", 0, audio);
  EXPECT_TRUE(music.mute());
  EXPECT_FALSE(music.isPlaying());
  // Counted by source id, so the stop of another source would not pass for the music's.
  EXPECT_EQ(std::count(device.audio().stops.begin(), device.audio().stops.end(), music.id()), 1);
  audio.playGameBG();  // the menu asks; music stays off
  Advance(2);
  EXPECT_EQ(PlaysOf("clipGameBG").size(), 1u);

  SetSetting("EnableMusic", 1, audio);
  EXPECT_FALSE(music.mute());
  // No frame is stepped in between: the clip resumes within the settings call and directly at 0.4,
  // without a cross-fade.
  ASSERT_EQ(PlaysOf("clipGameBG").size(), 2u);
  EXPECT_FLOAT_EQ(PlaysOf("clipGameBG")[1].volume, 0.4f);
}

TEST_F(AudioTest, MusicSwitchedOnAfterAnOffStartPlaysTheGameMusic) {
  prefs.SetInt("EnableMusic", 0);
  AudioManager& audio = Boot();
  Advance(2);
  EXPECT_TRUE(device.audio().plays.empty());
  SetSetting("EnableMusic", 1, audio);
  // Two seconds are enough for a full cross-fade of 1.5 s, should the music start with one.
  Advance(2);
  ASSERT_EQ(PlaysOf("clipGameBG").size(), 1u);
  EXPECT_FLOAT_EQ(audio.source()->volume(), 0.4f);
}

TEST_F(AudioTest, EffectsOffMeansNoCueCreatesASource) {
  prefs.SetInt("EnableSounds", 0);
  AudioManager& audio = Boot();
  using Cue = void (AudioManager::*)();
  // Member pointers let one loop call the cues that take no arguments; a new cue has to be added
  // to this list by hand.
  for (Cue cue : {&AudioManager::OnButtonClick, &AudioManager::OnCoinAdded,
                  &AudioManager::OnCoinDeduct, &AudioManager::OnCoinBonusReward,
                  &AudioManager::OnCountdownTimerClick, &AudioManager::OnCountdownTimerClickStart,
                  &AudioManager::OnDiceTap, &AudioManager::OnDiceRoll, &AudioManager::OnGameStart,
                  &AudioManager::OnGameOver, &AudioManager::OnPieceKill, &AudioManager::OnPieceHome,
                  &AudioManager::OnPieceMove, &AudioManager::OnSpinWheelWin,
                  &AudioManager::OnSpinWheelRotation, &AudioManager::OnPopupClosed})
    (audio.*cue)();
  // PlaySFX takes a clip and a volume, so it does not fit the Cue type and is called separately.
  audio.PlaySFX(audio.clipSceneTransition, 1);
  EXPECT_EQ(EffectSources(audio), 0u);
  // Gives delayed sounds time to appear: the last timer tick and the last wheel clip would both
  // come about 3.6 s after their cue.
  Advance(5);
  EXPECT_EQ(EffectSources(audio), 0u);
  EXPECT_TRUE(EffectPlays().empty());
}

TEST_F(AudioTest, EffectsOverlapOnOwnSourcesThatGoWhenTheyEnd) {
  AudioManager& audio = Boot();
  for (int i = 0; i < 3; ++i) audio.OnButtonClick();
  audio.PlaySFX(audio.clipEmoji01, 0.5f);
  // A snapshot of the plays so far; the later size checks call EffectPlays again to see new ones.
  const auto plays = EffectPlays();
  ASSERT_EQ(plays.size(), 4u);
  EXPECT_NE(plays[0].source, plays[1].source);
  EXPECT_NE(plays[1].source, plays[2].source);
  EXPECT_FLOAT_EQ(plays[2].volume, 1.f);
  EXPECT_FLOAT_EQ(plays[3].volume, 0.5f);
  EXPECT_FALSE(plays[3].loop);
  // Three clicks and one emoji, each on its own source.
  EXPECT_EQ(EffectSources(audio), 4u);

  // Switching effects off silences later cues but lets the emoji finish.
  SetSetting("EnableSounds", 0, audio);
  Advance(0.3);  // the clicks (0.15 s) are over
  EXPECT_EQ(EffectSources(audio), 1u);
  audio.OnButtonClick();
  EXPECT_EQ(EffectPlays().size(), 4u);
  Advance(1.0);  // so is the emoji (1.2 s)
  EXPECT_EQ(EffectSources(audio), 0u);
}

TEST_F(AudioTest, TimerTicksFiveTimesNineTenthsApart) {
  AudioManager& audio = Boot();
  audio.OnCountdownTimerClickStart();
  // Ticks fall at about 0, 0.9, 1.8, 2.7 and 3.6 s, so a sixth would show up well before 6 s.
  Advance(6);
  const auto ticks = PlaysOf("clipTimerBeeps");
  ASSERT_EQ(ticks.size(), 5u);
  for (size_t i = 1; i < ticks.size(); ++i)
    EXPECT_NEAR(ticks[i].time - ticks[i - 1].time, 0.9, kOneFrame);
}

TEST_F(AudioTest, TimerTicksStoppedAfterTheSecondTickLeaveTwo) {
  AudioManager& audio = Boot();
  audio.OnCountdownTimerClickStart();
  Advance(1.0);
  // The ticks at 0 and 0.9 s have sounded, and the third is due at 1.8 s.
  ASSERT_EQ(PlaysOf("clipTimerBeeps").size(), 2u);
  audio.OnCountdownTimerClickStop();
  EXPECT_TRUE(audio.isTimerTickForceStop());
  Advance(5);
  EXPECT_EQ(PlaysOf("clipTimerBeeps").size(), 2u);
  // A new warning starts ticking again.
  audio.OnCountdownTimerClickStart();
  // Checked without stepping a frame: the first tick sounds inside the start call, and the earlier
  // stop no longer holds it back.
  EXPECT_EQ(PlaysOf("clipTimerBeeps").size(), 3u);
}

TEST_F(AudioTest, WheelPlaysSlowMidFastMidMidSlowInStep) {
  AudioManager& audio = Boot();
  audio.OnSpinWheelRotation();
  // The gaps below add up to 3.6 s, so the whole sequence fits into 4 s.
  Advance(4);
  const auto plays = EffectPlays();
  std::vector<std::string> names;
  for (const auto& play : plays) names.push_back(play.clip.name);
  EXPECT_EQ(names, (std::vector<std::string>{"clipSpinWheelRotSlow", "clipSpinWheelRotMid",
                                             "clipSpinWheelRotFast", "clipSpinWheelRotMid",
                                             "clipSpinWheelRotMid", "clipSpinWheelRotSlow"}));
  ASSERT_EQ(plays.size(), 6u);
  // gaps[i] is the time from play i to the next. It does not depend on the clip alone: the Mid
  // clip is followed after 0.8, 0.5 and 0.8 s.
  const double gaps[] = {1.0, 0.8, 0.5, 0.5, 0.8};
  for (size_t i = 0; i < 5; ++i)
    EXPECT_NEAR(plays[i + 1].time - plays[i].time, gaps[i], kOneFrame) << "gap " << i;
}

}  // namespace
}  // namespace zelmora
