/*
 * Classifies a die into a regime, gives that regime's exact face chances, and finds the long-run
 * shares by pushing a probability distribution through the die's chain roll by roll. The tables,
 * the transitions and the player text each restate the same rule, so a change to one needs the
 * others changed too.
 */
#include "rules/dice_rule.h"

#include <cmath>
#include <map>
#include <tuple>

namespace zelmora {

DieRegime RegimeOf(int count, int step, bool lastWasSix) {
  if (count >= step) return DieRegime::Forced;
  return lastWasSix ? DieRegime::AfterSix : DieRegime::Free;
}

const FaceChances& RegimeFaces(DieRegime regime) {
  static const FaceChances kFree = {1 / 6., 1 / 6., 1 / 6., 1 / 6., 1 / 6., 1 / 6.};
  // A drawn six (1/6) is replaced by 2 … 5 alike.
  static const FaceChances kAfterSix = {1 / 6., 5 / 24., 5 / 24., 5 / 24., 5 / 24., 0};
  static const FaceChances kForced = {0, 0, 0, 0, 0, 1};
  switch (regime) {
    case DieRegime::Free:
      return kFree;
    case DieRegime::AfterSix:
      return kAfterSix;
    case DieRegime::Forced:
      return kForced;
  }
  return kFree;
}

FaceChances StationaryFaces(const SixRule& rule) {
  // State: (non-sixes given, allowance, last was a six). Emissions ride on
  // the transitions, so the face shares are accumulated while iterating.
  using State = std::tuple<int, int, bool>;
  std::map<State, double> now;
  const double first = 1.0 / (rule.firstHigh - rule.firstLow);
  // Spread the start evenly: allowances 2 to 6 give five states of 0.2 each. Both ranges must hold
  // at least one value for the chances to add up to 1.
  for (int s = rule.firstLow; s < rule.firstHigh; ++s) now[{0, s, false}] += first;
  const double next = 1.0 / (rule.nextHigh - rule.nextLow);
  FaceChances faces{};
  // The chain mixes within a few dozen rolls; the shares are taken once the
  // distribution has settled.
  constexpr int kSettle = 300, kAverage = 12;
  for (int round = 0; round < kSettle + kAverage; ++round) {
    std::map<State, double> after;
    FaceChances emitted{};
    for (const auto& [state, chance] : now) {
      const auto [count, step, lastSix] = state;
      for (int drawn = 1; drawn <= 6; ++drawn) {
        const double p = chance / 6;
        // A non-six within the allowance uses up one of it. With the allowance spent, all six
        // draws fall through and together carry the state's whole chance.
        if (drawn != 6 && count < step) {
          after[{count + 1, step, false}] += p;
          emitted[drawn - 1] += p;
          continue;
        }
        for (int s = rule.nextLow; s < rule.nextHigh; ++s) {
          if (!lastSix) {
            after[{0, s, true}] += p * next;
            emitted[5] += p * next;
          } else {
            for (int value = 2; value <= 5; ++value) {
              after[{0, s, false}] += p * next / 4;
              emitted[value - 1] += p * next / 4;
            }
          }
        }
      }
    }
    now = std::move(after);
    // Each counted round adds a twelfth of its shares, so the faces add up to 1.
    if (round >= kSettle)
      for (int f = 0; f < 6; ++f) faces[f] += emitted[f] / kAverage;
  }
  return faces;
}

// The spans quoted here are the half-open ranges [2, 7) and [2, 6) of the rule constants.
const char* DiceRuleText() {
  return "Every roll draws 1 to 6 alike, but a six is sure to come after a few rolls without "
         "one (two to six for your die, two to five for the computer's after its first six). "
         "Two sixes never follow each other: a six drawn right after a six shows 2 to 5 "
         "instead.";
}

}  // namespace zelmora
