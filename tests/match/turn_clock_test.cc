// The turn clock and the waiting room's countdown on a headless device.

#include <gtest/gtest.h>

#include "audio/audio_manager.h"
#include "audio/default_clips.h"
#include "core/game_manager.h"
#include "engine/app_context.h"
#include "engine/headless/headless_device.h"
#include "match/update_player_timer.h"
#include "online/countdown_timer.h"

namespace zelmora {
namespace {

// Steps a headless device in frames of a thirtieth of a second, so the turn clock and the
// countdown run on the device's clock. The fixture ties the clock to a fake host; the tests step
// just short of a deadline, then just past it, and read back the host's calls, the ring, the clip
// counts and the captured log. Calls, clips and log lines accumulate, so a test that runs several
// turns has to clear them in between.
constexpr double kFrame = 1.0 / 30;

// A match controller that hides the clock when it passes the turn, as the
// real ones do at the next turn start.
class FakeHost : public engine::Component, public ITurnClockHost {
 public:
  std::vector<std::string> calls;
  // The fixture points this at the timer's own object, so the timer is deactivated from inside the
  // call it makes; while null, the clock stays visible.
  engine::Ref<engine::SceneObject> clock;
  bool master = false;
  void SendFinishTurn(PassReason reason) override {
    calls.push_back(std::string("finish ") + ToString(reason));
    if (clock) clock->SetActive(false);
  }
  void PassExpiredTurnAsMaster() override {
    calls.push_back("finish by master");
    if (clock) clock->SetActive(false);
  }
  bool IsMasterClient() const override { return master; }
};

struct TurnClockTest : ::testing::Test {
  engine::headless::HeadlessDevice device{"clock", 3};
  // Initialised from `device`, so it must stay declared after it; it is also destroyed first,
  // while the app still exists.
  engine::AppContext::Scope scope{device.app()};
  FakeHost* host = nullptr;
  UpdatePlayerTimer* timer = nullptr;
  engine::Image* ring = nullptr;

  TurnClockTest() {
    SetDefaultClips(AudioManager::Instance());
    GameManager::Instance().type = MyGameType::PassNPlay;
    auto& scene = device.app().scene();
    host = &scene.CreateChild("GUI").AddComponent<FakeHost>();
    auto& clock = scene.CreateChild("Timer");
    ring = &clock.CreateChild("Ring").AddComponent<engine::Image>();
    timer = &clock.AddComponent<UpdatePlayerTimer>();
    timer->timer = ring;
    // The timer is handed the scene object, not the FakeHost, and has to reach the ITurnClockHost
    // through the component on it.
    timer->GUIController = &host->sceneObject();
    host->clock = &clock;
  }
  void Advance(double seconds) {
    // The microsecond taken off keeps rounding in the summed frame times from adding a frame: 14.9
    // s is 447 frames. A length between two frames rounds up, so 4.85 s takes 146.
    const double end = device.app().clock().time() + seconds - 1e-6;
    while (device.app().clock().time() < end) device.Step(kFrame);
  }
  int Ticks() { return device.audio().Count("clipTimerBeeps"); }
  bool Said(const char* text) { return device.app().log().capture().Contains(text); }
};

TEST_F(TurnClockTest, TicksFromFifteenSecondsAndPassesTheTurnAtTwenty) {
  Advance(14.9);
  EXPECT_EQ(Ticks(), 0);
  EXPECT_NEAR(ring->fillAmount, 1 - 14.9 / 20, 0.01);
  EXPECT_NEAR(ring->sceneObject().color.g, ring->fillAmount, 1e-4);  // fading to red
  EXPECT_EQ(ring->sceneObject().color.r, 1);
  Advance(0.2);
  EXPECT_EQ(Ticks(), 1);
  EXPECT_TRUE(timer->timeSoundsStarted);
  // 447 + 6 + 146 frames make 599, or 19.97 s, the last frame before expiry; the next three cross
  // 20 s.
  Advance(4.85);
  EXPECT_TRUE(host->calls.empty());
  Advance(0.1);
  EXPECT_EQ(host->calls, std::vector<std::string>{"finish timeout"});
  EXPECT_TRUE(Said("TIME 0"));
  // The hidden clock is reset for its next turn and has stopped ticking.
  EXPECT_EQ(ring->fillAmount, 1);
  EXPECT_FALSE(timer->timeSoundsStarted);
  const int ticks = Ticks();
  Advance(3);
  EXPECT_EQ(Ticks(), ticks);
}

TEST_F(TurnClockTest, APausedClockWaitsAndARestartGivesAFullTurn) {
  Advance(19);
  timer->Pause();
  const float fill = ring->fillAmount;
  // 19 s and these 5 add up to more than a turn, so a clock still running would have called the
  // host.
  Advance(5);
  EXPECT_EQ(ring->fillAmount, fill);
  EXPECT_TRUE(host->calls.empty());
  timer->restartTimer();
  EXPECT_EQ(ring->fillAmount, 1);
  EXPECT_EQ(ring->sceneObject().color, (engine::Color{1, 1, 1, 1}));
  // One second was left at the pause, so lasting another 19.9 s shows that the restart dropped the
  // elapsed time.
  Advance(19.9);
  EXPECT_TRUE(host->calls.empty());
  Advance(0.2);
  EXPECT_EQ(host->calls, std::vector<std::string>{"finish timeout"});
}

struct ExpiryCase {
  const char* name;
  MyGameType type;
  bool offline, myTimer, master;
  std::vector<std::string> calls;
  bool timeOverSound;
};

TEST_F(TurnClockTest, WhoPassesAnExpiredTurn) {
  const ExpiryCase cases[] = {
      {"pass-and-play", MyGameType::PassNPlay, false, false, false, {"finish timeout"}, false},
      {"offline play gives no time-out", MyGameType::PassNPlay, true, false, false, {}, false},
      {"online, own clock", MyGameType::OnlineRandom, false, true, false, {"finish timeout"}, true},
      {"online, master passes another's",
       MyGameType::Private,
       false,
       false,
       true,
       {"finish by master"},
       true},
      {"online, neither owner nor master",
       MyGameType::OnlineRandom,
       false,
       false,
       false,
       {},
       false},
  };
  for (const ExpiryCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto& manager = GameManager::Instance();
    manager.type = c.type;
    manager.offlineMode = c.offline;
    timer->myTimer = c.myTimer;
    host->master = c.master;
    host->calls.clear();
    device.audio().plays.clear();
    device.app().log().capture().Clear();
    // Cases in which nobody passes the turn leave the clock visible, so it is switched off before
    // being switched on to begin a new turn. The settings above come first, so that the whole turn
    // runs under them.
    timer->sceneObject().SetActive(false);
    timer->sceneObject().SetActive(true);
    Advance(20.05);
    EXPECT_EQ(host->calls, c.calls);
    EXPECT_TRUE(Said("TIME 0"));
    // Pass-and-play also ends in "finish timeout" but without this line, which tells the two paths
    // apart.
    EXPECT_EQ(Said("Timer call finish turn"), c.myTimer && !c.offline);
    EXPECT_EQ(device.audio().Count("clipTimeOver") > 0, c.timeOverSound);
  }
}

TEST(CountdownTimerTest, ReadsMinutesAndSecondsThenEnds) {
  engine::headless::HeadlessDevice device("countdown", 1);
  engine::AppContext::Scope scope(device.app());
  std::vector<std::string> readings;
  auto& room = device.app().scene().CreateChild("Room");
  room.AddComponent<engine::Label>();  // what the countdown shares its object with
  auto& countdown = room.AddComponent<CountdownTimer>();
  countdown.init(3, [&](const std::string& reading) { readings.push_back(reading); });
  auto advance = [&](double seconds) {
    const double end = device.app().clock().time() + seconds - 1e-6;
    while (device.app().clock().time() < end) device.Step(kFrame);
  };
  advance(1.05);
  EXPECT_EQ(readings, std::vector<std::string>{"0:02"});
  advance(1.0);
  // At 62 frames, 2.07 s, "End" has followed "0:01" with no "0:00" between them.
  EXPECT_EQ(readings, (std::vector<std::string>{"0:02", "0:01", "End"}));
  EXPECT_TRUE(device.app().log().capture().Contains("Countdown: Ended1"));
  advance(3);
  EXPECT_EQ(readings.size(), 3u);
  // The countdown has removed itself and nothing else.
  EXPECT_EQ(room.GetComponent<CountdownTimer>(), nullptr);
  EXPECT_NE(room.GetComponent<engine::Label>(), nullptr);

  std::vector<std::string> minute;
  auto& longer = device.app().scene().CreateChild("Long").AddComponent<CountdownTimer>();
  longer.init(62, [&](const std::string& reading) { minute.push_back(reading); });
  // The starting 62 s is not reported: the first reading comes a second later, as 61 s.
  advance(2.05);
  EXPECT_EQ(minute, (std::vector<std::string>{"1:01", "1:00"}));
}

}  // namespace
}  // namespace zelmora
