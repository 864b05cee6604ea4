#pragma once
// When the game asks the player to rate it: right after a match he won
// (first place), once he has played a few matches, at most once a week, and
// never again once he rated the game or answered "Never". A match under
// way is never interrupted: the question comes with the finish window. The
// answers live in the stored preferences.

#include <cstdint>
#include <optional>

#include "core/ticks.h"

namespace zelmora::engine {
class Preferences;
}

namespace zelmora {

// What the stored preferences say about earlier questions.
struct RatingHistory {
  bool rated = false;  // "GameRated" = 1
  bool never = false;  // "RatePromptNever" = 1
  std::optional<TickTime> lastAsked;
  int matchesPlayed = 1;  // the local match counter ("GamesPlayed", default 1)
};

class RatingPrompt {
 public:
  static constexpr const char* kGameRatedPrefKey = "GameRated";
  static constexpr const char* kNeverPrefKey = "RatePromptNever";
  // Ticks of the last time the question was put.
  static constexpr const char* kAskedAtPrefKey = "RatePromptAskedAt";
  // The counter starts at 1 and grows as matches are left: the third match
  // is the first that may ask.
  static constexpr int kMinMatchesPlayed = 3;
  static constexpr TickDuration kInterval = std::chrono::hours(24 * 7);

  // The history in `prefs`; a broken time reads as never asked.
  static RatingHistory Read(const engine::Preferences& prefs);
  // Whether to ask now, at the end of a match the player won (`won`) or not.
  static bool Due(const RatingHistory& history, TickTime now, bool won);
  // The question is put now ("Later" needs nothing more: the week counts
  // from here).
  static void NoteAsked(engine::Preferences& prefs, TickTime now);
  // "Rate now" and "Never": the question is not put again.
  static void NoteRated(engine::Preferences& prefs);
  static void NoteNever(engine::Preferences& prefs);
};

}  // namespace zelmora
