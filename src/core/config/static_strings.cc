/*
 * Keeps share texts and contact data built from the settings, with the instance fetched from the
 * current app context, and formats coin amounts as short labels.
 */
#include "core/config/static_strings.h"

#include "engine/app_context.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Zelmora {

const StaticStrings& StaticStrings::Instance() {
  return zelmora::engine::AppContext::Current().GetOrCreate<StaticStrings>();
}

StaticStrings::StaticStrings(zelmora::Settings settings)
    : settings_(std::move(settings)),
      shareScreenShotText_(
          "I finished a game in Zelmora. It's my score :-) Join me and download Zelmora from "
          "google Play Store now : " +
          settings_.storePageUrl),
      shareAppMessage_("Download Zelmora from Play Store Now : " + settings_.storePageUrl),
      mailTo_{settings_.supportMail} {}

// Picks the suffix by powers of 1000: 15000 has a log10 of about 4.18, which divided by 3 is cut
// to group 1, so it is scaled to 15.0 and shown as "15.0k" after the prefix.
std::string Utilities::ToStringPrettyCurrency(int cash, std::string prefix) {
  static constexpr std::array<std::string_view, 4> kSuffixes{"", "k", "M", "G"};
  if (cash < 0) prefix += '-';
  // Through float first, as the amount has always been shown; the magnitude
  // keeps log10 defined for negative amounts.
  const double amount = std::fabs(static_cast<double>(static_cast<float>(cash)));
  // Zero is handled apart because log10(0) is minus infinity, which has no int value.
  int group = amount == 0.0 ? 0 : static_cast<int>(std::log10(amount) / 3.0);
  group = std::clamp(group, 0, static_cast<int>(kSuffixes.size()) - 1);
  const double scaled = amount / std::pow(10.0, 3.0 * group);
  return fmt::format("{}{:.1f}{}", prefix, scaled, kSuffixes[group]);
}

}  // namespace Zelmora
