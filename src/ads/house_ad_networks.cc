/*
 * Simulates two ad networks inside the app: loading is only a seeded delay, and a HouseAdPresenter
 * does the showing and gives back an outcome. Both networks keep an ad's state in a HouseAdSlot
 * and load it through StartLoading; the placement network finds slots by id and reports to
 * listeners, while the ad-unit network hands out ad objects with their own handlers. Reports are
 * posted after the slot has gone back to Idle, so a receiver can request the next load at once.
 * Callbacks hold weak pointers, since the ad or network may be gone before they run.
 */
#include "ads/house_ad_networks.h"

#include <algorithm>

#include "engine/app_context.h"
#include "engine/log.h"

namespace zelmora {

// A slot moves from Idle to Loading, Ready, Showing and back to Idle. StartLoading acts only on
// Idle and the Show methods only on Ready, so repeated or early calls change nothing.
struct HouseAdSlot {
  enum class State { Idle, Loading, Ready, Showing };
  State state = State::Idle;
};

namespace {

using State = HouseAdSlot::State;

// Marks `slot` loading and ready after a seeded while, unless it goes away.
void StartLoading(engine::AppContext& app, engine::Random& random, const HouseAdOptions& options,
                  const std::shared_ptr<HouseAdSlot>& slot) {
  // Checked before the random draw, so asking again for an ad that is loading or ready neither
  // restarts its wait nor uses up a number of the seeded sequence.
  if (slot->state != State::Idle) return;
  slot->state = State::Loading;
  const float seconds = random.RangeFloat(options.minLoadSeconds, options.maxLoadSeconds);
  std::weak_ptr<HouseAdSlot> weak = slot;
  app.scheduler().AtUnscaled(app.clock().unscaledTime() + seconds, [weak] {
    if (auto s = weak.lock(); s && s->state == State::Loading) s->state = State::Ready;
  });
}

}  // namespace

// ---- placement network ----

HousePlacementNetwork::HousePlacementNetwork(engine::AppContext& app,
                                             std::shared_ptr<HouseAdPresenter> presenter,
                                             HouseAdOptions options)
    : app_(app),
      presenter_(std::move(presenter)),
      options_(std::move(options)),
      random_(options_.seed) {}

HousePlacementNetwork::~HousePlacementNetwork() = default;

void HousePlacementNetwork::AddListener(platform::IPlacementAdListener* listener) {
  // A listener added twice is kept once, so it hears each result once.
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void HousePlacementNetwork::RemoveListener(platform::IPlacementAdListener* listener) {
  std::erase(listeners_, listener);
}

void HousePlacementNetwork::Initialize(const std::string& gameId, bool testMode) {
  initialized_ = true;
  engine::LogInfo("House placement network started for game " + gameId +
                  (testMode ? " (test mode)" : ""));
}

bool HousePlacementNetwork::IsReady(const std::string& placementId) const {
  auto it = slots_.find(placementId);
  return it != slots_.end() && it->second->state == State::Ready;
}

// Ignored until Initialize has run. The first load of an id creates its slot; later loads reuse
// it.
void HousePlacementNetwork::Load(const std::string& placementId) {
  if (!initialized_) return;
  auto& slot = slots_[placementId];
  if (!slot) slot = std::make_shared<HouseAdSlot>();
  StartLoading(app_, random_, options_, slot);
}

// An ad that is not ready is skipped without any report, so a caller that waits for a result must
// check IsReady first.
void HousePlacementNetwork::Show(const std::string& placementId) {
  auto it = slots_.find(placementId);
  if (it == slots_.end() || it->second->state != State::Ready) return;
  it->second->state = State::Showing;
  // An id that is not listed in rewardedPlacements is presented as an interstitial.
  const HouseAdKind kind = options_.rewardedPlacements.count(placementId)
                               ? HouseAdKind::RewardedVideo
                               : HouseAdKind::Interstitial;
  std::weak_ptr<HouseAdSlot> weak = it->second;
  // The callback holds a raw this, so life is tested before any member is touched; it expires with
  // the network.
  std::weak_ptr<const char> life = life_;
  presenter_->Present(kind, [this, life, weak, placementId](HouseAdOutcome outcome) {
    if (life.expired()) return;
    if (auto slot = weak.lock()) slot->state = State::Idle;
    // Finished is the default, and only the two outcomes below change it: ClosedEarly becomes
    // Skipped, Failed stays Failed.
    platform::PlacementResult result = platform::PlacementResult::Finished;
    if (outcome == HouseAdOutcome::ClosedEarly) result = platform::PlacementResult::Skipped;
    if (outcome == HouseAdOutcome::Failed) result = platform::PlacementResult::Failed;
    Report(placementId, result);
  });
}

void HousePlacementNetwork::Report(const std::string& placementId,
                                   platform::PlacementResult result) {
  std::weak_ptr<const char> life = life_;
  app_.Post([this, life, placementId, result] {
    if (life.expired()) return;
    // Listeners may add or remove listeners while being called, so the loop walks a copy. The
    // search in the live list skips one removed during the round; one added during it first hears
    // the next report.
    const auto listeners = listeners_;
    for (auto* listener : listeners)
      if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
        listener->OnPlacementFinished(placementId, result);
  });
}

// ---- ad-unit network ----

struct HouseAdUnitNetwork::Shared {
  // Owned jointly by the network and its ads, so an interstitial that outlives the network can
  // still load and show. The app is a plain reference and must outlive them all.
  engine::AppContext& app;
  std::shared_ptr<HouseAdPresenter> presenter;
  HouseAdOptions options;
  engine::Random random;
};

namespace {

// One ad object of the ad-unit network: an interstitial or the video.
class HouseUnitAd {
 public:
  HouseUnitAd(std::shared_ptr<HouseAdUnitNetwork::Shared> shared, HouseAdKind kind)
      : shared_(std::move(shared)), kind_(kind) {}

  void Load() { StartLoading(shared_->app, shared_->random, shared_->options, slot_); }
  bool IsLoaded() const { return slot_->state == State::Ready; }

  void Show() {
    if (slot_->state != State::Ready) return;
    slot_->state = State::Showing;
    std::weak_ptr<HouseAdSlot> weak = slot_;
    std::weak_ptr<Handlers> handlers = handlers_;
    engine::AppContext& app = shared_->app;
    // Captures no this: the ad may be destroyed while it is on screen, and then the slot and
    // handlers are simply not found.
    shared_->presenter->Present(kind_, [weak, handlers, &app](HouseAdOutcome outcome) {
      if (auto slot = weak.lock()) slot->state = State::Idle;
      app.Post([handlers, outcome] {
        auto h = handlers.lock();
        if (!h) return;
        // A finished video earns its reward before it reports closing.
        if (outcome == HouseAdOutcome::Completed && h->rewarded) h->rewarded({1, "coins"});
        // Closing is reported for every outcome: Completed calls rewarded and then closed, while
        // ClosedEarly and Failed call closed alone, which AdsManager takes as no reward. An
        // emptied handler is skipped.
        if (auto again = handlers.lock(); again && again->closed) again->closed();
      });
    });
  }

  // Kept in a shared object of its own so that a posted report can tell through a weak pointer
  // whether the ad still exists.
  struct Handlers {
    std::function<void()> closed;
    std::function<void(const platform::AdReward&)> rewarded;
  };
  Handlers& handlers() { return *handlers_; }

 private:
  std::shared_ptr<HouseAdUnitNetwork::Shared> shared_;
  HouseAdKind kind_;
  std::shared_ptr<HouseAdSlot> slot_ = std::make_shared<HouseAdSlot>();
  std::shared_ptr<Handlers> handlers_ = std::make_shared<Handlers>();
};

class HouseInterstitial : public platform::IInterstitialAd {
 public:
  explicit HouseInterstitial(std::shared_ptr<HouseAdUnitNetwork::Shared> shared)
      : ad_(std::move(shared), HouseAdKind::Interstitial) {}
  void SetOnClosed(std::function<void()> handler) override {
    ad_.handlers().closed = std::move(handler);
  }
  void LoadAd(const platform::AdRequest&) override { ad_.Load(); }
  bool IsLoaded() const override { return ad_.IsLoaded(); }
  void Show() override { ad_.Show(); }

 private:
  HouseUnitAd ad_;
};

class HouseRewardedVideo : public platform::IRewardedVideoAd {
 public:
  explicit HouseRewardedVideo(std::shared_ptr<HouseAdUnitNetwork::Shared> shared)
      : ad_(std::move(shared), HouseAdKind::RewardedVideo) {}
  void SetOnClosed(std::function<void()> handler) override {
    ad_.handlers().closed = std::move(handler);
  }
  void SetOnRewarded(std::function<void(const platform::AdReward&)> handler) override {
    ad_.handlers().rewarded = std::move(handler);
  }
  // The unit id is ignored, as the network has a single rewarded video.
  void LoadAd(const platform::AdRequest&, const std::string&) override { ad_.Load(); }
  bool IsLoaded() const override { return ad_.IsLoaded(); }
  void Show() override { ad_.Show(); }

 private:
  HouseUnitAd ad_;
};

}  // namespace

// Seeded one past the placement network, so the two draw from separate sequences: with
// options.seed 7, that one uses 7 and this one 8. The video is built from shared_, which must
// therefore stay declared before video_.
HouseAdUnitNetwork::HouseAdUnitNetwork(engine::AppContext& app,
                                       std::shared_ptr<HouseAdPresenter> presenter,
                                       HouseAdOptions options)
    : shared_(std::make_shared<Shared>(
          Shared{app, std::move(presenter), options, engine::Random(options.seed + 1)})),
      video_(std::make_unique<HouseRewardedVideo>(shared_)) {}

HouseAdUnitNetwork::~HouseAdUnitNetwork() = default;

// Start-up succeeds at once, but done is posted, so it runs after Initialize has returned.
void HouseAdUnitNetwork::Initialize(const std::string& appId, std::function<void(bool ok)> done) {
  engine::LogInfo("House ad-unit network started for app " + appId);
  if (done) shared_->app.Post([done] { done(true); });
}

// Each call makes a new ad with its own slot and handlers, owned by the caller; the unit id is not
// used.
std::unique_ptr<platform::IInterstitialAd> HouseAdUnitNetwork::CreateInterstitial(
    const std::string&) {
  return std::make_unique<HouseInterstitial>(shared_);
}

// Returns the same object on every call, so handlers set by one user replace those of another. The
// reference is valid only while the network lives.
platform::IRewardedVideoAd& HouseAdUnitNetwork::RewardedVideo() {
  return *video_;
}

HouseAdNetworks InstallHouseAdNetworks(engine::AppContext& app, HouseAdOptions options,
                                       std::shared_ptr<HouseAdPresenter> presenter) {
  // One presenter serves both networks, whether passed in or made here, while each network gets
  // its own copy of the options.
  if (!presenter) presenter = std::make_shared<FullScreenAdPresenter>(app);
  HouseAdNetworks networks;
  networks.placement = std::make_shared<HousePlacementNetwork>(app, presenter, options);
  networks.adUnit = std::make_shared<HouseAdUnitNetwork>(app, presenter, options);
  app.Set<platform::IPlacementAdNetwork>(networks.placement);
  app.Set<platform::IAdUnitNetwork>(networks.adUnit);
  return networks;
}

}  // namespace zelmora
