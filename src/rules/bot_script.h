#pragma once
// The bot script: 100 dice values and 100 think times in seconds, made by
// the device that creates a room and stored in its "bt" property, so that
// every device of the room plays the computer seats alike; the game server
// draws the dice values again itself when the room is made. Text form: the
// values joined by ",", then ";", then the delays joined by ","; no separator
// at either end.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/computer_turns.h"
#include "rules/dice.h"

namespace zelmora {

inline constexpr int kBotScriptLength = 100;

// The dice of the computer seats. A six comes at the latest after
// `forceSixRollStep` other values, and two sixes never follow each other.
// It differs from the online die in one draw: after a six the next
// allowance is 2 … 5, not 2 … 6.
class ScriptDie {
 public:
  int previousStep1 = 0;     // last value produced
  int previousStep2 = 0;     // the one before
  int forceSixCount = 0;     // values produced since the last six
  int forceSixRollStep = 0;  // non-six values allowed before a six is forced

  // Starts afresh: the first allowance is 2 … 6.
  template <RandomSource R>
  void Reset(R& random) {
    previousStep1 = previousStep2 = forceSixCount = 0;
    forceSixRollStep = random.Range(2, 7);
  }

  // The next dice value. Draws 1..6; a non-six is kept while the allowance
  // lasts. Otherwise a six is due: the allowance becomes 2..5 and the value
  // is 6, or 2..5 when the value before was already a six.
  template <RandomSource R>
  int NextRandomStep(R& random) {
    const int value = random.Range(1, 7);
    if (value != 6 && forceSixCount < forceSixRollStep) {
      ++forceSixCount;
      previousStep2 = previousStep1;
      previousStep1 = value;
      return value;
    }
    forceSixCount = 0;
    forceSixRollStep = random.Range(2, 6);
    previousStep2 = previousStep1;
    previousStep1 = 6;
    if (previousStep2 != 6) return 6;
    previousStep1 = random.Range(2, 6);
    return previousStep1;
  }
};

// Writes a script from `values` (100 of them) and delays drawn from
// [max(playerTime / 10, 1.5), playerTime * 0.125] (both included, three
// decimals) with `addDelay`, or each "0.25" without.
std::string FormatBotScript(const std::vector<int>& values, bool addDelay, float playerTime,
                            const std::function<float(float, float)>& drawDelay);

// The generator behind the script: its die, started afresh for each script.
class BotScriptGenerator : public ScriptDie {
 public:
  // Resets the die, then makes a script: 100 values, then 100 delays (see
  // FormatBotScript).
  template <RandomSource R>
  std::string Generate(bool addDelay, float playerTime, R& random) {
    Reset(random);
    std::vector<int> values;
    for (int i = 0; i < kBotScriptLength; ++i) values.push_back(NextRandomStep(random));
    return FormatBotScript(values, addDelay, playerTime,
                           [&](float low, float high) { return random.RangeFloat(low, high); });
  }
};

// A parse result: the script, or why the text was refused.
struct ParsedBotScript {
  std::optional<BotScript> script;
  std::string error;
};

// Reads a script text strictly: two parts, exactly 100 values from 1 to 6
// and 100 finite, non-negative delays in decimal. Anything else is refused
// with a reason for the log; the text comes from another device.
ParsedBotScript ParseBotScript(std::string_view text);

}  // namespace zelmora
