/*
 * Works out which reward day is claimable from the claim time and day kept in preferences.
 * RefreshRewardsState derives the in-memory state from them, and RecordServerClaim writes both and
 * updates that state; ClaimPrize runs the first and then the second. TickTime moves only the
 * current time, so a new day becomes claimable at the next refresh, not by ticking.
 */
#include "progress/rewards/daily_reward_calendar.h"

#include <algorithm>

#include "engine/log.h"
#include "progress/rewards/utc_clock.h"

namespace zelmora {

namespace {
using std::chrono::hours;
constexpr hours kWait{24};
constexpr hours kMissed{48};
}  // namespace

void DailyRewardCalendar::AwakeSingleton() {
  // The slot does not own the component: the scene does.
  app().Set<platform::IDailyRewardTiming>(
      std::shared_ptr<platform::IDailyRewardTiming>(this, [](platform::IDailyRewardTiming*) {}));
}

void DailyRewardCalendar::OnDestroy() {
  // Clears the slot only while it still holds this component, so another one installed since is
  // left alone.
  if (app().Get<platform::IDailyRewardTiming>() == this)
    app().Reset<platform::IDailyRewardTiming>();
}

void DailyRewardCalendar::Start() {
  RefreshRewardsState();
  const bool error = rewards.empty();
  const std::string message = error ? "The daily reward calendar has no rewards" : "";
  if (error) engine::LogError(message);
  // Iterating over a copy lets a listener add or remove listeners during the call without
  // upsetting the loop.
  const auto listeners = init_listeners_;
  for (const auto& [id, listener] : listeners) listener(error, message);
}

const platform::DailyReward* DailyRewardCalendar::GetReward(int day) const {
  if (day < 1 || day > static_cast<int>(rewards.size())) return nullptr;
  return &rewards[day - 1];
}

TickTime DailyRewardCalendar::Now() const {
  return UtcClock::Of(app()).Now() + debug_offset_;
}

std::optional<TickTime> DailyRewardCalendar::StoredClaim() const {
  const engine::Preferences& prefs = app().prefs();
  if (!prefs.HasKey(LastClaimTimeKey)) return std::nullopt;
  const std::string text = prefs.GetString(LastClaimTimeKey);
  // Text that does not parse is logged and then treated like no claim at all.
  if (auto ticks = ParseTicks(text)) return FromTicks(*ticks);
  engine::LogError(std::string("Stored ") + LastClaimTimeKey + " is not a time: " + text);
  return std::nullopt;
}

void DailyRewardCalendar::RefreshRewardsState() {
  now_ = Now();
  const int days = static_cast<int>(rewards.size());
  last_claim_ = StoredClaim();
  // A future claim would give a negative age and stretch the wait past 24 hours. Only the copy in
  // memory is changed, not the preference.
  if (last_claim_ && *last_claim_ > now_) last_claim_ = now_;
  // Keeps the stored day within the calendar, for instance when it now has fewer days than at the
  // claim.
  const int day = std::clamp(app().prefs().GetInt(LastClaimDayKey, 0), 0, days);
  // With seven days and day 3 claimed last: after 10 hours nothing is available and the last day
  // is 3; after 30 hours day 4 is available; after 50 hours day 1 is, with last day 0. Exactly 48
  // hours is not yet a miss.
  if (days == 0) {
    available_ = last_ = 0;
  } else if (!last_claim_ || now_ - *last_claim_ > kMissed) {
    available_ = 1;
    last_ = 0;
  } else if (now_ - *last_claim_ < kWait) {
    available_ = 0;
    last_ = day;
  } else if (day >= days) {
    available_ = 1;
    last_ = 0;
  } else {
    available_ = day + 1;
    last_ = day;
  }
}

void DailyRewardCalendar::ClaimPrize() {
  // Judges the claim by the present time and not by the state of an earlier refresh.
  RefreshRewardsState();
  if (available_ == 0) {
    engine::LogWarning("No daily reward to claim");
    return;
  }
  RecordServerClaim(available_);
}

// Stores the day as given, without comparing it with the available one. State is complete before
// the listeners run, so they can query it.
void DailyRewardCalendar::RecordServerClaim(int day) {
  now_ = Now();
  app().prefs().SetString(LastClaimTimeKey, TicksText(now_));
  app().prefs().SetInt(LastClaimDayKey, day);
  last_claim_ = now_;
  last_ = day;
  available_ = 0;
  const auto listeners = claim_listeners_;
  for (const auto& [id, listener] : listeners) listener(day);
}

void DailyRewardCalendar::TickTime() {
  now_ = Now();
}

std::chrono::seconds DailyRewardCalendar::TimeUntilNextReward() const {
  if (available_ > 0 || !last_claim_) return std::chrono::seconds(0);
  // Rounds up, so half a second left still shows as one second.
  return std::chrono::ceil<std::chrono::seconds>(*last_claim_ + kWait - now_);
}

void DailyRewardCalendar::AddDebugTime(std::chrono::seconds offset) {
  // Offsets add up over calls: two of 12 hours move the clock by 24.
  debug_offset_ += offset;
  TickTime();
}

void DailyRewardCalendar::Reset() {
  app().prefs().DeleteKey(LastClaimTimeKey);
  app().prefs().DeleteKey(LastClaimDayKey);
  // With both keys gone this makes day 1 available, unless the calendar is empty; the debug offset
  // stays.
  RefreshRewardsState();
}

platform::IDailyRewardTiming::ListenerId DailyRewardCalendar::AddClaimListener(
    ClaimListener listener) {
  claim_listeners_[next_id_] = std::move(listener);
  // Both kinds of listener draw from the same counter, so an id is not shared between the two
  // maps.
  return next_id_++;
}

void DailyRewardCalendar::RemoveClaimListener(ListenerId id) {
  claim_listeners_.erase(id);
}

platform::IDailyRewardTiming::ListenerId DailyRewardCalendar::AddInitializeListener(
    InitializeListener listener) {
  init_listeners_[next_id_] = std::move(listener);
  return next_id_++;
}

void DailyRewardCalendar::RemoveInitializeListener(ListenerId id) {
  init_listeners_.erase(id);
}

}  // namespace zelmora
