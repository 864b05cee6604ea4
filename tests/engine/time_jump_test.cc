// Time that jumps must be invisible: a device that leaves out quiet frames
// sees every timed call, routine wait, tween start and end, poll and counter
// on the same frame, at the same time, as a device stepped every frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app_context.h"
#include "engine/clock.h"
#include "engine/headless/headless_device.h"
#include "engine/tweens.h"

namespace zelmora::engine {
namespace {

// Writes down what happened on which frame at which time.
class Diary : public Component {
 public:
  std::vector<std::string> lines;
  void Note(const std::string& what) {
    lines.push_back(what + " @" + std::to_string(app().clock().frameCount()) +
                    " t=" + std::to_string(app().clock().time()));
  }
};

// Counts down by its frame time like a turn clock and acts when it runs out.
class Countdown : public Component {
 public:
  Diary* diary = nullptr;
  float left = 0.95f;
  void Awake() override { RequestUpdates(); }
  void Update() override {
    if (left <= 0) return;
    left -= static_cast<float>(app().clock().deltaTime());
    if (left <= 0) diary->Note("countdown out");
  }
  bool UpdateActs() override { return Acts(app().clock().deltaTime(), left); }
  long QuietFrames(const Clock& clock, double dt, long limit) override {
    Clock next = clock;
    next.Advance(dt);
    float value = left;
    for (long frame = 0; frame < limit; ++frame) {
      if (Acts(next.deltaTime(), value)) return frame;
      value -= static_cast<float>(next.deltaTime());
    }
    return limit;
  }
  void SkipUpdates(long frames) override {
    for (long frame = 0; frame < frames; ++frame) Update();
  }

 private:
  static bool Acts(double delta, float value) {
    return value > 0 && value - static_cast<float>(delta) <= 0;
  }
};

Routine Waits(Diary& diary, bool* flag) {
  co_await WaitSeconds(0.3);
  diary.Note("waited 0.3");
  co_await WaitRealSeconds(0.25);
  diary.Note("waited real 0.25");
  *flag = true;  // a change no frame counts; the next timed call does
  co_await WaitSeconds(0.5);
  diary.Note("waited 0.5");
}

Routine Polls(Diary& diary, const bool* flag) {
  while (!*flag) co_await PollNextFrame{};
  diary.Note("poll saw the flag");
}

std::vector<std::string> Play(double frame, bool jumps) {
  headless::HeadlessDevice device("d", 1);
  AppContext& app = device.app();
  bool flag = false;
  Diary* diary = nullptr;
  SceneObject* box = nullptr;
  {
    AppContext::Scope scope(app);
    SceneObject& object = app.scene().CreateChild("Box");
    box = &object;
    diary = &object.AddComponent<Diary>();
    object.AddComponent<Countdown>().diary = diary;
    diary->Invoke("later", 1.2, [diary] { diary->Note("invoked 1.2"); });
    app.tweens()
        .Move(object, {100, 0}, 0.7f)
        .SetDelay(0.4f)
        .SetEase(Ease::Linear)
        .OnComplete([diary] { diary->Note("tween done"); });
    app.tweens().Fade(object, 0, 0.5f).SetLoops(-1, LoopType::Yoyo);
    diary->StartRoutine(Waits(*diary, &flag));
    diary->StartRoutine(Polls(*diary, &flag));
  }
  long frames = 0;
  while (app.clock().time() < 3) {
    if (jumps)
      frames += device.StepToNextEvent(frame, 3);
    else {
      device.Step(frame);
      ++frames;
    }
    // What a reader sees after any frame that ran: the tween's value too.
    diary->lines.push_back("x=" + std::to_string(box->position.x) +
                           " a=" + std::to_string(box->color.a) + " frame " +
                           std::to_string(app.clock().frameCount()));
  }
  diary->lines.push_back("frames " + std::to_string(frames));
  return diary->lines;
}

// The diary's events, without the states read after each frame.
std::vector<std::string> Events(const std::vector<std::string>& lines) {
  std::vector<std::string> events;
  for (const auto& line : lines)
    if (line.rfind("x=", 0) != 0) events.push_back(line);
  return events;
}

TEST(TimeJump, LeavesOutFramesWithoutChangingWhatHappens) {
  for (double frame : {0.1, 1.0 / 30}) {
    SCOPED_TRACE(frame);
    const auto stepped = Play(frame, false);
    const auto jumped = Play(frame, true);
    EXPECT_EQ(Events(jumped), Events(stepped));
    ASSERT_EQ(Events(stepped).size(), 8u);  // seven events and the frame count
    // Every state seen after a frame that ran is the one stepping shows.
    for (const auto& line : jumped) {
      if (line.rfind("x=", 0) == 0) {
        EXPECT_NE(std::find(stepped.begin(), stepped.end(), line), stepped.end()) << line;
      }
    }
    // And it did leave frames out: fewer states were read, for as many frames.
    EXPECT_LT(jumped.size() - Events(jumped).size(), stepped.size() - Events(stepped).size());
  }
}

TEST(TimeJump, AComponentWithoutAnswerKeepsEveryFrame) {
  class Busy : public Component {
   public:
    void Awake() override { RequestUpdates(); }
  };
  headless::HeadlessDevice device("d", 1);
  {
    AppContext::Scope scope(device.app());
    device.app().scene().CreateChild("Busy").AddComponent<Busy>();
  }
  device.Step(0.1);
  EXPECT_EQ(device.StepToNextEvent(0.1, 100), 1);
  EXPECT_EQ(device.app().QuietFrames(0.1, 100), 0);
}

}  // namespace
}  // namespace zelmora::engine
