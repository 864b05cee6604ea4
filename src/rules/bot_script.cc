/*
 * Turns dice values and think times into the script's text and back. Writing joins each list with
 * commas and puts a semicolon between them; reading splits on the semicolon, then on commas, and
 * converts field by field, stopping at the first fault. The field parsers only return an empty
 * optional for a bad field, and ParseBotScript words the refusal.
 */
#include "rules/bot_script.h"

#include <fmt/format.h>

#include <fast_float/fast_float.h>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace zelmora {

namespace {

constexpr const char* kFixedDelay = "0.25";

template <class T>
std::string Join(const std::vector<T>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += items[i];
  }
  return out;
}

// Keeps empty fields: "1,,2" gives three parts and an empty text gives one, so a stray separator
// shows up in the counts or as a bad field. The parts are views into `text` and last only as long
// as its characters.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::optional<int> ParseDiceValue(std::string_view field) {
  int value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // The number must fill the field, so "3x" and " 3" are refused, as is a value too large for an
  // int.
  if (field.empty() || error != std::errc() || end != field.data() + field.size()) return {};
  if (value < 1 || value > 6) return {};
  return value;
}

std::optional<float> ParseDelay(std::string_view field) {
  float value = 0;
  // fast_float: std::from_chars for floats, which not every libc++ has.
  const auto [end, error] = fast_float::from_chars(field.data(), field.data() + field.size(), value,
                                                   fast_float::chars_format::fixed);
  if (field.empty() || error != std::errc() || end != field.data() + field.size()) return {};
  // The parser also accepts spellings such as "inf" and "nan", which get past the check above.
  if (!std::isfinite(value) || value < 0) return {};
  return value;
}

ParsedBotScript Refuse(std::string reason) {
  return {std::nullopt, std::move(reason)};
}

}  // namespace

std::string FormatBotScript(const std::vector<int>& values, bool addDelay, float playerTime,
                            const std::function<float(float, float)>& drawDelay) {
  std::vector<std::string> texts;
  for (int value : values) texts.push_back(std::to_string(value));
  // A `playerTime` of 20 gives delays from 2.0 to 2.5.
  const float low = std::max(playerTime / 10, 1.5f);
  const float high = playerTime * 0.125f;
  std::vector<std::string> delays;
  // One draw per value, and none without `addDelay`.
  for (size_t i = 0; i < values.size(); ++i)
    delays.push_back(addDelay ? fmt::format("{:.3f}", drawDelay(low, high)) : kFixedDelay);
  return Join(texts) + ";" + Join(delays);
}

ParsedBotScript ParseBotScript(std::string_view text) {
  const auto parts = Split(text, ';');
  if (parts.size() != 2)
    return Refuse(fmt::format("expected 2 parts separated by \";\", found {}", parts.size()));
  BotScript script;
  const auto values = Split(parts[0], ',');
  const auto delays = Split(parts[1], ',');
  if (values.size() != kBotScriptLength || delays.size() != kBotScriptLength)
    return Refuse(fmt::format("expected {} values and {} delays, found {} and {}", kBotScriptLength,
                              kBotScriptLength, values.size(), delays.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    const auto value = ParseDiceValue(values[i]);
    if (!value) return Refuse(fmt::format("value {} is not a dice value from 1 to 6", i + 1));
    script.diceValues.push_back(*value);
  }
  for (size_t i = 0; i < delays.size(); ++i) {
    const auto delay = ParseDelay(delays[i]);
    if (!delay) return Refuse(fmt::format("delay {} is not a non-negative decimal", i + 1));
    script.delays.push_back(*delay);
  }
  // The text holds no level, so `script.level` keeps its default, Normal.
  return {std::move(script), {}};
}

}  // namespace zelmora
