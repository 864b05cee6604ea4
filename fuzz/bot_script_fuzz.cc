// The bot script arrives in a room property written by another device. Even
// first bytes: the rest is a script text to parse; a parsed script must keep
// its promises and read the same when written out again. Odd first bytes:
// the rest seeds the generator and sets the player time, and what the
// generator writes must parse and never hold two sixes in a row.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/random.h"
#include "fuzz_check.h"
#include "rules/bot_script.h"

using namespace zelmora;

namespace {

void CheckScript(const BotScript& script) {
  FUZZ_CHECK(script.diceValues.size() == static_cast<size_t>(kBotScriptLength));
  FUZZ_CHECK(script.delays.size() == static_cast<size_t>(kBotScriptLength));
  for (int value : script.diceValues) FUZZ_CHECK(value >= 1 && value <= 6);
  for (float delay : script.delays) FUZZ_CHECK(std::isfinite(delay) && delay >= 0);
}

std::string Write(const BotScript& script) {
  std::string out;
  for (size_t i = 0; i < script.diceValues.size(); ++i)
    out += (i ? "," : "") + std::to_string(script.diceValues[i]);
  out += ';';
  for (size_t i = 0; i < script.delays.size(); ++i) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(script.delays[i]));
    // %g may choose an exponent; the script form is plain decimal.
    if (std::strchr(buffer, 'e')) std::snprintf(buffer, sizeof buffer, "%.3f", script.delays[i]);
    out += (i ? "," : "") + std::string(buffer);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    const ParsedBotScript parsed = ParseBotScript(rest);
    FUZZ_CHECK(parsed.script.has_value() != !parsed.error.empty());
    if (!parsed.script) return 0;
    CheckScript(*parsed.script);
    const ParsedBotScript again = ParseBotScript(Write(*parsed.script));
    FUZZ_CHECK(again.script.has_value());
    FUZZ_CHECK(again.script->diceValues == parsed.script->diceValues);
    return 0;
  }
  uint64_t seed = 0;
  uint16_t time = 0;
  std::memcpy(&seed, rest.data(), std::min(rest.size(), sizeof seed));
  if (rest.size() > sizeof seed)
    std::memcpy(&time, rest.data() + sizeof seed, std::min(rest.size() - sizeof seed, sizeof time));
  const float playerTime = time / 100.0f;  // 0 to 655 s, wider than any match setting
  engine::Random random(seed);
  BotScriptGenerator generator;
  const std::string text = generator.Generate((data[0] & 2) != 0, playerTime, random);
  const ParsedBotScript parsed = ParseBotScript(text);
  FUZZ_CHECK(parsed.script.has_value());
  CheckScript(*parsed.script);
  for (size_t i = 1; i < parsed.script->diceValues.size(); ++i)
    FUZZ_CHECK(!(parsed.script->diceValues[i] == 6 && parsed.script->diceValues[i - 1] == 6));
  return 0;
}
