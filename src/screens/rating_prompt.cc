/*
 * Reads and writes the stored answers to the rating question and decides from them whether it is
 * due. Read gathers the history, Due judges it without touching the preferences, and the Note
 * methods save at once.
 */
#include "screens/rating_prompt.h"

#include "core/my_player_data.h"
#include "engine/preferences.h"

namespace zelmora {

RatingHistory RatingPrompt::Read(const engine::Preferences& prefs) {
  RatingHistory history;
  history.rated = prefs.GetInt(kGameRatedPrefKey, 0) == 1;
  history.never = prefs.GetInt(kNeverPrefKey, 0) == 1;
  if (const auto ticks = ParseTicks(prefs.GetString(kAskedAtPrefKey)))
    history.lastAsked = FromTicks(*ticks);
  history.matchesPlayed = prefs.GetInt(MyPlayerData::GamesPlayedPrefKey, 1);
  return history;
}

// With the question last put on day 0, a win on day 6 is too early and one on day 7 asks. A stored
// time 3 days ahead still waits, one 8 days ahead asks.
bool RatingPrompt::Due(const RatingHistory& history, TickTime now, bool won) {
  if (!won || history.rated || history.never) return false;
  if (history.matchesPlayed < kMinMatchesPlayed) return false;
  // A time more than an interval ahead (a clock set far back) must not
  // silence the question for ever.
  return !history.lastAsked || now - *history.lastAsked >= kInterval ||
         *history.lastAsked > now + kInterval;
}

void RatingPrompt::NoteAsked(engine::Preferences& prefs, TickTime now) {
  prefs.SetString(kAskedAtPrefKey, TicksText(now));
  prefs.Save();
}

void RatingPrompt::NoteRated(engine::Preferences& prefs) {
  prefs.SetInt(kGameRatedPrefKey, 1);
  prefs.Save();
}

void RatingPrompt::NoteNever(engine::Preferences& prefs) {
  prefs.SetInt(kNeverPrefKey, 1);
  prefs.Save();
}

}  // namespace zelmora
