#pragma once
// The person names computer opponents wear, read from the two name-list
// assets (Indian male and Indian female given names).

#include <string>
#include <string_view>
#include <vector>

namespace zelmora {

// One row of the name list.
struct NamesDB {
  std::string name;
  std::string gender;
  std::string race;

  bool operator==(const NamesDB&) const = default;
};

// The text the two lists are read from: the male list, a line break, then the
// female list, as one table under the male list's header. The female list's
// own header line thus becomes an ordinary row. A byte-order mark at the start
// of either list is dropped, since it is an encoding mark and not text.
std::string JoinNameLists(std::string_view csvIndianMale, std::string_view csvIndianFemale);

// Reads `text` (see ParseCsv) as a table whose first row names the columns;
// a column whose reduced header is "name", "gender" or "race" fills that
// field, other columns are ignored and every following row becomes one entry
// (missing cells stay empty). Faults of the text and a header without a
// "name" column are logged as errors; the rows that could be read are kept.
std::vector<NamesDB> ReadNamesTable(std::string_view text);

}  // namespace zelmora
