#pragma once
// The coin balance as every screen shows it: digit groups of three with at
// least two digits, groups parted by spaces: 5 000, 10 000, 05, 00, 1 000 000.

#include <string>

namespace zelmora {

// `coins` in the coin label format; a negative amount gets a leading "-".
std::string FormatCoinLabel(long long coins);

}  // namespace zelmora
