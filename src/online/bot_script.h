#pragma once
// The bot script: 100 dice values and 100 think times in seconds, made once
// by the device that creates a room and stored in its "bt" property, so that
// every device of the room plays the computer seats alike. Text form: the
// values joined by ",", then ";", then the delays joined by ","; no separator
// at either end.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/random.h"
#include "rules/computer_turns.h"

namespace zelmora {

inline constexpr int kBotScriptLength = 100;

// The dice generator behind the script. A six comes at the latest after
// `forceSixRollStep` other values, and two sixes never follow each other.
class BotScriptGenerator {
 public:
  int previousStep1 = 0;     // last value produced
  int previousStep2 = 0;     // the one before
  int forceSixCount = 0;     // values produced since the last six
  int forceSixRollStep = 0;  // non-six values allowed before a six is forced

  // Resets the generator (the first allowance is 2..6), then makes a script:
  // 100 values, and 100 delays drawn from [max(playerTime / 10, 1.5),
  // playerTime * 0.125] (both included, written with three decimals) with
  // `addDelay`, or each "0.25" without.
  std::string Generate(bool addDelay, float playerTime, engine::Random& random);

  // The next dice value. Draws 1..6; a non-six is kept while the allowance
  // lasts. Otherwise a six is due: the allowance becomes 2..5 and the value
  // is 6, or 2..5 when the value before was already a six.
  int NextRandomStep(engine::Random& random);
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
