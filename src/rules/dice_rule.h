#pragma once
// The dice rule stated as data, so the server can say what the dice must
// show. Both dice of the game (a human seat's online die and the computer
// seats' script die) draw 1 … 6 and keep a non-six while their allowance of
// non-sixes lasts; when it is spent, or a six is drawn, a six comes, unless
// the value before was a six, when 2 … 5 comes instead; then the allowance
// is drawn again. They differ only in the allowances they draw.
//
// Before each roll a die is in one of three regimes, which fix the chances
// of that roll's faces exactly; over many rolls the faces follow the
// stationary distribution of the die's Markov chain.

#include <array>

namespace zelmora {

using FaceChances = std::array<double, 6>;  // faces 1 … 6

enum class DieRegime {
  Free,      // allowance left, the value before was no six: 1 … 6 alike
  AfterSix,  // allowance left after a six: a drawn six becomes 2 … 5
  Forced,    // allowance spent: a six
};
inline constexpr int kDieRegimes = 3;

// The regime of a die that has given `count` non-sixes of its `step`, the
// last value being a six or not.
DieRegime RegimeOf(int count, int step, bool lastWasSix);
// The chances of the faces of one roll in `regime`.
const FaceChances& RegimeFaces(DieRegime regime);

// The allowances a die draws: the first in [firstLow, firstHigh), each one
// after a six in [nextLow, nextHigh).
struct SixRule {
  int firstLow = 2;
  int firstHigh = 7;
  int nextLow = 2;
  int nextHigh = 7;
};
inline constexpr SixRule kOnlineDieRule{2, 7, 2, 7};
inline constexpr SixRule kScriptDieRule{2, 7, 2, 6};

// The long-run share of each face under `rule`: the stationary
// distribution of its chain on (count, allowance, last was a six).
FaceChances StationaryFaces(const SixRule& rule);

// The rule in two plain sentences, for the statistics and the Dice screen.
const char* DiceRuleText();

}  // namespace zelmora
