#pragma once
// The fixed list of country names a player can pick in the profile.

#include <array>
#include <string_view>

namespace zelmora {

class CountriesDB {
 public:
  static constexpr int kCount = 246;
  static constexpr int kNoneIndex = 0;     // "None": the player has no country
  static constexpr int kIndiaIndex = 101;  // "India": a new account's country

  // The names in their fixed order; a stored country index points into it.
  static const std::array<std::string_view, kCount>& countries();

  // Index of the first name equal to `name` (exact, case-sensitive), or 0
  // ("None") when there is none. Logs "Get Country _coutryName = " with the
  // name and "Get Country Index = " with the index.
  static int GetIndexOfCountry(std::string_view name);
};

}  // namespace zelmora
