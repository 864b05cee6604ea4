#pragma once
// The daily-reward timing component as the daily-rewards view uses it: a
// calendar of rewards, one per day, which day is claimable now, the last day
// claimed, the time until the next one, and notifications when a day has
// been claimed and when the component has initialised. Days count from 1;
// 0 means none.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zelmora::platform {

struct DailyReward {
  std::string unit;    // the reward's name, e.g. "Coins"
  int reward = 0;      // number of coins
  std::string sprite;  // name of the reward's picture
};

class IDailyRewardTiming {
 public:
  using ListenerId = int;
  using ClaimListener = std::function<void(int day)>;
  using InitializeListener = std::function<void(bool error, const std::string& message)>;

  virtual ~IDailyRewardTiming() = default;

  virtual const std::vector<DailyReward>& Rewards() const = 0;
  // The reward of `day`, or null outside the calendar.
  virtual const DailyReward* GetReward(int day) const = 0;

  // Recomputes AvailableReward and LastReward from the stored claims.
  virtual void RefreshRewardsState() = 0;
  // The day claimable now, 0 when none.
  virtual int AvailableReward() const = 0;
  // The last day claimed in the running calendar, 0 when none.
  virtual int LastReward() const = 0;
  // Whether the view stays open when nothing is claimable at start.
  virtual bool KeepOpen() const = 0;

  // Claims the available day and notifies the claim listeners; nothing
  // (logged) when no day is available.
  virtual void ClaimPrize() = 0;
  // Records the day the server paid as claimed now (the server's calendar
  // wins over this one's) and notifies the claim listeners.
  virtual void RecordServerClaim(int day) = 0;
  // Moves the component's notion of now forward to the current time.
  virtual void TickTime() = 0;
  // Time until the next day becomes claimable; zero or less when one is.
  virtual std::chrono::seconds TimeUntilNextReward() const = 0;

  // Test controls: shifts the component's clock, forgets every claim.
  virtual void AddDebugTime(std::chrono::seconds offset) = 0;
  virtual void Reset() = 0;

  virtual ListenerId AddClaimListener(ClaimListener listener) = 0;
  virtual void RemoveClaimListener(ListenerId id) = 0;
  virtual ListenerId AddInitializeListener(InitializeListener listener) = 0;
  virtual void RemoveInitializeListener(ListenerId id) = 0;
};

}  // namespace zelmora::platform
