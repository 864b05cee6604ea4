#include "screens/coin_label.h"

#include <cstdlib>

namespace zelmora {

std::string FormatCoinLabel(long long coins) {
  // The magnitude as unsigned, so the most negative amount formats too.
  unsigned long long magnitude = coins < 0 ? 0ull - static_cast<unsigned long long>(coins)
                                           : static_cast<unsigned long long>(coins);
  std::string digits = std::to_string(magnitude);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return coins < 0 ? "-" + out : out;
}

}  // namespace zelmora
