#pragma once
// The full-screen house ad: what the local ad networks show in place of a
// real advertiser's ad. It covers the screen above every view and popup,
// promotes a feature of the game and ends in one of three ways. An
// interstitial can be closed once it has run 3 s; a rewarded video runs 10 s
// and ends by itself, and closing it earlier forfeits the reward. Time is
// real time, so a paused game does not hold an ad open.

#include <functional>
#include <memory>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/ui.h"

namespace zelmora::engine {
class AppContext;
}

namespace zelmora {

enum class HouseAdKind { Interstitial, RewardedVideo };
// Completed: an interstitial closed after its minimum time, or a video
// watched to the end. ClosedEarly: a video closed before its end. Failed:
// the ad went away without being closed (its screen was torn down).
enum class HouseAdOutcome { Completed, ClosedEarly, Failed };

inline constexpr float kInterstitialClosableAfter = 3;
inline constexpr float kRewardedVideoSeconds = 10;

// Shows one ad at a time and tells how it ended, once.
class HouseAdPresenter {
 public:
  virtual ~HouseAdPresenter() = default;
  virtual void Present(HouseAdKind kind, std::function<void(HouseAdOutcome)> done) = 0;
};

// The screen of one ad, on an object named "HouseAd" under the popup layer.
// Its button "Close" closes it; its label "Countdown" tells
// the remaining seconds.
class HouseAdScreen : public engine::Component {
 public:
  HouseAdScreen(HouseAdKind kind, std::function<void(HouseAdOutcome)> done)
      : kind_(kind), done_(std::move(done)) {}

  void Awake() override;
  void Update() override;
  // Destroyed without an ending: reports Failed.
  void OnDestroy() override;

  // The close button: Completed for an interstitial past its minimum time or
  // a finished video, ClosedEarly for a video still running; ignored for an
  // interstitial before its minimum time.
  void Close();

  HouseAdKind kind() const { return kind_; }
  float elapsed() const { return elapsed_; }

 private:
  void Finish(HouseAdOutcome outcome);
  void Refresh();

  HouseAdKind kind_;
  std::function<void(HouseAdOutcome)> done_;
  float elapsed_ = 0;
  engine::Ref<engine::Label> countdown_;
  engine::Ref<engine::Image> progress_;
  engine::Ref<engine::SceneObject> close_;
  engine::Ref<engine::Label> close_label_;
};

// Presents ads as HouseAdScreens on the device's popup layer. The promotion
// shown is picked from the game's features in turn.
class FullScreenAdPresenter : public HouseAdPresenter {
 public:
  explicit FullScreenAdPresenter(engine::AppContext& app) : app_(app) {}
  void Present(HouseAdKind kind, std::function<void(HouseAdOutcome)> done) override;

 private:
  engine::AppContext& app_;
  int next_promotion_ = 0;
};

}  // namespace zelmora
