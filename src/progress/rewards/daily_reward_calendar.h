#pragma once
// The daily-reward timing component: a calendar of consecutive days (seven
// in the shipped asset), one claim per 24 hours.
//
// Rules, with "now" the device's UTC clock plus the debug offset:
//  - never claimed (or the stored claim unreadable): day 1 is claimable;
//  - less than 24 h since the last claim: nothing is claimable; the next day
//    comes 24 h after that claim;
//  - 24 h to 48 h since the last claim: the day after it is claimable (after
//    the last day of the calendar, day 1 of a new round);
//  - more than 48 h since the last claim (a day was missed): the calendar
//    starts again at day 1.
// A last claim that lies in the future (the clock was set back) counts as
// made now. The claim time (ticks) and the claimed day are stored in
// preferences at each claim; the debug offset lives only in memory.

#include <map>
#include <optional>
#include <vector>

#include "core/persistent_singleton.h"
#include "core/ticks.h"
#include "platform/daily_reward_timing.h"

namespace zelmora {

class DailyRewardCalendar : public PersistentSingleton<DailyRewardCalendar>,
                            public platform::IDailyRewardTiming {
 public:
  static constexpr const char* LastClaimTimeKey = "DailyRewardLastClaimTicks";
  static constexpr const char* LastClaimDayKey = "DailyRewardLastClaimDay";

  // Scene data: one reward per day, day 1 first.
  std::vector<platform::DailyReward> rewards;
  bool keepOpen = true;

  // Reads the stored claims and tells the initialise listeners; an empty
  // calendar is reported as an error.
  void Start() override;
  // Leaves the device's timing slot (see AwakeSingleton).
  void OnDestroy() override;

  const std::vector<platform::DailyReward>& Rewards() const override { return rewards; }
  const platform::DailyReward* GetReward(int day) const override;
  void RefreshRewardsState() override;
  int AvailableReward() const override { return available_; }
  int LastReward() const override { return last_; }
  bool KeepOpen() const override { return keepOpen; }
  void ClaimPrize() override;
  void RecordServerClaim(int day) override;
  void TickTime() override;
  std::chrono::seconds TimeUntilNextReward() const override;
  void AddDebugTime(std::chrono::seconds offset) override;
  void Reset() override;

  ListenerId AddClaimListener(ClaimListener listener) override;
  void RemoveClaimListener(ListenerId id) override;
  ListenerId AddInitializeListener(InitializeListener listener) override;
  void RemoveInitializeListener(ListenerId id) override;

  // The component's now: the UTC clock plus the debug offset.
  zelmora::TickTime Now() const;

 protected:
  // Puts itself in the device's platform::IDailyRewardTiming slot, where the
  // screens find the timing component.
  void AwakeSingleton() override;

 private:
  std::optional<zelmora::TickTime> StoredClaim() const;

  int available_ = 0;
  int last_ = 0;
  zelmora::TickTime now_{};
  std::optional<zelmora::TickTime> last_claim_;
  TickDuration debug_offset_{0};
  ListenerId next_id_ = 1;
  std::map<ListenerId, ClaimListener> claim_listeners_;
  std::map<ListenerId, InitializeListener> init_listeners_;
};

}  // namespace zelmora
