/*
 * Pins the country list by position and the lookup from name to position, where 0 answers both
 * "None" and a name that is not found.
 */
#include "progress/catalog/countries.h"

#include <gtest/gtest.h>

namespace zelmora {
namespace {

TEST(CountriesDB, IndexOfCountryIsExactOrNone) {
  // The match is exact: "india" and "India " differ from entry 101 by case or a trailing space and
  // give 0, just like "Atlantis".
  const struct {
    std::string_view name;
    int index;
  } cases[] = {
      {"None", 0},
      {"Afghanistan", 1},
      {"Åland Islands", 2},
      {"India", 101},
      {"Zimbabwe", 245},
      {"Cote D'Ivoire", 54},
      {"Congo, The Democratic Republic of the", 51},
      {"india", 0},
      {"India ", 0},
      {"", 0},
      {"Atlantis", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CountriesDB::GetIndexOfCountry(c.name), c.index) << c.name;
}

TEST(CountriesDB, ListHasEveryTenthEntryInPlace) {
  const auto& countries = CountriesDB::countries();
  // Positions run from 0 to 245, the index of Zimbabwe above. A shorter list must stop the test
  // here, before it is indexed up to 240.
  ASSERT_EQ(countries.size(), 246u);
  const std::pair<int, std::string_view> tenths[] = {{10, "Antigua and Barbuda"},
                                                     {50, "Congo"},
                                                     {100, "Iceland"},
                                                     {150, "Morocco"},
                                                     {200, "Slovenia"},
                                                     {240, "Virgin Islands, U.S."}};
  for (const auto& [index, name] : tenths) EXPECT_EQ(countries[index], name);
}

}  // namespace
}  // namespace zelmora
