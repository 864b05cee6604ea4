#include "core/config/coin_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace zelmora {

std::string CompactCoinText(int cash, std::string prefix) {
  static constexpr std::array<std::string_view, 4> kSuffixes{"", "k", "M", "G"};
  if (cash < 0) prefix += '-';
  // Through float first, as the amount has always been shown; the magnitude
  // keeps log10 defined for negative amounts.
  const double amount = std::fabs(static_cast<double>(static_cast<float>(cash)));
  int group = amount == 0.0 ? 0 : static_cast<int>(std::log10(amount) / 3.0);
  group = std::clamp(group, 0, static_cast<int>(kSuffixes.size()) - 1);
  const double scaled = amount / std::pow(10.0, 3.0 * group);
  return fmt::format("{}{:.1f}{}", prefix, scaled, kSuffixes[group]);
}

}  // namespace zelmora
