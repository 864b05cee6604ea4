#pragma once
// Coin amounts as short texts for labels.

#include <string>

namespace zelmora {

// Compact coin text: prefix, the amount scaled to its thousands group with
// one decimal ("." separator) and the group's suffix "", "k", "M" or "G".
// 0 gives "0.0", 2500000 gives "2.5M". The amount goes through float, so
// large amounts are rounded to float precision first. A negative amount is
// formatted as its magnitude after a "-".
std::string CompactCoinText(int cash, std::string prefix);

}  // namespace zelmora
